/*
 * Narrows parsed text in two stages, the single-precision reader building on the finite double
 * one.
 */
#include "raster/box_numbers.h"

#include <cmath>

#include "raster/number_text.h"

namespace kuv {

std::optional<double> finiteFromText(std::string_view text) {
    const std::optional<double> value = parseNumber(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<float> singleFromText(std::string_view text) {
    const std::optional<double> value = finiteFromText(text);
    if (!value) return std::nullopt;
    const float single = static_cast<float>(*value);
    // 1e39 passes the double test but has no finite single, so the result is tested again.
    if (!std::isfinite(single)) return std::nullopt;
    return single;
}

}  // namespace kuv
