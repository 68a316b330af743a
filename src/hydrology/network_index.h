#pragma once
// Network index: the D8 flow path downslope from every cell of a DEM,
// combined with a wetness index image of the same size. Either each cell
// gets the lowest wetness index on its path (the cell itself included, the
// path cut where a mask value changes), or a 0/1 image marks the cells whose
// wetness index is lower than that of the cell the flow entered them from
// (possible downstream re-infiltration). Cells whose mask value equals the
// background value start no walk.

#include <functional>

#include "raster/grid.h"

namespace kuv {

// The background value when no mask is used (the mask grid is then all 0).
inline constexpr float kNoMaskBackground = -99999.0f;

// The network index of every data cell over a D8 pointer grid (ring 99):
// a cell of the background mask value gets 0; any other its own wetness
// index when it has no receiver or its receiver's mask value differs, else
// the smaller of its wetness index and its receiver's value. Receivers are
// computed first, on an explicit stack; since min is exact this is the
// minimum over the path. `afterColumn(col)` runs for each column in order.
BorderedGrid networkIndex(const PointerGrid& pointer, const BorderedGrid& wetness,
                          const BorderedGrid& mask, float background,
                          const std::function<void(int col)>& afterColumn = {});

// The re-infiltration marks: the walks start from unfinished cells of a
// mask value other than the background, column by column (north to south in
// each); every step marks the cell entered 1 when its wetness index is
// strictly lower than the previous cell's, else 0, and a walk stops at a
// cell without a receiver, after entering a background or finished cell.
// The last walk into a cell sets its mark.
BorderedGrid reinfiltrationZones(const PointerGrid& pointer, const BorderedGrid& wetness,
                                 const BorderedGrid& mask, float background,
                                 const std::function<void(int col)>& afterColumn = {});

// The controls of the Network Index dialog, as typed.
}  // namespace kuv
