/*
 * Computes how elevation is distributed over a basin and shows the result as a text report, a
 * chart or both. The dialog's options are checked first, then the image headers, and only then are
 * the grids read, so bad input is turned down before any large allocation. With a mask, the basin
 * is picked out by a cell value; otherwise the analysis gets the DEM alone. A single result
 * structure feeds both outputs.
 */
#include "hydrology/run_hypsometric.h"

#include <filesystem>
#include <optional>
#include <string>

#include "host/host.h"
#include "hydrology/hypsometric_analysis.h"
#include "raster/chart_drawing.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/legacy_image_io.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

bool runHypsometric(HypsometricOptions& o, const std::function<void()>& onAccepted) {
    if (trimmed(o.txtDEM).empty()) return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    if (!o.chkText && !o.chkChart) return refuse(kTitleError, "Please select an output type.");
    const std::filesystem::path demPath = resolveName(trimmed(o.txtDEM));
    if (!fileExists(demPath)) {
        showDemMissing();
        return false;
    }
    // Without a mask this default is still passed on, together with a null mask pointer.
    double basinValue = 1.0;
    std::filesystem::path maskPath;
    if (o.optYes) {
        if (trimmed(o.txtStreamValue).empty())
            return refuse(kTitleError, "You must enter a value for the catchment in the mask file");
        const std::optional<double> value =
            numberFromBox(o.txtStreamValue, kTitleError, kInvalidValue);
        if (!value) return false;
        basinValue = *value;
        maskPath = resolveName(trimmed(o.txtMask));
        if (trimmed(o.txtMask).empty() || !fileExists(maskPath))
            return refuse(kTitleError, kMaskFileMissing);
    }
    ImageHeader header{};
    // The basin area is the cell count times the cell area.
    if (!readInputHeader(demPath, header) || refuseCellSize(header)) return false;
    if (o.optYes) {
        ImageHeader maskHeader{};
        if (!readInputHeader(maskPath, maskHeader)) return false;
        // The mask is later checked and read with the DEM's header and dimensions, so a mismatch
        // has to be stopped here.
        if (maskHeader.rows != header.rows || maskHeader.cols != header.cols)
            return refuse(kTitleError, kDimensionsDiffer);
    }

    // Runs before the cell data is read, so the run can still return false after the caller has
    // been told the options were accepted.
    if (onAccepted) onAccepted();
    const StatusForRun status("Running: Hypsometric Analysis");
    return withMemoryGuard([&] {
        const int rows = header.rows, cols = header.cols;
        // Single-precision grids hold the images' values exactly.
        if (!checkDataFile(demPath, header)) return false;
        // The mask stays unallocated unless one is used, which spares a second grid of DEM size.
        LegacyGrid<float> dem(rows, cols), mask;
        if (!readLegacyImage(demPath, dem, kRingValue, 1.0, rows, cols)) return false;
        if (o.optYes) {
            // The mask has the DEM's size.
            if (!checkDataFile(maskPath, header)) return false;
            mask.allocate(rows, cols);
            if (!readLegacyImage(maskPath, mask, kRingValue, 1.0, rows, cols)) return false;
        }
        const basin::Hypsometry h =
            basin::hypsometricAnalysis(dem, o.optYes ? &mask : nullptr, basinValue, header.gridRes,
                                       [](float f) { updateProgress(f); });
        // An infinite basin cell would make the relief infinite, a NaN one
        // would count in the area but in no class.
        if (h.nonFinite) return refuse(kTitleError, kNotFinite);
        // Tested before the relief, because the extremes of an empty basin describe no elevation.
        if (h.cells == 0.0) return refuse(kTitleError, "The basin has no cells.");
        if (h.zMax == h.zMin) return refuse(kTitleError, "The basin has no relief.");
        if (o.chkText) host().showReport("", basin::hypsometricReport(h));
        if (o.chkChart) {
            std::string name = demPath.filename().string();
            // Drops the last four characters as the extension: "basin.dep" becomes "basin", while
            // a name shorter than four characters is kept whole.
            if (name.size() >= 4) name.resize(name.size() - 4);
            showChart(basin::hypsometricChart(h, name));
        }
        return true;
    });
}

}  // namespace kuv
