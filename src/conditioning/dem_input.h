#pragma once
// Input handling shared by the conditioning tools' run procedures: the
// blank-trimming of name boxes, the common messages, and reading a DEM
// header and its data with the checks every tool makes.

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv {

// Message titles as the tools use them (letter case matters).
inline constexpr const char* kTitleError = "An Error Has Occurred";
inline constexpr const char* kTitleErrorLowerHas = "An Error has Occurred";

// The string without leading and trailing blanks.
std::string trimmed(const std::string& text);

// "DEM file does not exist." (exclamation, "An Error Has Occurred").
void showDemMissing();

// Reads a header the tool is about to use. A header that cannot be read or
// gives no usable size shows "File not read." (no icon, "An Error Has
// Occurred", as a failed data read does) and returns false.
bool readInputHeader(const std::filesystem::path& headerPath, ImageHeader& header);

// Reads the image's header and its data into `grid` (columns 0..cols+1,
// rows 0..rows+1, the ring set to borderValue), every value multiplied by
// conversionFactor. Any failure has been reported when it returns false.
bool readInputImage(const std::filesystem::path& headerPath, ImageHeader& header,
                    BorderedGrid& grid, float borderValue, double conversionFactor);

// Tools whose neighbourhood code relies on the 999999 ring being higher than
// every cell refuse a DEM that reaches it: true (after a message) when any
// data cell is 999999 or more.
bool refuseRingValues(const BorderedGrid& dem);

// Tools that divide by the cell size refuse a header whose cell size is not
// above 0: true (after a message) when it is refused.
bool refuseCellSize(const ImageHeader& header);

// "There is not enough memory to process this image." (exclamation, "An
// Error Has Occurred").
void showOutOfMemory();

// Runs a run procedure's body; a grid too large for the memory left is
// reported instead of escaping as an exception. Returns the body's result,
// false when memory ran out.
template <class Body>
bool withMemoryGuard(Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    showOutOfMemory();
    return false;
}

}  // namespace kuv
