// D8 and Rho8 contributing area: the number of cells whose flow path passes
// through each cell, the cell itself included, pulled from a pointer grid.

#include <algorithm>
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

// The direction (0..7) a pointer code moves in, or -1 for 0 and for a value
// that is no D8 code.
template <class T>
int moveOf(T code) {
    if (!(code >= T{1} && code <= T{128})) return -1;
    const auto c = static_cast<unsigned>(code);
    if (static_cast<T>(c) != code || (c & (c - 1)) != 0) return -1;
    return std::countr_zero(c);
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

// The areas of every cell in one pass with no stack: each cell whose
// draining neighbours are all done is computed, and its receiver's count of
// missing inflows drops by one; when that count reaches 0 the walk goes on
// down to the receiver. A cell is thus computed after all its inflows, from
// the same terms in the same order as by its pull. `pending` has a byte per
// cell. Returns false, leaving the areas to the pulls, when some cell's
// path does not end at an outlet inside the grid (it points into the ring,
// holds no D8 code, or circles), since the pulls never reach such a cell.
template <class T>
bool d8Pass(const RoutingContext& ctx, const T* flow, const std::uint8_t* mask,
            std::uint8_t* pending, std::size_t cells, float* area) {
    const std::size_t width = static_cast<std::size_t>(ctx.totalCol) + 2;
    const flow::Neighbours nb = ctx.neighbours();
    constexpr std::uint8_t kRing = 0xFF;
    std::fill(pending, pending + cells, kRing);
    for (int r = 1; r <= ctx.totalRow; ++r) {
        const std::size_t row = static_cast<std::size_t>(r) * width;
        std::uint8_t* n = pending + row;
        const std::uint8_t* m = mask + row;
        for (int c = 1; c <= ctx.totalCol; ++c) n[c] = 0;
        // Bit by bit, so that the loops need no population count.
        for (int k = 0; k < 8; ++k)
            for (int c = 1; c <= ctx.totalCol; ++c)
                n[c] = static_cast<std::uint8_t>(n[c] + ((m[c] >> k) & 1u));
    }
    std::size_t computed = 0;
    for (int r = 1; r <= ctx.totalRow; ++r) {
        const std::size_t row = static_cast<std::size_t>(r) * width;
        for (int c = 1; c <= ctx.totalCol; ++c) {
            std::size_t cell = row + static_cast<std::size_t>(c);
            if (pending[cell] != 0 || area[cell] != 0.0f) continue;
            for (;;) {
                area[cell] = d8Total(area, nb, cell, mask[cell]);
                ++computed;
                const T code = flow[cell];
                if (code == T{0}) break;
                const int k = moveOf(code);
                if (k < 0) return false;
                const std::size_t next = cell + nb.off[k];
                if (pending[next] == kRing) return false;
                if (--pending[next] != 0) break;
                cell = next;
            }
        }
    }
    return computed ==
           static_cast<std::size_t>(ctx.totalCol) * static_cast<std::size_t>(ctx.totalRow);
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
    const std::size_t cells = matrixFlow.size();
    // An outlet's area is the number of cells its pull computes, held
    // exactly while no count exceeds single precision's whole numbers.
    const bool exactCounts =
        static_cast<double>(ctx.totalCol) * static_cast<double>(ctx.totalRow) <= 16777216.0;
    flow::accumulate(
        ctx, cells, [flow](std::size_t cell) { return flow[cell] == T{0}; },
        [&](std::size_t cell, std::int32_t depthNum, std::int32_t* level) {
            return ctx.walker.scan(cell, ctx.levelDepthLimit, depthNum, level, nullptr, nb, climb);
        },
        [&](std::size_t cell) { ctx.walker.pull(cell, area, nb, cells, climb, total); }, area,
        [&](std::int32_t* scratch, bool counts) {
            if (counts && !exactCounts) return flow::FastPass::Declined;
            bool done;
            if (scratch != nullptr) {
                done =
                    d8Pass(ctx, flow, mask, reinterpret_cast<std::uint8_t*>(scratch), cells, area);
            } else {
                std::vector<std::uint8_t> pending(cells);
                done = d8Pass(ctx, flow, mask, pending.data(), cells, area);
            }
            return done ? flow::FastPass::Done : flow::FastPass::Failed;
        },
        [area](std::size_t cell) { return static_cast<std::int32_t>(area[cell]); });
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
