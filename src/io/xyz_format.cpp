/*
 * Writes one raster row as text lines, taking the smaller edge and the absolute extent, so swapped
 * edges in the header give the same coordinates.
 */
#include "io/xyz_format.h"

#include <algorithm>
#include <cmath>

#include "io/row_text.h"

namespace kuv::io {

void appendXYZRow(std::string& out, const ImageHeader& h, int r, const float* row) {
    const double width = std::fabs(h.east - h.west);
    const double height = std::fabs(h.north - h.south);
    const double minX = std::min(h.east, h.west);
    const double minY = std::min(h.north, h.south);
    const double y = minY + height * (1.0 - static_cast<double>(r) / h.rows);
    std::string yText;
    appendDouble(yText, y);
    for (int c = 1; c <= h.cols; ++c) {
        // Counting from 1 puts x on each cell's far edge: minX 0, width 30 and 3 columns give 10,
        // 20, 30.
        appendDouble(out, minX + width * c / h.cols);
        out += '\t';
        out += yText;
        out += '\t';
        appendSingle(out, row[c - 1]);
        out += "\r\n";
    }
}

}  // namespace kuv::io
