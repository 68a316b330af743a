/*
 * Parses header pairs and turns node positions into cell edges and row order.
 */
#include "io/surfer_format.h"

#include <algorithm>
#include <cstddef>

#include "io/value_scan.h"
#include "raster/number_text.h"

namespace kuv::io {

bool readTwoNumbers(std::string_view line, double& a, double& b) {
    const KeyValue kv = splitKeyValue(line);
    const KeyValue rest = splitKeyValue(kv.value);
    // Text left after the second number refuses the line; `a` and `b` are set only when both
    // numbers parse.
    if (!rest.value.empty()) return false;
    const auto x = parseNumber(kv.key), y = parseNumber(rest.key);
    if (!x || !y) return false;
    a = *x;
    b = *y;
    return true;
}

ImportExtent surferExtent(int nx, int ny, double xmin, double xmax, double ymin, double ymax) {
    // Five nodes from 0 to 8 have four gaps of 2, so the extent runs from -1 to 9.
    const double dx = (xmax - xmin) / (nx - 1);
    const double dy = (ymax - ymin) / (ny - 1);
    ImportExtent e;
    e.west = xmin - dx / 2;
    e.east = xmax + dx / 2;
    e.south = ymin - dy / 2;
    e.north = ymax + dy / 2;
    e.cols = nx;
    e.rows = ny;
    return e;
}

void reverseRows(float* cells, int cols, int rows) {
    const std::size_t c = static_cast<std::size_t>(cols);
    // The middle row of an odd count stays in place, and zero rows swap nothing.
    for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(cells + top * c, cells + (top + 1) * c, cells + bottom * c);
}

}  // namespace kuv::io
