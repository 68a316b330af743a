/*
 * Carries out selective depression filling in two stages that share a SelectiveRemovalState. The
 * first stage reads the DEM, fills a copy, derives mask, IDs and table from the difference, and
 * keeps all of it in the state. The second stage builds the output from those grids and the
 * table's statuses without reading the DEM again. The flag tableReady ties them together: the
 * second stage does nothing until a first stage has run to its end.
 */
#include "conditioning/run_selective_removal.h"

#include <utility>

#include "conditioning/fill_planchon_darboux.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/group_image.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoNames = "You must specify the input or output image names.";
constexpr const char* kStatus = "Running: Selective Depression Filling";

}  // namespace

bool runSelectiveFirstStage(SelectiveRemovalOptions& o, SelectiveRemovalState& state,
                            const std::function<void()>& onAccepted) {
    if (trimmed(o.demName).empty() || trimmed(o.outputName).empty())
        return refuse(kTitleError, kNoNames);
    const fs::path demPath = resolveName(o.demName);
    if (!fileExists(demPath)) {
        showDemMissing();
        return false;
    }
    if (onAccepted) onAccepted();
    StatusForRun status(kStatus);
    // Cleared before the grids are released, so that a failed read or a DEM without depressions
    // can't leave the second stage working from emptied or mismatched data.
    state.tableReady = false;
    // The grids of an earlier first stage go before the new DEM is read, so
    // that at most the new stage's grids are held at once.
    state.demGrid = BorderedGrid{};
    state.filledGrid = BorderedGrid{};
    state.depressionMask = BorderedGrid{};
    state.depressionIds = BorderedGrid{};
    return withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid dem;
        if (!readInputImage(demPath, header, dem, kRingValue, 1.0)) return false;
        // The complete fill without increments, in memory: the fill
        // worker's method and result, with no temporary image.
        BorderedGrid filled = dem;
        // Only the copy is raised; dem must stay as read, because the mask marks the cells where
        // the two differ. A cell of 10.0 filled to 12.5 gets mask 1 and later a depth of 2.5.
        planchonDarbouxFill(filled, 0.0f, hostStepHooks());
        host().setStatus(kStatus);
        state.demPath = demPath;
        state.demHeader = header;
        state.cols = header.cols;
        state.rows = header.rows;
        state.gridRes = header.gridRes;
        // From here on the local grids are moved from, so the steps below must read the state's
        // members.
        state.demGrid = std::move(dem);
        state.filledGrid = std::move(filled);
        const ProgressFn progress = hostProgress();
        state.depressionMask = depressionMaskGrid(state.demGrid, state.filledGrid, progress);
        host().setStatus(kStatus);
        state.depressionIds = BorderedGrid::withRing(state.cols, state.rows, 0.0f);
        groupImage(state.depressionMask, state.depressionIds, true, state.cols, state.rows,
                   hostStepHooks());
        host().setStatusCaption(kStatus);
        // Sets IDs outside the mask to 0 and takes the range from those left. It must come before
        // the statistics, which make one row per ID in that range: 2 to 5 gives 5 - 2 + 1 = 4
        // rows.
        depressionIdPass(state.depressionMask, state.depressionIds, state.minDepId, state.maxDepId,
                         progress);
        // When no ID is left, the pass returns its starting values, kRingValue as minimum and
        // -kRingValue as maximum, which this test recognises.
        if (state.minDepId == kRingValue || state.maxDepId <= 0.0f) {
            // The grids now describe this DEM, so the old table goes.
            state.table = DepressionTable{};
            return refuse(kTitleError, "No depressions were detected in this DEM.");
        }
        state.table = depressionStatistics(state, progress);
        // The result is not used: a filter value that is no number is reported, the filter rows
        // before it still take effect, and the table counts as ready.
        applyFilters(o.filters, state.table, state.minDepId, state.maxDepId,
                     [] { refuse(kTitleError, kInvalidFilterValue); });
        state.tableReady = true;
        return true;
    });
}

bool runSelectiveSecondStage(SelectiveRemovalOptions& o, SelectiveRemovalState& state,
                             const std::function<void()>& onAccepted) {
    // Emptied ahead of the checks, so a refused or failed run doesn't keep the path of an earlier
    // output.
    o.writtenOutput.clear();
    if (trimmed(o.demName).empty() || trimmed(o.outputName).empty())
        return refuse(kTitleError, kNoNames);
    if (!state.tableReady) return false;
    if (onAccepted) onAccepted();
    fs::path output = resolveName(o.outputName);
    const bool written = withMemoryGuard([&] {
        // The state is only read here, so this stage can run again after statuses change, with no
        // new first stage. Cells of a depression marked "Yes" take the filled height, the others
        // keep the DEM's.
        BorderedGrid grid = selectiveOutputGrid(state, hostProgress());
        return writeImage({state.demPath, state.demHeader}, std::move(grid), output, 1, state.rows,
                          1, state.cols);
    });
    if (written) o.writtenOutput = output;
    return written;
}

}  // namespace kuv
