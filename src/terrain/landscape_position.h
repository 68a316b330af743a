#pragma once
// Relative landscape position: each cell's vertical place between the pit
// its D8 flow path ends in and the peak its steepest-ascent path ends at,
// within the DEM's or its watershed's range, between the channel below it
// and the nearest divide above it; and its height above the first target
// cell downstream.
//
// The DEMs here are bordered grids with the 999999 ring, read with the
// multiplier the tool gives; the callers refuse elevations that reach the
// ring, so no flow path leaves the grid (a step that would still meet the
// ring ends the path). Results are ring-less grids (columns 1..cols, rows
// 1..rows). Arithmetic is single precision in the order written. Progress
// goes through the optional callback; `pass(n, of)` is told when pass n of
// a mode begins, so that the caller can show its status text.

#include <functional>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

using PassFn = std::function<void(int pass, int passes)>;

// Marks every data cell 0 where its pointer is 0 and −99 elsewhere, then
// walks the unresolved cells in row-major order along their codes to the
// first resolved cell N; the walk's end elevation is z(N) − result(N) in
// single and each cell of the walk gets z − that end. The walks do not
// recurse. `result` is ring-less and is allocated here; progress after each
// row of the walks.
void traceToPit(const BorderedGrid& elevation, const PointerGrid& pointer, BorderedGrid& result,
                const ProgressFn& progress = {});

// Elevation above the pit the cell's D8 path ends in.
BorderedGrid elevationAbovePitGrid(const BorderedGrid& dem, float cellSize,
                                   const ProgressFn& progress = {}, const PassFn& pass = {});
// A / (B + A) × 100, A the height above the pit and B the height below the
// peak found on the inverted DEM (whose ring is 999999); 0 where both are 0.
// Six passes.
BorderedGrid pitsAndPeaksGrid(const BorderedGrid& dem, float cellSize,
                              const ProgressFn& progress = {}, const PassFn& pass = {});
// (z − min) / range × 100 over the DEM's own minimum and maximum; all 0 for
// a range of 0. Two passes.
BorderedGrid demRangeGrid(const BorderedGrid& dem, const ProgressFn& progress = {},
                          const PassFn& pass = {});

// How the watershed range table is kept: by the span of rounded values, or
// hashed by value; Auto takes the span when it is small.
enum class RangeTable { Auto, Span, Hash };
// (z − min(n)) / (max(n) − min(n)) × 100 with n the watershed value rounded
// half to even; −9999 where the watershed has no relief. Three passes.
BorderedGrid watershedRangeGrid(const BorderedGrid& dem, const BorderedGrid& watersheds,
                                const ProgressFn& progress = {}, const PassFn& pass = {},
                                RangeTable table = RangeTable::Auto);
// A / (A + B) × 100, A the height above the first channel cell (non-zero
// value of `channels`) on the cell's D8 path or the path's end, B the height
// below the divide whose path reaches the cell over the shortest distance;
// 0 where A + B is 0. Five passes.
BorderedGrid channelDivideGrid(const BorderedGrid& dem, const BorderedGrid& channels,
                               float cellSize, const ProgressFn& progress = {},
                               const PassFn& pass = {});

// Height above the first target cell (target value tv) on the cell's D8
// path: 0 on targets, −999 where the path ends in a pit first. Pass 1 makes
// the pointer and marks the targets, pass 2 traces (progress per row).
BorderedGrid elevationAboveTargetGrid(const BorderedGrid& dem, const BorderedGrid& target,
                                      float targetValue, float cellSize,
                                      const ProgressFn& progress = {}, const PassFn& pass = {});

}  // namespace kuv
