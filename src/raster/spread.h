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
// orders until a sweep lowers no cell. Ring cells hold 9999999. Returns
// false, with a message, when the header cannot be read or the grids do not
// match it.
bool calcSpread(BorderedGrid& distance, const BorderedGrid& seed,
                const std::filesystem::path& headerPath);

// One sweep from firstRow to lastRow by rowStep (outer) and firstCol to
// lastCol by colStep (inner); raises changes by the number of cells lowered.
void spreadPass(BorderedGrid& distance, long long& changes, int firstRow, int lastRow, int firstCol,
                int lastCol, int rowStep, int colStep, float cellSize);

}  // namespace kuv
