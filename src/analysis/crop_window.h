#pragma once
// Cropping an image to the extent of a sub-region image: the window of
// whole cells under the sub-region's edges and the header of the cropped
// image.

#include <optional>
#include <string>

#include "raster/image_header.h"

namespace kuv {

// Rows and columns of the input (1-based, inclusive) that the crop keeps.
struct CropWindow {
    int startRow = 1;
    int endRow = 0;
    int startCol = 1;
    int endCol = 0;
    int rows() const { return endRow - startRow + 1; }
    int cols() const { return endCol - startCol + 1; }
};

// Whether the sub-region lies within the input (touching edges pass):
// neither east beyond the input's east nor west before its west, north
// above its north or south below its south.
bool subregionInside(const ImageHeader& input, const ImageHeader& subregion);

// The window: with c the input's gridRes and Round half to even, startRow =
// 1 + Round(|N1 − N2| / c), endRow = rows − Round(|S1 − S2| / c), and the
// columns likewise from the west and east edges. No value when the
// sub-region is not inside the input or the window holds no whole row or
// column.
std::optional<CropWindow> cropWindow(const ImageHeader& input, const ImageHeader& subregion);

// The cropped image's nine header lines (CR LF), each key padded with
// blanks to 10 characters and its value right after it: min and max
// (single precision), north, south, east and west counted in steps of c
// from the input's edges, cols and rows of the window, and "data type:"
// TAB "float".
std::string croppedHeaderText(const ImageHeader& input, const CropWindow& window, float min,
                              float max);

}  // namespace kuv
