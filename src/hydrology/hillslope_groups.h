#pragma once
// Hillslope labelling: groups of touching equal-value cells, in which a
// diagonal step is refused where it would squeeze between two stream cells
// (0) or pass beside a flagged head (999998).

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

inline constexpr float kStreamCellValue = 0.0f;
inline constexpr float kFlaggedHead = 999998.0f;

// Whether the diagonal step between a cell and its neighbour in diagonal
// direction k is open, judged from the two orthogonal cells flanking it
// (values a and b): closed when both hold 0 or either holds 999998.
inline bool diagonalGateOpen(float a, float b) {
    return !((a == kStreamCellValue && b == kStreamCellValue) || a == kFlaggedHead ||
             b == kFlaggedHead);
}

// Replaces every interior value of `grid` (columns 0..cols+1, rows
// 0..rows+1, a ring value no interior cell holds) by its group number,
// 0..n-1 in the order a row-major scan first meets the groups; the ring is
// kept. Pass 1 gives provisional ids from the NE, W, NW and N neighbours,
// pass 2 joins each cell's id with the first neighbour of the same value
// behind an open gate that holds another id (one pair per cell), pass 3
// merges and renumbers. Status "Running: Group (Pass n of 3)", progress per
// row.
void groupHillslopes(BorderedGrid& grid, const StepHooks& hooks = {});

}  // namespace kuv
