#pragma once
// Number text appended to a growing buffer, as the text exports write it
// cell after cell: the general single and double forms of formatSingle and
// formatDouble.

#include <string>

namespace kuv::io {

// Appends formatSingle(value).
void appendSingle(std::string& out, float value);
// Appends formatDouble(value).
void appendDouble(std::string& out, double value);

// Appends the row's values, each followed by `after` (GRASS: a blank after
// every value).
void appendValuesEachFollowed(std::string& out, const float* row, int cols, char after);
// Appends the row's values separated by `between`, none after the last.
void appendValuesSeparated(std::string& out, const float* row, int cols, char between);

}  // namespace kuv::io
