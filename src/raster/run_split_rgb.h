#pragma once
// Split RGB on image files: a composite image into its three band images.

#include <filesystem>

#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv {

// The composite and its header as the last split left them.
extern BorderedGrid sharedGrid;
extern ImageHeader sharedHeader;

// Reads the composite at inHeader into sharedHeader and sharedGrid, splits
// every cell (splitPackedColours) and writes the three band images (0..255,
// headers in the 12-column style) named from outHeader by bandHeaderPath,
// in the order red, green, blue; existing band files are replaced. The
// status caption shows "Running: Split RGB" while it runs and is cleared at
// the end. Returns false and writes nothing when the input cannot be read,
// or when a cell holds no packed colour: a message says why. Returns false
// after a message when a band cannot be written.
bool splitRGB(const std::filesystem::path& inHeader, const std::filesystem::path& outHeader);

}  // namespace kuv
