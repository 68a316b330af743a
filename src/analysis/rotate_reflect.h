#pragma once
// Rotating an image by 90 degrees either way or 180 degrees, or reflecting
// it in its horizontal or vertical axis: cells are moved, never changed.

#include <functional>

#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv {

enum class TransformKind { Rotate90CW, Rotate90CCW, Rotate180, ReflectHorizontal, ReflectVertical };

// The moved cells: input cell (c, r), 0-based from the north-west corner
// (grid cell (c + 1, r + 1) of the bordered input), lands at
//   Rotate90CW (rows − 1 − r, c), Rotate90CCW (r, cols − 1 − c),
//   Rotate180 (cols − 1 − c, rows − 1 − r), ReflectHorizontal (c, rows − 1 − r),
//   ReflectVertical (cols − 1 − c, r)
// of the result, a ring-less grid over columns 0..cols′ − 1 and rows
// 0..rows′ − 1 (cols and rows exchanged by the 90-degree rotations). The
// rotations go through tiles, so that both grids are walked in cache-sized
// pieces. `rowDone` (row, rows) follows each input row, or each band of
// rows of the tiles.
BorderedGrid rotateReflect(const BorderedGrid& input, TransformKind kind,
                           const std::function<void(int row, int rows)>& rowDone = {});

// The output header: the edges as the move gives them (90 degrees
// clockwise: north W, south E, east S, west N; counter-clockwise: north E,
// south W, east N, west S; 180 degrees: north S, south N, east W, west E;
// horizontal axis: north S, south N; vertical axis: east W, west E), then
// ordered so that north is the larger of north and south and east the
// larger of east and west; cols and rows exchanged by the rotations of 90
// degrees.
ImageHeader transformHeader(const ImageHeader& input, TransformKind kind);

}  // namespace kuv
