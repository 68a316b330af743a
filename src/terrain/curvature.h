#pragma once
// Plan, profile and tangential curvature, in degrees per metre.
//
// The edge cells are copied outward into the ring first, so every cell has
// a full 3 × 3 window; from it come the first derivatives p (east) and q
// (north), the second derivatives r, t and the cross term s. A cell whose
// gradient is exactly 0 gets 0.

#include <filesystem>

#include "raster/grid.h"

namespace kuv {

enum class Curvature { Plan, Profile, Tangential };

// Overwrites the ring of `dem` with copies of the nearest data cells: the
// side columns, then the top and bottom rows, then the corners.
void replicateEdges(BorderedGrid& dem);

// The grid function over a DEM whose ring holds replicated edges; returns a
// ring-less grid (columns 1..cols, rows 1..rows). Progress after each row.
BorderedGrid curvatureGrid(const BorderedGrid& dem, float cellSize, Curvature kind);

}  // namespace kuv
