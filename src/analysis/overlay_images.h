#pragma once
// Overlay: two images of the same size combined cell by cell.

#include <cmath>
#include <cstddef>
#include <functional>

#include "raster/grid.h"

namespace kuv {

enum class OverlayOperation {
    Addition,
    Subtraction,
    Multiplication,
    Division,
    Minimum,
    Maximum,
    FirstCoversSecond
};

// What the overlay found beside the cells: the smallest finite result in
// double precision (before it was rounded to single; no cell finite leaves
// anyFinite false) and how many cells are not finite numbers.
struct OverlaySummary {
    bool anyFinite = false;
    double minimum = 0.0;
    std::size_t nonFinite = 0;
};

// output(r, c) = first(r, c) op second(r, c) over rows 1..rows and columns
// 1..cols of the three grids (of the same size): each result formed in
// double from the stored values and rounded to single. Division is IEEE
// (±inf, NaN); minimum is a < b ? a : b, maximum a > b ? a : b, cover
// a != 0 ? a : b. `rowDone` (row, rows) follows each row.
OverlaySummary overlayImages(const LegacyGrid<float>& first, const LegacyGrid<float>& second,
                             OverlayOperation operation, LegacyGrid<float>& output,
                             const std::function<void(int row, int rows)>& rowDone = {});

// One row of the overlay for a run that makes its output a strip of rows at
// a time: out[c] = first[c] op second[c] for n cells, each result formed
// as overlayImages forms it (`out` may be `first`), with the row's smallest
// finite result (+inf when none) and count of other cells.
struct OverlayRow {
    double minimum = INFINITY;
    std::size_t nonFinite = 0;
};
OverlayRow overlayRow(const float* first, const float* second, OverlayOperation operation,
                      float* out, std::size_t n);

// Takes the next row's figures into `summary`, rows in order from the first,
// as overlayImages combines its rows.
void addOverlayRow(OverlaySummary& summary, const OverlayRow& row);

}  // namespace kuv
