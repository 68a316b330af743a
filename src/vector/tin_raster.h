#pragma once
// Rasterising a TIN: a grid of the user's resolution over the TIN's extent,
// each cell sampled at its centre and given the value of the plane through
// the corners of the triangle that holds the sample point (0 outside every
// triangle). Where several triangles hold a point (at shared vertices), the
// one a search with a remembered last hit meets first decides; the fast
// rasteriser scan-converts the triangles and replays that search.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "raster/step_hooks.h"
#include "vector/tin_files.h"

namespace kuv {

// The search state a caller owns: the triangle found last and which part
// of the list the scan starts from (0 start, 1 middle down first, 2 middle
// up first, 3 end).
struct TinSearch {
    std::int32_t lastTriangle = 1;
    std::uint8_t scanState = 0;
};

// Whether (px, py) lies in the triangle: exactly one of its three edges
// crosses the ray east of the point, an edge counting when the point is
// above its lower end and not above its upper end, the edge is not level,
// the point is not east of both ends, and the edge is vertical or the point
// lies west of the crossing (the crossing rounded to single precision).
bool insideTinTriangle(const TINTriangle& t, double px, double py);

// The number (1..tinTriangleCount) of the triangle holding (x, y), or -99:
// the last hit first, then the list in the order the scan state selects,
// the state following where the hit lay.
std::int32_t findTriangle(const LoadedTin& tin, TinSearch& search, double x, double y);

// The plane z = a·x + b·y + c through a triangle's corners; not valid for
// collinear corners.
struct TinPlane {
    double a = 0.0, b = 0.0, c = 0.0;
    bool valid = false;
};
// Solved by elimination in the fixed order (x1 first) when its pivots are
// not zero and the result is finite, otherwise about corner 1 by the 2 × 2
// determinant; a zero determinant gives no plane.
TinPlane tinPlaneOf(const TINTriangle& t);
// The plane's value at (x, y) as stored: (x·a + y·b) + c in single precision.
float tinPlaneValue(const TinPlane& p, double x, double y);

// The output grid: laid from the west and north edges of the ordered
// extent; columns and rows round half to even of extent / resolution, plus 1.
struct TinGridShape {
    double west = 0.0;
    double north = 0.0;
    double resolution = 0.0;
    std::int64_t cols = 0;
    std::int64_t rows = 0;
    double sampleX(std::int64_t col) const {
        return west + (static_cast<double>(col) + 0.5) * resolution;
    }
    double sampleY(std::int64_t row) const {
        return north - (static_cast<double>(row) + 0.5) * resolution;
    }
};
TinGridShape tinGridShape(double north, double south, double east, double west, float resolution);

// Computes the grid and hands each row (west to east, north row first) to
// `row` as it is evaluated. Memory: one 32-bit triangle number a cell, and
// 16 bytes for each cell that several triangles hold, however many.
// `progress` gets the share of triangles placed, then of rows evaluated.
void interpolateTINGrid(const LoadedTin& tin, const TinGridShape& shape,
                        const std::function<void(std::int64_t row, const float* values)>& row,
                        const ProgressFn& progress = {});

}  // namespace kuv
