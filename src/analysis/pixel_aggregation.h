#pragma once
// Pixel aggregation: an image coarsened by a whole factor f into blocks of
// f × f cells; the remainder rows and columns at the southern and eastern
// edges are dropped.

#include <functional>

#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv {

enum class AggregationOutput { Mean, Rms, Pattern };

// The coarser image's header: west the smaller of east and west, north the
// larger of north and south, east = west + outCols × f × c and south =
// north − outRows × f × c (c the gridRes), each rounded to 2 decimals;
// outCols = cols ÷ f, outRows = rows ÷ f.
ImageHeader aggregationExtent(const ImageHeader& input, int f);

// The blocks of the bordered input (its interior cells):
//   Mean: the block's single-precision total (its cells row by row, west to
//     east) over f × f, rounded to 4 decimals;
//   Rms: the root mean square deviation of the block's cells from their
//     mean, both means of double sums, rounded to 4 decimals;
//   Pattern: each cell less its block mean rounded to 3 decimals, in single
//     precision, rounded to 2 decimals, at the input's size (0 in the
//     dropped rows and columns).
// Mean and Rms give a ring-less grid of outCols × outRows (columns and rows
// from 1), Pattern one of cols × rows. The totals are taken a row of blocks
// at a time, each block's cells in the same order; the rows of blocks are
// split over speed::threadCount() threads (the same bits with any count).
// `rowDone` (row, rows) follows each output row, in order, on the calling
// thread.
BorderedGrid aggregateBlocks(const BorderedGrid& input, int f, AggregationOutput output,
                             const std::function<void(int row, int rows)>& rowDone = {});

}  // namespace kuv
