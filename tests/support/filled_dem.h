#pragma once
// A plain priority-flood fill for benchmarks that need a depressionless DEM
// to route over: every cell is raised to the lowest level from which water
// can leave the grid, so flats remain where depressions were. With
// `gradient`, a filled cell is raised to just above the cell it was reached
// from instead, so the former depressions drain and flow paths run long.

#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "raster/grid.h"
#include "raster/neighbours.h"
#include "support/synthetic_dem.h"

namespace kuv::bench {

inline BorderedGrid priorityFloodFill(BorderedGrid dem, bool gradient = false) {
    const int cols = dem.cols(), rows = dem.rows(), width = dem.width();
    std::vector<std::uint8_t> closed(dem.size(), 0);
    using Entry = std::pair<float, std::uint32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    float* z = dem.data();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (r == 1 || r == rows || c == 1 || c == cols) {
                const std::size_t i = dem.index(c, r);
                closed[i] = 1;
                open.push({z[i], static_cast<std::uint32_t>(i)});
            }
    const d8::Offsets nb(width);
    while (!open.empty()) {
        const auto [zc, i] = open.top();
        open.pop();
        for (std::ptrdiff_t o : nb.off) {
            const std::size_t n = static_cast<std::size_t>(i + o);
            const int r = static_cast<int>(n / width), c = static_cast<int>(n % width);
            if (r < 1 || r > rows || c < 1 || c > cols || closed[n]) continue;
            closed[n] = 1;
            if (gradient ? z[n] <= zc : z[n] < zc)
                z[n] = gradient ? std::nextafter(zc, std::numeric_limits<float>::infinity()) : zc;
            open.push({z[n], static_cast<std::uint32_t>(n)});
        }
    }
    return dem;
}

// A drained DEM (the synthetic DEM filled with a fall across its former
// depressions) with pits dug into it again, one cell in fifty 3 m down, so
// that long paths cross many rows.
inline BorderedGrid drainedDemWithPits(std::mt19937& gen, int size) {
    BorderedGrid dem = priorityFloodFill(syntheticDem(size, gen()), true);
    std::uniform_int_distribution<int> at(1, size);
    for (int i = 0; i < size * size / 50; ++i) dem(at(gen), at(gen)) -= 3.0f;
    return dem;
}

}  // namespace kuv::bench
