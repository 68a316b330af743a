#pragma once
// The ArcView grid header: the lines the exports write and the keys the
// imports read.

#include <optional>
#include <string>
#include <string_view>

#include "raster/image_header.h"

namespace kuv::io {

// The cell size an ArcView header can state for the image: the east-west
// cell size, when the north-south one differs from it by at most one part
// in a million; no value for cells that are not square.
std::optional<double> squareCellSize(const ImageHeader& header, double& ew, double& ns);

// The NODATA_value the exports declare; the ASCII export writes it for the
// cells that hold no number.
inline constexpr const char* kArcViewNoData = "-32768";

// "ncols", "nrows", "xllcorner", "yllcorner" and "cellsize" padded to 14,
// "NODATA_value  -32768" and, for the binary grid, "byteorder     lsbfirst";
// CR LF line ends.
std::string arcViewHeaderText(const ImageHeader& header, double cellSize, bool binary);

// The header as read, by key (letter case ignored).
struct ArcViewHeader {
    std::optional<double> ncols, nrows, xll, yll, cellsize, nodata;
    bool xllCenter = false;
    bool yllCenter = false;
    bool msbFirst = false;
};

enum class ArcViewLine { Key, Other, Bad };

// Reads one header line: a known key with its number (Key), a line whose
// first word is no key of the header (Other: in an ASCII grid, a data row),
// or a known key whose value cannot be read (Bad). The "byteorder" key is
// known only to the binary header.
ArcViewLine readArcViewHeaderLine(std::string_view line, ArcViewHeader& header, bool binary);

// The first required key the header lacks ("ncols", "nrows", "xllcorner",
// "yllcorner", "cellsize"), or nullptr.
const char* missingArcViewKey(const ArcViewHeader& header);

}  // namespace kuv::io
