/*
 * Helpers for the georeferencing runs: number parsing, caption and progress display, coordinate
 * limits, and the reading and rewriting of vector files. Reading is split into a header step and a
 * record loop that hands each record to a callback, and transformVectorFile builds its two passes
 * on these. Failures are reported where they are found, and callers only pass the false result on.
 */
#include "georeferencing/run_helpers.h"

#include <cmath>
#include <limits>

#include "georeferencing/resampling.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"
#include "vector/vector_file.h"

namespace kuv {

namespace fs = std::filesystem;

// The size is tested on the double, before the cast: 1e39 is a valid double but exceeds the
// largest float, about 3.4e38, and yields no value.
std::optional<float> singleFromBox(const std::string& text) {
    const auto v = parseNumber(text);
    if (!v || !std::isfinite(*v) || std::fabs(*v) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(*v);
}

// Events are processed right after the change so that the new text can appear while the run keeps
// the thread busy.
void showRunCaption(const std::string& text) {
    host().setStatusCaption(text);
    host().processEvents();
}

void showRunProgress(float fraction) {
    progressFraction = fraction;
    updateProgress(progressFraction);
}

// When the reader does not open, the file's size picks the message: shorter than a header means
// damaged at offset 0, anything else, including a size that cannot be read, means not read.
bool readVectorFileHeader(const fs::path& input, VectorFileHeader& header) {
    VectorFileReader reader(input);
    if (reader.isOpen()) {
        header = reader.header();
        return true;
    }
    std::error_code ec;
    const auto size = fs::file_size(input, ec);
    if (!ec && size < kVectorHeaderBytes) return showVectorFileDamaged(input, 0);
    return showFileNotRead();
}

// Returns true only when the end is reached. A callback that returns false stops the loop without
// a message from here, so it must have reported the reason itself. One record object is reused for
// the whole file: the callback may change it but must not keep references into it.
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

// Both limits are included, and NaN fails the comparisons, so it counts as outside.
bool isLatitude(double degrees) {
    return degrees >= -90.0 && degrees <= 90.0;
}

// The range takes in both usual conventions, -180 to 180 and 0 to 360.
bool isLongitude(double degrees) {
    return degrees >= -180.0 && degrees <= 360.0;
}

std::string latitudeOutsideText(const std::string& what, double value) {
    return what + " is " + formatDouble(value) + "; latitudes lie from -90 to 90.";
}

std::string longitudeOutsideText(const std::string& what, double value) {
    return what + " is " + formatDouble(value) + "; longitudes lie from -180 to 360.";
}

// Returns true when an edge was refused, the reverse of refuse(), hence the negations. The first
// bad edge ends the check, so one message is shown.
bool refuseGeographicEdges(const fs::path& file, double north, double south, double east,
                           double west) {
    const std::string of = " edge of " + file.string();
    if (!isLatitude(north))
        return !refuse(kTitleError, latitudeOutsideText("The north" + of, north));
    if (!isLatitude(south))
        return !refuse(kTitleError, latitudeOutsideText("The south" + of, south));
    if (!isLongitude(east))
        return !refuse(kTitleError, longitudeOutsideText("The east" + of, east));
    if (!isLongitude(west))
        return !refuse(kTitleError, longitudeOutsideText("The west" + of, west));
    return false;
}

// The box passed in is the starting extent and is widened on local copies; the caller's values do
// not change. The transform runs twice on each vertex and must give the same result both times, or
// the second pass could place vertices outside the written extent.
bool transformVectorFile(const fs::path& input, const fs::path& output, double minX, double maxX,
                         double minY, double maxY,
                         const std::function<void(double& x, double& y)>& transform) {
    VectorFileHeader header;
    if (!readVectorFileHeader(input, header)) return false;
    const double x0 = header.minX(), y0 = header.minY();
    // First pass: widen the box to take in every transformed vertex.
    const bool placed = forEachVectorRecord(input, [&](VectorFeatureRecord& record) {
        for (const VectorVertex& v : record.vertices) {
            double x = v.x + x0, y = v.y + y0;
            transform(x, y);
            // Needed before the comparisons below: NaN would fail them all and leave the box
            // unchanged without notice.
            if (!std::isfinite(x) || !std::isfinite(y)) {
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
    // The value range is carried over from the input, since only positions change here.
    VectorFileHeader outHeader = header;
    outHeader.north = maxY;
    outHeader.south = minY;
    outHeader.east = maxX;
    outHeader.west = minX;
    // Second pass: the records with their vertices relative to (minX, minY).
    VectorFileWriter writer(output, outHeader, VectorFileWriter::Range::Fixed);
    const bool read = forEachVectorRecord(input, [&](VectorFeatureRecord& record) {
        for (VectorVertex& v : record.vertices) {
            double x = v.x + x0, y = v.y + y0;
            transform(x, y);
            // Subtracted in double, then rounded: x 250.5 with minX 200 is stored as 50.5.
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
