// D-infinity contributing area: each cell's area is 1 plus, for every
// neighbour whose azimuth sends part of its flow into the cell, that part of
// the neighbour's area. The part falls linearly from 1, when the azimuth
// points straight at the cell, to 0 at 45 degrees off: the split of Tarboton
// (1997, "A new method for the determination of flow directions and upslope
// areas in grid digital elevation models").

#include <bit>
#include <vector>

#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"

namespace kuv {

namespace {

// The share w (single precision) that a neighbour in direction k (NE..N)
// with azimuth p passes to the centre cell, or 0 when p is outside the
// neighbour's receiving range. The south neighbour has two ranges because
// north is 360.
inline float share(int k, float p) {
    switch (k) {
        case 0:  // north-east, straight at the centre: 225
            if (p > 180.0f && p < 270.0f)
                return p <= 225.0f ? (p - 180.0f) / 45.0f : 1.0f - (p - 225.0f) / 45.0f;
            return 0.0f;
        case 1:  // east: 270
            if (p > 225.0f && p < 315.0f)
                return p <= 270.0f ? (p - 225.0f) / 45.0f : 1.0f - (p - 270.0f) / 45.0f;
            return 0.0f;
        case 2:  // south-east: 315
            if (p > 270.0f && p < 360.0f)
                return p <= 315.0f ? (p - 270.0f) / 45.0f : 1.0f - (p - 315.0f) / 45.0f;
            return 0.0f;
        case 3:  // south: 360 and 0
            if (p > 315.0f && p <= 360.0f) return (p - 315.0f) / 45.0f;
            if (p >= 0.0f && p < 45.0f) return (45.0f - p) / 45.0f;
            return 0.0f;
        case 4:  // south-west: 45
            if (p > 0.0f && p < 90.0f) return p <= 45.0f ? p / 45.0f : 1.0f - (p - 45.0f) / 45.0f;
            return 0.0f;
        case 5:  // west: 90
            if (p > 45.0f && p < 135.0f)
                return p <= 90.0f ? (p - 45.0f) / 45.0f : 1.0f - (p - 90.0f) / 45.0f;
            return 0.0f;
        case 6:  // north-west: 135
            if (p > 90.0f && p < 180.0f)
                return p <= 135.0f ? (p - 90.0f) / 45.0f : 1.0f - (p - 135.0f) / 45.0f;
            return 0.0f;
        default:  // north: 180
            if (p > 135.0f && p < 225.0f)
                return p <= 180.0f ? (p - 135.0f) / 45.0f : 1.0f - (p - 180.0f) / 45.0f;
            return 0.0f;
    }
}

// Whether a neighbour in direction k with azimuth p lies in its range.
inline bool inRange(int k, float p) {
    switch (k) {
        case 0:
            return p > 180.0f && p < 270.0f;
        case 1:
            return p > 225.0f && p < 315.0f;
        case 2:
            return p > 270.0f && p < 360.0f;
        case 3:
            return (p > 315.0f && p <= 360.0f) || (p >= 0.0f && p < 45.0f);
        case 4:
            return p > 0.0f && p < 90.0f;
        case 5:
            return p > 45.0f && p < 135.0f;
        case 6:
            return p > 90.0f && p < 180.0f;
        default:
            return p > 135.0f && p < 225.0f;
    }
}

// Sets bit k of m[c] where p[c] lies in the receiving range of direction k
// (the ranges of inRange), for c in 0..n-1, in loops over whole vectors.
void markInflow(const float* __restrict p, std::uint8_t* __restrict m, int n, int k) {
    if (k == 3) {
        for (int c = 0; c < n; ++c) {
            const float v = p[c];
            const unsigned in = static_cast<unsigned>((v > 315.0f) & (v <= 360.0f)) |
                                static_cast<unsigned>((v >= 0.0f) & (v < 45.0f));
            m[c] = static_cast<std::uint8_t>(m[c] | (in << 3));
        }
        return;
    }
    // The ranges of NE, E, SE, (S), SW, W, NW, N.
    static constexpr float lo[8] = {180.0f, 225.0f, 270.0f, 0.0f, 0.0f, 45.0f, 90.0f, 135.0f};
    static constexpr float hi[8] = {270.0f, 315.0f, 360.0f, 0.0f, 90.0f, 135.0f, 180.0f, 225.0f};
    const float a = lo[k], b = hi[k];
    for (int c = 0; c < n; ++c) {
        const float v = p[c];
        const unsigned in = static_cast<unsigned>((v > a) & (v < b));
        m[c] = static_cast<std::uint8_t>(m[c] | (in << k));
    }
}

struct DinfGraph {
    const float* flow;
    flow::Neighbours nb;

    std::uint8_t inflow(std::size_t cell) const {
        std::uint8_t m = 0;
        for (int k = 0; k < 8; ++k)
            if (inRange(k, flow[cell + nb.off[k]])) m = static_cast<std::uint8_t>(m | (1u << k));
        return m;
    }
    // 1 plus the contributions NE .. N, each area × w in single precision,
    // added in that order.
    float total(std::size_t cell, const float* area) const {
        float a = 1.0f;
        for (int k = 0; k < 8; ++k) {
            const std::size_t n = cell + nb.off[k];
            const float p = flow[n];
            if (inRange(k, p)) a += area[n] * share(k, p);
        }
        return a;
    }
    // The same over the giving neighbours `mask` (inflow of the cell).
    float total(std::size_t cell, const float* area, unsigned mask) const {
        float a = 1.0f;
        for (; mask != 0; mask &= mask - 1) {
            const int k = std::countr_zero(mask);
            const std::size_t n = cell + nb.off[k];
            a += area[n] * share(k, flow[n]);
        }
        return a;
    }
};

}  // namespace

bool DinfScan(RoutingContext& ctx, const BorderedGrid& matrixFlow, Grid<std::uint8_t>& visited,
              Grid<std::int32_t>& depthSearch, std::int32_t depthNum, int row, int col) {
    const DinfGraph g{matrixFlow.data(), ctx.neighbours()};
    const bool hit = ctx.walker.scan(matrixFlow.index(col, row), ctx.levelDepthLimit, depthNum,
                                     depthSearch.data(), visited.data(), g.nb,
                                     [&](std::size_t c) { return g.inflow(c); });
    ctx.scanDepth = 0;
    return hit;
}

void DinfAREA(RoutingContext& ctx, const BorderedGrid& matrixFlow, BorderedGrid& matrixCatchArea,
              int row, int col) {
    const DinfGraph g{matrixFlow.data(), ctx.neighbours()};
    float* area = matrixCatchArea.data();
    ctx.walker.pull(
        matrixFlow.index(col, row), area, g.nb, matrixFlow.size(),
        [&](std::size_t c) { return g.inflow(c); },
        [&](std::size_t c) {
            ++ctx.cellsDone;
            return g.total(c, area);
        });
}

BorderedGrid DinfCA(RoutingContext& ctx, const BorderedGrid& matrixFlow) {
    flow::beginAccumulation(ctx);
    BorderedGrid matrixCatchArea(matrixFlow.colLo(), matrixFlow.colHi(), matrixFlow.rowLo(),
                                 matrixFlow.rowHi(), 0.0f);
    const DinfGraph g{matrixFlow.data(), ctx.neighbours()};
    const float* flow = matrixFlow.data();
    float* area = matrixCatchArea.data();
    const std::size_t cells = matrixFlow.size();
    // The giving neighbours of every interior cell, found once.
    std::vector<std::uint8_t> inflow(cells, 0);
    {
        const std::size_t width = static_cast<std::size_t>(ctx.totalCol) + 2;
        for (int r = 1; r <= ctx.totalRow; ++r) {
            const std::size_t row = static_cast<std::size_t>(r) * width + 1;
            for (int k = 0; k < 8; ++k)
                markInflow(flow + row + g.nb.off[k], inflow.data() + row, ctx.totalCol, k);
        }
    }
    const std::uint8_t* mask = inflow.data();
    auto climb = [mask](std::size_t c) { return mask[c]; };
    std::vector<std::uint8_t> visited(ctx.optimizeForMemory ? cells : 0, 0);
    flow::accumulate(
        ctx, cells, [flow](std::size_t cell) { return flow[cell] == -1.0f; },
        [&](std::size_t cell, std::int32_t depthNum, std::int32_t* level) {
            return ctx.walker.scan(cell, ctx.levelDepthLimit, depthNum, level, visited.data(), g.nb,
                                   climb);
        },
        [&](std::size_t cell) {
            ctx.walker.pull(cell, area, g.nb, cells, climb, [&](std::size_t c) {
                ++ctx.cellsDone;
                return g.total(c, area, mask[c]);
            });
        });
    return matrixCatchArea;
}

}  // namespace kuv
