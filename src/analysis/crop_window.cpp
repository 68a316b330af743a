/*
 * Turns map edges into a block of whole cells, and that block back into map edges for a new
 * header. The header's edges come from the window rather than from the sub-region, so they match
 * the cells kept even where the sub-region's edges fall between cells.
 */
#include "analysis/crop_window.h"

#include <cmath>

#include "raster/number_text.h"

namespace kuv {

bool subregionInside(const ImageHeader& in, const ImageHeader& sub) {
    return !(in.east < sub.east || in.west > sub.west || in.north < sub.north ||
             in.south > sub.south);
}

std::optional<CropWindow> cropWindow(const ImageHeader& in, const ImageHeader& sub) {
    if (!subregionInside(in, sub)) return std::nullopt;
    const double c = in.gridRes;
    // Written as a negation so that a NaN cell size is refused along with 0 and negative ones.
    if (!(c > 0.0)) return std::nullopt;
    const auto cells = [c](double a, double b) {
        return static_cast<int>(roundHalfEven(std::fabs(a - b) / c));
    };
    CropWindow w;
    // With c = 10, edges 100 and 70 lie 3 cells apart, so the window starts at row 4;
    // croppedHeaderText gets 100 - 3 * 10 = 70 back.
    w.startRow = 1 + cells(in.north, sub.north);
    w.endRow = in.rows - cells(in.south, sub.south);
    w.startCol = 1 + cells(in.west, sub.west);
    w.endCol = in.cols - cells(in.east, sub.east);
    if (w.endRow < w.startRow || w.endCol < w.startCol) return std::nullopt;
    return w;
}

std::string croppedHeaderText(const ImageHeader& in, const CropWindow& w, float min, float max) {
    const double c = in.gridRes;
    const double north = in.north - (w.startRow - 1) * c;
    const double south = in.north - w.endRow * c;
    const double west = in.west + (w.startCol - 1) * c;
    const double east = in.east - (in.cols - w.endCol) * c;
    const std::string crlf = "\r\n";
    return "min:      " + formatSingle(min) + crlf +         //
           "max:      " + formatSingle(max) + crlf +         //
           "north:    " + formatDouble(north) + crlf +       //
           "south:    " + formatDouble(south) + crlf +       //
           "east:     " + formatDouble(east) + crlf +        //
           "west:     " + formatDouble(west) + crlf +        //
           "cols:     " + std::to_string(w.cols()) + crlf +  //
           "rows:     " + std::to_string(w.rows()) + crlf +  //
           "data type:\tfloat" + crlf;
}

}  // namespace kuv
