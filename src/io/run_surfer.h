#pragma once
// Surfer ASCII grids (DSAA): a node-registered grid whose rows run from
// south to north.

#include <filesystem>

namespace kuv {

// Reads the grid and writes it as the image `outputHeader` (TAB form). The
// grid's x and y limits are the centres of its first and last nodes, so the
// image reaches half a node beyond them. True when the image was written.
bool importSurferGrid(const std::filesystem::path& grdFile,
                      const std::filesystem::path& outputHeader);

}  // namespace kuv
