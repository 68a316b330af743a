// D8 and Rho8 contributing area: the number of cells whose flow path passes
// through each cell, the cell itself included, pulled from a pointer grid.

#include <bit>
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
        std::uint8_t* m = inflow.data() + row;
        for (int k = 0; k < 8; ++k) {
            const T* p = flow + row + nb.off[k];
            const T code = static_cast<T>(d8::inflowCode[k]);
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << k);
            for (int c = 1; c <= ctx.totalCol; ++c)
                m[c] = static_cast<std::uint8_t>(m[c] | (p[c] == code ? bit : 0));
        }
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
