/*
 * Checks the two image names, the background value and both headers, then measures every basin of
 * the watershed image against the DEM and shows a report; no image is written. A failed check
 * returns false, and only those before onAccepted leave it uncalled. Both grids are then read
 * whole under the memory guard, and basinMetrics works on them together, reporting its passes and
 * progress through two hooks. Its table is turned into the report text.
 */
#include "hydrology/run_shape_indices.h"

#include <filesystem>
#include <optional>
#include <string>

#include "host/host.h"
#include "hydrology/basin_metrics.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/legacy_image_io.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

constexpr const char* kStatus = "Running: Basin Shape Indicies";

// True (after the message) when a DEM cell reaches the 999999 ring or is
// not finite (a NaN or infinite cell makes its basin's relief NaN).
bool refuseLegacyRingValues(const LegacyGrid<double>& dem) {
    // Returns at the first such cell, so a DEM with many of them gives one message and not one per
    // cell.
    for (int r = 1; r <= dem.rows(); ++r)
        for (int c = 1; c <= dem.cols(); ++c)
            if (reachesRingOrNotFinite(dem(r, c))) return !showRingReached();
    return false;
}

}  // namespace

bool runShapeIndices(ShapeIndexOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.txtMask).empty() || trimmed(o.txtDEM).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter a watershed image name.");
    const std::filesystem::path demPath = resolveName(trimmed(o.txtDEM));
    if (!fileExists(demPath)) {
        showDemMissing();
        return false;
    }
    // A blank box keeps this value, which goes into the frame like a typed one; a text that gives
    // no number ends the run.
    double background = -99999999.0;
    if (!trimmed(o.txtStreamValue).empty()) {
        const std::optional<double> value =
            numberFromBox(o.txtStreamValue, kTitleError, kInvalidValue);
        if (!value) return false;
        background = *value;
    }
    const std::filesystem::path maskPath = resolveName(trimmed(o.txtMask));
    if (!fileExists(maskPath)) return refuse(kTitleError, kWatershedFileMissing);
    ImageHeader maskHeader{}, demHeader{};
    if (!readInputHeader(maskPath, maskHeader) || !readInputHeader(demPath, demHeader))
        return false;
    // From here on the watershed image's rows and columns stand for both images.
    if (demHeader.rows != maskHeader.rows || demHeader.cols != maskHeader.cols)
        return refuse(kTitleError, kDimensionsDiffer);
    // Only the watershed image's cell size is checked, because the frame takes its gridRes from
    // there and not from the DEM.
    if (refuseCellSize(maskHeader)) return false;

    if (onAccepted) onAccepted();
    const StatusForRun status(kStatus);
    return withMemoryGuard([&] {
        const basin::BasinFrame frame{maskHeader.rows, maskHeader.cols, maskHeader.gridRes,
                                      background};
        // Both images have the watershed image's size.
        if (!checkDataFile(maskPath, maskHeader) || !checkDataFile(demPath, maskHeader))
            return false;
        // The watershed values in single precision, as the image holds them.
        LegacyGrid<float> mask(frame.rows, frame.cols);
        LegacyGrid<double> dem(frame.rows, frame.cols);
        if (!readLegacyImage(maskPath, mask, kRingValue, 1.0, frame.rows, frame.cols)) return false;
        if (!readLegacyImage(demPath, dem, kRingValue, 1.0, frame.rows, frame.cols)) return false;
        // Must come before the measuring: a cell at the ring's value could not be told from the
        // ring.
        if (refuseLegacyRingValues(dem)) return false;
        basin::BasinPassHooks hooks;
        // Pass 2 shows "Running: Basin Shape Indicies (Pass 2 of 4)".
        hooks.pass = [](int pass) {
            host().setStatusCaption(std::string(kStatus) + " (Pass " + std::to_string(pass) +
                                    " of 4)");
            host().processEvents();
        };
        hooks.progress = [](float f) { updateProgress(f); };
        const basin::BasinTable basins = basin::basinMetrics(mask, dem, frame, hooks);
        // Images that read well but yield no basin are refused here, so no empty report appears.
        if (basins.empty()) return refuse(kTitleError, kNoBasin);
        host().showReport(demPath.filename().string(), basin::shapeIndexReport(basins));
        return true;
    });
}

}  // namespace kuv
