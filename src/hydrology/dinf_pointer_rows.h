#pragma once
// The D-infinity pointer's row rule, included by its plain copy
// (dinf_pointer.cpp) and its AVX2 copy (dinf_pointer_avx2.cpp). The rule has
// internal linkage, so each file keeps its own compilation.

#include <cmath>
#include <limits>
#include <vector>

#include "hydrology/dinf_facet.h"
#include "raster/neighbours.h"

namespace kuv::dinfrows {

// How the chosen facet's angle is formed.
constexpr double kAngleZero = 0.0;   // 0: towards the cardinal neighbour
constexpr double kAngleBound = 1.0;  // atan(1): towards the diagonal neighbour
constexpr double kAngleAtan = 2.0;   // atan(s2 / s1)

// The steepest facet of each cell of one row.
struct RowChoice {
    std::vector<double> slope;  // the best slope (-9999999 when none)
    std::vector<double> facet;  // its index in dinf::kFacets
    std::vector<double> angle;  // kAngleZero, kAngleBound or kAngleAtan
    std::vector<double> ratio;  // its s2 / s1
    explicit RowChoice(int n) : slope(n), facet(n), angle(n), ratio(n) {}
};

// The elevation of neighbour K (order NE, E, SE, S, SW, W, NW, N) of cell
// j of the row zc, between the rows zn (north) and zs (south).
template <int K>
inline float neighbour(const float* zn, const float* zc, const float* zs, int j) {
    const float* row = d8::dr[K] < 0 ? zn : d8::dr[K] > 0 ? zs : zc;
    return row[j + d8::dc[K]];
}

namespace {

// The steepest facet of every cell of a row of `count` cells (between the
// rows zn and zs), written into `out`.
[[gnu::always_inline]] inline void chooseFacetsRule(const float* __restrict zn,
                                                    const float* __restrict zc,
                                                    const float* __restrict zs, int count,
                                                    float gridRes, RowChoice& out) {
    const double diagonalRun = d8::kDiagonal * static_cast<double>(gridRes);
    const double none = std::numeric_limits<double>::quiet_NaN();
    double* __restrict bestSlope = out.slope.data();
    double* __restrict bestFacet = out.facet.data();
    double* __restrict bestAngle = out.angle.data();
    double* __restrict bestRatio = out.ratio.data();
    for (int j = 0; j < count; ++j) {
        const float z0 = zc[j];
        double smax = -9999999.0, facet = 0.0, angle = kAngleZero, ratioOf = 0.0;
        const auto take = [&]<int F>() {
            constexpr dinf::Facet f = dinf::kFacets[F];
            const float z1 = neighbour<f.cardinal>(zn, zc, zs, j);
            const float z2 = neighbour<f.diagonal>(zn, zc, zs, j);
            const bool lower1 = z0 > z1, lower2 = z0 > z2;
            const float s1 = (z0 - z1) / gridRes;
            const float s2 = (z1 - z2) / gridRes;
            const float ratio = s2 / s1;
            const double towardsCardinal = s1;
            const double towardsDiagonal = static_cast<double>(z0 - z2) / diagonalRun;
            const double inside =
                std::sqrt(static_cast<double>(s1) * s1 + static_cast<double>(s2) * s2);
            const bool zero = lower1 & (!lower2 | (ratio < 0.0f));
            const bool bound = lower2 & (!lower1 | (ratio > 1.0f));
            const bool both = lower1 & lower2;
            const double s = zero    ? towardsCardinal
                             : bound ? towardsDiagonal
                             : both  ? inside
                                     : none;
            const double a = zero ? kAngleZero : bound ? kAngleBound : kAngleAtan;
            // The later of equally steep facets wins.
            const bool steeper = s >= smax;
            smax = steeper ? s : smax;
            facet = steeper ? static_cast<double>(F) : facet;
            angle = steeper ? a : angle;
            ratioOf = steeper ? static_cast<double>(ratio) : ratioOf;
        };
        take.template operator()<0>();
        take.template operator()<1>();
        take.template operator()<2>();
        take.template operator()<3>();
        take.template operator()<4>();
        take.template operator()<5>();
        take.template operator()<6>();
        take.template operator()<7>();
        bestSlope[j] = smax;
        bestFacet[j] = facet;
        bestAngle[j] = angle;
        bestRatio[j] = ratioOf;
    }
}

}  // namespace

void chooseFacetsAvx2(const float* __restrict zn, const float* __restrict zc,
                      const float* __restrict zs, int count, float gridRes, RowChoice& out);

}  // namespace kuv::dinfrows
