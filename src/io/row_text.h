#pragma once
// Rows of number text appended to a growing buffer, as the text exports
// write them cell after cell (appendSingle, the form of formatSingle).

#include <string>
#include <string_view>

#include "raster/number_text.h"

namespace kuv::io {

// Appends the row's values, each followed by `after` (GRASS: a blank after
// every value). A cell that is not finite (NaN, an infinity) is written as
// `noNumber`, the text the format declares for a cell without a value.
void appendValuesEachFollowed(std::string& out, const float* row, int cols, char after,
                              std::string_view noNumber);
// Appends the row's values separated by `between`, none after the last,
// cells that are not finite as `noNumber`.
void appendValuesSeparated(std::string& out, const float* row, int cols, char between,
                           std::string_view noNumber);

}  // namespace kuv::io
