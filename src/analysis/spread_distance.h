#pragma once
// Accumulated distance and cost from source cells: the start grid of the
// spreading engine (raster/spread.h) and the friction rule.

#include "raster/grid.h"
#include "raster/spread.h"

namespace kuv {

// 9999999: a cell without a distance yet, and the ceiling of every value.
inline constexpr float kSpreadCeiling = 9999999.0f;

// How the spread and the buffer settle their grids: sweeps while they
// settle quickly (a plain distance, a smooth friction), the engine's queue
// for winding least-cost paths.
inline constexpr long long kSpreadSweeps = kSweepsOrQueue;

// Turns a source image (columns 0..cols+1, rows 0..rows+1) in place into
// the engine's start grid: interior cells that are not 0 (negative ones and
// non-numbers included) become sources at 0, every other cell and the ring
// the ceiling.
void makeSpreadStart(BorderedGrid& grid);

// Marks the targets of a buffer in place: interior cells whose value
// differs from `background` (single precision) become 0, every other cell
// and the ring the ceiling.
void makeBufferStart(BorderedGrid& grid, float background);

// Whether every interior friction value is 0 or more (+infinity allowed:
// such a cell is never entered); a negative value or a non-number would let
// the scans go on for ever.
bool frictionIsUsable(const BorderedGrid& friction);

}  // namespace kuv
