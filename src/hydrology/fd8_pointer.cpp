// FD8-family pointer grids: for every cell the set of its strictly lower
// neighbours, as the sum of their D8 codes (0..255), -99 on the ring.
//
// The dispersive routings measure slopes with a diagonal distance of
// sqrt(2) cells (FD8) or sqrt(2 - r) cells (FRho8), but only the sign of a
// slope enters the mask, and with a positive distance a slope is negative
// exactly when the neighbour is lower; both routings share this sweep.

#include <vector>

#include "hydrology/fd8_mask_rows.h"
#include "hydrology/fd8_rows.h"
#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"
#include "raster/speed_paths.h"

namespace kuv {

namespace flow {

// The D8 code of direction k is 2^k, so the mask of the lower neighbours
// is their sum of codes. Compares and selects only: the loop runs on
// vectors.
void fd8RowMasks(const float* z, std::ptrdiff_t width, int count, std::uint8_t* __restrict lower,
                 std::uint8_t* __restrict higher) {
    if (speed::useAvx2()) return fd8RowMasksAvx2(z, width, count, lower, higher);
    return fd8RowMasksRule(z, width, count, lower, higher);
}

}  // namespace flow

BorderedGrid createPointer(const RoutingContext& ctx, const BorderedGrid& matrixB) {
    const int cols = ctx.totalCol;
    std::vector<std::uint8_t> lower(static_cast<std::size_t>(cols)),
        higher(static_cast<std::size_t>(cols));
    return flow::sweepPointerRows(
        ctx, matrixB, kPointerRing,
        [&](const float*, const float* zc, const float*, int, float* out) {
            flow::fd8RowMasks(zc, static_cast<std::ptrdiff_t>(cols) + 2, cols, lower.data(),
                              higher.data());
            for (int c = 0; c < cols; ++c)
                out[c] = static_cast<float>(lower[static_cast<std::size_t>(c)]);
        });
}

BorderedGrid createFRho8Pointer(const RoutingContext& ctx, const BorderedGrid& matrixB,
                                const Grid<float>&) {
    return createPointer(ctx, matrixB);
}

}  // namespace kuv
