#pragma once
// Splitting a colour composite (red + 256 × green + 65536 × blue) into three
// band images "_red", "_green" and "_blue".

#include <filesystem>

#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv {

// The composite and its header as the last split left them.
extern BorderedGrid sharedGrid;
extern ImageHeader sharedHeader;

// The band header path: `outHeader` with the suffix inserted before the dot
// that begins the file name's extension (appended when it has none).
std::filesystem::path bandHeaderPath(const std::filesystem::path& outHeader, const char* suffix);

// Reads the composite at inHeader and writes the three band images derived
// from outHeader. Returns false, writing nothing, when the input cannot be
// read; false after a message when a band cannot be written.
bool splitRGB(const std::filesystem::path& inHeader, const std::filesystem::path& outHeader);

}  // namespace kuv
