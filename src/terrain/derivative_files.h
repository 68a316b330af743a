#pragma once
// What the terrain-derivative procedures share around their algorithms:
// reading the DEM with the refusals every one of them makes, the pass over
// the cells that keeps edge tests out of the interior, and writing the
// ring-less result.

#include <cstddef>
#include <filesystem>

#include "host/host.h"
#include "raster/grid.h"
#include "raster/image_header.h"

namespace kuv::terrain {

// Radians to degrees as these procedures convert them (180 / 3.14159, not a
// more exact pi).
inline constexpr double kPi = 3.14159;

// A ring-less result grid: columns 1..cols, rows 1..rows.
inline BorderedGrid ringlessGrid(int cols, int rows) {
    return BorderedGrid(1, cols, 1, rows, 0.0f);
}

// Reads the header (refusing one that cannot be read or whose cell size or
// extent is 0) and the data into `dem` (ring 999999, every value multiplied
// by conversionFactor). With refuseRing a DEM reaching 999999 is refused,
// for procedures that find the edge of the DEM by that value. Every refusal
// has shown its message when it returns false.
bool readDerivativeInput(const std::filesystem::path& asciiDEM, double conversionFactor,
                         bool refuseRing, ImageHeader& header, BorderedGrid& dem);

// Writes `result` (ring-less) whole with the input's header lines (those of
// its header as read with the DEM).
bool writeDerivative(const HeaderTemplate& templ, const BorderedGrid& result,
                     std::filesystem::path& outputFile);

// Computes every cell of `dem` (data cells 1..cols × 1..rows) into the
// ring-less `out`: cells of the first and last row and column through
// edge(cell), every other cell through interior(cell), where `cell` points
// at the cell's value in the bordered grid (row width dem.width()). Shows
// progress after each row.
template <class Edge, class Interior>
void cellPass(const BorderedGrid& dem, BorderedGrid& out, Edge&& edge, Interior&& interior) {
    const int cols = dem.cols(), rows = dem.rows();
    for (int r = 1; r <= rows; ++r) {
        const float* z = dem.rowPtr(r);
        float* o = out.rowPtr(r);  // o[c - 1] is column c
        if (r == 1 || r == rows || cols <= 2) {
            for (int c = 1; c <= cols; ++c) o[c - 1] = edge(z + c);
        } else {
            o[0] = edge(z + 1);
            for (int c = 2; c < cols; ++c) o[c - 1] = interior(z + c);
            o[cols - 1] = edge(z + cols);
        }
        host().progress(static_cast<float>(r) / static_cast<float>(rows));
    }
}

}  // namespace kuv::terrain
