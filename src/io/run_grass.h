#pragma once
// GRASS ASCII raster files: export of an image and import into a new image.

#include <filesystem>

namespace kuv {

// Writes the image of `inputHeader` as a GRASS ASCII raster: the six
// header lines, then one line per row, north first, each value followed by
// one blank; CR LF line ends. True when the file was written.
bool exportGRASS(const std::filesystem::path& inputHeader, const std::filesystem::path& outputFile);

// Reads a GRASS ASCII raster (the six keys in any order and letter case,
// "null:" and "type:" lines passed over; values separated by blanks or
// TABs, rows free to span lines) and writes it as the image `outputHeader`,
// whose lines 3 to 8 are the file's own edge, cols and rows lines. True
// when the image was written.
bool importGRASS(const std::filesystem::path& grassFile, const std::filesystem::path& outputHeader);

}  // namespace kuv
