#pragma once
// The stream-cell measures over a D8 pointer grid and a stream image:
// Strahler order, Shreve magnitude, link numbers and link classes of every
// stream cell, and the statistics table of order and magnitude. No file is
// read or written here; the run procedures in run_stream_*.cpp read the
// frame, call these and write the grids.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hydrology/stream_network_analysis.h"
#include "raster/grid.h"
#include "raster/image_header.h"
#include "raster/step_hooks.h"

namespace kuv {

// The input frame shared by the stream-cell tools: the DEM's header, its D8
// pointer grid (99 on the ring) and the stream image with its ring.
struct StreamCellFrame {
    ImageHeader dem;
    int rows = 0, cols = 0;
    double gridRes = 0.0;
    PointerGrid pointer;
    BorderedGrid stream;
    float streamValue = 0.0f;

    // Only inner cells qualify: ring cells are never asked about, and their
    // code 99 makes them no inflowing neighbour.
    bool isStream(std::size_t at) const { return stream.data()[at] == streamValue; }
    // The number of stream neighbours that drain into the cell at `at`.
    int inflowCount(std::size_t at) const;
    std::size_t at(int c, int r) const { return stream.index(c, r); }
};

// The step length of a cell with D8 code `code`: the cell size for a
// cardinal move, 1.4142 × it for a diagonal one and for 0.
inline double stepLength(std::uint8_t code, double gridRes) {
    return (code == 2 || code == 8 || code == 32 || code == 128) ? gridRes : 1.4142 * gridRes;
}

// Each grid below is ring-less (columns 1..cols, rows 1..rows), 0 off the
// network. Every pass shows its caption and reports its rows through hooks.

// Strahler order: 1 on channel heads and below them, rising by one where two
// or more streams of the highest inflowing order meet.
BorderedGrid strahlerOrderGrid(const StreamCellFrame& f, const StepHooks& hooks);

// Shreve magnitude: the number of channel heads that drain to a cell
// through stream cells.
BorderedGrid shreveMagnitudeGrid(const StreamCellFrame& f, const StepHooks& hooks);

// Link numbers 1..links, in the raster order of the channel heads: a head
// starts a link, and so does every confluence its walk reaches first.
BorderedGrid linkIndexGrid(const StreamCellFrame& f, const StepHooks& hooks);

// Channel link classes 1..5 (see streamLinkClass) with their counts.
BorderedGrid linkClassGrid(const StreamCellFrame& f, const StepHooks& hooks,
                           LinkClassCounts& counts);

// The statistics tables: per class (order or magnitude) the channels that
// begin there and the step lengths of all its cells. A Strahler channel
// begins on a head (order 1) or where two or more streams one order lower
// meet; a Shreve link begins on a head (magnitude 1) or where an inflow's
// magnitude differs from the cell's. Classes no cell holds keep an empty row.
std::vector<ClassStatistics> strahlerTable(const StreamCellFrame& f, const BorderedGrid& order,
                                           const ProgressFn& progress);
std::vector<ClassStatistics> shreveTable(const StreamCellFrame& f, const BorderedGrid& magnitude,
                                         const ProgressFn& progress);

}  // namespace kuv
