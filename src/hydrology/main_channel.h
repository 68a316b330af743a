#pragma once
// The main channel of every stream network: channel heads and junctions
// from the inflowing stream neighbours, then a trace down from each head
// that goes on at a junction only when it arrives from the inflow of
// greatest contributing area.

#include <functional>

#include "raster/grid.h"

namespace kuv::basin {

// Over grids of columns 0..cols+1 and rows 0..rows+1: a stream cell holds
// exactly 1 in `streams`; `pointer` holds the D8 codes. Writes 1 into
// `output` (0 elsewhere, as the caller gave it) at the cells of each
// network's main channel, from the cell below its head down to its last
// stream cell. Of tied inflows both paths pass; the first trace in scan
// order marks the lower course. Contributing areas are compared in single
// precision, from -99. `progress(pass, fraction)` is called after each row
// of pass 1 (heads and junctions) and pass 2 (the traces), and with
// fraction 0 as each pass starts.
void mainChannel(const BorderedGrid& streams, const PointerGrid& pointer,
                 const BorderedGrid& contributingArea, BorderedGrid& output,
                 const std::function<void(int, float)>& progress = {});

}  // namespace kuv::basin
