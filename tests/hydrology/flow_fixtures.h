#pragma once
// Small DEMs and routing set-ups for the flow routing tests.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "hydrology/flow_routing.h"
#include "raster/grid.h"

namespace kuv::test {

// A DEM from its rows (north row first), ring 999999.
inline BorderedGrid demFromRows(const std::vector<std::vector<float>>& rows,
                                float ring = kFlowRing) {
    const int nr = static_cast<int>(rows.size());
    const int nc = static_cast<int>(rows.front().size());
    BorderedGrid g = BorderedGrid::withRing(nc, nr, ring);
    for (int r = 1; r <= nr; ++r)
        for (int c = 1; c <= nc; ++c) g(c, r) = rows[r - 1][c - 1];
    return g;
}

// A routing context for a grid of the given size, with the flow routing
// tool's status texts and progress for the method.
inline RoutingContext routingFor(int cols, int rows, float gridRes = 1.0f, bool memory = true,
                                 FlowAlgorithm alg = FlowAlgorithm::D8) {
    RoutingContext ctx = routingContext(cols, rows, gridRes);
    ctx.optimizeForMemory = memory;
    ctx.hooks = flowRoutingHooks(alg, memory);
    return ctx;
}
inline RoutingContext routingFor(const BorderedGrid& dem, float gridRes = 1.0f, bool memory = true,
                                 FlowAlgorithm alg = FlowAlgorithm::D8) {
    return routingFor(dem.cols(), dem.rows(), gridRes, memory, alg);
}

// A single flow line of n cells, elevation c in column c, so it falls west
// and its outlet is column 1.
inline BorderedGrid fallingLine(int n) {
    BorderedGrid dem = BorderedGrid::withRing(n, 1, kFlowRing);
    for (int c = 1; c <= n; ++c) dem(c, 1) = static_cast<float>(c);
    return dem;
}

// Rough terrain: smooth waves plus noise quantised to 0.1, so it has
// pits, flats and ties.
inline BorderedGrid roughDem(int cols, int rows, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> noise(0.0f, 3.0f);
    BorderedGrid g = BorderedGrid::withRing(cols, rows, kFlowRing);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const float z = 50.0f + 0.3f * static_cast<float>(r + c) +
                            4.0f * static_cast<float>((c * 7 + r * 3) % 11) / 11.0f + noise(gen);
            g(c, r) = static_cast<float>(static_cast<int>(z * 10.0f)) / 10.0f;
        }
    return g;
}

// A winding valley: a serpentine channel through a cols × rows grid that
// falls by `drop` per cell, so its single flow path is about cols × rows / 2
// cells long and ends at the north-west corner.
inline BorderedGrid serpentineDem(int cols, int rows, float drop = 0.01f) {
    BorderedGrid g = BorderedGrid::withRing(cols, rows, kFlowRing);
    // Walls on every odd row but one opening at alternating ends; the path
    // runs along the even rows.
    float z = 0.0f;
    std::vector<std::pair<int, int>> path;
    for (int r = 1; r <= rows; r += 2) {
        const bool east = ((r - 1) / 2) % 2 == 0;
        for (int i = 0; i < cols; ++i) path.push_back({east ? 1 + i : cols - i, r});
        if (r + 1 <= rows) path.push_back({east ? cols : 1, r + 1});
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) g(c, r) = 100000.0f;  // walls
    for (auto [c, r] : path) {
        g(c, r) = z;
        z += drop;
    }
    return g;
}

// The interior cells of a grid, row by row.
inline std::vector<float> interior(const BorderedGrid& g) {
    std::vector<float> v;
    for (int r = 1; r <= g.rows(); ++r)
        for (int c = 1; c <= g.cols(); ++c) v.push_back(g(c, r));
    return v;
}

// The texts of every status event the host recorded, in order.
inline std::vector<std::string> statusTexts(const RecordingHost& h) {
    std::vector<std::string> texts;
    for (const auto& e : h.statusEvents) texts.push_back(e.text);
    return texts;
}

}  // namespace kuv::test
