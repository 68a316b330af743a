// FD8-family pointer grids: for every cell the set of its strictly lower
// neighbours, as the sum of their D8 codes (0..255), -99 on the ring.
//
// The dispersive routings measure slopes with a diagonal distance of
// sqrt(2) cells (FD8) or sqrt(2 - r) cells (FRho8), but only the sign of a
// slope enters the mask, and with a positive distance a slope is negative
// exactly when the neighbour is lower; both routings share this sweep.

#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"

namespace kuv {

BorderedGrid createPointer(const RoutingContext& ctx, const BorderedGrid& matrixB) {
    const flow::Neighbours nb = ctx.neighbours();
    const float* z = matrixB.data();
    return flow::sweepPointer(ctx, matrixB, [&](std::size_t i, int, int) {
        const float zc = z[i];
        int sum = 0;
        for (int k = 0; k < 8; ++k)
            if (z[i + nb.off[k]] < zc) sum += d8::code[k];
        return static_cast<float>(sum);
    });
}

BorderedGrid createFRho8Pointer(const RoutingContext& ctx, const BorderedGrid& matrixB,
                                const Grid<float>&) {
    return createPointer(ctx, matrixB);
}

}  // namespace kuv
