/*
 * Converts a raster, vector or coordinate text file between geographic and UTM co-ordinates in two
 * stages. The first parses and checks the dialog's entries and gathers what the conversion needs
 * in an Accepted, whose run state carries the ellipsoid, the zone and the extents. The second
 * begins once onAccepted has been called and hands that state to the writer for the file type. For
 * a raster the zone must be settled before the corners are transformed, and the corners before the
 * output grid is sized.
 */
#include "georeferencing/run_projection.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "georeferencing/projection_files.h"
#include "georeferencing/projection_resampling.h"
#include "georeferencing/resampling.h"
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

namespace {

// The text case leaves the switch for the last return, so the function also has a result for a
// value outside the enum.
const char* extensionOf(GeoFileType type) {
    switch (type) {
        case GeoFileType::RasterImage:
            return ".dep";
        case GeoFileType::VectorFile:
            return ".vtr";
        case GeoFileType::TextFile:
            break;
    }
    return ".txt";
}

// The entries of a run once they have passed their checks.
struct Accepted {
    // Stays 0 for vector and text files, whose background box is not looked at.
    float background = 0.0f;
    ProjectionRunState state;
    bool toUTM = false;
    fs::path input, outputPath;
    // The text file's points, read while it is checked.
    std::vector<CoordinatePoint> points;
};

// The raster's header: its extent, and the output grid it gives, which must
// have 5 or more rows and columns.
bool checkRaster(Accepted& in) {
    ProjectionRunState& state = in.state;
    ImageHeader header;
    if (!readInputHeader(in.input, header) || refuseCellSize(header) ||
        refuseHeaderExtent(in.input, header))
        return false;
    // A grid in degrees must lie on the earth: an edge beyond the
    // poles would be carried into a grid of thousands of cells.
    if (in.toUTM &&
        refuseGeographicEdges(in.input, header.north, header.south, header.east, header.west))
        return false;
    // The edges must be in the state before the next two steps, which read them from there.
    takeInputGrid(state, header);
    // One zone serves the whole grid, found from its north-east corner even when the grid spans
    // several zones. Towards latitude and longitude the zone has already been set from the zone
    // item.
    if (in.toUTM) state.zone = zoneForPoint(state.inNorth, state.inEast);
    transformCorners(state, in.toUTM);
    // The extent is measured in the output's own units, so the desired resolution is taken in
    // those units too and not in the input's.
    const double width =
        in.toUTM ? state.maxEasting - state.minEasting : state.maxLongitude - state.minLongitude;
    const double height =
        in.toUTM ? state.maxNorthing - state.minNorthing : state.maxLatitude - state.minLatitude;
    const auto cols = outputCellCount(width, state.desiredResolution);
    const auto rows = outputCellCount(height, state.desiredResolution);
    // An empty count has to be refused before the next line dereferences both. A count of 4 is
    // then refused as too few, while 5 passes.
    if (!cols || !rows) return refuse(kTitleError, kTooManyRowsOrColumns);
    if (*cols < 5 || *rows < 5) return refuse(kTitleError, kTooFewRowsOrColumns);
    state.outCols = *cols;
    state.outRows = *rows;
    return true;
}

// Stops at the first entry that fails, so the order of the tests decides which message appears.
// `in` is filled along the way and is complete only when the result is true.
bool check(const ProjectionOptions& o, Accepted& in) {
    const bool raster = o.fileType == GeoFileType::RasterImage;
    ProjectionRunState& state = in.state;
    if (raster) {
        const auto b = singleFromBox(o.backgroundValue);
        if (!b) return refuse(kTitleError, kBackgroundNotSpecified);
        in.background = *b;
    }
    if (raster) {
        const auto r = singleFromBox(o.gridResolution);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // numbers.
        if (!r || !(*r > 0.0f)) return refuse(kTitleError, kResolutionNotSpecified);
        state.desiredResolution = *r;
    }
    if (trimmed(o.outputName).empty()) return refuse(kTitleError, kOutputNameNotSpecified);
    if (trimmed(o.inputName).empty()) return refuse(kTitleError, kInputNameNotSpecified);
    // `from` serves only this test; the direction of the conversion is taken from `to` alone.
    if (o.from == o.to) return refuse(kTitleError, kProjectionsMustDiffer);
    const auto a = parseNumber(o.majorAxis);
    const auto b = parseNumber(o.minorAxis);
    // Only the major axis needs the finite test, because a minor axis not above it is then finite
    // as well. NaN fails the comparisons. Equal axes pass and describe a sphere, with an
    // eccentricity of 0.
    if (!a || !b || !std::isfinite(*a) || !(*a > 0) || !(*b > 0) || !(*b <= *a))
        return refuse(kTitleError, kAxesNotSpecified);
    state.ellipsoid = ellipsoidFromAxes(*a, *b);
    in.toUTM = o.to == CoordinateSystem::UTM;
    // The zone item counts only when the input is in UTM: "33S" gives zone 33 in the south. An
    // item without a readable number comes back as zone 0 and fails the range test.
    if (!in.toUTM) {
        const ZoneItem item = zoneFromItem(o.zoneItem);
        if (item.zone < 1 || item.zone > 60) return refuse(kTitleError, kZoneNotSpecified);
        state.zone = utmZone(item.zone, item.south);
    }

    const char* extension = extensionOf(o.fileType);
    in.input = resolveName(o.inputName, extension);
    in.outputPath = resolveName(o.outputName, extension);
    // With an error code passed in, is_directory reports a file system error through it instead of
    // throwing.
    std::error_code ec;
    if (!fileExists(in.input) || fs::is_directory(in.input, ec))
        return refuse(kTitleError, kImageFileMissing);

    switch (o.fileType) {
        case GeoFileType::RasterImage:
            return checkRaster(in);
        case GeoFileType::VectorFile: {
            VectorFileHeader h;
            if (!readVectorFileHeader(in.input, h)) return false;
            if (in.toUTM && refuseGeographicEdges(in.input, h.north, h.south, h.east, h.west))
                return false;
            if (in.toUTM) state.zone = zoneForPoint(h.north, h.east);
            break;
        }
        case GeoFileType::TextFile:
            if (!readCoordinateText(in.input, in.points, in.toUTM)) return false;
            // The first point alone sets the zone for every point in the file. front() needs at
            // least one point, so a true result from readCoordinateText has to mean that the list
            // is not empty.
            if (in.toUTM)
                state.zone = zoneForPoint(in.points.front().first, in.points.front().second);
            break;
    }
    return true;
}

bool projectRaster(const ProjectionOptions& o, Accepted& acc) {
    ProjectionRunState& state = acc.state;
    const bool toUTM = acc.toUTM;
    const float background = acc.background;
    // The data file is checked against the header's dimensions before memory is taken for the
    // grids.
    if (!checkDataFile(acc.input, state.inRows, state.inCols)) return false;
    BorderedGrid in = BorderedGrid::withRing(state.inCols, state.inRows);
    if (!readImage(acc.input, in, kRingValue, 1.0)) return false;
    BorderedGrid out(1, state.outCols, 1, state.outRows, 0.0f);
    state.caption = showRunCaption;
    // The progress bar is driven only towards UTM, and the failure branch below finishes it under
    // the same condition.
    if (toUTM) state.progressBar = showRunProgress;
    const bool nearest = o.resampling == Resampling::NearestNeighbor;
    bool ok;
    if (toUTM)
        ok = nearest ? resampleToUTMNearest(out, in, background, state)
                     : resampleToUTMBilinear(out, in, background, state);
    else
        ok = nearest ? resampleToLatLongNearest(out, in, background, state)
                     : resampleToLatLongBilinear(out, in, background, state);
    if (!ok) {
        if (toUTM) showRunProgress(1.0f);
        host().message(MessageIcon::None, kTitleApplication, kTransformationFailed);
        return false;
    }
    fs::path written = acc.outputPath;
    // The edges go in the order north, south, east, west. They are the ones the output size was
    // worked out from, so header and grid agree.
    if (toUTM)
        return writeImageWithExtent(written, out, state.maxNorthing, state.minNorthing,
                                    state.maxEasting, state.minEasting);
    return writeImageWithExtent(written, out, state.maxLatitude, state.minLatitude,
                                state.maxLongitude, state.minLongitude);
}

}  // namespace

// Nothing is converted until check has passed, and an empty onAccepted is allowed. The status
// object lives until the function returns, so its text covers the writing too.
bool runProjection(ProjectionOptions& o, const std::function<void()>& onAccepted) {
    Accepted in;
    if (!check(o, in)) return false;
    if (onAccepted) onAccepted();
    const StatusForRun status(kProjectionStatus);
    switch (o.fileType) {
        case GeoFileType::VectorFile:
            return projectVectorFile(in.input, in.outputPath, in.state, in.toUTM);
        case GeoFileType::TextFile:
            return projectTextFile(in.points, in.outputPath, in.state, in.toUTM);
        case GeoFileType::RasterImage:
            break;
    }
    // Both grids are held whole in memory, so their allocation happens inside the guard.
    return withMemoryGuard([&] { return projectRaster(o, in); });
}

}  // namespace kuv
