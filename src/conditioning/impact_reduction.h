#pragma once
// The impact reduction approach: in every pass of the breaching pass loop,
// every pit is breached on one copy of the DEM and filled on another; the
// cells either solution changes are grouped into contiguous modified areas,
// and each area takes the solution that changes the terrain less by the
// chosen criteria (number of modified cells, mean absolute elevation
// difference, or the mean of both).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conditioning/pit_analysis.h"
#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// The breach solution of every pit 1..pitCount, in id order on the one copy:
// T is the elevation where the pour cell P's flow path ends; every cell after
// P on that path is set to T (raised or lowered) up to the first cell already
// at T; the lowest neighbour N of P in another watershed (first of equals in
// the order north-east ... north, ring cells included) and its flow path are
// lowered to T down to the first cell below T; P is set to T last. Code 99
// stops a walk. A pit without a pour cell is skipped.
void applyBreaching(BorderedGrid& breachCopy, const PitWatershedGrid& watersheds,
                    const PointerGrid& d8, const PourPointTable& table, std::int32_t pitCount);

// The fill solution: every cell of watershed k below k's spill level (column 3)
// is raised to it; no flat increment is added. The D8 grid is not read. A pit
// without a pour cell leaves its watershed as it is.
void applyFilling(BorderedGrid& fillCopy, const PitWatershedGrid& watersheds, const PointerGrid& d8,
                  const PourPointTable& table, const ProgressFn& progress = {});

// The weights of the two criteria: 1 when ticked, else 0.
struct ImpactWeights {
    float cells = 1.0f;       // wN: number of modified cells
    float difference = 1.0f;  // wM: mean absolute elevation difference
};

// One modified area of a pass: its counts and difference sums (single
// precision) and the decision taken.
struct ImpactArea {
    float breachCount = 0, fillCount = 0, breachSum = 0, fillSum = 0;
    enum Decision : std::uint8_t { Leave = 0, Breach = 1, Fill = 2 } decision = Leave;
};

// One pass's work after the pits are found: both solutions, the modified
// areas (area 0 holds the changed cells grouped with cell (1, 1)) and their
// decisions, applied to the DEM grid's interior. Returns the area table,
// indexed by area number 0..areaCount.
std::vector<ImpactArea> reduceImpact(BorderedGrid& dem, const PointerGrid& d8,
                                     const PitWatershedGrid& watersheds,
                                     const PourPointTable& table, std::int32_t pitCount,
                                     ImpactWeights weights, const ProgressFn& progress = {});

// What frmComboTrenchFill's controls hold, as typed; the defaults are the
// dialog's initial state.
}  // namespace kuv
