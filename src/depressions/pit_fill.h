#pragma once
// Single-cell pit filling of a DEM grid indexed (row, column) with the
// 999999 ring.

#include "raster/grid.h"

namespace kuv {

// One in-place row-major pass over the interior: a cell strictly lower than
// all eight neighbours (ring cells included) is raised to the lowest of
// them, and cells visited later see the raised value. A cell whose
// neighbours are all ring cells (a DEM of one cell) is no pit and keeps its
// elevation. Ring cells are read, never written.
void pitFill(LegacyGrid<double>& matrixB);

}  // namespace kuv
