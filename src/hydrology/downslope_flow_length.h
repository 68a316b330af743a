#pragma once
// Downslope flow-path length over a D8 pointer grid and a class mask,
// without files: run_downslope_flow_length.cpp reads the DEM and mask,
// builds the pointer grid and writes the result.

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// The ring-less grid (columns 1..cols, rows 1..rows) of the D8 path length
// from each cell down to the end of its path within its mask class, to a
// target cell (mask value maskValue) or to a cell of code 0, rounded to two
// decimals; pointer and mask are ringed grids of the same extent. Shows
// its caption and the fraction after every row through hooks.
BorderedGrid downslopeFlowLengthGrid(const PointerGrid& pointer, const BorderedGrid& mask,
                                     float maskValue, double gridRes, int rows, int cols,
                                     const StepHooks& hooks);

}  // namespace kuv
