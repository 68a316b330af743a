#pragma once
// The normal error table of the stochastic depression analysis: 500 rows of
// error values from -4 RMSE to 4 RMSE with their running densities and
// scaled cumulative probabilities, and the ten probability bands that keep
// a draw's search short.

#include <array>
#include <cstdint>

namespace kuv {

struct NormalErrorTable {
    // Rows 1..500 (index 0 unused), single precision.
    std::array<float, 501> x{};
    std::array<float, 501> running{};
    std::array<float, 501> p{};
    // Bands 1..10: the first and the last table row of each.
    std::array<std::int16_t, 11> first{};
    std::array<std::int16_t, 11> last{};
};

// The table for mean 0 and standard deviation rmse (> 0): step 8 rmse / 499
// in double; x(1) = -4 rmse, x(i) = x(i - 1) as stored + step; the density
// of x(i) before it is stored, with pi 3.141592654; p(i) = running(i) /
// running(500) × 0.99994 + 0.00003; the bands where p passes the tenths.
NormalErrorTable normalErrorTable(float rmse);

// The band (1..10) of u: 0.1 (k - 1) <= u < 0.1 k, the last band up to 1.
int errorBand(double u);

// One error value from a uniform r in [0, 1): u = 0.00003 + 0.99994 r in
// double, the first row j of u's band with p(j) >= u (a binary search: p
// does not fall), and x(j - 1).
float drawNormalError(const NormalErrorTable& table, float r);

}  // namespace kuv
