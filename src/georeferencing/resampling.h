#pragma once
// The resampling core of the regridding tools: every output cell is sampled
// at its centre, the sample point is carried into the input's coordinates by
// a mapping, and the cell takes the background value when the point lies
// outside the input's extent, else the nearest input cell or a bilinear
// blend of four. Input values stand at their cell centres, with the cell
// size of each axis, so a mapping that returns its point over the input's
// own extent and counts gives the input back unchanged.

#include <functional>

#include "raster/grid.h"

namespace kuv {

// The edges and cell counts of a grid as its header gives them.
struct GridExtent {
    double north = 0.0;
    double south = 0.0;
    double east = 0.0;
    double west = 0.0;
    int cols = 0;
    int rows = 0;
};

// A point the mapping cannot place (no icon, kTitleApplication).
inline constexpr const char* kTransformationFailed = "An error has occurred during transformation";

enum class ResampleMethod { Nearest, Bilinear };

// The centre of column c (1..cols) and of row r (1..rows, north to south).
inline double sampleX(const GridExtent& g, int c) {
    return g.west + (c - 0.5) * (g.east - g.west) / g.cols;
}
inline double sampleY(const GridExtent& g, int r) {
    return g.north - (r - 0.5) * (g.north - g.south) / g.rows;
}

// Carries the sample points of one output row into the input's coordinates:
// the row's y, the n sample x values (west to east), and the n input x and
// y values to fill. Rows are mapped on several threads at once, so a
// mapping keeps no state between calls.
using RowMapping = std::function<void(double y, const double* xs, int n, double* inX, double* inY)>;
// Called after each output row with the number of rows done and the total,
// in row order and on the calling thread only.
using RowProgress = std::function<void(int rowsDone, int rows)>;

// Fills `output` (columns 1..out.cols, rows 1..out.rows, no ring) from
// `input` (a bordered grid with its ring, out of `in`) and releases the
// input. The rows are split over speed::threadCount() threads; every cell
// has the same bits whatever the count. Values of 999999 are missing for the bilinear blend: each
// is replaced by the nearest cell's value. Returns false, with the input released, at the first
// point the mapping cannot place (a coordinate that is not finite).
bool resampleGrid(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                  const GridExtent& out, const GridExtent& in, ResampleMethod method,
                  const RowMapping& map, const RowProgress& progress);

// One cell of the rule, for the tests' oracle and for callers that sample
// single points: the value at input point (x, y), or the background value.
// `placed` is set false when x or y is not finite.
float resamplePoint(const BorderedGrid& input, const GridExtent& in, ResampleMethod method,
                    float backgroundValue, double x, double y, bool& placed);

}  // namespace kuv
