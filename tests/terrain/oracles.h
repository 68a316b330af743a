#pragma once
// Plain cell-by-cell transcriptions of the terrain derivatives, each cell
// computed on its own from its neighbours with every edge test made: the
// oracles the fast passes are compared with bit for bit. Inputs are
// bordered grids with the 999999 ring; results are ring-less grids
// (columns 1..cols, rows 1..rows).

#include "raster/grid.h"
#include "terrain/curvature.h"

namespace kuv::oracle {

BorderedGrid slope(const BorderedGrid& dem, float g, bool degrees);
BorderedGrid aspect(const BorderedGrid& dem, float g);
BorderedGrid slopeD8(const BorderedGrid& dem, float g);
BorderedGrid shadedRelief(const BorderedGrid& dem, float g, double sunAltitude);
// Replicates the edges into a copy of `dem` first.
BorderedGrid curvature(const BorderedGrid& dem, float g, Curvature kind);

}  // namespace kuv::oracle
