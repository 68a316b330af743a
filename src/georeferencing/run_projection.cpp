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
#include "raster/tool_input.h"
#include "vector/vector_file.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

bool runProjection(ProjectionOptions& o, const std::function<void()>& onAccepted) {
    const bool raster = o.fileType == GeoFileType::RasterImage;
    float background = 0.0f;
    if (raster) {
        const auto b = singleFromBox(o.backgroundValue);
        if (!b) return refuse(kTitleError, kBackgroundNotSpecified);
        background = *b;
    }
    ProjectionRunState state;
    if (raster) {
        const auto r = singleFromBox(o.gridResolution);
        if (!r || !(*r > 0.0f)) return refuse(kTitleError, kResolutionNotSpecified);
        state.desiredResolution = *r;
    }
    if (trimmed(o.outputName).empty()) return refuse(kTitleError, kOutputNameNotSpecified);
    if (trimmed(o.inputName).empty()) return refuse(kTitleError, kInputNameNotSpecified);
    if (o.from == o.to) return refuse(kTitleError, kProjectionsMustDiffer);
    const auto a = parseNumber(o.majorAxis);
    const auto b = parseNumber(o.minorAxis);
    if (!a || !b || !std::isfinite(*a) || !(*a > 0) || !(*b > 0) || !(*b <= *a))
        return refuse(kTitleError, kAxesNotSpecified);
    state.ellipsoid = ellipsoidFromAxes(*a, *b);
    const bool toUTM = o.to == CoordinateSystem::UTM;
    if (!toUTM) {
        const ZoneItem item = zoneFromItem(o.zoneItem);
        if (item.zone < 1 || item.zone > 60) return refuse(kTitleError, kZoneNotSpecified);
        state.zone = utmZone(item.zone, item.south);
    }

    const char* extension = extensionOf(o.fileType);
    const fs::path input = resolveName(o.inputName, extension);
    const fs::path outputPath = resolveName(o.outputName, extension);
    std::error_code ec;
    if (!fileExists(input) || fs::is_directory(input, ec))
        return refuse(kTitleError, kImageFileMissing);

    std::vector<CoordinatePoint> points;
    switch (o.fileType) {
        case GeoFileType::RasterImage: {
            ImageHeader header;
            if (!readInputHeader(input, header) || refuseCellSize(header) ||
                refuseHeaderExtent(input, header))
                return false;
            // A grid in degrees must lie on the earth: an edge beyond the
            // poles would be carried into a grid of thousands of cells.
            if (toUTM &&
                refuseGeographicEdges(input, header.north, header.south, header.east, header.west))
                return false;
            state.inNorth = header.north;
            state.inSouth = header.south;
            state.inEast = header.east;
            state.inWest = header.west;
            state.inCellSize = header.gridRes;
            state.inCols = header.cols;
            state.inRows = header.rows;
            if (toUTM) state.zone = zoneForPoint(state.inNorth, state.inEast);
            transformCorners(state, toUTM);
            const double width = toUTM ? state.maxEasting - state.minEasting
                                       : state.maxLongitude - state.minLongitude;
            const double height = toUTM ? state.maxNorthing - state.minNorthing
                                        : state.maxLatitude - state.minLatitude;
            const auto cols = outputCellCount(width, state.desiredResolution);
            const auto rows = outputCellCount(height, state.desiredResolution);
            if (!cols || !rows) return refuse(kTitleError, kTooManyRowsOrColumns);
            if (*cols < 5 || *rows < 5) return refuse(kTitleError, kTooFewRowsOrColumns);
            state.outCols = *cols;
            state.outRows = *rows;
            break;
        }
        case GeoFileType::VectorFile: {
            VectorFileHeader h;
            if (!readVectorFileHeader(input, h)) return false;
            if (toUTM && refuseGeographicEdges(input, h.north, h.south, h.east, h.west))
                return false;
            if (toUTM) state.zone = zoneForPoint(h.north, h.east);
            break;
        }
        case GeoFileType::TextFile:
            if (!readCoordinateText(input, points, toUTM)) return false;
            if (toUTM) state.zone = zoneForPoint(points.front().first, points.front().second);
            break;
    }

    if (onAccepted) onAccepted();
    const StatusForRun status(kProjectionStatus);
    switch (o.fileType) {
        case GeoFileType::VectorFile:
            return projectVectorFile(input, outputPath, state, toUTM);
        case GeoFileType::TextFile:
            return projectTextFile(points, outputPath, state, toUTM);
        case GeoFileType::RasterImage:
            break;
    }

    return withMemoryGuard([&] {
        BorderedGrid in = BorderedGrid::withRing(state.inCols, state.inRows);
        if (!readImage(input, in, kBorder, 1.0)) return false;
        BorderedGrid out(1, state.outCols, 1, state.outRows, 0.0f);
        state.caption = showRunCaption;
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
        fs::path written = outputPath;
        if (toUTM)
            return writeImageWithExtent(written, out, state.maxNorthing, state.minNorthing,
                                        state.maxEasting, state.minEasting);
        return writeImageWithExtent(written, out, state.maxLatitude, state.minLatitude,
                                    state.maxLongitude, state.minLongitude);
    });
}

}  // namespace kuv
