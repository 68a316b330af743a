#pragma once
// The spreading distance of stream burning on image files: the distance of
// every cell of an image to its nearest source cell.

#include <filesystem>

#include "raster/grid.h"

namespace kuv {

// Values kept from the last call of calcSpread: the image's rows, columns and cell size.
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

}  // namespace kuv
