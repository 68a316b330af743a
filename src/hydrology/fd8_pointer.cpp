// FD8-family pointer grids: for every cell the set of its strictly lower
// neighbours, as the sum of their D8 codes (0..255), -99 on the ring.
//
// The dispersive routings measure slopes with a diagonal distance of
// sqrt(2) cells (FD8) or sqrt(2 - r) cells (FRho8), but only the sign of a
// slope enters the mask, and with a positive distance a slope is negative
// exactly when the neighbour is lower; both routings share this sweep.

#include "hydrology/flow_routing.h"
#include "hydrology/grid_passes.h"

namespace kuv {

void FlowRouting::fd8MaskSweep(const BorderedGrid& matrixB, BorderedGrid& matrixFlow) {
    const flow::Neighbours nb = neighbours();
    const float* z = matrixB.data();
    flow::sweepPointer(matrixB, matrixFlow, totalCol, totalRow, [&](std::size_t i, int, int) {
        const float zc = z[i];
        int sum = 0;
        for (int k = 0; k < 8; ++k)
            if (z[i + nb.off[k]] < zc) sum += 1 << k;
        return static_cast<float>(sum);
    });
}

}  // namespace kuv
