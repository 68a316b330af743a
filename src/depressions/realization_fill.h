#pragma once
// The depression fill of one realization of the stochastic analysis: a
// water surface that starts at the ground on the data edge and the outlets
// and at 9999999 elsewhere, a depth-first dry-upward step from the edge, and
// eight directional scans in a fixed cycle until one changes nothing, each
// cell keeping the flat increments gathered on the way to it.

#include "depressions/stochastic_state.h"

namespace kuv {

// Fills the perturbed DEM `z` (a frame of the state's size, only read) into
// state.waterSurface: W + flats with includeFlats, max(W, Z) cell by cell
// without it, so that no cell ends below its own elevation. The scans run
// in WaterSurfaceScans (conditioning/water_surface_scans.h), the conditioning
// fill's, the dry-upward step nesting at most 1500 deep as there; they visit
// a cell only when a neighbour's level has dropped below its W since its
// last visit. `skipUnchanged` false visits every cell in every scan, as the
// plain rule does (WaterSurfaceScans::runEveryCell), with the same result.
void fillRealization(const BorderedGrid& z, StochasticState& state, bool skipUnchanged = true);

}  // namespace kuv
