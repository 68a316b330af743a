#pragma once
// The moving-window filters: the window and the ten kernels over an image
// grid. Each kernel walks every cell's window in one order (the column
// offsets west to east, within each the row offsets north to south); a
// neighbour off the grid is dropped, so edge cells use fewer window cells.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "raster/grid.h"

namespace kuv {

// The window of a run: half-width h, the shape, the offsets (column, row)
// in walk order and the cell count of the full window.
struct FilterWindow {
    int h = 0;
    bool square = true;
    std::vector<std::pair<int, int>> offsets;
    std::int64_t windowCount = 0;
};

// h = roundHalfEven(size / 2 − 0.5): odd sizes (size − 1) / 2; 2 → 0, 4 → 2.
int filterHalfWidth(int size);
// The square window of (2h + 1)² offsets, or the circular one of the
// offsets with √(i² + j²) ≤ h.
FilterWindow makeFilterWindow(int size, bool square);

using FilterProgress = std::function<void(float)>;

// Each kernel reads `input` (columns 0..cols+1, rows 0..rows+1; the ring is
// never read) and returns the filtered image as a grid of columns 1..cols
// and rows 1..rows; `progress` gets r / rows once for every row, in order,
// from the calling thread (after each block of rows the cores have done;
// speed::threadCount() sets how many threads, and the output is the same
// bits with any number).
BorderedGrid meanFilter(const BorderedGrid& input, const FilterWindow& w,
                        const FilterProgress& progress = {});
BorderedGrid numZeroValues(const BorderedGrid& input, const FilterWindow& w,
                           const FilterProgress& progress = {});
BorderedGrid highPass(const BorderedGrid& input, const FilterWindow& w,
                      const FilterProgress& progress = {});
BorderedGrid minFilter(const BorderedGrid& input, const FilterWindow& w,
                       const FilterProgress& progress = {});
BorderedGrid maxFilter(const BorderedGrid& input, const FilterWindow& w,
                       const FilterProgress& progress = {});
BorderedGrid modeFilter(const BorderedGrid& input, const FilterWindow& w,
                        const FilterProgress& progress = {});
BorderedGrid medianFilter(const BorderedGrid& input, const FilterWindow& w,
                          const FilterProgress& progress = {});
BorderedGrid diversityFilter(const BorderedGrid& input, const FilterWindow& w,
                             const FilterProgress& progress = {});
BorderedGrid percentileFilter(const BorderedGrid& input, const FilterWindow& w,
                              const FilterProgress& progress = {});
// Always the full square window, whatever w.square says; h must be 1 or more.
BorderedGrid gaussianWindowFilter(const BorderedGrid& input, const FilterWindow& w,
                                  const FilterProgress& progress = {});

}  // namespace kuv
