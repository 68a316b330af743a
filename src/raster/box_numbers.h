#pragma once
// The numbers typed into the tools' boxes, as the run procedures take them:
// finite, and single precision where the tool works in single precision.
// The text readers of data files keep parseNumber's words for values beyond
// the reals (a data cell written "nan" is NaN); a box never means them, so
// "nan", "inf" and "infinity" are no box number.

#include <optional>
#include <string_view>

namespace kuv {

// The box's number (blanks around it allowed) when it is finite; no value for
// a text that is no number, a word for a value beyond the reals, or a number
// beyond double precision.
std::optional<double> finiteFromText(std::string_view text);

// The box's number as a finite single: no value also for a number whose
// magnitude rounds beyond the largest single (1e39). The largest single's
// own text (3.4028235e38) is that single.
std::optional<float> singleFromText(std::string_view text);

}  // namespace kuv
