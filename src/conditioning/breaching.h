#pragma once
// Depression breaching: removes depressions by cutting through their divides
// instead of filling them. Regular breaching and constrained breaching find
// the pits of the DEM again and again in a pass loop and treat each pit of a
// pass; fast breaching lowers the DEM once along the flow paths of a filled
// copy. The run procedures of the two breaching dialogs are in
// run_breaching.h.

#include <cstdint>
#include <functional>
#include <string>

#include "conditioning/pass_loop.h"
#include "conditioning/pit_analysis.h"
#include "raster/grid.h"

namespace kuv {

// The breaching tools' pass loop (PassWork and the outcome are in
// pass_loop.h): conditioningPassLoop without progress,
// with the breaching pour-point rule (edge cells as every other boundary
// cell), stopping also when a pass starts from a grid an earlier pass started
// from. Gives "Running: Depression Breaching (pass: n)" to `caption` before
// each pass and the rows of each pass's D8 pointer to `pointerProgress`.
BreachingPassOutcome breachingPassLoop(BorderedGrid& dem, float gridRes, float flatIncrement,
                                       const PassWork& work,
                                       const std::function<void(const std::string&)>& caption = {},
                                       const ProgressFn& pointerProgress = {});

// Regular breaching's work in one pass: for every pit in id order, a trench
// at the elevation the pour cell drains to, from the pour cell across the
// divide down the breach cell's flow path. A pit without a pour cell is
// skipped.
void breachPits(BorderedGrid& dem, const PointerGrid& d8, const PitWatershedGrid& watersheds,
                const PourPointTable& table, std::int32_t pitCount);

// Constrained breaching's work in one pass: every pit lowers its pour cell
// and the lowest neighbour across the divide at most to that neighbour's
// receiver, and then raises its watershed to the level it now drains at
// (column 3 of the table). A pit without a pour cell is left alone.
void breachPitsConstrained(BorderedGrid& dem, const PointerGrid& d8,
                           const PitWatershedGrid& watersheds, PourPointTable& table,
                           std::int32_t pitCount);

// Fast breaching's sweep: from every cell in rows and columns 2..n-1 whose
// code in demD8 is 0, walks the flow path of filledD8 with a running level
// (starting at the cell's elevation), lowering every cell above the level to
// it and taking the level of every cell at or below it. A walk ends at code
// 0 or 99 and on leaving the data cells; it also ends at a cell an earlier
// walk passed when that cell lies at or below the running level, since the
// path beyond is already non-increasing. Progress per column to `progress`.
void fastBreachSweep(BorderedGrid& dem, const PointerGrid& demD8, const PointerGrid& filledD8,
                     const ProgressFn& progress = {});

// "The breaching passes stopped with n pits left, so the output still holds
// depressions." (exclamation, "Warning").
}  // namespace kuv
