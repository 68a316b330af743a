#pragma once
// Cost and drainage pathways: the D8 paths down a surface from destination
// cells.

#include <cstdint>
#include <functional>

#include "raster/grid.h"

namespace kuv {

// Marks with 1 in `paths` (shaped like `destination`, columns 0..cols+1 and
// rows 0..rows+1, interior 0 on entry) every cell of the traces that start
// at the destinations (interior cells that are not 0) whose `pointer` code
// is not 0, rows north to south and each from west to east. A trace follows
// the D8 codes until a cell of code 0 (marked) or a cell already marked;
// a step onto the ring ends it there, unmarked. `progress` gets r / rows
// after each row.
void traceCostPaths(const BorderedGrid& destination, const Grid<std::uint8_t>& pointer,
                    BorderedGrid& paths, const std::function<void(float)>& progress = {});

}  // namespace kuv
