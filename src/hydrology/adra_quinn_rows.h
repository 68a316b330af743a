#pragma once
// The ADRA row rules, included by their plain copies
// (adra_quinn_accumulation.cpp) and their AVX2 copies (adra_quinn_avx2.cpp).
// The rules have internal linkage, so each file keeps its own compilation.

#include <cmath>
#include <cstdint>

#include "hydrology/partition_rules.h"
#include "raster/ring_value.h"

namespace kuv::adrarows {

// Flags of a cell's info byte.
inline constexpr std::uint8_t kSettled = 0x80;
inline constexpr std::uint8_t kStartCell = 0x40;

namespace {

// The parts of the ADRA split that do not depend on the area, for every cell
// of a row of `count` cells (cell j at zc[j], its northern and southern rows
// zn and zs): the sum of the magnitudes of its downhill slopes, dx² + dy² of
// its local gradient (the root is taken at the split) and its steepest
// descent, with kStartCell when no neighbour is lower. Each lane does the operations of
// neighbourSlopes, downhillSum, steepestLast and localGradient in their order, the branches written
// as selects, so that the loop runs on vectors with the same values.
[[gnu::always_inline]] inline void adraRowRule(const float* __restrict zn,
                                               const float* __restrict zc,
                                               const float* __restrict zs, int count,
                                               double cardinal, double diagonal, double twoCells,
                                               double* __restrict sum, double* __restrict gradient2,
                                               std::uint8_t* __restrict info) {
    for (int j = 0; j < count; ++j) {
        const float z0 = zc[j];
        const float zk[8] = {zn[j + 1], zc[j + 1], zs[j + 1], zs[j],
                             zs[j - 1], zc[j - 1], zn[j - 1], zn[j]};
        double s[8];
        for (int k = 0; k < 8; ++k)
            s[k] = static_cast<double>(zk[k] - z0) / ((k & 1) == 0 ? diagonal : cardinal);
        double m = s[0];
        for (int k = 1; k < 8; ++k) m = s[k] < m ? s[k] : m;
        int last = 0;
        for (int k = 0; k < 8; ++k) last = s[k] == m ? k : last;
        double total = 0.0;
        for (int k = 0; k < 8; ++k) total += s[k] < 0.0 ? std::fabs(s[k]) : 0.0;
        // Directions: E 1, S 3, W 5, N 7.
        auto axis = [&](float ahead, float behind) {
            const bool aheadRing = ahead == kRingValue;
            const bool behindRing = behind == kRingValue;
            const float d = aheadRing ? z0 - behind : (behindRing ? ahead - z0 : ahead - behind);
            const double v = static_cast<double>(d) / twoCells;
            return aheadRing && behindRing ? 0.0 : v;
        };
        const double dx = axis(zk[1], zk[5]);
        const double dy = axis(zk[7], zk[3]);
        bool lower = false;
        for (int k = 0; k < 8; ++k) lower = lower || zk[k] < z0;
        sum[j] = total;
        gradient2[j] = dx * dx + dy * dy;
        info[j] = static_cast<std::uint8_t>(last | (lower ? 0 : kStartCell));
    }
}

// For every cell of a row, kStartCell when no neighbour is lower.
[[gnu::always_inline]] inline void startRowRule(const float* __restrict zn,
                                                const float* __restrict zc,
                                                const float* __restrict zs, int count,
                                                std::uint8_t* __restrict info) {
    for (int j = 0; j < count; ++j) {
        const float z0 = zc[j];
        const bool lower = zn[j + 1] < z0 || zc[j + 1] < z0 || zs[j + 1] < z0 || zs[j] < z0 ||
                           zs[j - 1] < z0 || zc[j - 1] < z0 || zn[j - 1] < z0 || zn[j] < z0;
        info[j] = lower ? 0 : kStartCell;
    }
}

}  // namespace

void adraRowAvx2(const float* __restrict zn, const float* __restrict zc, const float* __restrict zs,
                 int count, double cardinal, double diagonal, double twoCells,
                 double* __restrict sum, double* __restrict gradient2,
                 std::uint8_t* __restrict info);
void startRowAvx2(const float* __restrict zn, const float* __restrict zc,
                  const float* __restrict zs, int count, std::uint8_t* __restrict info);

}  // namespace kuv::adrarows
