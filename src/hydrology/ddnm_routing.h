#pragma once
// The drainage network modeller's routing over its flooded DEM: the flat
// gradient toward the ways out of flats, the D8 and Rho8 pointers and
// areas, and the FD8 and FRho8 pointers, shares and areas. Grids are
// indexed (row, column) with the 999999 ring; areas are in cells until
// finishArea scales them. The modeller's rules differ from the flow routing
// tool's on purpose: slopes in double; the D8 and Rho8 pointers keep the
// last of equally steep directions while their areas follow the first;
// Rho8 measures diagonals as √(2 − r) × gridRes; the FD8 and FRho8 exponent
// grows with the donor's area along a logistic curve.

#include <cstdint>

#include "hydrology/routing_engine.h"
#include "raster/grid.h"

namespace kuv::ddnm {

// Gives every flat cell that has a way out a gradient toward it: a cell
// with an equal and a strictly lower neighbour has level 1, an equal
// neighbour of a level k − 1 cell level k, and a cell of level k is raised
// by (k − 1) × 0.00001. One breadth-first pass over equal-elevation
// neighbours; returns the passes the level-by-level rule makes (the largest
// level plus 1).
int preprocessFlats(LegacyGrid<double>& matrixB);

// D8 pointer codes (1 NE .. 128 N, the last of equally steep directions; 0
// without a strictly lower neighbour) of the interior cells, the ring 0.
// Diagonals measure 1.4142 × gridRes; with a random field (rows 1..totalRow,
// columns 1..totalCol of a grid of the DEM's size) they measure
// √(2 − r) × gridRes, r the cell's own value (Rho8).
LegacyGrid<double> singleFlowPointer(const LegacyGrid<double>& matrixB, double gridRes,
                                     const LegacyGrid<double>* randomField);

// The D8 (or with a random field Rho8) contributing area in cells: every
// cell passes everything to the first of its equally steepest strictly
// lower neighbours, accumulated in an upslope-first order. The ring is 0.
LegacyGrid<double> singleFlowArea(const LegacyGrid<double>& matrixB, double gridRes,
                                  const LegacyGrid<double>* randomField);

// FD8 pointer codes: the sum of the codes of the strictly lower neighbours.
LegacyGrid<double> dispersivePointer(const LegacyGrid<double>& matrixB);

// The exponent of a donor of `area` cells toward the ceiling a (5 for FD8,
// 100 for FRho8).
double partitionExponent(double ceiling, double area);

// The share of the donor at row X, column Y that goes to its neighbour on
// the far side of `direction` (1: the donor lies north-east of the
// receiver), with exponent mu and diagonal reduction randNum2. When the
// powered sum is not finite the slopes are scaled by the steepest first;
// when every power underflows the exponent falls back to 1.
FlowShare fracFlow(const LegacyGrid<double>& matrixB, int X, int Y, int direction,
                   const LegacyGrid<double>& matrixCatchmentArea, double mu, double randNum2,
                   double gridRes);

// The FD8 (ceiling 5, no field) or FRho8 (ceiling 100, a field) area in
// cells: each cell after all its strictly higher neighbours not 999999, 1
// plus its donors' shares added in the order north-east … north.
LegacyGrid<double> dispersiveArea(const LegacyGrid<double>& matrixB, double gridRes, double ceiling,
                                  const LegacyGrid<double>* randomField);

// Scales the interior areas in cells to gridRes² × area rounded to 1
// decimal, or its natural logarithm rounded to 2, halves to even.
void finishArea(LegacyGrid<double>& area, double gridRes, bool lnOutput);

}  // namespace kuv::ddnm
