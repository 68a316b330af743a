#pragma once
// Rasterize TIN: the run procedure of the TIN dialog's Rasterize TIN mode,
// and the grid writer it uses.

#include <filesystem>
#include <functional>
#include <string>

#include "vector/tin_raster.h"

namespace kuv {

// Writes the grid as an image pair at `outputHeader` (its data file by the
// usual rule): header keys padded to 12 columns, the grid's own minimum and
// maximum, west, north, east = west + cols·res and south = north − rows·res.
// Both files are written whole or not at all.
bool writeTINGrid(const std::filesystem::path& outputHeader, const LoadedTin& tin,
                  const TinGridShape& shape);

// Loads the TIN and writes its grid; false (after a message) when the TIN
// cannot be loaded, holds no triangles, or the pair cannot be written.
bool rasterizeTIN(const std::filesystem::path& tinFile, const std::filesystem::path& outputHeader,
                  float gridResolution);

// What the Rasterize TIN dialog's boxes hold, as typed.
struct RasterizeTinOptions {
    std::string txtInput;
    std::string txtOutput;
    std::string txtGridRes;
    std::filesystem::path writtenOutput;  // set by the run: the header written
};

// The dialog's run: refuses empty names ("It is necessary to enter an Input
// or Output image name."), an empty resolution ("It is necessary to enter a
// grid resolution."), one that is no number above 0 ("Invalid value"), a
// missing TIN ("TIN file does not exist.") and a grid of more than 32,767
// rows or columns, all before anything is written; the input resolves with
// ".tin", the output with ".dep". Then `onAccepted`, "Running: Rasterize
// TIN", the rasterisation, and the status cleared. True when written.
bool runRasterizeTIN(RasterizeTinOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
