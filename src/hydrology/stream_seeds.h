#pragma once
// Seeds for watershed delineation derived from a stream image: link
// numbers, Strahler orders, Shreve magnitudes and numbered stream heads.
//
// matrixFlow is the DEM's D8 grid (99 on the ring), matMask the stream grid
// read with the ring 999999; both are indexed (column, row) over columns
// 0..cols+1 and rows 0..rows+1. A stream cell holds exactly 1. Walks follow
// the D8 codes and end at any code that names no neighbour and at a step
// that would leave the interior; nothing is written outside the interior.

#include <cstdint>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// Gives every link (a head or a junction and the stream cells below it up to
// the next junction) its own number 1..n and writes them over the stream
// cells; every other interior cell becomes 0, the ring is kept. Returns n.
// Status "Running: Stream Link Index", progress per row.
std::int32_t streamIndex(const PointerGrid& matrixFlow, BorderedGrid& matMask,
                         const StepHooks& hooks = {});

// What orderAtConfluence decides for the cell a walk has reached.
struct SeedConfluenceStep {
    bool carryOn = false;
    float newOrder = 0.0f;
};
// At a confluence cell (column, row) reached by a walk carrying runningOrder:
// stop when a higher order arrives from another branch; with one branch of
// the highest order carry that order on; with two or more, carry one more
// unless the cell holds it already.
SeedConfluenceStep orderAtConfluence(int row, int column, const BorderedGrid& orderGrid,
                                     const BorderedGrid& streamGrid, float streamValue,
                                     const PointerGrid& matrixFlow, float runningOrder);

// Replaces the interior of matMask by the Strahler order of every stream
// cell; a non-stream cell that receives a stream takes the arriving order;
// every other cell 0. Status "Running: Stream order", progress per row.
void strahlerOrder(const PointerGrid& matrixFlow, BorderedGrid& matMask,
                   const StepHooks& hooks = {});

// Replaces the interior of matMask by the Shreve magnitude of every stream
// cell (the number of heads above it, itself included); a non-stream cell
// that receives streams takes the number of heads whose walks reach it.
// Computed in one pass in flow order.
// Status "Running: Stream magnitude", progress per row.
void shreveMagnitude(const PointerGrid& matrixFlow, BorderedGrid& matMask,
                     const StepHooks& hooks = {});

// Scanning column by column, gives every head of `grid` (a cell above 0
// that no neighbour above 0 drains into) the value of idCounter, which then
// goes up by 1. Status "Running: Finding stream heads", progress per column.
void findStreamHeads(const PointerGrid& matrixFlow, BorderedGrid& grid, std::int32_t& idCounter,
                     const StepHooks& hooks = {});

}  // namespace kuv
