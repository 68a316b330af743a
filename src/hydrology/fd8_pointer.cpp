// FD8-family pointer grids: for every cell the set of its strictly lower
// neighbours, as the sum of their D8 codes (0..255), -99 on the ring.
//
// The dispersive routings measure slopes with a diagonal distance of
// sqrt(2) cells (FD8) or sqrt(2 - r) cells (FRho8), but only the sign of a
// slope enters the mask, and with a positive distance a slope is negative
// exactly when the neighbour is lower; both routings share this sweep.

#include "host/host.h"
#include "hydrology/flow_routing.h"

namespace kuv {

void FlowRouting::fd8MaskSweep(const BorderedGrid& matrixB, BorderedGrid& matrixFlow) {
    if (matrixFlow.size() != matrixB.size() || matrixFlow.width() != matrixB.width())
        matrixFlow.allocate(matrixB.colLo(), matrixB.colHi(), matrixB.rowLo(), matrixB.rowHi());
    const flow::Neighbours nb = neighbours();
    const float* z = matrixB.data();
    float* out = matrixFlow.data();
    const int width = totalCol + 2;
    for (int r = 0; r <= totalRow + 1; ++r) {
        const std::size_t rowStart = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        if (r == 0 || r == totalRow + 1) {
            for (int c = 0; c < width; ++c) out[rowStart + c] = kPointerRing;
        } else {
            out[rowStart] = kPointerRing;
            out[rowStart + width - 1] = kPointerRing;
            for (int c = 1; c <= totalCol; ++c) {
                const std::size_t i = rowStart + static_cast<std::size_t>(c);
                const float zc = z[i];
                int sum = 0;
                for (int k = 0; k < 8; ++k)
                    if (z[i + nb.off[k]] < zc) sum += 1 << k;
                out[i] = static_cast<float>(sum);
            }
        }
        host().progress(static_cast<float>(r) / static_cast<float>(totalRow));
    }
}

}  // namespace kuv
