#pragma once
// The lines of the XYZ text export.

#include <string>

#include "raster/image_header.h"

namespace kuv::io {

// Appends the lines of row r (1 = north) of an image: per cell its
// south-east corner x = minX + width × c / cols and y = minY + height ×
// (1 − r / rows), TAB separated from the value, CR LF.
void appendXYZRow(std::string& out, const ImageHeader& header, int r, const float* row);

}  // namespace kuv::io
