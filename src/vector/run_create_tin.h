#pragma once
// Create TIN: the run procedure of the TIN dialog's Create TIN mode.

#include <filesystem>

namespace kuv {

// The Create TIN run: reads the points of `inputVector` (vertices without a
// finite position left out, with one information message saying how many),
// refuses fewer than three ("The vector file holds fewer than three points;
// no TIN was made.") and points too far out for their enclosing triangle to
// be formed, triangulates them and writes the outline file `outputName` and
// the TIN file beside it; on return `outputName` holds the TIN file's path.
// Both files are written whole or not at all. True when both were written.
bool createTIN(const std::filesystem::path& inputVector, std::filesystem::path& outputName);

}  // namespace kuv
