#include "georeferencing/projection_files.h"

#include <cmath>

#include "georeferencing/resampling.h"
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

bool readCoordinateText(const fs::path& file, std::vector<CoordinatePoint>& points) {
    points.clear();
    LineReader reader(file);
    if (!reader.isOpen()) return showFileNotRead();
    std::string line;
    while (reader.next(line)) {
        const std::vector<std::string> fields = coordinateFields(line);
        if (fields.empty()) break;
        const auto first = parseNumber(fields[0]);
        const auto second = fields.size() > 1 ? parseNumber(fields[1]) : std::nullopt;
        if (!first || !second) {
            points.clear();
            return refuse(kTitleError, lineNotReadText(reader.lineNumber(), file));
        }
        CoordinatePoint p;
        p.first = *first;
        p.second = *second;
        if (fields.size() > 2) p.third = parseNumber(fields[2]).value_or(0.0);
        points.push_back(p);
    }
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
            state.toUTM(p.first * kDegToRad, p.second * kDegToRad, a, b);
        } else {
            state.toLatLongDegrees(p.first, p.second, a, b);
        }
        writer << formatDouble(a) << "\t" << formatDouble(b);
        writer.endLine();
    }
    if (!writer.finish()) return showTextFileNotWritten(output);
    return true;
}

bool forEachVectorRecord(const fs::path& input,
                         const std::function<bool(VectorFeatureRecord&)>& onRecord) {
    VectorFileReader reader(input);
    if (!reader.isOpen()) return showVectorFileDamaged(input, 0);
    VectorFeatureRecord record;
    for (;;) {
        switch (reader.next(record)) {
            case VectorFileReader::Next::Record:
                if (!onRecord(record)) return false;
                break;
            case VectorFileReader::Next::End:
                return true;
            case VectorFileReader::Next::Damaged:
                return showVectorFileDamaged(input, reader.damagedAt());
        }
    }
}

bool projectVectorFile(const fs::path& input, const fs::path& output, ProjectionRunState& state,
                       bool toUTM) {
    VectorFileHeader header;
    double x0 = 0.0, y0 = 0.0;
    {
        VectorFileReader reader(input);
        if (!reader.isOpen()) return showVectorFileDamaged(input, 0);
        header = reader.header();
        x0 = header.minX();
        y0 = header.minY();
    }
    state.inNorth = header.north;
    state.inSouth = header.south;
    state.inEast = header.east;
    state.inWest = header.west;
    transformCorners(state, toUTM);
    double minX = toUTM ? state.minEasting : state.minLongitude;
    double maxX = toUTM ? state.maxEasting : state.maxLongitude;
    double minY = toUTM ? state.minNorthing : state.minLatitude;
    double maxY = toUTM ? state.maxNorthing : state.maxLatitude;

    // First pass: widen the corner box to take in every transformed vertex.
    const bool placed = forEachVectorRecord(input, [&](VectorFeatureRecord& record) {
        for (const VectorVertex& v : record.vertices) {
            double x, y;
            if (!convertVertex(state, toUTM, v.x + x0, v.y + y0, x, y)) {
                host().message(MessageIcon::None, kTitleApplication, kTransformationFailed);
                return false;
            }
            if (x < minX) minX = x;
            if (x > maxX) maxX = x;
            if (y < minY) minY = y;
            if (y > maxY) maxY = y;
        }
        return true;
    });
    if (!placed) return false;

    VectorFileHeader outHeader = header;
    outHeader.north = maxY;
    outHeader.south = minY;
    outHeader.east = maxX;
    outHeader.west = minX;
    // Second pass: the records with their vertices relative to (minX, minY).
    VectorFileWriter writer(output, outHeader, VectorFileWriter::Range::Fixed);
    const bool read = forEachVectorRecord(input, [&](VectorFeatureRecord& record) {
        for (VectorVertex& v : record.vertices) {
            double x, y;
            convertVertex(state, toUTM, v.x + x0, v.y + y0, x, y);
            v.x = static_cast<float>(x - minX);
            v.y = static_cast<float>(y - minY);
        }
        writer.write(record);
        return true;
    });
    if (!read) return false;
    if (!writer.finish()) return showVectorFileNotWritten(output);
    return true;
}

}  // namespace kuv
