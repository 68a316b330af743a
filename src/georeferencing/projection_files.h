#pragma once
// Projecting the vertices of a vector file and the points of a coordinate
// text file between latitude/longitude and UTM.

#include <filesystem>
#include <string>
#include <vector>

#include "georeferencing/projection_resampling.h"

namespace kuv {

// One point of a coordinate text file: its first two fields (latitude and
// longitude, or easting and northing).
struct CoordinatePoint {
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
};

// Splits a coordinate line into its fields: the line trimmed of blanks and
// TABs, fields separated by blanks or TABs or by one comma with blanks or
// TABs around it. An empty trimmed line gives no fields.
std::vector<std::string> coordinateFields(const std::string& line);

// Reads a whole coordinate text file: the data end at the first line that
// is empty once trimmed, or at the end of the file. A line whose first two
// fields are not both numbers stops the reading with "Line <n> of <file>
// could not be read."; a file without a data line gives "The file <path>
// holds no points." (both exclamation, "An Error Has Occurred"). Points in
// degrees (`degrees`, latitude first) must lie on the earth ("The latitude
// on line <n> of <file> is 95; latitudes lie from -90 to 90.", likewise for
// longitudes from -180 to 360); points in metres must be finite (a line
// with "nan" or "inf" could not be read). A third field is read and
// ignored. False after a message.
bool readCoordinateText(const std::filesystem::path& file, std::vector<CoordinatePoint>& points,
                        bool degrees);

// "The file <path> holds no points."
std::string noPointsText(const std::filesystem::path& file);

// Writes every point converted, one line each: easting TAB northing (to
// UTM, the points in degrees, latitude first) or latitude TAB longitude (to
// latitude/longitude, the points in metres), CR LF, under a temporary name
// renamed into place. The state's zone must be set. False (after a message)
// when the file cannot be written.
bool projectTextFile(const std::vector<CoordinatePoint>& points,
                     const std::filesystem::path& output, const ProjectionRunState& state,
                     bool toUTM);

// Converts every vertex of `input` and writes `output` (under a temporary
// name renamed into place, so the output may name the input): the header
// keeps the value range, its edges are the box of the transformed corners
// (transformCorners) widened to take in every transformed vertex; each
// record keeps its value and count, its vertices relative to the new
// lower-left corner. The state's input edges and zone must be set. False
// after a message: a damaged record, a vertex the series cannot place, a
// failed write; nothing is written then.
bool projectVectorFile(const std::filesystem::path& input, const std::filesystem::path& output,
                       ProjectionRunState& state, bool toUTM);

}  // namespace kuv
