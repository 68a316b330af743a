#pragma once
// A deterministic synthetic DEM for benchmarks: fractal value noise over a
// regional slope, quantised to 0.1 m so that it has pits and flats.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "raster/grid.h"

namespace kuv::bench {

// Elevations of a size × size DEM in a ringed grid (ring = border).
inline BorderedGrid syntheticDem(int size, std::uint32_t seed = 1, float border = 999999.0f) {
    BorderedGrid dem = BorderedGrid::withRing(size, size, border);
    // Lattice noise at octaves of halving spacing, bilinearly interpolated.
    std::mt19937 gen(seed);
    std::vector<double> field(static_cast<size_t>(size) * size, 0.0);
    double amplitude = 40.0;
    for (int spacing = size / 4 > 1 ? size / 4 : 1; spacing >= 2; spacing /= 2) {
        int n = size / spacing + 2;
        std::vector<double> lattice(static_cast<size_t>(n) * n);
        for (auto& v : lattice) v = static_cast<double>(gen() >> 8) / 16777216.0 - 0.5;
        for (int r = 0; r < size; ++r) {
            int lr = r / spacing;
            double fr = static_cast<double>(r % spacing) / spacing;
            for (int c = 0; c < size; ++c) {
                int lc = c / spacing;
                double fc = static_cast<double>(c % spacing) / spacing;
                double a = lattice[lr * n + lc], b = lattice[lr * n + lc + 1];
                double d = lattice[(lr + 1) * n + lc], e = lattice[(lr + 1) * n + lc + 1];
                double top = a + (b - a) * fc, bottom = d + (e - d) * fc;
                field[static_cast<size_t>(r) * size + c] += amplitude * (top + (bottom - top) * fr);
            }
        }
        amplitude *= 0.55;
    }
    for (int r = 1; r <= size; ++r) {
        float* row = dem.rowPtr(r);
        for (int c = 1; c <= size; ++c) {
            double z = 100.0 + 0.02 * (r + c) + field[static_cast<size_t>(r - 1) * size + (c - 1)];
            row[c] = static_cast<float>(std::round(z * 10.0) / 10.0);
        }
    }
    return dem;
}

}  // namespace kuv::bench
