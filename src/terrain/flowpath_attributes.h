#pragma once
// The flow-path attributes of the terrain-attribute dialog, on the D8
// pointer of a DEM: upslope flow-path lengths (longest, shortest, mean),
// the mean slope and mean elevation of the flow-path heads above a cell,
// edge contamination, the number of inflowing cells, valley-bottom cells,
// the distance to the outlet and the drainage network as a vector file.
//
// A flow-path head is a data cell into which no neighbour drains. The grid
// functions take the pointer of calcD8Pointer over the full bordered range
// and return ring-less results (columns 1..cols, rows 1..rows). The file
// procedures read `asciiDEM`, write `outputFile` (handed back as written)
// and return whether they wrote it; a DEM that cannot be read, whose cell
// size is not above 0 or that reaches the 999999 ring is refused after its
// message and nothing is written.

#include <filesystem>
#include <functional>
#include <vector>

#include "raster/grid.h"
#include "raster/image_header.h"
#include "terrain/local_attributes.h"
#include "vector/vector_file.h"

namespace kuv {

// ---- Upslope flow-path lengths ----

enum class UpslopeLength { Longest, Shortest, Mean };

// The statistic of the lengths, in map units, of the D8 paths from every
// head above each cell to the cell (heads 0). The lengths run in double
// precision in cell steps (1, or the square root of 2 diagonally) and are
// rounded to single once, then multiplied by gridRes; the mean keeps a
// double sum of lengths and a 32-bit count of heads per cell.
BorderedGrid upslopeLengthGrid(const PointerGrid& pointer, float gridRes, UpslopeLength which);

// ---- Mean upslope slope and elevation ----

// The slope in degrees, rounded to one decimal, of every data cell of `dem`
// (ring 999999) from its east-west and north-south differences over twice
// the cell size; next to the ring the difference is one-sided (still over
// twice the cell size), and with both neighbours of an axis outside the
// DEM that axis's difference is 0.
BorderedGrid upslopeSlopeGrid(const BorderedGrid& dem, float gridRes,
                              const ProgressFn& progress = {});
// The mean of the heads' slopes (upslopeSlopeGrid) or elevations over the
// heads whose paths pass through each cell, the cell itself included when
// it is a head, rounded to two decimals.
// The mean of a value taken at the heads (`values`, of the pointer's
// bounds) over the heads whose paths pass through each cell, a head itself
// included, rounded to two decimals.
BorderedGrid meanOfHeadValues(const PointerGrid& pointer, const BorderedGrid& values);
BorderedGrid meanUpslopeSlopeGrid(const BorderedGrid& dem, const PointerGrid& pointer,
                                  float gridRes);
BorderedGrid meanUpslopeElevGrid(const BorderedGrid& dem, const PointerGrid& pointer);

// ---- Edge contamination and inflowing cells ----

// 1 for every cell on a D8 path that starts at an edge cell with a lower
// neighbour, else 0.
BorderedGrid edgeContaminationGrid(const PointerGrid& pointer, const ProgressFn& progress = {});
// The number of neighbours that drain into each cell.
BorderedGrid inflowingGrid(const PointerGrid& pointer);

// ---- Valley-bottom cells ----

// The valley pointer: for every data cell the code of the neighbour with the
// smallest positive rise below 9999 that is not the largest rise, 0 when
// none; 99 on the ring. Rises are (zk − z) / (gridRes · 1 or 1.4142).
PointerGrid valleyPointerGrid(const BorderedGrid& dem, float gridRes,
                              const ProgressFn& progress = {});
// 1 where the cell that a cell drains into has its valley pointer aimed back
// at it, else 0.
// 1 where the cell a cell drains into has its valley pointer aimed back.
BorderedGrid valleyCells(const PointerGrid& pointer, const PointerGrid& valley,
                         const ProgressFn& progress = {});
BorderedGrid valleyGrid(const BorderedGrid& dem, const PointerGrid& pointer, float gridRes);

// ---- Distance to the outlet ----

// The D8 flow distance of every cell to the end of its path within its zone
// (its mask value), rounded to two decimals; cells whose mask value is
// `streamValue` and cells without a lower neighbour hold 0. Without a mask
// every data cell lies in one zone. `mask` has the pointer's bounds.
BorderedGrid distToOutletGrid(const PointerGrid& pointer, float gridRes, const BorderedGrid* mask,
                              float streamValue, const ProgressFn& progress = {});

// ---- The drainage network as a vector file ----

// Traces one line from every head, in scan order, down the pointer until it
// joins a line traced before or ends at a cell without a lower neighbour
// (which it then holds twice), drops the vertices that lie on the straight
// line between their kept neighbours, and hands each line's vertices, in
// map units from the lower-left corner of the header's extent, to `line`.
void traceFlowNetwork(const PointerGrid& pointer, const ImageHeader& header,
                      const std::function<void(const std::vector<VectorVertex>&)>& line,
                      const ProgressFn& progress = {});

}  // namespace kuv
