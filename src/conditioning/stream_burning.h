#pragma once
// Stream burning: lowers a DEM along a stream network (every non-zero cell
// of a stream image of the same size) so that flow routed over the DEM
// follows the mapped streams.

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// Simple mode: every data cell whose stream value is not 0 is lowered by
// `decrement` (single precision). `dem` and `streams` are bordered grids of
// the same bounds.
void burnStreamsSimple(BorderedGrid& dem, const BorderedGrid& streams, float decrement,
                       const ProgressFn& progress = {});

// Gradient mode: every data cell is lowered by H × (g / (g + d))^k, d being
// its distance to the nearest stream cell (`distance`, as calcSpread gives
// it), g the cell size, H the decrement and k the decay coefficient; the
// ratio is single precision, the lowering formed in double precision and
// stored as single. Stream cells go down by exactly H.
void burnStreamsGradient(BorderedGrid& dem, const BorderedGrid& distance, float cellSize,
                         float decrement, float decayCoefficient, const ProgressFn& progress = {});

// What the dialog's controls hold, as typed. The coefficient box holds
// "1.5" while the gradient option is selected (its initial state) and is
// empty in the simple mode.
}  // namespace kuv
