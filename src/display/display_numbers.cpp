/*
 * Reads typed text as finite numbers and writes single-precision values back as text; parseSingle
 * builds on parseDisplayNumber, so infinities and NaN are gone before its own check against the
 * largest float.
 */
#include "display/display_numbers.h"

#include <cmath>
#include <limits>

#include "raster/number_text.h"

namespace kuv::display {

std::optional<double> parseDisplayNumber(std::string_view text) {
    auto v = parseNumber(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::optional<float> parseSingle(std::string_view text) {
    auto v = parseDisplayNumber(text);
    if (!v) return std::nullopt;
    if (std::fabs(*v) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(*v);
}

std::string singleText(float v) {
    return formatSingle(v);
}

}  // namespace kuv::display
