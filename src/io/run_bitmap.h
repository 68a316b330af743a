#pragma once
// Bitmap import: an uncompressed 8-bit (palette) or 24-bit device-
// independent bitmap as an image whose cells pack the pixel colours.

#include <filesystem>

namespace kuv {

// Writes the image `outputFile` (12-column header; extent west 0, east
// width, south 0, north height) with red + 256 × green + 65536 × blue per
// cell, then tells the user to show it with the "RGB" palette. True when
// the image was written.
bool BMPtoKUV(const std::filesystem::path& bmpFileName, const std::filesystem::path& outputFile);

}  // namespace kuv
