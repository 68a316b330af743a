/*
 * Moves the cells of a bordered image into their turned or mirrored places and, separately, works
 * out the edges and size the moved image should carry. Half turns and reflections keep the
 * dimensions and go row by row, while quarter turns exchange them and go through tiles. The two
 * functions share no state, so a caller must pass the same kind to both for the header to describe
 * the grid.
 */
#include "analysis/rotate_reflect.h"

#include <algorithm>
#include <utility>

namespace kuv {

namespace {

constexpr int kTile = 64;

}  // namespace

BorderedGrid rotateReflect(const BorderedGrid& input, TransformKind kind,
                           const std::function<void(int row, int rows)>& rowDone) {
    const int cols = input.cols();
    const int rows = input.rows();
    const bool quarter = kind == TransformKind::Rotate90CW || kind == TransformKind::Rotate90CCW;
    const int outCols = quarter ? rows : cols;
    const int outRows = quarter ? cols : rows;
    BorderedGrid out(0, outCols - 1, 0, outRows - 1);
    // The input's row pointer starts at the ring column, so cell (0, 0) lies one row down and one
    // cell along. The output has no ring, and its pointers are indexed directly.
    const auto in = [&input](int c, int r) { return input.rowPtr(r + 1) + 1 + c; };

    if (!quarter) {
        for (int r = 0; r < rows; ++r) {
            const float* from = in(0, r);
            // The half turn both flips the row and reverses its cells, and each reflection does
            // one of the two. With 4 columns and 3 rows, input cell (0, 0) goes to (3, 2) under
            // Rotate180.
            const int target = kind == TransformKind::ReflectVertical ? r : rows - 1 - r;
            float* to = out.rowPtr(target);
            if (kind == TransformKind::ReflectHorizontal)
                std::copy(from, from + cols, to);
            else
                std::reverse_copy(from, from + cols, to);
            if (rowDone) rowDone(r + 1, rows);
        }
        return out;
    }

    // Tiles of the input; within a tile each output row is written along.
    for (int r0 = 0; r0 < rows; r0 += kTile) {
        const int r1 = std::min(rows, r0 + kTile);
        for (int c0 = 0; c0 < cols; c0 += kTile) {
            const int c1 = std::min(cols, c0 + kTile);
            for (int c = c0; c < c1; ++c) {
                if (kind == TransformKind::Rotate90CW) {
                    // Output row c, columns rows − 1 − r.
                    float* to = out.rowPtr(c);
                    // Tiles of one band fill neighbouring stretches of the same output row. With
                    // 100 rows, input rows 0 to 63 fill columns 99 down to 36 and the next band
                    // fills 35 down to 0.
                    for (int r = r0; r < r1; ++r) to[rows - 1 - r] = *in(c, r);
                } else {
                    // Output row cols − 1 − c, columns r.
                    float* to = out.rowPtr(cols - 1 - c);
                    for (int r = r0; r < r1; ++r) to[r] = *in(c, r);
                }
            }
        }
        if (rowDone) rowDone(r1, rows);
    }
    return out;
}

ImageHeader transformHeader(const ImageHeader& h, TransformKind kind) {
    ImageHeader o = h;
    const double n = h.north, s = h.south, e = h.east, w = h.west;
    switch (kind) {
        case TransformKind::Rotate90CW:
            // With north 100, south 0, east 50 and west 20 this gives north 20, south 50, east 0
            // and west 100, which the swaps below turn into 50, 20, 100 and 0.
            o.north = w, o.south = e, o.east = s, o.west = n;
            std::swap(o.cols, o.rows);
            break;
        case TransformKind::Rotate90CCW:
            o.north = e, o.south = w, o.east = n, o.west = s;
            std::swap(o.cols, o.rows);
            break;
        case TransformKind::Rotate180:
            o.north = s, o.south = n, o.east = w, o.west = e;
            break;
        case TransformKind::ReflectHorizontal:
            o.north = s, o.south = n;
            break;
        case TransformKind::ReflectVertical:
            o.east = w, o.west = e;
            break;
    }
    // North above south and east right of west, as every tool expects.
    if (o.north < o.south) std::swap(o.north, o.south);
    if (o.east < o.west) std::swap(o.east, o.west);
    return o;
}

}  // namespace kuv
