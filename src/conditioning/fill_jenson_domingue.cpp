#include "conditioning/fill_jenson_domingue.h"

#include <cstring>
#include <string>

#include "conditioning/flat_fixing.h"
#include "conditioning/flat_increment.h"
#include "conditioning/pass_loop.h"
#include "conditioning/pit_analysis.h"
#include "raster/d8_pointer.h"
#include "raster/neighbours.h"
#include "raster/ring_value.h"

namespace kuv {

namespace {

void rowProgress(const StepHooks& hooks, int r, int rows) {
    if (hooks.progress) hooks.progress(static_cast<float>(r) / static_cast<float>(rows));
}

// Raises every interior cell (rows and columns 2 to n - 1) whose eight
// neighbours are all strictly higher to the lowest of them, in place, north
// to south and west to east.
void fillSingleCellPits(BorderedGrid& dem, const StepHooks& hooks) {
    const int cols = dem.cols(), rows = dem.rows(), width = dem.width();
    const d8::Offsets off(width);
    float* Z = dem.data();
    for (int r = 2; r <= rows - 1; ++r) {
        for (int c = 2; c <= cols - 1; ++c) {
            const std::size_t i = dem.index(c, r);
            const float z = Z[i];
            float lowest = Z[i + off[0]];
            bool pit = lowest > z;
            for (int k = 1; k < 8 && pit; ++k) {
                const float e = Z[i + off[k]];
                pit = e > z;
                if (e < lowest) lowest = e;
            }
            if (pit) Z[i] = lowest;
        }
        rowProgress(hooks, r, rows);
    }
}

}  // namespace

SpillFillOutcome jensonDomingueFill(BorderedGrid& dem, float gridRes, float flatIncrement,
                                    bool fixFlats, const StepHooks& hooks) {
    SpillFillOutcome outcome;
    const int cols = dem.cols(), rows = dem.rows();
    if (cols <= 0 || rows <= 0) return outcome;
    const auto caption = [&](const std::string& text) {
        if (hooks.caption) hooks.caption(text);
    };

    caption("Running: Filling Depressions (filling pits)");
    fillSingleCellPits(dem, hooks);

    // Each pass raises every watershed cell below its pit's spill level to
    // it; a cell on the DEM's edge offers its own elevation as a spill level.
    PassLoopSettings settings;
    settings.statusPrefix = "Running: Filling Depressions";
    settings.caption = hooks.caption;
    settings.progress = hooks.progress;
    settings.pointerProgress = hooks.progress;
    settings.edgeCells = EdgeCells::OfferOwnLevel;
    settings.stopOnRepeatedGrid = false;  // raising only: the passes always end
    const BreachingPassOutcome loop = conditioningPassLoop(
        dem, gridRes, flatIncrement, settings,
        [](BorderedGrid& z, const PointerGrid&, const PitWatershedGrid& watersheds,
           PourPointTable& table, std::int32_t) {
            for (int r = 1; r <= z.rows(); ++r) {
                const std::int32_t* g = watersheds.rowPtr(r);
                float* e = z.rowPtr(r);
                for (int c = 1; c <= z.cols(); ++c)
                    if (g[c] != 0 && e[c] < table[g[c]][3]) e[c] = table[g[c]][3];
            }
        });
    outcome.passes = loop.passes;
    outcome.pitsLeft = loop.pitsLeft;

    if (fixFlats) {
        caption("Running: Fill Depressions (fixing flats)");
        BorderedGrid finalGrid = BorderedGrid::withRing(cols, rows, kRingValue);
        for (int r = 1; r <= rows; ++r)
            std::memcpy(finalGrid.rowPtr(r) + 1, dem.rowPtr(r) + 1, sizeof(float) * cols);
        fixFlatCells(finalGrid, dem, flatIncrement, hooks.progress);
        dem = std::move(finalGrid);
    }
    return outcome;
}

}  // namespace kuv
