#pragma once
// The pieces the ADRA and FD8-Quinn share rules are made of: the slopes of
// a giving cell to its eight neighbours, its steepest descent, the sum of
// its downhill slopes, its local gradient, the channel-inflow rule and the
// two transition forms of ADRA.
//
// A giving cell g sits at `cell` of a ringed row-major grid; neighbours are
// taken in the order NE, E, SE, S, SW, W, NW, N (k = 0..7). Slopes are
// (z_k - z_g) / L_k, the difference in single precision and the quotient in
// double, with L_k the cell size for E, S, W and N and 2^0.5 cell sizes for
// the diagonals; downhill slopes are negative. A ring neighbour (999999)
// gives a large positive slope and is never downhill.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "raster/neighbours.h"
#include "raster/ring_value.h"

namespace kuv::partition {

// A local gradient of exactly 0 is taken as this.
inline constexpr double kFlatGradient = 0.00001;

// The run lengths to the cardinal and the diagonal neighbours.
struct Runs {
    explicit Runs(float gridRes)
        : cardinal(static_cast<double>(gridRes)),
          diagonal(std::pow(2.0, 0.5) * static_cast<double>(gridRes)) {}
    double cardinal;
    double diagonal;
    double operator[](int k) const { return d8::isDiagonal(k) ? diagonal : cardinal; }
};

// The slope from the cell to its neighbour k.
inline double slope(const float* z, const d8::Offsets& nb, std::size_t cell, const Runs& runs,
                    int k) {
    return static_cast<double>(z[cell + nb.off[k]] - z[cell]) / runs[k];
}

// The slopes to all eight neighbours.
inline void neighbourSlopes(const float* z, const d8::Offsets& nb, std::size_t cell,
                            const Runs& runs, double s[8]) {
    for (int k = 0; k < 8; ++k) s[k] = slope(z, nb, cell, runs, k);
}

// The steepest descent: the least slope, found scanning NE to N and
// replacing only on a strictly smaller value; of the neighbours holding it
// the last in that order is the one returned.
inline int steepestLast(const double s[8]) {
    double m = s[0];
    for (int k = 1; k < 8; ++k)
        if (s[k] < m) m = s[k];
    int last = 0;
    for (int k = 0; k < 8; ++k)
        if (s[k] == m) last = k;
    return last;
}

// The sum of the magnitudes of the downhill slopes (exponent 1).
inline double downhillSum(const double s[8]) {
    double sum = 0.0;
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0.0) sum += std::fabs(s[k]);
    return sum;
}

// The largest magnitude of a downhill slope.
inline double steepestMagnitude(const double s[8]) {
    double m = 0.0;
    for (int k = 0; k < 8; ++k)
        if (s[k] < 0.0 && std::fabs(s[k]) > m) m = std::fabs(s[k]);
    return m;
}

// One axis of the local gradient: the central difference (ahead - behind)
// over twice the cell size; one-sided, still over twice the cell size, when
// one side is 999999; 0 when both are (a DEM one cell wide on that axis).
inline double axisDifference(float ahead, float behind, float z0, double twoCells) {
    if (ahead == kRingValue && behind == kRingValue) return 0.0;
    if (ahead == kRingValue) return static_cast<double>(z0 - behind) / twoCells;
    if (behind == kRingValue) return static_cast<double>(ahead - z0) / twoCells;
    return static_cast<double>(ahead - behind) / twoCells;
}

// tan S of the cell by central differences: the root of dz/dx² + dz/dy²,
// an exact 0 becoming kFlatGradient.
inline double localGradient(const float* z, const d8::Offsets& nb, std::size_t cell,
                            float gridRes) {
    const double twoCells = 2.0 * static_cast<double>(gridRes);
    const float z0 = z[cell];
    // Directions: E 1, S 3, W 5, N 7.
    const double dx = axisDifference(z[cell + nb.off[1]], z[cell + nb.off[5]], z0, twoCells);
    const double dy = axisDifference(z[cell + nb.off[7]], z[cell + nb.off[3]], z0, twoCells);
    const double tanS = std::sqrt(dx * dx + dy * dy);
    return tanS == 0.0 ? kFlatGradient : tanS;
}

// The channel-inflow rule: whether a neighbour of the cell is a channel
// cell (channel value exactly 1) whose D8 code points to the cell.
template <class Channel, class Pointer>
bool channelInflow(const Channel* channels, const Pointer* matFlow, const d8::Offsets& nb,
                   std::size_t cell) {
    for (int k = 0; k < 8; ++k) {
        const std::size_t n = cell + nb.off[k];
        if (channels[n] == Channel{1} && matFlow[n] == static_cast<Pointer>(d8::inflowCode[k]))
            return true;
    }
    return false;
}

// The position t of x between the transition bounds; 1 when both bounds
// equal x, since x is then at the upper bound.
inline double transitionPosition(double x, float LB, float UB) {
    if (LB == UB) return 1.0;
    return (x - static_cast<double>(LB)) / (static_cast<double>(UB) - static_cast<double>(LB));
}

inline double linearTransition(double t) {
    return t;
}

// 0 at t = 0, very nearly 0.5 at 0.5 and very nearly 1 at 1.
inline double sigmoidalTransition(double t) {
    return 0.0102 / (1.01 * std::exp(-9.23024 * t) + 0.01) - 0.01;
}

// The ways a giving cell splits its area.
enum class ShareKind : std::uint8_t {
    Channel,     // everything to the steepest-descent neighbour
    Divergent,   // |s_d| / Σ (ADRA below LB; FD8-Quinn when every power underflows)
    Blend,       // ADRA: |s_d| / Σ + (δ - |s_d| / Σ) × w
    Nothing,     // ADRA: x not above 0
    Powered,     // FD8-Quinn: |s_d|^e / S
    ScaledPower  // FD8-Quinn, S not finite: (|s_d| / m)^e / Σ (|s_k| / m)^e
};

}  // namespace kuv::partition
