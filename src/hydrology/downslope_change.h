#pragma once
// Rate of downslope change: for every cell of a DEM, how fast an attribute
// image changes along the cell's D8 flow direction, (attribute at the cell
// - attribute at its receiver) / distance between the two centres, in
// attribute units per map unit; positive where the attribute falls
// downslope, 0 where the cell has no lower neighbour.

#include <functional>

#include "raster/grid.h"

namespace kuv {

// The diagonal distance factor of the rate (not the pointer's 1.4142).
inline constexpr double kRateDiagonal = 1.414213;

// The rate of every interior cell of a D8 pointer grid (ring 99) over the
// attribute grid; diagonal receivers lie 1.414213 × gridRes away, the
// others gridRes. `afterColumn(col)` runs after each column's values are
// known, columns in order.
BorderedGrid downslopeChangeRate(const PointerGrid& pointer, const BorderedGrid& attribute,
                                 float gridRes,
                                 const std::function<void(int col)>& afterColumn = {});

// The controls of the Rate of Downslope Change dialog, as typed.
}  // namespace kuv
