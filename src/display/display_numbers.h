#pragma once
// Rounding and number reading used by the display code.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::display {

// Nearest whole number, exact halves to the even one (2.5 -> 2, 3.5 -> 4).
inline double roundEven(double v) {
    return std::nearbyint(v);
}
inline float roundEven(float v) {
    return std::nearbyint(v);
}

// Rounds half to even and clamps into lo..hi; NaN gives lo.
inline int roundClamp(double v, int lo, int hi) {
    double r = std::nearbyint(v);
    if (!(r >= lo)) return lo;
    if (r > hi) return hi;
    return static_cast<int>(r);
}

// A whole text as a finite number (parseNumber without its words for
// infinities and NaN).
std::optional<double> parseDisplayNumber(std::string_view text);

// The same as a single-precision value; no value when it does not fit.
std::optional<float> parseSingle(std::string_view text);

// The ordinary text of a single-precision number (formatSingle).
std::string singleText(float v);

}  // namespace kuv::display
