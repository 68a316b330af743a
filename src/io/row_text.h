#pragma once
// Rows of number text appended to a growing buffer, as the text exports
// write them cell after cell (appendSingle, the form of formatSingle).

#include <string>

#include "raster/number_text.h"

namespace kuv::io {

// Appends the row's values, each followed by `after` (GRASS: a blank after
// every value).
void appendValuesEachFollowed(std::string& out, const float* row, int cols, char after);
// Appends the row's values separated by `between`, none after the last.
void appendValuesSeparated(std::string& out, const float* row, int cols, char between);

}  // namespace kuv::io
