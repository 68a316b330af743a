/*
 * Checks a datum transformation's options, then shifts a raster or a vector file and writes the
 * result. Both sides are first resolved from the datum tables to an ellipsoid and a translation,
 * and the difference of the translations goes into one DatumShift that both branches share. The
 * raster branch keeps the input's columns and rows, and moves its extent and, when a unit is
 * given, its heights. The vector branch reads its input twice, because the new extent must be
 * known before the first record can be written. Each step that fails returns false up through the
 * caller, so the first failure ends the run.
 */
#include "georeferencing/run_datum.h"

#include <cmath>
#include <filesystem>

#include "georeferencing/datum_shift.h"
#include "georeferencing/projection_files.h"
#include "georeferencing/projection_resampling.h"
#include "georeferencing/run_helpers.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"
#include "vector/vector_file.h"

namespace kuv {

namespace fs = std::filesystem;

std::string ellipsoidMissingText(const std::string& ellipsoid) {
    return "The ellipsoid " + ellipsoid + " is not in the ellipsoid table.";
}

std::string ellipsoidAxesText(const std::string& ellipsoid) {
    return "The ellipsoid " + ellipsoid + " has no usable axes in the ellipsoid table.";
}

std::string translationText(const std::string& region, const std::string& datum) {
    return "The region " + region + " of " + datum +
           " has no usable translation in the datum regions table.";
}

namespace {

// What one side resolves to.
struct ResolvedSide {
    // Left half filled when resolveSide fails, so it may be read only after a true result.
    Ellipsoid ellipsoid;
    double translation[3] = {0, 0, 0};
};

// Looks up one side's region, follows it to its ellipsoid and parses the axes and the translation.
// An unselected region needs no test of its own: kNoRecord is the largest size_t, so it fails the
// bounds check like an index past the end and gets the caller's noRegion message.
bool resolveSide(const DatumTables* tables, const DatumSide& side, const char* noRegion,
                 ResolvedSide& out) {
    if (!tables || side.regionRecord >= tables->regions.records.size())
        return refuse(kTitleError, noRegion);
    // Columns of a region record as used here: 0 the datum, 1 the region, 2 the ellipsoid's name,
    // 3 to 5 the translation.
    const auto& region = tables->regions.records[side.regionRecord];
    const auto e = ellipsoidOfRegion(*tables, side.regionRecord);
    if (!e) return refuse(kTitleError, ellipsoidMissingText(region[2]));
    const auto& record = tables->ellipsoids.records[*e];
    const auto a = parseNumber(record[1]);
    const auto b = parseNumber(record[2]);
    // The comparisons are negated so that a NaN axis fails them too. An infinite b is caught by b
    // <= a, since a is finite by then. Equal axes, a sphere, pass.
    if (!a || !b || !std::isfinite(*a) || !(*a > 0) || !(*b > 0) || !(*b <= *a))
        return refuse(kTitleError, ellipsoidAxesText(region[2]));
    out.ellipsoid = ellipsoidFromAxes(*a, *b);
    for (int k = 0; k < 3; ++k) {
        const auto t = parseNumber(region[static_cast<std::size_t>(3 + k)]);
        if (!t || !std::isfinite(*t))
            return refuse(kTitleError, translationText(region[1], region[0]));
        out.translation[k] = *t;
    }
    return true;
}

// The cast to double comes before the division, since whole numbers would give 0 until the last
// row: 50 of 200 rows gives 0.25 and the caption ends in "(25%)".
std::string percentCaption(int done, int rows) {
    const double p = roundHalfEven(static_cast<double>(done) / rows * 100);
    return std::string(kDatumStatus) + " (" + std::to_string(static_cast<int>(p)) + "%)";
}

bool rasterBranch(const fs::path& input, const ImageHeader& header, const fs::path& outputPath,
                  const DatumShift& shift, const std::optional<ElevationUnit>& unit) {
    return withMemoryGuard([&] {
        // The factor is applied while the cells are read, so the corner heights and the shift
        // below work on converted values. Without a unit it is 1 and the cells keep their values.
        const double factor = unit ? conversionFactorFor(*unit) : 1.0;
        BorderedGrid in;
        if (!readInputData(input, header, in, kRingValue, factor)) return false;
        const int cols = header.cols, rows = header.rows;
        // Corner heights in the order north-west, north-east, south-west, south-east, taken from
        // the corner cells. They stay 0 when the values are no heights.
        double heights[4] = {0, 0, 0, 0};
        if (unit) {
            heights[0] = in(1, 1);
            heights[1] = in(cols, 1);
            heights[2] = in(1, rows);
            heights[3] = in(cols, rows);
        }
        const ShiftedBox box =
            shiftCorners(shift, header.north, header.south, header.east, header.west, heights);
        BorderedGrid out(1, cols, 1, rows, 0.0f);
        // In UTM the caption stays fixed for the whole run. In degrees it starts at 0% and is
        // renewed by the progress callback.
        showRunCaption(shift.utm ? kDatumStatus : percentCaption(0, 1));
        if (unit) {
            const GridExtent extent{header.north, header.south, header.east,
                                    header.west,  cols,         rows};
            shiftRasterHeights(out, in, extent, shift, [&](int done, int total) {
                if (!shift.utm) showRunCaption(percentCaption(done, total));
                showRunProgress(static_cast<float>(done) / static_cast<float>(total));
            });
        } else {
            // Values that are no heights are not changed by the shift, so the cells are copied as
            // they stand and only the extent differs. The input row starts with a ring cell at
            // column 0, hence the + 1; the output has no ring and starts at column 1.
            for (int r = 1; r <= rows; ++r) {
                const float* src = in.rowPtr(r) + 1;
                std::copy(src, src + cols, out.rowPtr(r));
            }
            showRunProgress(1.0f);
        }
        // The input is no longer needed, so its cells are given up before the writing starts.
        in.release();
        showRunCaption(kDatumWriting);
        fs::path written = outputPath;
        return writeImageWithExtent(written, out, box.maxY, box.minY, box.maxX, box.minX);
    });
}

// A vector record's height: its value times the unit's factor, rounded to
// single precision; 0 when the values are no heights ("None").
double recordHeight(float value, const std::optional<ElevationUnit>& unit) {
    if (!unit) return 0.0;
    return static_cast<float>(value * conversionFactorFor(*unit));
}

// The first pass makes the checks and finds the extent and value range; the output's writer is
// created only after it succeeds, so a refused vertex leaves before that point. The second pass
// repeats the same shifts and writes the records.
bool vectorBranch(const fs::path& input, const fs::path& outputPath, const DatumShift& shift,
                  const std::optional<ElevationUnit>& unit) {
    VectorFileHeader header;
    if (!readVectorFileHeader(input, header)) return false;
    const double zero[4] = {0, 0, 0, 0};
    // The box starts from the header's shifted corners at height 0 and is then offered each
    // shifted vertex, so a file without vertices still gets an extent.
    ShiftedBox box =
        shiftCorners(shift, header.north, header.south, header.east, header.west, zero);
    // Vertices are stored relative to the input's lower left corner; adding x0 and y0 gives their
    // full coordinates.
    const double x0 = header.minX(), y0 = header.minY();
    // Start values beyond the expected range, so that the first vertex replaces both. They reach
    // the header only if a vertex was seen.
    float minValue = 99999999.0f, maxValue = -99999999.0f;
    bool anyVertex = false;
    // First pass: the value range and the extent of every shifted vertex.
    const bool placed = forEachVectorRecord(input, [&](VectorFeatureRecord& record) {
        const double h = recordHeight(record.value, unit);
        for (const VectorVertex& v : record.vertices) {
            // A vertex in degrees beyond the poles would be shifted back
            // onto the earth as if it were there.
            if (!shift.utm && !isLatitude(v.y + y0))
                return refuse(
                    kTitleError,
                    latitudeOutsideText("The latitude of a vertex of " + input.string(), v.y + y0));
            if (!shift.utm && !isLongitude(v.x + x0))
                return refuse(kTitleError,
                              longitudeOutsideText("The longitude of a vertex of " + input.string(),
                                                   v.x + x0));
            double x, y, nh;
            shift.shift(v.x + x0, v.y + y0, h, x, y, nh);
            // Tested before the point enters the box, so that no infinite or NaN coordinate can
            // become part of the extent.
            if (!std::isfinite(x) || !std::isfinite(y)) {
                host().message(MessageIcon::None, kTitleApplication, kTransformationFailed);
                return false;
            }
            box.take(x, y);
            // The range is taken per vertex, not per record: vertices of one record share the
            // height h but can come out of the shift at different heights.
            const float height = unit ? static_cast<float>(nh) : record.value;
            if (height < minValue) minValue = height;
            if (height > maxValue) maxValue = height;
            anyVertex = true;
        }
        return true;
    });
    if (!placed) return false;
    // Starting from a copy keeps the other header fields, and also the value range when no unit is
    // given.
    VectorFileHeader outHeader = header;
    outHeader.north = box.maxY;
    outHeader.south = box.minY;
    outHeader.east = box.maxX;
    outHeader.west = box.minX;
    if (unit && anyVertex) {
        outHeader.minValue = minValue;
        outHeader.maxValue = maxValue;
    }
    // Second pass: the records, their vertices relative to the new corner.
    VectorFileWriter writer(outputPath, outHeader, VectorFileWriter::Range::Fixed);
    const bool read = forEachVectorRecord(input, [&](VectorFeatureRecord& record) {
        // Must be the same height as in the first pass, or the vertices could fall outside the box
        // found there.
        const double h = recordHeight(record.value, unit);
        float value = record.value;
        for (VectorVertex& v : record.vertices) {
            double x, y, nh;
            shift.shift(v.x + x0, v.y + y0, h, x, y, nh);
            // The corner is subtracted in double precision and only the small offset is rounded to
            // float. A y of 4500123.3 with minY 4500000 is stored as 123.3, while a float near 4.5
            // million has steps of 0.5.
            v.x = static_cast<float>(x - box.minX);
            v.y = static_cast<float>(y - box.minY);
            // A record holds one value, so the new height of its last vertex is the one that
            // stays.
            if (unit) value = static_cast<float>(nh);
        }
        writer.write(value, record.vertices.data(), record.vertices.size());
        return true;
    });
    if (!read) return false;
    if (!writer.finish()) return showVectorFileNotWritten(outputPath);
    return true;
}

}  // namespace

// The checks run from the cheapest to those that open the input, and onAccepted is called once
// they have passed. The vertices of a vector file are checked later, in vectorBranch, so a run can
// still be refused after onAccepted.
bool runDatumTransformation(DatumOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.outputName).empty()) return refuse(kTitleError, kOutputNameNotSpecified);
    if (trimmed(o.inputName).empty()) return refuse(kTitleError, kInputNameNotSpecified);
    ResolvedSide from, to;
    if (!resolveSide(o.tables, o.from, kNoCurrentRegion, from)) return false;
    if (!resolveSide(o.tables, o.to, kNoDesiredRegion, to)) return false;
    const bool utm = o.projection == CoordinateSystem::UTM;
    // Stays at its default in latitude/longitude, where the zone item is not looked at.
    UtmZone zone;
    if (utm) {
        const ZoneItem item = zoneFromItem(o.zoneItem);
        if (item.zone < 1 || item.zone > 60) return refuse(kTitleError, kZoneNotSpecified);
        zone = utmZone(item.zone, item.south);
    }
    const bool raster = o.fileType == GeoFileType::RasterImage;
    const fs::path input = resolveName(o.inputName, raster ? ".dep" : ".vtr");
    const fs::path outputPath = resolveName(o.outputName, raster ? ".dep" : ".vtr");
    std::error_code ec;
    // A folder of that name is refused like a missing file; the error_code form keeps the test
    // from throwing.
    if (!fileExists(input) || fs::is_directory(input, ec))
        return refuse(kTitleError, kImageFileMissing);
    ImageHeader header;
    // Edges in degrees must lie on the earth: the shift would carry a
    // latitude beyond a pole back onto it.
    if (raster) {
        // The refuse... functions return true when they have refused, and || stops at the first,
        // so a single failure is reported.
        if (!readInputHeader(input, header) || refuseCellSize(header) ||
            refuseHeaderExtent(input, header))
            return false;
        if (!utm &&
            refuseGeographicEdges(input, header.north, header.south, header.east, header.west))
            return false;
    } else {
        VectorFileHeader vectorHeader;
        if (!readVectorFileHeader(input, vectorHeader)) return false;
        if (!utm && refuseGeographicEdges(input, vectorHeader.north, vectorHeader.south,
                                          vectorHeader.east, vectorHeader.west))
            return false;
    }

    // The shift is the current translation minus the desired one: 10 and 4 on an axis give 6, and
    // equal translations cancel to 0.
    const DatumShift shift =
        makeDatumShift(from.ellipsoid, to.ellipsoid, from.translation[0] - to.translation[0],
                       from.translation[1] - to.translation[1],
                       from.translation[2] - to.translation[2], utm, zone);
    if (onAccepted) onAccepted();
    // A named object, so it lives until the chosen branch has returned.
    const StatusForRun status(kDatumStatusFirst);
    if (raster) return rasterBranch(input, header, outputPath, shift, o.unit);
    return vectorBranch(input, outputPath, shift, o.unit);
}

}  // namespace kuv
