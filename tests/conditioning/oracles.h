#pragma once
// Plain implementations of the conditioning algorithms, written step by step
// from their description without any shortcut: the oracles the fast code is
// compared with. Grids are bordered grids (data cells 1..cols, 1..rows).

#include <cstdint>
#include <vector>

#include "conditioning/pit_analysis.h"
#include "raster/grid.h"

namespace kuv::oracle {

// The water-surface fill on ring-less grids, with the recursive dry-upward
// step (depth limit 1500) and the 9999999 marker; returns W, or W + flats
// when addFlats. Works on the data cells of `dem`.
BorderedGrid planchonDarboux(const BorderedGrid& dem, float epsilon, bool addFlats);

// Flat fixing of the pit-to-spill fill: marks, plain scans (every cell of
// every line visited), addition.
void fixFlatCells(BorderedGrid& matrixB, BorderedGrid& Z, float flatIncrement);

// Flat drainage: codes, plain scans, addition. Returns the number of scans.
long drainFlats(BorderedGrid& dem, float increment);

// Pit grouping by the pair list and class expansion (quadratic), numbered
// 0..G-1 by first appearance; returns G.
std::int32_t groupPitCells(const BorderedGrid& pitGrid, LabelGrid& groupGrid);

// Spill levels: every watershed cell on the DEM's edge offers its own
// elevation (water leaves the DEM there); every other cell with a neighbour
// of another number offers the higher of its elevation and its lowest such
// neighbour below 999999 (its own elevation when there is none).
void findPourPoints(const LabelGrid& groupGrid, const BorderedGrid& dem, std::int32_t groupCount,
                    std::vector<float>& spillTable);

// The pit-to-spill fill assembled from the oracles above (and the plain
// watershed and spill-level procedures).
struct SpillFillResult {
    long passes = 0;
    std::int32_t pitsLeft = 0;
};
SpillFillResult jensonDomingue(BorderedGrid& dem, float gridRes, float flatIncrement,
                               bool fixFlats);

// Pour points by the plain rule of the breaching passes: every boundary
// cell (the DEM's edge cells included, whose ring neighbours count at
// 999999) offers max(own, lowest other-label neighbour), or its own
// elevation when no such neighbour lies below 999999; the first lowest offer
// in row order wins. Fills columns 1 to 3 of table rows 1..size-1.
void findPourPoints(const LabelGrid& watersheds, const BorderedGrid& dem, PourPointTable& table);

// Regular and constrained breaching's work in one pass, step by step.
void breachPits(BorderedGrid& dem, const PointerGrid& d8, const LabelGrid& watersheds,
                const PourPointTable& table, std::int32_t pitCount);
void breachPitsConstrained(BorderedGrid& dem, const PointerGrid& d8, const LabelGrid& watersheds,
                           PourPointTable& table, std::int32_t pitCount);

// Fast breaching's sweep, every walk to its end.
void fastBreachSweep(BorderedGrid& dem, const PointerGrid& demD8, const PointerGrid& filledD8);

// The breaching pass loop assembled from the oracles: the repeated-count stop
// and the stop at a grid an earlier pass started from (grids kept whole).
struct BreachingResult {
    long passes = 0;
    std::int32_t pitsLeft = 0;
    bool cycled = false;
};
BreachingResult breachingLoop(BorderedGrid& dem, float gridRes, float flatIncrement,
                              bool constrained);

// Impact reduction's work in one pass (both solutions, the modified areas
// and their decisions), and its whole pass loop.
void impactReductionPass(BorderedGrid& dem, const PointerGrid& d8, const LabelGrid& watersheds,
                         const PourPointTable& table, std::int32_t pitCount, float wN, float wM);
BreachingResult impactReductionLoop(BorderedGrid& dem, float gridRes, float flatIncrement, float wN,
                                    float wM);

}  // namespace kuv::oracle
