#pragma once
// Flat-area drainage: gives the flats of any DEM a gradient toward their
// outlets (the method of Jenson and Domingue, 1988), and the tool that runs
// it on an image.

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// The increment the tool takes when its increment box is empty.
inline constexpr float kDefaultDrainageIncrement = 0.002f;

// Codes every data cell of `dem` (a bordered grid; the ring is read as
// neighbours and may be lowered by absorption): -999 without a neighbour of
// its own elevation, 0 for an outlet (an equal neighbour and a lower one, or
// a place on the DEM's edge; ring cells are 0 too), -99 for a flat cell not
// yet reached. Flat scans in the eight orders then carry the increment
// across the flats until a scan changes nothing, and every cell with a code
// above 0 is raised by it. Gives "Running: Enforce Flat Drainage (Pass: n)"
// to the hooks' caption before each scan, and each scan's fraction to their
// progress. An increment of 0 or below leaves the DEM unchanged.
void drainFlats(BorderedGrid& dem, float increment, const StepHooks& hooks = {});

// What the dialog's controls hold, as typed.
}  // namespace kuv
