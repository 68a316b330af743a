#pragma once
// Mass accumulation: a loading per cell routed downslope over a DEM by D8,
// FD8 or D-infinity. Each cell holds its own loading plus what its upslope
// neighbours pass on to it, and passes on only its efficiency (a
// percentage) of what it holds; a mass never goes below 0.
//
// Grids are BorderedGrids (data columns 1..cols, rows 1..rows, the ring at
// 0 and cols + 1, rows + 1). The mass grid holds -999999 until a cell is
// computed; that marker is the memo, so every cell is computed once. The
// walks keep their pending cells on an explicit stack, so flow paths of any
// length run in a few frames. Sums run in neighbour order (NE, E, SE, S,
// SW, W, NW, N) in single precision, each operation rounded to single.

#include <filesystem>
#include <functional>
#include <string>

#include "raster/grid.h"
#include "raster/image_io.h"
#include "raster/ring_value.h"
#include "raster/step_hooks.h"

namespace kuv {

// The marker of a cell whose mass is not computed yet.
inline constexpr float kMassPending = -kRingValue;

// What the accumulations read besides the grids: the DEM's size and cell
// size, and the FD8 exponent.
struct MassContext {
    int cols = 0;
    int rows = 0;
    float gridRes = 1.0f;
    float p = 1.1f;
};

enum class MassMethod { D8, FD8, DInfinity };

// The mass of cell (column, row) on a D8 pointer grid (ring 99): a
// neighbour drains in when its code points to the cell; its pass is
// mass × (efficiency / 100). Every pending cell upslope is computed first.
void D8MassAccum(const MassContext& ctx, const PointerGrid& pointer, BorderedGrid& mass,
                 const BorderedGrid& loading, const BorderedGrid& efficiency, int row, int col);

// The share of the outflow of donor (column, row) that goes to its
// neighbour on the far side of `direction` (1 NE .. 8 N, where the donor
// lies as seen from the receiver): |s_r|^p / Σ|s_k|^p over the donor's
// strictly lower neighbours, slopes over gridRes (diagonals 1.4142 ×
// gridRes), the share rounded to single. Where the sum of powers is 0 or
// not finite, the slopes are first divided by the one whose power is
// largest (the same ratios); a donor with no lower neighbour shares 0.
float fracFlowMass(const MassContext& ctx, int direction, int col, int row,
                   const BorderedGrid& dem);

// The mass of cell (column, row) by FD8 over the DEM grid (ring 999999): a
// strictly higher neighbour that is not 999999 passes mass × (efficiency /
// 100 × share).
void FD8MassAccum(const MassContext& ctx, const BorderedGrid& dem, BorderedGrid& mass,
                  const BorderedGrid& loading, const BorderedGrid& efficiency, int row, int col);

// The D-infinity pointer of the DEM: the facet rule's azimuth of every data
// cell, -1 where no neighbour is lower, -99 on the ring.
void DinfPointer(const MassContext& ctx, const BorderedGrid& DEM, BorderedGrid& flowPointer);

// The mass of cell (column, row) on a D-infinity pointer grid: a neighbour
// of azimuth a passes mass × (efficiency / 100 × share) when a lies less
// than 45 degrees from the direction towards the cell (for the southern
// neighbour also exactly 360), the share falling from 1 there to 0 at 45
// degrees away.
void DinfMassAccum(const MassContext& ctx, const BorderedGrid& pointer, BorderedGrid& mass,
                   const BorderedGrid& loading, const BorderedGrid& efficiency, int row, int col);

// The whole accumulation of a method: the pointer (D8 by calcD8Pointer with
// ring 99, D-infinity by DinfPointer; the DEM is released once it is
// built), then every outlet in row order (D8 code 0, FD8 no lower
// neighbour, D-infinity -1) accumulated, with `afterRow(row)` after each
// row. Returns the mass grid (every data cell >= 0, the ring -999999).
BorderedGrid massAccumulation(const MassContext& ctx, MassMethod method, BorderedGrid&& dem,
                              const BorderedGrid& loading, const BorderedGrid& efficiency,
                              const std::function<void(int row)>& afterRow = {},
                              const ProgressFn& pointerProgress = {});

// The controls of the mass accumulation dialog (frmChemAccum), as typed.
}  // namespace kuv
