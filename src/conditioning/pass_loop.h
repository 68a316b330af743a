#pragma once
// The pass loop shared by the spill fill and the breaching tools: each pass
// finds the pits of the DEM afresh, their watersheds and pour points, and
// hands them to the tool's per-pass work, until no pit is left or the pits
// stop changing.

#include <cstdint>
#include <functional>
#include <string>

#include "conditioning/pit_analysis.h"
#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// What one pass hands to the tool's per-pass work: the DEM grid (changed in
// place), the D8 grid of the pass's flat-fixed working copy (99 on the
// ring), the pit watersheds and the pour-point table of the pass.
using PassWork =
    std::function<void(BorderedGrid& dem, const PointerGrid& d8, const PitWatershedGrid& watersheds,
                       PourPointTable& table, std::int32_t pitCount)>;

struct BreachingPassOutcome {
    long passes = 0;            // passes run, the last one being the one that stopped
    std::int32_t pitsLeft = 0;  // pits counted by the last pass
    bool cycled = false;        // stopped because a pass started from an earlier pass's grid
};

struct PassLoopSettings {
    std::string statusPrefix;  // "<prefix> (pass: n)" to `caption` before each pass
    std::function<void(const std::string&)> caption;  // empty: no captions
    ProgressFn progress;         // for the flat fixing, grouping, labelling and pour points
    ProgressFn pointerProgress;  // for the D8 pointer of each pass
    EdgeCells edgeCells = EdgeCells::AsBoundary;  // the pour-point rule
    bool stopOnRepeatedGrid = true;  // stop when a pass starts from an earlier start grid
    bool pitGridProgress = false;    // progress per row while the pit grid is made
};

// Each pass copies the DEM grid, fixes the copy's flats (lowerings by the
// pull-down rule reach the DEM grid), computes D8 from the copy, groups the
// code-0 cells off the outer rows and columns into pits numbered 1..pitCount
// in grouping order, and stops when there is no pit or as many as in the
// pass before, or (when asked) when the pass started from a grid an earlier
// pass started from, since the passes would then repeat for ever. Otherwise
// it labels the pits' watersheds, finds their pour points and calls `work`.
BreachingPassOutcome conditioningPassLoop(BorderedGrid& dem, float gridRes, float flatIncrement,
                                          const PassLoopSettings& settings, const PassWork& work);

}  // namespace kuv
