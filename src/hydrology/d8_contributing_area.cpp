// D8 and Rho8 contributing area: the number of cells whose flow path passes
// through each cell, the cell itself included, pulled from a pointer grid.

#include <bit>
#include <cstring>
#include <vector>

#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"
#include "raster/neighbours.h"

namespace kuv {

namespace {

// The neighbours of a cell whose code is the move into it.
template <class T>
std::uint8_t inflowOf(const T* flow, const flow::Neighbours& nb, std::size_t cell) {
    std::uint8_t m = 0;
    for (int k = 0; k < 8; ++k)
        if (flow[cell + nb.off[k]] == static_cast<T>(d8::inflowCode[k]))
            m = static_cast<std::uint8_t>(m | (1u << k));
    return m;
}

// 1 plus the areas of the neighbours in `mask`, added in neighbour order in
// single precision.
inline float d8Total(const float* area, const flow::Neighbours& nb, std::size_t cell,
                     unsigned mask) {
    float a = 1.0f;
    for (unsigned m = mask; m != 0; m &= m - 1) a += area[cell + nb.off[std::countr_zero(m)]];
    return a;
}

// Sets bit k of m[c] where p[c] is the inflow code of direction k, for c in
// 0..n-1. Single-precision codes are compared by their bits, which for the
// inflow codes (positive whole numbers) is the same as comparing values and
// lets the loop run on whole vectors.
inline void markInflow(const float* __restrict p, std::uint8_t* __restrict m, int n, int k) {
    const std::uint32_t code = std::bit_cast<std::uint32_t>(static_cast<float>(d8::inflowCode[k]));
    for (int c = 0; c < n; ++c) {
        std::uint32_t bits;
        std::memcpy(&bits, p + c, sizeof bits);
        m[c] = static_cast<std::uint8_t>(m[c] | (static_cast<unsigned>(bits == code) << k));
    }
}
inline void markInflow(const std::uint8_t* __restrict p, std::uint8_t* __restrict m, int n, int k) {
    for (int c = 0; c < n; ++c)
        m[c] = static_cast<std::uint8_t>(m[c] |
                                         (static_cast<unsigned>(p[c] == d8::inflowCode[k]) << k));
}

template <class T>
BorderedGrid d8Accumulate(RoutingContext& ctx, const Grid<T>& matrixFlow) {
    flow::beginAccumulation(ctx);
    BorderedGrid matrixCatchArea(matrixFlow.colLo(), matrixFlow.colHi(), matrixFlow.rowLo(),
                                 matrixFlow.rowHi(), 0.0f);
    const int width = ctx.totalCol + 2;
    const flow::Neighbours nb = ctx.neighbours();
    const T* flow = matrixFlow.data();
    float* area = matrixCatchArea.data();
    // The draining neighbours of every interior cell, found once; the walks
    // below read them instead of testing eight pointers per visit.
    std::vector<std::uint8_t> inflow(matrixFlow.size(), 0);
    for (int r = 1; r <= ctx.totalRow; ++r) {
        const std::size_t row = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        for (int k = 0; k < 8; ++k)
            markInflow(flow + row + nb.off[k] + 1, inflow.data() + row + 1, ctx.totalCol, k);
    }
    const std::uint8_t* mask = inflow.data();
    auto climb = [mask](std::size_t cell) { return mask[cell]; };
    auto total = [&](std::size_t cell) {
        ++ctx.cellsDone;
        return d8Total(area, nb, cell, mask[cell]);
    };
    flow::accumulate(
        ctx, matrixFlow.size(), [flow](std::size_t cell) { return flow[cell] == T{0}; },
        [&](std::size_t cell, std::int32_t depthNum, std::int32_t* level) {
            return ctx.walker.scan(cell, ctx.levelDepthLimit, depthNum, level, nullptr, nb, climb);
        },
        [&](std::size_t cell) {
            ctx.walker.pull(cell, area, nb, matrixFlow.size(), climb, total);
        });
    return matrixCatchArea;
}

}  // namespace

BorderedGrid D8CA(RoutingContext& ctx, const BorderedGrid& matrixFlow) {
    return d8Accumulate(ctx, matrixFlow);
}

BorderedGrid D8CA(RoutingContext& ctx, const PointerGrid& matrixFlow) {
    return d8Accumulate(ctx, matrixFlow);
}

bool D8Scan(RoutingContext& ctx, int row, int col, Grid<std::int32_t>& depthSearch,
            const BorderedGrid& matrixFlow, std::int32_t depthNum) {
    const flow::Neighbours nb = ctx.neighbours();
    const float* flow = matrixFlow.data();
    const bool hit = ctx.walker.scan(matrixFlow.index(col, row), ctx.levelDepthLimit, depthNum,
                                     depthSearch.data(), nullptr, nb,
                                     [&](std::size_t c) { return inflowOf(flow, nb, c); });
    ctx.scanDepth = 0;
    return hit;
}

void D8AREA(RoutingContext& ctx, int row, int col, BorderedGrid& matrixCatchArea,
            const BorderedGrid& matrixFlow) {
    const flow::Neighbours nb = ctx.neighbours();
    const float* flow = matrixFlow.data();
    float* area = matrixCatchArea.data();
    ctx.walker.pull(
        matrixFlow.index(col, row), area, nb, matrixFlow.size(),
        [&](std::size_t c) { return inflowOf(flow, nb, c); },
        [&](std::size_t c) {
            ++ctx.cellsDone;
            return d8Total(area, nb, c, inflowOf(flow, nb, c));
        });
}

}  // namespace kuv
