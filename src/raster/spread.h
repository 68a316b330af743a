#pragma once
// Distance spreading: octile distance from every cell to its nearest source.

#include <functional>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// The sweep order of sweep n (counted from 1): order k = ((n - 1) mod 8) + 1
// of the eight row-major orders, rows outer and columns inner.
struct SpreadSweepOrder {
    int k;
    bool southToNorth;  // rows rows..1, else 1..rows
    bool eastToWest;    // columns cols..1, else 1..cols
};
SpreadSweepOrder spreadSweepOrder(long long n);

// One sweep from firstRow to lastRow by rowStep (outer) and firstCol to
// lastCol by colStep (inner); raises changes by the number of cells lowered.
// It is spreadScan with rows outer.
void spreadPass(BorderedGrid& distance, long long& changes, int firstRow, int lastRow, int firstCol,
                int lastCol, int rowStep, int colStep, float cellSize,
                const ProgressFn& progress = {});

// One relaxation scan of an accumulation grid (ring included, ring cells
// never visited). Every visited cell that is not 0 takes the least of its
// value and its neighbours' values plus a step: east, south, west and north
// add cellSize in single precision, then north-east, south-east, south-west
// and north-west add cellSize × 2^0.5, the sum formed and compared in double
// and stored single; all comparisons strict, the grid changed in place.
// Rows run firstRow..lastRow by rowStep and columns firstCol..lastCol by
// colStep; `rowsOuter` puts the rows in the outer loop, else the columns.
// Raises `changes` by the number of cells lowered. `progress` after each
// line of the outer loop: its distance from the first line over the span (1 at
// once for a single line).
void spreadScan(BorderedGrid& grid, long long& changes, int firstRow, int lastRow, int firstCol,
                int lastCol, int rowStep, int colStep, bool rowsOuter, float cellSize,
                const ProgressFn& progress = {});
// The same with friction: the least geometric value plus the friction of
// the cell (single precision) replaces the cell's value when it is lower.
void spreadScanFriction(BorderedGrid& grid, long long& changes, int firstRow, int lastRow,
                        int firstCol, int lastCol, int rowStep, int colStep, bool rowsOuter,
                        const BorderedGrid& friction, float cellSize,
                        const ProgressFn& progress = {});

// What the spreading engine tells its caller: `pass` at the start of each
// pass (n from 1), `progress` after each line of a pass.
struct SpreadHooks {
    std::function<void(long long pass)> pass;
    std::function<void(float fraction)> progress;
};

// The spreading engine: relaxes `grid` (columns 0..cols+1, rows 0..rows+1;
// 0 on the sources, the ceiling 9999999 elsewhere and on the ring) until a
// pass lowers no cell, cycling through the eight row-major sweeps of
// spreadSweepOrder. With `friction` the friction of each entered cell is
// added (spreadScanFriction's rule; the values must be 0 or more). A cell
// is lowered only to a value not above `limit`, so cells whose least value
// exceeds it keep their start value; the ceiling as limit changes nothing.
// A row is swept again only when it or a neighbouring row changed since
// its last sweep: a skipped row would have stayed as it is, so every pass
// ends with the grid a full sweep gives, and the passes are the same.
// After `sweepPasses` passes that still changed cells, one last pass
// settles the rest through a queue ordered by value (winding least-cost
// paths take a sweep per change of direction; the queue takes each cell
// about once), its progress the share of cells taken. The result is the
// least value over all eight-neighbour paths from a source, the same grid
// whatever the order of the work. Returns the passes made.
// `sweepPasses` kSweepsOnly sweeps until nothing changes; kSweepsOrQueue
// sweeps while they settle quickly and starts the queue afresh from the
// sources when a third of the cells still change in the third pass.
inline constexpr long long kSweepsOnly = -1;
inline constexpr long long kSweepsOrQueue = -2;
long long settleSpread(BorderedGrid& grid, const BorderedGrid* friction, float cellSize,
                       float limit, const SpreadHooks& hooks, long long sweepPasses = kSweepsOnly);

}  // namespace kuv
