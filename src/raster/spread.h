#pragma once
// Distance spreading: octile distance from every cell to its nearest source.

#include <filesystem>

#include "raster/grid.h"

namespace kuv {

// Values kept from the last call: the image's rows, columns and cell size.
extern int moduleRows;
extern int moduleCols;
extern float moduleCellSize;

// Fills `distance` (columns 0..cols+1, rows 0..rows+1 of the image at
// headerPath) with each interior cell's distance to the nearest cell whose
// `seed` value is not 0, by raster sweeps cycling through eight row-major
// orders until a sweep lowers no cell. Ring cells hold 9999999; cells
// farther than that from every source keep it. The status caption shows
// "Running: Spread (Pass: n)" for each sweep. Returns
// false, with a message, when the header cannot be read or the grids do not
// match it.
bool calcSpread(BorderedGrid& distance, const BorderedGrid& seed,
                const std::filesystem::path& headerPath);

// The sweep order of sweep n (counted from 1): order k = ((n - 1) mod 8) + 1
// of the eight row-major orders, rows outer and columns inner.
struct SpreadSweepOrder {
    int k;
    bool southToNorth;  // rows rows..1, else 1..rows
    bool eastToWest;    // columns cols..1, else 1..cols
};
SpreadSweepOrder spreadSweepOrder(long long n);

// One sweep from firstRow to lastRow by rowStep (outer) and firstCol to
// lastCol by colStep (inner); raises changes by the number of cells lowered.
void spreadPass(BorderedGrid& distance, long long& changes, int firstRow, int lastRow, int firstCol,
                int lastCol, int rowStep, int colStep, float cellSize);

}  // namespace kuv
