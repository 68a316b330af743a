/*
 * Converts points from a coordinate text file, or the vertices of a vector file, between
 * latitude/longitude and UTM and writes them to a new file. The text path takes two calls:
 * readCoordinateText fills a vector, and projectTextFile converts it line by line, so the zone can
 * be chosen from the points in between. The vector path is one call that takes the extent from the
 * file's header, transforms its corners and hands a per-vertex conversion to transformVectorFile.
 * Both conversions use the ellipsoid and zone of the ProjectionRunState, which must be set
 * beforehand.
 */
#include "georeferencing/projection_files.h"

#include <cmath>
#include <limits>

#include "georeferencing/resampling.h"
#include "georeferencing/run_helpers.h"
#include "host/host.h"
#include "raster/line_reader.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"
#include "vector/text_output.h"
#include "vector/vector_file.h"
#include "vector/vector_interchange.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A vertex converted into the output's coordinates, absolute.
bool convertVertex(const ProjectionRunState& s, bool toUTM, double X, double Y, double& outX,
                   double& outY) {
    if (toUTM) {
        // Vertices hold x before y, so Y is the latitude and X the longitude. A vertex outside the
        // ranges is refused before the series runs, and outX and outY then stay unset.
        if (!isLatitude(Y) || !isLongitude(X)) return false;
        s.toUTM(Y * kDegToRad, X * kDegToRad, outX, outY);
    } else {
        double latitude, longitude;
        s.toLatLongDegrees(X, Y, latitude, longitude);
        outX = longitude;
        outY = latitude;
    }
    return std::isfinite(outX) && std::isfinite(outY);
}

}  // namespace

std::vector<std::string> coordinateFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    std::size_t end = line.size();
    while (i < end && isBlank(line[i])) ++i;
    while (end > i && isBlank(line[end - 1])) --end;
    if (i == end) return fields;
    for (;;) {
        const std::size_t start = i;
        while (i < end && !isBlank(line[i]) && line[i] != ',') ++i;
        // A separator takes one comma, so a second comma starts an empty field: "1,,2" gives "1",
        // "" and "2".
        fields.push_back(line.substr(start, i - start));
        if (i == end) break;
        // The separator: blanks and TABs with at most one comma among them.
        while (i < end && isBlank(line[i])) ++i;
        if (i < end && line[i] == ',') {
            ++i;
            while (i < end && isBlank(line[i])) ++i;
        }
        if (i == end) {  // a comma at the end: an empty last field
            fields.emplace_back();
            break;
        }
    }
    return fields;
}

std::string noPointsText(const fs::path& file) {
    return "The file " + file.string() + " holds no points.";
}

bool readCoordinateText(const fs::path& file, std::vector<CoordinatePoint>& points, bool degrees) {
    points.clear();
    LineReader reader(file);
    if (!reader.isOpen()) return showFileNotRead();
    std::string line;
    while (reader.next(line)) {
        const std::vector<std::string> fields = coordinateFields(line);
        // Lines after a blank one are not read, and a blank first line ends in the no-points
        // message below.
        if (fields.empty()) break;
        const auto first = parseNumber(fields[0]);
        // A line with a single field has no second number and is refused like one that does not
        // parse.
        const auto second = fields.size() > 1 ? parseNumber(fields[1]) : std::nullopt;
        if (!first || !second) {
            points.clear();
            return refuse(kTitleError, lineNotReadText(reader.lineNumber(), file));
        }
        const std::string where =
            " on line " + std::to_string(reader.lineNumber()) + " of " + file.string();
        if (degrees && !isLatitude(*first)) {
            points.clear();
            return refuse(kTitleError, latitudeOutsideText("The latitude" + where, *first));
        }
        if (degrees && !isLongitude(*second)) {
            points.clear();
            return refuse(kTitleError, longitudeOutsideText("The longitude" + where, *second));
        }
        // Metres have no range test, so this is the one check on their values.
        if (!std::isfinite(*first) || !std::isfinite(*second)) {
            points.clear();
            return refuse(kTitleError, lineNotReadText(reader.lineNumber(), file));
        }
        CoordinatePoint p;
        p.first = *first;
        p.second = *second;
        // A missing or unreadable third field becomes 0 and does not refuse the line.
        if (fields.size() > 2) p.third = parseNumber(fields[2]).value_or(0.0);
        points.push_back(p);
    }
    // Checked before the points are accepted, so a partly read file does not pass for a complete
    // one.
    if (reader.failed()) {
        points.clear();
        return showFileNotRead();
    }
    if (points.empty()) return refuse(kTitleError, noPointsText(file));
    return true;
}

bool projectTextFile(const std::vector<CoordinatePoint>& points, const fs::path& output,
                     const ProjectionRunState& state, bool toUTM) {
    TextFileWriter writer(output);
    for (const CoordinatePoint& p : points) {
        double a, b;
        if (toUTM) {
            // The series takes radians; the other direction takes metres and already returns
            // degrees.
            state.toUTM(p.first * kDegToRad, p.second * kDegToRad, a, b);
        } else {
            state.toLatLongDegrees(p.first, p.second, a, b);
        }
        writer << formatDouble(a) << "\t" << formatDouble(b);
        writer.endLine();
    }
    // The loop does not test its writes; a failure is picked up once, here.
    if (!writer.finish()) return showTextFileNotWritten(output);
    return true;
}

bool projectVectorFile(const fs::path& input, const fs::path& output, ProjectionRunState& state,
                       bool toUTM) {
    VectorFileHeader header;
    if (!readVectorFileHeader(input, header)) return false;
    // These edges replace whatever the state held, and transformCorners reads them, so they must
    // be in place before it runs.
    state.inNorth = header.north;
    state.inSouth = header.south;
    state.inEast = header.east;
    state.inWest = header.west;
    transformCorners(state, toUTM);
    // A vertex that cannot be placed becomes NaN, which the transformation
    // refuses.
    const auto convert = [&](double& x, double& y) {
        double outX, outY;
        const bool placed = convertVertex(state, toUTM, x, y, outX, outY);
        x = placed ? outX : std::numeric_limits<double>::quiet_NaN();
        y = placed ? outY : std::numeric_limits<double>::quiet_NaN();
    };
    // The starting box goes in as x minimum and maximum, then y, so longitude comes before
    // latitude in the second call.
    if (toUTM)
        return transformVectorFile(input, output, state.minEasting, state.maxEasting,
                                   state.minNorthing, state.maxNorthing, convert);
    return transformVectorFile(input, output, state.minLongitude, state.maxLongitude,
                               state.minLatitude, state.maxLatitude, convert);
}

}  // namespace kuv
