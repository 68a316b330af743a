#pragma once
// What the georeferencing runs share: number boxes read as singles, the
// status caption and progress bar through the host, and the vector file's
// header check and two-pass transformation.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "raster/image_header.h"

namespace kuv {

struct VectorFileHeader;
struct VectorFeatureRecord;

// A box's number as a single, or nothing when it holds no number or one
// beyond the single range.
std::optional<float> singleFromBox(const std::string& text);

// Geographic co-ordinates on the earth: a latitude from -90 to 90 and a
// longitude from -180 to 360 (the eastern form of the western hemisphere
// included), both finite.
bool isLatitude(double degrees);
bool isLongitude(double degrees);

// "<what> is <value>; latitudes lie from -90 to 90." and "<what> is
// <value>; longitudes lie from -180 to 360."
std::string latitudeOutsideText(const std::string& what, double value);
std::string longitudeOutsideText(const std::string& what, double value);

// Refuses (exclamation, "An Error Has Occurred") edges in degrees that are
// not on the earth, naming the file and the edge ("The north edge of <file>
// is 95; latitudes lie from -90 to 90."); true when refused.
bool refuseGeographicEdges(const std::filesystem::path& file, double north, double south,
                           double east, double west);

// The input grid's edges, cell size and dimensions from its header, into a
// projection's or a rectification's run state.
template <class RunState>
void takeInputGrid(RunState& state, const ImageHeader& header) {
    state.inNorth = header.north;
    state.inSouth = header.south;
    state.inEast = header.east;
    state.inWest = header.west;
    state.inCellSize = header.gridRes;
    state.inCols = header.cols;
    state.inRows = header.rows;
}

// The status caption and the progress bar, each letting the interface repaint.
void showRunCaption(const std::string& text);
void showRunProgress(float fraction);

// The vector file's 40-byte header; false (after "The vector file <path> is
// damaged at byte 0." or "File not read.") when it cannot be read.
bool readVectorFileHeader(const std::filesystem::path& input, VectorFileHeader& header);

// Reads every record of the vector file `input` in file order, handing each
// to `onRecord`; a false from it stops the reading and is returned. A file
// that cannot be opened or a damaged record shows "The vector file <path> is
// damaged at byte <offset>." and gives false.
bool forEachVectorRecord(const std::filesystem::path& input,
                         const std::function<bool(VectorFeatureRecord&)>& onRecord);

// Writes `output` from `input` with every vertex's absolute position moved by
// `transform`: a first pass widens the box (minX..maxY, the transformed
// corners) to take in every transformed vertex, the second writes the
// header (the box as its edges, the input's value range) and the records
// (counts and values kept, vertices relative to the box's lower-left
// corner), under a temporary name renamed into place. A vertex that is not
// finite after the transform stops with "An error has occurred during
// transformation"; nothing is written after any failure.
bool transformVectorFile(const std::filesystem::path& input, const std::filesystem::path& output,
                         double minX, double maxX, double minY, double maxY,
                         const std::function<void(double& x, double& y)>& transform);

}  // namespace kuv
