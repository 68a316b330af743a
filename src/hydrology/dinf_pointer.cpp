// D-infinity pointer grid: the facet rule's azimuth of every interior cell
// (-1 where no neighbour is strictly lower), -99 on the ring.
//
// The azimuths are those of dinf::facetAzimuth, bit for bit, worked out a
// row at a time in two passes. The first pass forms every facet's slope
// without the arctangent, which a facet's slope never needs: with both
// neighbours lower the angle atan(s2 / s1) is clamped to 0 exactly when
// s2 / s1 < 0 and to atan(1) exactly when s2 / s1 > 1 (the arctangent keeps
// the sign, and the next single-precision value above 1 has an arctangent
// well above atan(1)), and the clamped facets take the slopes of the
// one-neighbour cases; otherwise the slope is sqrt(s1^2 + s2^2). That pass
// chooses the steepest facet by selects, so it runs on vectors. The second
// pass takes the one arctangent of the chosen facet, when it has one, and
// the azimuth from it as the rule does.

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "hydrology/dinf_facet.h"
#include "hydrology/dinf_pointer_rows.h"
#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"
#include "raster/speed_paths.h"

namespace kuv {

namespace {

using namespace dinfrows;

// The steepest facets of a row, in the AVX2 copy where the processor has it
// (dinf_pointer_avx2.cpp).
void chooseFacets(const float* __restrict zn, const float* __restrict zc,
                  const float* __restrict zs, int count, float gridRes, RowChoice& out) {
    if (speed::useAvx2()) return chooseFacetsAvx2(zn, zc, zs, count, gridRes, out);
    chooseFacetsRule(zn, zc, zs, count, gridRes, out);
}

void azimuthsOfRow(const RowChoice& choice, int count, float* out) {
    const double facetBound = std::atan(1.0);
    for (int j = 0; j < count; ++j) {
        if (choice.slope[j] <= 0.0) {
            out[j] = dinf::kNoOutflow;
            continue;
        }
        const dinf::Facet& f = dinf::kFacets[static_cast<int>(choice.facet[j])];
        const double a = choice.angle[j];
        const double r = a == kAngleZero    ? 0.0
                         : a == kAngleBound ? facetBound
                                            : std::atan(choice.ratio[j]);
        const double theta = f.af * r + f.ac * (dinf::kPi / 2.0);
        const double degrees = std::nearbyint(theta * 180.0 / dinf::kPi * 10.0) / 10.0;
        double azimuth = 450.0 - degrees;
        if (azimuth > 360.0) azimuth -= 360.0;
        out[j] = static_cast<float>(azimuth);
    }
}

}  // namespace

BorderedGrid createDinfPointer(const RoutingContext& ctx, const BorderedGrid& matrixB) {
    RowChoice choice(ctx.totalCol);
    return flow::sweepPointerRows(
        ctx, matrixB, kPointerRing,
        [&](const float* zn, const float* zc, const float* zs, int, float* out) {
            chooseFacets(zn, zc, zs, ctx.totalCol, ctx.gridRes, choice);
            azimuthsOfRow(choice, ctx.totalCol, out);
        });
}

}  // namespace kuv
