#pragma once
// The numbers the statistics dialogs' boxes hold, as the procedures take
// them: single precision, and finite.

#include <cmath>
#include <optional>
#include <string>

#include "raster/number_text.h"

namespace kuv {

// The box's number (blanks around it allowed) as a finite single; no value
// for a text that is no number or a number beyond single precision.
inline std::optional<float> singleFromText(const std::string& text) {
    const auto value = parseNumber(text);
    if (!value) return std::nullopt;
    const float single = static_cast<float>(*value);
    if (!std::isfinite(single)) return std::nullopt;
    return single;
}

}  // namespace kuv
