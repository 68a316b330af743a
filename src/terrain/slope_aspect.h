#pragma once
// Slope, aspect and the maximum downward slope of a DEM.
//
// Slope and aspect come from first differences of each cell's neighbours:
// central differences inside the DEM, one-sided ones where a neighbour lies
// outside it (the 999999 ring), and 0 on an axis whose neighbours both lie
// outside (a DEM one cell wide or high). The maximum downward slope is the
// angle of the steepest drop to one of the eight neighbours.
//
// The grid functions take a bordered grid whose ring holds 999999 and whose
// data cells stay below it, and return a ring-less grid (columns 1..cols,
// rows 1..rows). They show progress after each row.

#include <filesystem>
#include <string>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

enum class SlopeUnits { Degrees, Percent };

// Exactly "degrees" selects degrees; any other text (also "Degrees") percent.
SlopeUnits slopeUnitsFromText(const std::string& slopeUnits);

// Slope: atan(G) × 180 / 3.14159 degrees or 100 × G percent, G the length of
// the gradient (single-precision differences, double-precision rest).
BorderedGrid slopeGrid(const BorderedGrid& dem, float cellSize, SlopeUnits units);

// Aspect: the compass direction (clockwise from north) in which the surface
// falls, −1 on level cells. An east-west difference of exactly 0 is taken
// as 0.00001, so a surface falling due north gives just below 360 and one
// falling due south just above 180.
// `progress` gets the fraction of rows done after each row.
BorderedGrid aspectGrid(const BorderedGrid& dem, float cellSize, const ProgressFn& progress = {});

// Maximum downward slope: the steepest drop to a neighbour (diagonals at
// 1.4142 cell sizes) as an angle in degrees rounded to three decimals
// (halves to even); 0 where no neighbour is lower. Ring cells are never
// lower, so edge cells need no rule of their own.
BorderedGrid slopeD8Grid(const BorderedGrid& dem, float cellSize);

}  // namespace kuv
