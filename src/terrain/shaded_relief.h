#pragma once
// Shaded relief: a brightness between 0 and 1 per cell, 0.5 on level
// ground, from the 3 × 3 gradients of each cell and a sun angle.
//
// The light comes along the horizontal direction with east component
// tan(sun angle) and south component 1 / √2: a cell is brighter than 0.5
// where the surface rises along that direction. The sun angle therefore
// turns the light (the brightest facets face 360° − atan(tan(angle) · √2))
// and leaves the contrast as it is.

#include <filesystem>

#include "raster/grid.h"

namespace kuv {

// The grid function: a bordered grid with the 999999 ring (neighbours
// holding it take the cell's own value), data cells below 999999; returns
// a ring-less grid (columns 1..cols, rows 1..rows). Progress after each row.
BorderedGrid shadedReliefGrid(const BorderedGrid& dem, float cellSize, double sunAltitude);

}  // namespace kuv
