/*
 * Computes a curvature for each DEM cell from its 3 × 3 window. replicateEdges must run first,
 * because curvatureGrid reads the ring as if it were terrain. curvatureGrid then picks the formula
 * once, outside the loops, and curvaturePass applies it through cellPass, which also reports the
 * progress.
 */
#include "terrain/curvature.h"

#include <cmath>
#include <cstddef>

#include "host/host.h"
#include "raster/tool_input.h"
#include "terrain/derivative_files.h"

namespace kuv {

void replicateEdges(BorderedGrid& dem) {
    const int cols = dem.cols(), rows = dem.rows();
    // An empty grid has no data cell to copy from.
    if (cols <= 0 || rows <= 0) return;
    for (int j = 1; j <= rows; ++j) {
        dem(0, j) = dem(1, j);
        dem(cols + 1, j) = dem(cols, j);
    }
    for (int i = 1; i <= cols; ++i) {
        dem(i, 0) = dem(i, 1);
        dem(i, rows + 1) = dem(i, rows);
    }
    dem(0, 0) = dem(1, 1);
    dem(0, rows + 1) = dem(1, rows);
    dem(cols + 1, 0) = dem(cols, 1);
    dem(cols + 1, rows + 1) = dem(cols, rows);
}

namespace {

template <Curvature kind>
void curvaturePass(const BorderedGrid& dem, float cellSize, BorderedGrid& out) {
    const std::ptrdiff_t w = dem.width();
    const float twoG = 2.0f * cellSize;
    const float gg = cellSize * cellSize;
    const float fourGG = 4.0f * gg;
    // The ring holds replicated cells, so one rule serves every cell.
    auto cell = [&](const float* z) {
        const float p = (z[1] - z[-1]) / twoG;
        const float q = (z[-w] - z[w]) / twoG;
        const float r = (z[1] - 2.0f * z[0] + z[-1]) / gg;
        const float t = (z[-w] - 2.0f * z[0] + z[w]) / gg;
        // Northeast plus southwest minus northwest minus southeast: on a unit grid with corners 1,
        // 1, -1 and -1 this gives 4 / 4 = 1.
        const float s = (z[1 - w] + z[w - 1] - z[-1 - w] - z[1 + w]) / fourGG;
        const double pd = p, qd = q;
        const double p2 = pd * pd, q2 = qd * qd;
        // Float slopes squared in double do not underflow, so P is 0 only when p and q both are; a
        // symmetrical summit therefore gets 0.
        const double P = p2 + q2;
        // A cell with P exactly 0 gets 0; the quotient is formed anyway and
        // dropped, so the loop has no branch.
        double value;
        if constexpr (kind == Curvature::Plan) {
            value = (q2 * r - 2.0 * pd * qd * s + p2 * t) / (P * std::sqrt(P));
        } else if constexpr (kind == Curvature::Profile) {
            // With cell size 1 and every row reading 0, 1, 4 from west to east, p = 2, r = 2 and P
            // = 4, so the value is 2 / (5 · √5) = 0.1789, about 10.25 degrees.
            value = (p2 * r + 2.0 * pd * qd * s + q2 * t) / (P * ((1.0 + P) * std::sqrt(1.0 + P)));
        } else {
            value = (q2 * r - 2.0 * pd * qd * s + p2 * t) / (P * std::sqrt(1.0 + P));
        }
        const float degrees = static_cast<float>(value * 180.0 / terrain::kPi);
        return P == 0.0 ? 0.0f : degrees;
    };
    terrain::cellPass(dem, out, cell, cell);
}

}  // namespace

BorderedGrid curvatureGrid(const BorderedGrid& dem, float cellSize, Curvature kind) {
    BorderedGrid out = terrain::ringlessGrid(dem.cols(), dem.rows());
    switch (kind) {
        case Curvature::Plan:
            curvaturePass<Curvature::Plan>(dem, cellSize, out);
            break;
        case Curvature::Profile:
            curvaturePass<Curvature::Profile>(dem, cellSize, out);
            break;
        case Curvature::Tangential:
            curvaturePass<Curvature::Tangential>(dem, cellSize, out);
            break;
    }
    return out;
}

}  // namespace kuv
