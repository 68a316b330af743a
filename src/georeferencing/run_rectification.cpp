/*
 * Warps a raster or a vector file with polynomials fitted to ground control points. The
 * image-to-target fit gives the output extent and moves vector vertices, while a raster also needs
 * a separate target-to-image fit, by which its output cells are looked up in the input. Entries,
 * header, fits and output size are settled before onAccepted is called, and the output is written
 * after it. Both fits go through fitTable and share the caller's table, so each replaces the
 * results of the one before.
 */
#include "georeferencing/run_rectification.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "georeferencing/projection_files.h"
#include "georeferencing/projection_resampling.h"
#include "georeferencing/rectify_resampling.h"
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

// Clearing comes first, so a refused minimum or a failed fit cannot leave residuals from an
// earlier fit in the table.
bool fitTable(GcpTable& table, PolynomialType type, bool iterative, bool imageToTarget,
              FitState& fit) {
    table.clearFitResult();
    if (!table.checkGCPMinimum(type)) return false;
    std::vector<double> ix, iy, tx, ty, residuals;
    table.readUsedGCPs(ix, iy, tx, ty);
    FitFailure failure;
    // The direction is chosen by swapping the co-ordinate pairs. The target-to-image polynomial is
    // thus fitted in its own right and is not an exact algebraic inverse of the other.
    const bool ok =
        imageToTarget
            ? fitTransformation(ix, iy, tx, ty, type, iterative, fit, residuals, &failure)
            : fitTransformation(tx, ty, ix, iy, type, iterative, fit, residuals, &failure);
    if (!ok) {
        const char* headings[4] = {kGcpHeadings[0], kGcpHeadings[1], kGcpHeadings[2],
                                   kGcpHeadings[3]};
        // The headings follow the same swap, source pair first, so that the failure text names the
        // columns the user sees in the table.
        if (!imageToTarget) {
            headings[0] = kGcpHeadings[2];
            headings[1] = kGcpHeadings[3];
            headings[2] = kGcpHeadings[0];
            headings[3] = kGcpHeadings[1];
        }
        const MessageIcon icon =
            failure.kind == FitFailure::SameValue ? MessageIcon::Exclamation : MessageIcon::None;
        host().message(icon, kTitleError, fitFailureText(failure, headings));
        return false;
    }
    table.setFitResult(residuals);
    return true;
}

// The table's old results are cleared only once the boxes and names have passed. After a raster
// run the table holds the residuals of the target-to-image fit, which is made last; after a vector
// run, those of the image-to-target fit.
bool runRectification(RectifyOptions& o, const std::function<void()>& onAccepted) {
    const bool raster = o.fileType == GeoFileType::RasterImage;
    float background = 0;
    RectifyRunState state;
    if (raster) {
        const auto b = singleFromBox(o.backgroundValue);
        if (!b) return refuse(kTitleError, kBackgroundNotSpecified);
        background = *b;
        const auto r = singleFromBox(o.gridResolution);
        if (!r || !(*r > 0.0f)) return refuse(kTitleError, kResolutionNotSpecified);
        state.desiredResolution = *r;
    }
    if (trimmed(o.outputName).empty()) return refuse(kTitleError, kOutputNameNotSpecified);
    if (trimmed(o.inputName).empty()) return refuse(kTitleError, kInputNameNotSpecified);
    // Stands in for a null table, so the minimum check below deals with that case and no null
    // pointer is followed.
    GcpTable empty;
    GcpTable& table = o.table ? *o.table : empty;
    table.clearFitResult();
    // fitTable repeats this test, but asking here refuses too few points before the input file is
    // opened.
    if (!table.checkGCPMinimum(o.type)) return false;
    // Every type other than a raster is handled as a vector file from here on.
    const fs::path input = resolveName(o.inputName, raster ? ".dep" : ".vtr");
    const fs::path outputPath = resolveName(o.outputName, raster ? ".dep" : ".vtr");
    std::error_code ec;
    if (!fileExists(input) || fs::is_directory(input, ec))
        return refuse(kTitleError, kImageFileMissing);
    if (raster) {
        ImageHeader header;
        if (!readInputHeader(input, header) || refuseCellSize(header)) return false;
        takeInputGrid(state, header);
    } else {
        VectorFileHeader h;
        if (!readVectorFileHeader(input, h)) return false;
        // A vector file supplies only its edges; the cell size and dimensions in the state are
        // used for rasters alone.
        state.inNorth = h.north;
        state.inSouth = h.south;
        state.inEast = h.east;
        state.inWest = h.west;
    }
    FitState forward, inverse;
    if (!fitTable(table, o.type, o.iterative, true, forward)) return false;
    // The target extent comes from the forward fit and must be known before the output can be
    // sized.
    rectifyCorners(state, forward);
    if (raster) {
        const auto cols =
            outputCellCount(state.maxTargetX - state.minTargetX, state.desiredResolution);
        const auto rows =
            outputCellCount(state.maxTargetY - state.minTargetY, state.desiredResolution);
        if (!cols || !rows) return refuse(kTitleError, kTooManyRowsOrColumns);
        if (*cols < 5 || *rows < 5) return refuse(kTitleError, kTooFewRowsOrColumns);
        state.outCols = *cols;
        state.outRows = *rows;
        // Fitted only for rasters, and only after the size has passed. A failure here still comes
        // before onAccepted, so the run has not been announced.
        if (!fitTable(table, o.type, o.iterative, false, inverse)) return false;
    }

    if (onAccepted) onAccepted();
    const StatusForRun status(kRectifyStatus);
    // The extent from the corners is a starting box, since a curved polynomial can carry a vertex
    // beyond the transformed corners.
    if (!raster)
        return transformVectorFile(input, outputPath, state.minTargetX, state.maxTargetX,
                                   state.minTargetY, state.maxTargetY,
                                   [&](double& x, double& y) { transformPoint(forward, x, y); });
    return withMemoryGuard([&] {
        if (!checkDataFile(input, state.inRows, state.inCols)) return false;
        BorderedGrid in = BorderedGrid::withRing(state.inCols, state.inRows);
        if (!readImage(input, in, kRingValue, 1.0)) return false;
        BorderedGrid out(1, state.outCols, 1, state.outRows, 0.0f);
        state.caption = showRunCaption;
        state.progressBar = showRunProgress;
        // The resamplers get the inverse fit, because they fill output cells and need the input
        // position belonging to each.
        const bool ok = o.resampling == Resampling::NearestNeighbor
                            ? resampleNearest(out, in, background, state, inverse)
                            : resampleBilinear(out, in, background, state, inverse);
        if (!ok) {
            // Brings the bar to its end before the message, so it does not stand part-way after a
            // failed run.
            showRunProgress(1.0f);
            host().message(MessageIcon::None, kTitleApplication, kTransformationFailed);
            return false;
        }
        fs::path written = outputPath;
        // Y bounds come first, maximum before minimum, matching north, south, east, west.
        return writeImageWithExtent(written, out, state.maxTargetY, state.minTargetY,
                                    state.maxTargetX, state.minTargetX);
    });
}

}  // namespace kuv
