// D-infinity pointer grid: the direction of steepest descent over the eight
// triangular facets around each cell, as an azimuth in degrees clockwise
// from north on a 0.1 degree raster (north is 360, never 0), -1 where no
// neighbour is strictly lower, -99 on the ring.

#include <cmath>

#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"

namespace kuv {

namespace {

// pi as the azimuth conversion has it (the facet bound is the computed
// arctan(1)).
constexpr double kPi = 3.141592654;

// Facets in order: the cardinal and the diagonal neighbour (neighbour index
// 0..7 in the order NE, E, SE, S, SW, W, NW, N), the quarter-turn count and
// the multiplier.
struct Facet {
    int cardinal;
    int diagonal;
    double ac;
    double af;
};
constexpr Facet kFacets[8] = {
    {1, 0, 0, 1},   // east, north-east
    {7, 0, 1, -1},  // north, north-east
    {7, 6, 1, 1},   // north, north-west
    {5, 6, 2, -1},  // west, north-west
    {5, 4, 2, 1},   // west, south-west
    {3, 4, 3, -1},  // south, south-west
    {3, 2, 3, 1},   // south, south-east
    {1, 2, 4, -1},  // east, south-east
};

}  // namespace

BorderedGrid createDinfPointer(const RoutingContext& ctx, const BorderedGrid& matrixB) {
    const flow::Neighbours nb = ctx.neighbours();
    const float* z = matrixB.data();
    const double g = static_cast<double>(ctx.gridRes);
    const double diagonalRun = d8::kDiagonal * g;
    const double facetBound = std::atan(1.0);
    return flow::sweepPointer(ctx, matrixB, [&](std::size_t i, int, int) {
        const float e0 = z[i];
        double smax = -9999999.0;
        double alpha = 0.0;
        for (const Facet& f : kFacets) {
            const float e1 = z[i + nb.off[f.cardinal]];
            const float e2 = z[i + nb.off[f.diagonal]];
            double rr, s;
            if (e0 > e1 && e0 > e2) {
                const double s1 = static_cast<double>(e0 - e1) / g;
                const double s2 = static_cast<double>(e1 - e2) / g;
                rr = std::atan(s2 / s1);
                s = std::sqrt(s1 * s1 + s2 * s2);
                if (rr < 0.0) {
                    rr = 0.0;
                    s = s1;
                } else if (rr > facetBound) {
                    rr = facetBound;
                    s = static_cast<double>(e0 - e2) / diagonalRun;
                }
            } else if (e0 > e1) {
                rr = 0.0;
                s = static_cast<double>(e0 - e1) / g;
            } else if (e0 > e2) {
                rr = facetBound;
                s = static_cast<double>(e0 - e2) / diagonalRun;
            } else {
                continue;
            }
            if (s >= smax) {
                smax = s;
                alpha = f.af * rr + f.ac * (kPi / 2.0);
            }
        }
        if (smax <= 0.0) return -1.0f;
        const double d = std::nearbyint(alpha * 180.0 / kPi * 10.0) / 10.0;
        double azimuth = 450.0 - d;
        if (azimuth > 360.0) azimuth -= 360.0;
        return static_cast<float>(azimuth);
    });
}

}  // namespace kuv
