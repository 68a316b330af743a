#pragma once
// The tenths of a tabulated cumulative distribution: for a table whose rows
// 1..500 hold rising probabilities p, the ten bands of rows where p passes
// from about (k - 1) / 10 to about k / 10, and the search for the first row
// whose p is not below a probability u inside u's band. The random fields
// and the stochastic depression analysis draw their normal values this way.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kuv {

using ProbabilityColumn = std::array<float, 501>;
using BandRows = std::array<std::int16_t, 11>;

// Band 1 starts at row 1 and band 10 ends at row 500. With t = 0.1 (summed
// in double) and k = 1, rows 1..500 in order: when p(i) >= t, band k ends
// at row i, band k + 1 starts there, the scan stops once k is 10, and t
// grows by 0.1; a row closes at most one band.
inline void tenthBands(const ProbabilityColumn& p, BandRows& first, BandRows& last) {
    first.fill(1);
    last.fill(500);
    double threshold = 0.1;
    int k = 1;
    for (int i = 1; i <= 500; ++i) {
        if (static_cast<double>(p[static_cast<std::size_t>(i)]) >= threshold) {
            last[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(i);
            ++k;
            first[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(i);
            if (k == 10) break;
            threshold += 0.1;
        }
    }
}

// The band (1..10) of u against the bounds 0.1, 0.2 ... 0.9.
inline int tenthOf(double u) {
    static constexpr double kBounds[9] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    int k = static_cast<int>(u * 10.0);
    k = std::clamp(k, 0, 9);
    if (k < 9 && u >= kBounds[k]) ++k;
    if (k > 0 && u < kBounds[k - 1]) --k;
    return k + 1;
}

// The first row j of u's band with p(j) >= u, by a binary search without
// branches on the comparisons (p does not fall), searched on past the band
// should u lie above it; clamped to 2..500, so that row j - 1 exists. It
// is the row a scan from row 1 finds.
inline int firstRowAtOrAbove(const ProbabilityColumn& p, const BandRows& first,
                             const BandRows& last, double u) {
    const int k = tenthOf(u);
    const float* base = p.data() + first[static_cast<std::size_t>(k)];
    std::ptrdiff_t n = last[static_cast<std::size_t>(k)] - first[static_cast<std::size_t>(k)] + 1;
    while (n > 1) {
        const std::ptrdiff_t half = n / 2;
        base = static_cast<double>(base[half]) < u ? base + half : base;
        n -= half;
    }
    int j = static_cast<int>(base - p.data());
    if (static_cast<double>(p[static_cast<std::size_t>(j)]) < u) ++j;
    while (j <= 500 && static_cast<double>(p[static_cast<std::size_t>(j)]) < u) ++j;
    return std::clamp(j, 2, 500);
}

}  // namespace kuv
