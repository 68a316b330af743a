#pragma once
// XYZ text: one line per cell, x TAB y TAB value.

#include <filesystem>

namespace kuv {

// Writes every cell of the image, north row first, as x TAB y TAB value
// with CR LF: x and y the cell's south-east corner in the general double
// form, the value in the single form. True when the file was written.
bool exportXYZ(const std::filesystem::path& inputHeader, const std::filesystem::path& outputFile);

}  // namespace kuv
