#pragma once
// The one check of a grid's extent, for every path that makes a header from
// typed or foreign numbers and for every tool that takes an image's grid as
// the grid it writes: the edges finite, north above south and east above
// west, rows and columns whole numbers from 1 to 32,767, and cell sizes that
// are finite and above 0 in double precision and in the single precision of
// a header's cell size. The check is pure; the texts name the fields by the
// labels the caller gives (the keys of a file's lines, a dialog's boxes).

#include <filesystem>
#include <limits>
#include <string>

#include "raster/image_header.h"

namespace kuv {

// The numbers as the input gave them (the edges of a format that states a
// corner and a cell size are those it implies): cols and rows as typed, a fraction
// included, so that the check can refuse it.
struct ExtentValues {
    double north = 0.0;
    double south = 0.0;
    double east = 0.0;
    double west = 0.0;
    double cols = 0.0;
    double rows = 0.0;
};

ExtentValues extentValuesOf(const ImageHeader& header);

// The first fault the check finds, in this order.
enum class ExtentFault {
    None,
    ColsNotWhole,
    RowsNotWhole,
    ColsOutOfRange,
    RowsOutOfRange,
    NorthNotFinite,
    SouthNotFinite,
    EastNotFinite,
    WestNotFinite,
    NorthNotAboveSouth,
    EastNotAboveWest,
    // (north - south) / rows not finite or not above 0
    CellHeight,
    // (east - west) / cols likewise
    CellWidth,
    // the mean of the two, rounded to single, not finite or not above 0
    CellSize,
};

ExtentFault extentFault(const ExtentValues& extent);

// A cell size given as a number of its own: finite and above 0.
inline bool usableCellSize(double size) {
    return size > 0.0 && size < std::numeric_limits<double>::infinity();
}

// What the message calls each field.
struct ExtentLabels {
    std::string north, south, east, west, cols, rows;
};

// The labels of the image header's keys: "north", "south", "east", "west",
// "cols", "rows".
ExtentLabels headerKeyLabels();

// The sentence that says what is wrong, with the values: "north (5) is not
// above south (10).", "rows (4.6) is not a whole number.", "north (NaN) is
// not a finite number.", "the cell height from north, south and rows (0) is
// not a finite number above 0." Empty for ExtentFault::None.
std::string extentFaultText(ExtentFault fault, const ExtentValues& extent,
                            const ExtentLabels& labels);

// "<label> (<value>) is not a finite number above 0.", for a cell size
// given on its own.
std::string cellSizeFaultText(const std::string& label, double size);

// "The header of <file> cannot be used: ", the start of a refusal of a
// file's header.
std::string headerOfFileText(const std::filesystem::path& file);

}  // namespace kuv
