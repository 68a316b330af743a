#pragma once
// Depression filling by the water-surface method of Planchon and Darboux
// (2001, "A fast, simple and versatile algorithm to fill the depressions of
// digital elevation models").
//
// A water surface is laid over the DEM, fixed to the terrain on the edge
// cells and lowered until every cell rests on the terrain or on the surface
// of a neighbour. With a flat increment ε each lowering step adds ε, so that
// filled areas keep a slight slope toward their outlets.
//
// The grids here are bordered grids (columns 0..cols+1, rows 0..rows+1);
// the fill works on the data cells 1..cols by 1..rows and neither reads nor
// writes the ring. Edge cells are the data cells of the first and last row
// and column; they never change.
//
// Without increments the fill is the improved priority flood of Barnes,
// Lehman and Mulla (2014, "Priority-flood: An optimal depression-filling and
// watershed-labeling algorithm for digital elevation models"), the cells of
// a pit taken from a plain list before the priority queue. Its form over row
// strips takes the three steps of Barnes (2016, "Parallel priority-flood
// depression filling for trillion cell digital elevation models on desktops
// or clusters"): each strip flooded from its own perimeter, the perimeter's
// spill levels settled on one thread, each strip raised to them.

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

// Fills `dem` in place. ε = 0 takes the priority-flood fast path, which
// gives the scanning method's result bit for bit; ε ≠ 0 runs the scans.
// The captions "Running: Fill Depressions (pass: n)" and "Running: Fill
// Depressions (fixing flats)" and the fraction of each pass go to `hooks`.
void planchonDarbouxFill(BorderedGrid& dem, float epsilon, const StepHooks& hooks = {});

// Without increments the filled surface is fully determined: every cell
// takes the lowest level at which water can leave it for the edge, the
// highest terrain value on its best path out. A priority flood from the edge
// cells finds that level in one pass; with more than one thread
// (speed::threadCount) the flood runs over strips of rows
// (priorityFloodFillInStrips, two strips a thread of at least 64 rows), the same bits.
void priorityFloodFill(BorderedGrid& dem, const StepHooks& hooks = {});

// The flood over `strips` strips of rows on the threads: each strip is
// flooded from its own perimeter, the levels at which its perimeter cells
// spill are settled over all strips on the calling thread, and each strip's
// perimeter cells that rise to those levels spread their rise over the cells
// below them. Gives the one-queue
// flood's bits; takes the one-queue flood when there are fewer than two
// strips of two rows, fewer than 3 or more than 30,000 columns, or a NaN or
// -0 cell, whose order the one queue decides by the route.
void priorityFloodFillInStrips(BorderedGrid& dem, int strips, const StepHooks& hooks = {});

// The water-surface method itself: the dry-upward step from every edge cell
// (its nesting bounded at 1500, as the scans reach whatever it leaves), then
// scans cycling through the eight scan orders until one changes nothing.
// The result is W + flats when ε ≠ 0 and W alone otherwise. The scans run
// in WaterSurfaceScans (conditioning/water_surface_scans.h), which for ε ≥ 0
// visits only the cells a neighbour's change can lower; with another ε they
// are the plain scans.
void planchonDarbouxScans(BorderedGrid& dem, float epsilon, const StepHooks& hooks = {});

// The plain scans, every cell visited in every scan
// (WaterSurfaceScans::runEveryCell): the rule the faster scans are tested
// against.
void planchonDarbouxPlainScans(BorderedGrid& dem, float epsilon, const StepHooks& hooks = {});

}  // namespace kuv
