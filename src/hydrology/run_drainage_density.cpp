/*
 * Measures stream length against area for the basins of an image and shows the figures as a
 * report. All names, files, numbers and header sizes are checked before the callback, so a refusal
 * there comes before the run is accepted. After it the stream image, the D8 pointer made from the
 * DEM and the watershed grid are prepared in turn and passed together to drainageDensity. The
 * stream image's header governs the run: the other images must match its rows and columns, and its
 * cell size is the one used.
 */
#include "hydrology/run_drainage_density.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "host/host.h"
#include "hydrology/drainage_density.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

// Also the stem of the pre-processing caption, which adds its suffix to this text.
constexpr const char* kStatus = "Running: Drainage Density";

// True (after the message) when the header's rows or columns differ.
bool refuseOtherSize(const ImageHeader& first, const ImageHeader& other) {
    if (first.rows == other.rows && first.cols == other.cols) return false;
    // refuse returns false once its message is shown; the negation makes true mean "refused" here,
    // so callers can write it as a condition.
    return !refuse(kTitleError, kDimensionsDiffer);
}

}  // namespace

bool runDrainageDensity(DrainageDensityOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.txtDEM).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter a stream image name.");
    // The watershed name counts only when optWatershed is set; otherwise txtMask may hold
    // anything, since it is neither resolved nor opened.
    if (o.optWatershed && trimmed(o.txtMask).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter a watershed image name.");
    if (trimmed(o.txtDEM2).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter a DEM name.");
    const std::filesystem::path demPath = resolveName(trimmed(o.txtDEM2));
    if (!fileExists(demPath)) {
        showDemMissing();
        return false;
    }
    const std::filesystem::path streamPath = resolveName(trimmed(o.txtDEM));
    if (!fileExists(streamPath)) return refuse(kTitleError, "Stream image does not exist.");
    std::filesystem::path maskPath;
    if (o.optWatershed) {
        maskPath = resolveName(trimmed(o.txtMask));
        if (!fileExists(maskPath)) return refuse(kTitleError, kWatershedFileMissing);
    }
    // numberFromBox is given the title and text of the refusal, so a missing value needs no
    // further message here.
    const std::optional<double> streamValue = numberFromBox(o.txtSV, kTitleError, kInvalidValue);
    if (!streamValue) return false;
    // The value marks cells of the stream image, which are singles: one
    // beyond single precision marks none.
    if (!std::isfinite(static_cast<float>(*streamValue))) return refuse(kTitleError, kInvalidValue);
    // Stays in force when the background box is blank. A box with text must hold a number, or the
    // run is refused.
    double background = -99999999.0;
    if (!trimmed(o.txtStreamValue).empty()) {
        const std::optional<double> value =
            numberFromBox(o.txtStreamValue, kTitleError, kInvalidValue);
        if (!value) return false;
        background = *value;
    }
    ImageHeader header{}, demHeader{}, maskHeader{};
    if (!readInputHeader(streamPath, header) || !readInputHeader(demPath, demHeader)) return false;
    // Each other image is compared with the stream image, which is enough for all of them to agree
    // with one another.
    if (refuseOtherSize(header, demHeader)) return false;
    if (o.optWatershed) {
        if (!readInputHeader(maskPath, maskHeader)) return false;
        if (refuseOtherSize(header, maskHeader)) return false;
    }
    // Only this header's cell size needs the check, because it alone goes into the pointer and the
    // density computation.
    if (refuseCellSize(header)) return false;

    if (onAccepted) onAccepted();
    const StatusForRun status(kStatus);
    return withMemoryGuard([&] {
        const int rows = header.rows, cols = header.cols;
        // The images' sizes match (refuseOtherSize): each is read with the
        // stream image's header.
        BorderedGrid streams;
        if (!readInputData(streamPath, header, streams, kRingValue, 1.0)) return false;
        host().setStatusCaption(std::string(kStatus) + " (pre-processing)");
        // Gives the host a chance to show the new caption before the long pointer step begins.
        host().processEvents();
        PointerGrid pointer = PointerGrid::withRing(cols, rows);
        {
            // The DEM grid serves only to build the pointer and is freed at the end of this block,
            // before the watershed grid is made. Its elevations are scaled by the chosen unit's
            // factor as they are read.
            BorderedGrid dem;
            if (!readInputData(demPath, header, dem, kRingValue, conversionFactorFor(o.unit)))
                return false;
            calcD8Pointer(dem, demPath, pointer, 0, rows + 1, 0, cols + 1, header.gridRes,
                          hostProgress());
        }
        BorderedGrid watershed;
        if (o.optWatershed) {
            if (!readInputData(maskPath, header, watershed, kRingValue, 1.0)) return false;
        } else {
            // A grid made with the one value 1 takes the place of the watershed image, so
            // drainageDensity gets the same kind of input with or without one.
            watershed = BorderedGrid::withRing(cols, rows, 1.0f);
        }
        host().setStatusCaption(kStatus);
        host().processEvents();
        const basin::DrainageTable basins =
            basin::drainageDensity(streams, pointer, watershed, *streamValue, background,
                                   header.gridRes, [](float f) { updateProgress(f); });
        // An empty table means there is nothing to report, so the run ends with a refusal and
        // returns false instead of showing an empty report.
        if (basins.empty()) return refuse(kTitleError, kNoBasin);
        host().showReport(streamPath.filename().string(), basin::drainageDensityReport(basins));
        return true;
    });
}

}  // namespace kuv
