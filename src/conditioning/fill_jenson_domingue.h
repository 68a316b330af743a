#pragma once
// Depression filling in the manner of Jenson and Domingue (1988, "Extracting
// topographic structure from digital elevation data for geographic
// information system analysis"): single-cell pits are raised to their
// lowest neighbour; then, pass by pass, the cells without a downslope
// neighbour are grouped into pits, the watershed of each pit is labelled,
// its spill level found, and every cell of the watershed below that level
// raised to it. Flow directions in each pass come from a copy of the DEM
// whose flats have been given a gradient, so that the flats left by an
// earlier pass drain toward their outlets instead of counting as pits.

#include <cstdint>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

struct SpillFillOutcome {
    long passes = 0;            // passes run (the last one found the stop condition)
    std::int32_t pitsLeft = 0;  // pit groups of the last pass; above 0 when the
                                // passes stopped because their number stopped changing
};

// Fills `dem` (a bordered grid with the ring at 999999, data cells below it)
// in place. flatIncrement is the increment of every pass's flat fixing; with
// fixFlats the filled DEM's flats get a gradient too, and `dem` becomes that
// grid (its ring again 999999). Status captions and progress go to `hooks`.
SpillFillOutcome jensonDomingueFill(BorderedGrid& dem, float gridRes, float flatIncrement,
                                    bool fixFlats, const StepHooks& hooks = {});

}  // namespace kuv
