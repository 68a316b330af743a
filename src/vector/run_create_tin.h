#pragma once
// Create TIN: the run procedure of the TIN dialog's Create TIN mode.

#include <filesystem>

namespace kuv {

// The Create TIN run: reads the points of `inputVector`, refuses fewer than
// three ("The vector file holds fewer than three points; no TIN was
// made."), triangulates them and writes the outline file `outputName` and
// the TIN file beside it; on return `outputName` holds the TIN file's path.
// Both files are written whole or not at all. True when both were written.
bool createTIN(const std::filesystem::path& inputVector, std::filesystem::path& outputName);

}  // namespace kuv
