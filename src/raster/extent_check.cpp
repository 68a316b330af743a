/*
 * Tests a grid's extent and words the refusal, in two separate steps. extentFault returns only the
 * first fault as a code; extentFaultText then builds the sentence from that code, the same values
 * and the caller's labels. Because the code carries no numbers, the text repeats the divisions of
 * the check, so both must be given the same ExtentValues and their formulas must stay alike. No
 * state is kept between calls.
 */
#include "raster/extent_check.h"

#include <cmath>

#include "raster/number_text.h"

namespace kuv {

ExtentValues extentValuesOf(const ImageHeader& h) {
    // Filled by position: all six are doubles, so a swapped pair would still compile.
    return {
        h.north, h.south, h.east, h.west, static_cast<double>(h.cols), static_cast<double>(h.rows)};
}

// The order matters: cols and rows are known to be whole and at least 1 before anything is divided
// by them, and the edges to be finite before they are compared. A cols of 0.5 is reported as not
// whole, not as out of range.
ExtentFault extentFault(const ExtentValues& e) {
    const auto whole = [](double n) { return std::isfinite(n) && std::floor(n) == n; };
    if (!whole(e.cols)) return ExtentFault::ColsNotWhole;
    if (!whole(e.rows)) return ExtentFault::RowsNotWhole;
    if (!(e.cols >= 1 && e.cols <= kMaxImageDimension)) return ExtentFault::ColsOutOfRange;
    if (!(e.rows >= 1 && e.rows <= kMaxImageDimension)) return ExtentFault::RowsOutOfRange;
    if (!std::isfinite(e.north)) return ExtentFault::NorthNotFinite;
    if (!std::isfinite(e.south)) return ExtentFault::SouthNotFinite;
    if (!std::isfinite(e.east)) return ExtentFault::EastNotFinite;
    if (!std::isfinite(e.west)) return ExtentFault::WestNotFinite;
    // Equal edges fail too, as they leave no height.
    if (!(e.north > e.south)) return ExtentFault::NorthNotAboveSouth;
    if (!(e.east > e.west)) return ExtentFault::EastNotAboveWest;
    // Finite edges can still be too far apart for a double (1e308 and
    // -1e308) or too close for a cell to have a size.
    const double height = (e.north - e.south) / e.rows;
    const double width = (e.east - e.west) / e.cols;
    if (!usableCellSize(height)) return ExtentFault::CellHeight;
    if (!usableCellSize(width)) return ExtentFault::CellWidth;
    // Two usable sizes can still have an unusable mean: 1e-50 is above 0 as a double but rounds to
    // 0 in single precision, and 1e39 lies beyond the largest finite float, about 3.4e38.
    const auto mean = static_cast<float>((height + width) / 2.0);
    if (!(mean > 0.0f && std::isfinite(mean))) return ExtentFault::CellSize;
    return ExtentFault::None;
}

ExtentLabels headerKeyLabels() {
    return {"north", "south", "east", "west", "cols", "rows"};
}

namespace {

std::string valued(const std::string& label, double value) {
    return label + " (" + formatDouble(value) + ")";
}

}  // namespace

std::string extentFaultText(ExtentFault fault, const ExtentValues& e, const ExtentLabels& l) {
    const std::string notFinite = " is not a finite number.";
    const std::string notWhole = " is not a whole number.";
    // The limit is spelled out here, while extentFault tests kMaxImageDimension; the two have to
    // change together.
    const std::string notInRange = " is not from 1 to 32,767.";
    const std::string noSize = " is not a finite number above 0.";
    switch (fault) {
        case ExtentFault::None:
            return {};
        case ExtentFault::NorthNotFinite:
            return valued(l.north, e.north) + notFinite;
        case ExtentFault::SouthNotFinite:
            return valued(l.south, e.south) + notFinite;
        case ExtentFault::EastNotFinite:
            return valued(l.east, e.east) + notFinite;
        case ExtentFault::WestNotFinite:
            return valued(l.west, e.west) + notFinite;
        case ExtentFault::NorthNotAboveSouth:
            return valued(l.north, e.north) + " is not above " + valued(l.south, e.south) + ".";
        case ExtentFault::EastNotAboveWest:
            return valued(l.east, e.east) + " is not above " + valued(l.west, e.west) + ".";
        case ExtentFault::ColsNotWhole:
            return valued(l.cols, e.cols) + notWhole;
        case ExtentFault::RowsNotWhole:
            return valued(l.rows, e.rows) + notWhole;
        case ExtentFault::ColsOutOfRange:
            return valued(l.cols, e.cols) + notInRange;
        case ExtentFault::RowsOutOfRange:
            return valued(l.rows, e.rows) + notInRange;
        case ExtentFault::CellHeight:
            return valued("The cell height from " + l.north + ", " + l.south + " and " + l.rows,
                          (e.north - e.south) / e.rows) +
                   noSize;
        case ExtentFault::CellWidth:
            return valued("The cell width from " + l.east + ", " + l.west + " and " + l.cols,
                          (e.east - e.west) / e.cols) +
                   noSize;
        case ExtentFault::CellSize: {
            const double mean = ((e.north - e.south) / e.rows + (e.east - e.west) / e.cols) / 2.0;
            // The narrowed mean is shown, since that is the value refused: a mean of 1e-50 is
            // given as 0.
            return valued("The cell size from " + l.north + ", " + l.south + ", " + l.east + ", " +
                              l.west + ", " + l.cols + " and " + l.rows,
                          static_cast<float>(mean)) +
                   " is not a finite single-precision number above 0.";
        }
    }
    // Reached only by a value outside the enumerators, as each case returns.
    return {};
}

// Tests nothing itself; usableCellSize makes the decision.
std::string cellSizeFaultText(const std::string& label, double size) {
    return valued(label, size) + " is not a finite number above 0.";
}

std::string headerOfFileText(const std::filesystem::path& file) {
    return "The header of " + file.string() + " cannot be used: ";
}

}  // namespace kuv
