#pragma once
// The circle tests of the TIN insertion on wider registers. The plain rule
// is beside them in tin_triangulation.cpp (Column::collectTail and
// sortTierTail): (px - xc)² + (py - yc)² <= rsqr, the products and the sum
// formed apart (no fused multiply-add). These copies give the same outcome
// circle by circle; the insertion takes them unless the plain-path switch
// is on.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kuv::tincircles {

// A column of circles: centres, squared radii and triangle ids, n of them.
struct Circles {
    const double* xc;
    const double* yc;
    const double* rsqr;
    const std::int32_t* id;
    std::size_t n;
};

// Appends, in order, the ids of the circles holding the point among the
// first circles of the column, two (SSE2) or four (AVX) at a time; returns
// how many were tested (the rest are left to the plain rule).
std::size_t collectSse2(const Circles& c, double px, double py, std::vector<std::int32_t>& hits);
std::size_t collectAvx(const Circles& c, double px, double py, std::vector<std::int32_t>& hits);

// For each block b of four circles (c.n a multiple of four): bit j of
// inside[b] when circle 4b + j holds the point, bit j of far[b] when the
// point lies farther from its centre than (hi + reach) widened by `widen`
// on the square and the distance can be squared.
void tierMasksAvx(const Circles& c, const double* hi, double px, double py, double reach,
                  double widen, std::uint8_t* inside, std::uint8_t* far);

}  // namespace kuv::tincircles
