// D-infinity pointer grid: the facet rule's azimuth of every interior cell
// (-1 where no neighbour is strictly lower), -99 on the ring.

#include "hydrology/dinf_facet.h"
#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"

namespace kuv {

BorderedGrid createDinfPointer(const RoutingContext& ctx, const BorderedGrid& matrixB) {
    const flow::Neighbours nb = ctx.neighbours();
    const float* z = matrixB.data();
    const float g = ctx.gridRes;
    return flow::sweepPointer(
        ctx, matrixB, [&](std::size_t i, int, int) { return dinf::facetAzimuth(z, nb, i, g); });
}

}  // namespace kuv
