#pragma once
// What the run procedures of the cell-by-cell transformations share: row
// progress on the host's progress bar, and an image taken out of its ring
// for the writers that write a ring-less array whole.

#include <functional>

#include "raster/grid.h"

namespace kuv {

// A row callback (row counted from 1, rows) that sets the host's progress
// bar to row / rows.
std::function<void(int row, int rows)> hostRowProgress();

// The interior of `bordered` (columns 1..cols, rows 1..rows) as a grid of
// those bounds without a ring; `bordered` is released once it is copied.
BorderedGrid withoutRing(BorderedGrid&& bordered);

}  // namespace kuv
