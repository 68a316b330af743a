#pragma once
// Fuzzy combination: for every cell, the highest value of a numbered group
// of images and the number of the image that holds it.

#include <functional>

#include "raster/grid.h"

namespace kuv {

// Takes image `number` of the group (a bordered grid; its interior cells
// 1..cols × 1..rows count) into the ring-less grids `highest` and
// `assigned` (columns 1..cols, rows 1..rows). Image 1 sets both; a later
// image replaces a cell where its value is greater, so ties keep the lower
// number. `rowDone` (row, rows) follows each row.
void combineFuzzyImage(const BorderedGrid& image, int number, BorderedGrid& highest,
                       BorderedGrid& assigned,
                       const std::function<void(int row, int rows)>& rowDone = {});

}  // namespace kuv
