#pragma once
// Flat fixing of the pit-to-spill fill: gives the flats of a DEM a gradient
// toward their outlets.

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// Marks every data cell of matrixB (a bordered grid, columns 0..cols+1,
// rows 0..rows+1): -999 without a neighbour of its own elevation,
// flatIncrement when it also has a lower neighbour or lies on the DEM's
// edge (an outlet), 0 otherwise (a flat cell not yet reached); ring cells
// count as neighbours. Flat scans in the eight orders then carry marks
// across the flats, each one increment above the mark it came from, until
// a scan changes nothing, and every cell with a mark above 0 is raised by
// it. Absorption lowerings (a higher neighbour taken into a flat) are made
// in matrixB and in Z alike; Z gets nothing else. `progress`, when given,
// receives a fraction after every outer line of every scan; without it the
// call reports nothing.
void fixFlatCells(BorderedGrid& matrixB, BorderedGrid& Z, float flatIncrement,
                  const ProgressFn& progress = {});

}  // namespace kuv
