#pragma once
// The depression fill of one realization of the stochastic analysis: a
// water surface that starts at the ground on the data edge and the outlets
// and at 9999999 elsewhere, a depth-first dry-upward step from the edge, and
// eight directional scans in a fixed cycle until one changes nothing, with
// the flat increments in a grid of their own.

#include "depressions/stochastic_state.h"

namespace kuv {

// The deepest nesting of the dry-upward step; a deeper chain is left to the
// scans.
inline constexpr int kMaxDryDepth = 1500;

// Fills the perturbed DEM `z` (a frame of the state's size, only read) into
// state.waterSurface: W + flats with includeFlats, max(W, Z) cell by cell
// without it, so that no cell ends below its own elevation. The scans run
// in WaterSurfaceScans (conditioning/water_surface_scans.h), which visits a
// cell only when a neighbour's level has dropped below its W since its last
// visit; `skipUnchanged` false (and KUV_PLAIN_PATHS) visits every cell in
// every scan, as the plain rule does, with the same result.
void fillRealization(const BorderedGrid& z, StochasticState& state, bool skipUnchanged = true);

}  // namespace kuv
