#pragma once
// Region grouping: contiguous cells of exactly equal value share a group.

#include "raster/grid.h"

namespace kuv {

// Gives every interior cell of `values` (columns 0..cols+1, rows 0..rows+1)
// a group number in `groups` (same shape): 0..K-1 in the order a
// north-to-south, west-to-east scan first meets each group; ring cells get
// -99. `diagonal` selects 8-connectivity, otherwise 4-connectivity. Regions
// whose value equals the ring value and that meet the ring as their first
// pairing candidate are joined through it, which the one caller relies on.
void groupImage(const BorderedGrid& values, BorderedGrid& groups, bool diagonal, int cols, int rows);

}  // namespace kuv
