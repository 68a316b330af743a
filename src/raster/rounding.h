#pragma once
// Rounding to whole numbers and to decimals as the tools' rounding steps do it.

#include <cmath>

namespace kuv {

// nearbyint under the default rounding mode (to nearest, halves to even),
// without a library call, so that loops over grids can run on vectors: for
// |x| < 2^52 the sum |x| + 2^52 lies where doubles are one apart, so the
// addition itself rounds |x| to a whole number, halves to even (2^52 is
// even), and the subtraction is exact. The sign is put back afterwards,
// which also gives -0 for the negative values that round to zero, as
// nearbyint does. Larger magnitudes, infinities and NaN are already their
// own result.
inline double nearestEven(double x) {
    constexpr double kTwo52 = 4503599627370496.0;
    const double a = std::fabs(x);
    // A select rather than an early return, so that loops stay on vectors.
    const double r = std::copysign((a + kTwo52) - kTwo52, x);
    return a < kTwo52 ? r : x;
}

// Rounds to `decimals` decimal places: the value times 10^decimals, rounded
// half to even, divided back, all in double. The power of ten is a product
// of tens, exact for every count of decimals the tools use.
inline double roundToDecimals(double value, int decimals) {
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i) scale *= 10.0;
    return nearestEven(value * scale) / scale;
}

}  // namespace kuv
