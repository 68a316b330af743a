#pragma once
// Packing three colour components into one composite value (red + 256 ×
// green + 65536 × blue) and splitting a composite image into three band
// images "_red", "_green" and "_blue".

#include <cstdint>
#include <filesystem>

#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv {

// The packed colour red + 256 × green + 65536 × blue, each component taken
// as 255 above 255 and as 0 below 0.
inline std::int32_t rgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
    const auto component = [](std::int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    return component(red) + 256 * component(green) + 65536 * component(blue);
}

// The composite and its header as the last split left them.
extern BorderedGrid sharedGrid;
extern ImageHeader sharedHeader;

// The band header path: `outHeader` with the suffix inserted before the dot
// that begins the file name's extension ("rgb.old.dep" gives
// "rgb.old_red.dep"); a file name without an extension gets the suffix and
// ".dep" appended. Folder names keep their dots.
std::filesystem::path bandHeaderPath(const std::filesystem::path& outHeader, const char* suffix);

// Reads the composite at inHeader into sharedHeader and sharedGrid, rounds
// every cell half to even to a 32-bit integer and writes the three band
// images (0..255, headers in the 12-column style) named from outHeader, in
// the order red, green, blue; existing band files are replaced. The status
// caption shows "Running: Split RGB" while it runs and is cleared at the end.
// Returns false and writes nothing when the input cannot be read, or when a
// cell holds no packed colour (NaN, infinite or outside the 32-bit range):
// a message says why. Returns false after a message when a band cannot be
// written.
bool splitRGB(const std::filesystem::path& inHeader, const std::filesystem::path& outHeader);

}  // namespace kuv
