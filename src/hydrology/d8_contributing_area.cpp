// D8 and Rho8 contributing area: the number of cells whose flow path passes
// through each cell, the cell itself included, pulled from a pointer grid:
// the accumulation of O'Callaghan and Mark (1984, "The extraction of
// drainage networks from digital elevation data").

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"
#include "raster/neighbours.h"
#include "raster/row_blocks.h"
#include "raster/row_strips.h"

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

// The draining neighbours of every interior cell (bit k for direction k),
// into `inflow`, which holds 0 everywhere on entry; the ring's bytes stay 0.
template <class T>
void markAllInflows(const RoutingContext& ctx, const T* flow, const flow::Neighbours& nb,
                    std::uint8_t* inflow) {
    const int width = ctx.totalCol + 2;
    for (int r = 1; r <= ctx.totalRow; ++r) {
        const std::size_t row = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        for (int k = 0; k < 8; ++k)
            markInflow(flow + row + nb.off[k] + 1, inflow + row + 1, ctx.totalCol, k);
    }
}

// Single precision holds every whole number up to 2^24 exactly.
inline constexpr float kExactCounts = 16777216.0f;

// The code of a cell as a whole number (the codes of the pointer grids are
// 0 and the powers of two up to 128; anything else is not a move).
inline unsigned codeOf(float v) {
    return v >= 0.0f && v <= 128.0f ? static_cast<unsigned>(v) : 255u;
}
inline unsigned codeOf(std::uint8_t v) {
    return v;
}

// The areas of speed mode by walks down the flow paths instead of pulls up
// them. Each cell first counts the neighbours that drain into it; the heads
// (cells no neighbour drains into) are listed in grid order. A walk finishes
// its cell, adds the cell's area to its receiver's and goes on into the
// receiver once that cell's last giver is in, otherwise takes the next head.
// Sixteen walks advance side by side a step at a time: their steps do not
// wait on one another, so the memory reads of one overlap those of the
// others, where a single walk (or a pull) waits on each read in turn. Each
// area is then the count of its tree summed in another order than the
// pull's; both sums are exact, and so the same bits, while every count stays
// below 2^24.
//
// Returns false, leaving `area` and `count` to be reset, when the sums may
// not be exact, when a cell's code is not 0 or a move to an interior cell
// (the pull leaves such a cell and its givers at 0), or when a flow path
// does not end at a cell of code 0. On entry `area` holds 1 in every
// interior cell and 0 on the ring, `count` 0 everywhere; `heads` has room
// for every interior cell.
// The count of an edge cell's givers: the interior neighbours whose code is
// the move into it; `ringMove` is set when the cell's own code moves it onto
// the ring.
template <class T>
inline unsigned edgeGiversOf(const T* flow, const flow::Neighbours& nb, std::size_t cell, int c,
                             int r, int cols, int rows, bool& ringMove) {
    unsigned n = 0;
    const unsigned own = codeOf(flow[cell]);
    for (int k = 0; k < 8; ++k) {
        const int nc = c + d8::dc[k], nr = r + d8::dr[k];
        const bool interior = nc >= 1 && nc <= cols && nr >= 1 && nr <= rows;
        if (!interior) {
            ringMove |= own == d8::code[k];
            continue;
        }
        n +=
            codeOf(flow[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(cell) + nb.off[k])]) ==
            d8::inflowCode[k];
    }
    return n;
}

// The givers of the `n` cells from `cell` on, as if all their neighbours
// were interior (the byte loop runs on vectors);
// returns the cells whose code is neither 0 nor a move (a power of two up
// to 128) as a nonzero value.
template <class T>
inline unsigned giversOfRow(const T* __restrict flow, const flow::Neighbours& nb, std::size_t cell,
                            int n, std::uint8_t* __restrict count) {
    std::uint8_t* __restrict out = count + cell;
    const T* at[8];
    for (int k = 0; k < 8; ++k) at[k] = flow + static_cast<std::ptrdiff_t>(cell) + nb.off[k];
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        // Each cell's eight tests in one sum, so that the loop runs on vectors.
        const std::uint8_t* __restrict a0 = at[0];
        const std::uint8_t* __restrict a1 = at[1];
        const std::uint8_t* __restrict a2 = at[2];
        const std::uint8_t* __restrict a3 = at[3];
        const std::uint8_t* __restrict a4 = at[4];
        const std::uint8_t* __restrict a5 = at[5];
        const std::uint8_t* __restrict a6 = at[6];
        const std::uint8_t* __restrict a7 = at[7];
        constexpr auto in = d8::inflowCode;
        for (int c = 0; c < n; ++c)
            out[c] = static_cast<std::uint8_t>(
                (a0[c] == in[0]) + (a1[c] == in[1]) + (a2[c] == in[2]) + (a3[c] == in[3]) +
                (a4[c] == in[4]) + (a5[c] == in[5]) + (a6[c] == in[6]) + (a7[c] == in[7]));
    } else {
        for (int c = 0; c < n; ++c) {
            unsigned givers = 0;
            for (int k = 0; k < 8; ++k) givers += codeOf(at[k][c]) == d8::inflowCode[k] ? 1u : 0u;
            out[c] = static_cast<std::uint8_t>(givers);
        }
    }
    const T* own = flow + cell;
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        std::uint8_t bad = 0;
        for (int c = 0; c < n; ++c) bad |= static_cast<std::uint8_t>(own[c] & (own[c] - 1));
        return bad;
    } else {
        unsigned bad = 0;
        for (int c = 0; c < n; ++c) {
            const unsigned v = codeOf(own[c]);
            bad |= v & (v - 1u);
        }
        return bad;
    }
}

// The passes before the walks, over blocks of rows on the cores: each
// interior cell's count of givers (gathered from its neighbours, so that no
// two threads write one byte), whether any code is neither 0 nor a move or
// moves onto the ring, and the heads, cells without givers, in grid order.
// Returns the number of heads, in `heads` (made for them alone), or -1 when
// a code is not usable.
template <class T>
long long countsAndHeads(const RoutingContext& ctx, const T* flow, const flow::Neighbours& nb,
                         std::uint8_t* count, std::unique_ptr<std::uint32_t[]>& heads) {
    const int cols = ctx.totalCol, rows = ctx.totalRow;
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    // Fixed blocks, so that the second pass knows where each block's heads go.
    // Blocks of at least stripCells() cells, so that a small grid goes to few
    // threads.
    const long long blocks = std::min<long long>(
        {static_cast<long long>(rows), 8LL * speed::threadCount(),
         std::max<long long>(1, static_cast<long long>(rows) * cols / stripCells())});
    auto blockRow = [&](long long b) { return static_cast<int>(rows * b / blocks) + 1; };
    std::vector<long long> headsIn(static_cast<std::size_t>(blocks) + 1, 0);
    std::atomic<bool> bad{false};
    speed::forEachStrip(blocks, 1, [&](long long firstBlock, long long endBlock) {
        for (long long b = firstBlock; b < endBlock; ++b) {
            unsigned badCodes = 0;
            bool ringMove = false;
            long long found = 0;
            for (int r = blockRow(b); r < blockRow(b + 1); ++r) {
                const std::size_t row = static_cast<std::size_t>(r) * width;
                badCodes |= giversOfRow(flow, nb, row + 1, cols, count);
                // The cells on the grid's edge count only interior givers.
                auto edge = [&](int c) {
                    const std::size_t cell = row + static_cast<std::size_t>(c);
                    count[cell] = static_cast<std::uint8_t>(
                        edgeGiversOf(flow, nb, cell, c, r, cols, rows, ringMove));
                };
                if (r == 1 || r == rows) {
                    for (int c = 1; c <= cols; ++c) edge(c);
                } else {
                    edge(1);
                    edge(cols);
                }
                for (std::size_t cell = row + 1; cell < row + width - 1; ++cell)
                    found += count[cell] == 0 ? 1 : 0;
            }
            headsIn[static_cast<std::size_t>(b) + 1] = found;
            if (badCodes != 0 || ringMove) bad.store(true, std::memory_order_relaxed);
        }
    });
    if (bad.load()) return -1;
    for (std::size_t b = 1; b < headsIn.size(); ++b) headsIn[b] += headsIn[b - 1];
    heads = std::make_unique_for_overwrite<std::uint32_t[]>(
        static_cast<std::size_t>(std::max<long long>(headsIn.back(), 1)));
    speed::forEachStrip(blocks, 1, [&](long long firstBlock, long long endBlock) {
        // A row's heads are gathered without branches (a store for every
        // cell, the position moving on at a head) into a row of the strip's
        // own, then copied: a store past the block's last head would land on
        // the next block's first, which another thread writes.
        std::vector<std::uint32_t> rowHeads(static_cast<std::size_t>(cols) + 1);
        for (long long b = firstBlock; b < endBlock; ++b) {
            std::uint32_t* out = heads.get() + headsIn[static_cast<std::size_t>(b)];
            for (int r = blockRow(b); r < blockRow(b + 1); ++r) {
                const std::size_t row = static_cast<std::size_t>(r) * width;
                std::size_t n = 0;
                for (std::size_t cell = row + 1; cell < row + width - 1; ++cell) {
                    rowHeads[n] = static_cast<std::uint32_t>(cell);
                    n += count[cell] == 0 ? 1u : 0u;
                }
                std::copy_n(rowHeads.data(), n, out);
                out += n;
            }
        }
    });
    return headsIn.back();
}

// The areas of speed mode by walks down the flow paths instead of pulls up
// them. Each cell first counts the neighbours that drain into it; the heads
// (cells no neighbour drains into) are listed in grid order. A walk finishes
// its cell, adds the cell's area to its receiver's and goes on into the
// receiver once that cell's last giver is in, otherwise takes the next head.
// Sixteen walks advance side by side a step at a time: their steps do not
// wait on one another, so the memory reads of one overlap those of the
// others, where a single walk (or a pull) waits on each read in turn. Each
// area is then the count of its tree summed in another order than the
// pull's; both sums are exact, and so the same bits, while every count stays
// below 2^24.
//
// Returns false, leaving `area` and `count` to be reset, when the sums may
// not be exact, when a cell's code is not 0 or a move to an interior cell
// (the pull leaves such a cell and its givers at 0), or when a flow path
// does not end at a cell of code 0. On entry `area` holds 1 in every
// interior cell and 0 on the ring, `count` 0 everywhere.
template <class T>
bool d8AreasDownstream(const RoutingContext& ctx, const T* flow, const flow::Neighbours& nb,
                       std::uint8_t* count, float* area) {
    // Per code: the offset of the receiver and whether the code is a move.
    // A start cell's receiver is `sink`, a ring cell whose count never
    // reaches 0, so a step needs no branch on the code.
    std::ptrdiff_t offset[256] = {};
    std::uint8_t move[256] = {};
    for (int k = 0; k < 8; ++k) {
        offset[d8::code[k]] = nb.off[k];
        move[d8::code[k]] = 1;
    }
    const std::size_t rows = static_cast<std::size_t>(ctx.totalRow);
    std::unique_ptr<std::uint32_t[]> headList;
    const long long headsFound = countsAndHeads(ctx, flow, nb, count, headList);
    const std::uint32_t* heads = headList.get();
    if (headsFound < 0) return false;
    const std::size_t headCount = static_cast<std::size_t>(headsFound);

    const std::size_t sink = 0;
    count[sink] = 0xFF;
    bool inexact = false;
    std::size_t finished = 0;
    // One step of a walk at `cell`: returns the receiver when the walk goes
    // on into it, otherwise `sink`. Selects are written as masks, so that
    // the compiler makes no branches of them: which way a step goes is as
    // good as random, and a branch would be mispredicted half the time.
    auto step = [&](std::size_t cell) {
        const float a = area[cell];
        inexact |= !(a < kExactCounts);
        const unsigned code = codeOf(flow[cell]);
        const std::size_t isMove = move[code];
        const std::size_t to =
            sink +
            ((static_cast<std::size_t>(static_cast<std::ptrdiff_t>(cell) + offset[code]) - sink) &
             (std::size_t{0} - isMove));
        area[to] += a;
        const std::uint8_t left = static_cast<std::uint8_t>(count[to] - isMove);
        count[to] = left;
        const std::size_t goOn = std::size_t{0} - static_cast<std::size_t>(left == 0);
        return sink + ((to - sink) & goOn);
    };

    constexpr int kWalks = 16;
    std::size_t walk[kWalks];
    std::size_t next = 0;
    if (headCount >= static_cast<std::size_t>(kWalks)) {
        for (int i = 0; i < kWalks; ++i) walk[i] = heads[next++];
        // Whole rounds while every walk can take a new head.
        while (headCount - next >= static_cast<std::size_t>(kWalks)) {
            for (int i = 0; i < kWalks; ++i) {
                const std::size_t to = step(walk[i]);
                const std::size_t stop = std::size_t{0} - static_cast<std::size_t>(to == sink);
                walk[i] = to ^ ((to ^ heads[next]) & stop);
                next += stop & 1u;
            }
            finished += kWalks;
        }
        for (int i = 0; i < kWalks; ++i)
            for (std::size_t cell = walk[i]; cell != sink; cell = step(cell)) ++finished;
    }
    while (next < headCount)
        for (std::size_t cell = heads[next++]; cell != sink; cell = step(cell)) ++finished;
    area[sink] = 0.0f;
    // Every cell was finished: no path ran into a loop.
    return !inexact && finished == static_cast<std::size_t>(ctx.totalCol) * rows;
}

// The area grid filled with `fill` over the cores, in `storage` when it has
// the pointer grid's bounds (the DEM's grid, whose pages are in use
// already), otherwise in a new grid.
template <class T>
BorderedGrid startingAreas(const Grid<T>& matrixFlow, BorderedGrid&& storage, float fill) {
    BorderedGrid area = std::move(storage);
    if (area.colLo() != matrixFlow.colLo() || area.colHi() != matrixFlow.colHi() ||
        area.rowLo() != matrixFlow.rowLo() || area.rowHi() != matrixFlow.rowHi() ||
        area.size() != matrixFlow.size())
        return BorderedGrid(matrixFlow.colLo(), matrixFlow.colHi(), matrixFlow.rowLo(),
                            matrixFlow.rowHi(), fill);
    const int height = area.height();
    const std::size_t width = static_cast<std::size_t>(area.width());
    float* cells = area.data();
    speed::forEachRowStrip(
        height,
        [&](int first, int end) {
            float* begin = cells + static_cast<std::size_t>(first) * width;
            std::fill(begin, begin + static_cast<std::size_t>(end - first) * width, fill);
        },
        static_cast<int>(std::max<long long>(1, 4 * stripCells() / static_cast<long long>(width))));
    return area;
}

// The sum of the areas of the start cells of rows [first, end), the counts
// their pulls would have made.
template <class T>
std::int64_t startCellAreas(const T* flow, const float* area, std::size_t width, int first,
                            int end) {
    std::int64_t sum = 0;
    for (int r = first; r < end; ++r) {
        const std::size_t row = static_cast<std::size_t>(r) * width;
        for (std::size_t cell = row + 1; cell < row + width - 1; ++cell)
            if (flow[cell] == T{0}) sum += static_cast<std::int32_t>(area[cell]);
    }
    return sum;
}

template <class T>
BorderedGrid d8Accumulate(RoutingContext& ctx, const Grid<T>& matrixFlow,
                          BorderedGrid&& storage = {}) {
    flow::beginAccumulation(ctx);
    const bool speed = !ctx.optimizeForMemory;
    BorderedGrid matrixCatchArea =
        startingAreas(matrixFlow, std::move(storage), speed ? 1.0f : 0.0f);
    if (speed) matrixCatchArea.setRing(0.0f);
    const flow::Neighbours nb = ctx.neighbours();
    const T* flow = matrixFlow.data();
    float* area = matrixCatchArea.data();
    // Memory mode, and speed mode when the walks below cannot be used: the
    // draining neighbours of every interior cell, found once; the pulls read
    // them instead of testing eight pointers per visit.
    std::vector<std::uint8_t> inflow(matrixFlow.size(), 0);
    if (!speed) markAllInflows(ctx, flow, nb, inflow.data());
    const std::uint8_t* mask = inflow.data();
    auto climb = [mask](std::size_t cell) { return mask[cell]; };
    auto total = [&](std::size_t cell) {
        ++ctx.cellsDone;
        return d8Total(area, nb, cell, mask[cell]);
    };
    auto isStart = [flow](std::size_t cell) { return flow[cell] == T{0}; };
    auto scan = [&](std::size_t cell, std::int32_t depthNum, std::int32_t* level) {
        return ctx.walker.scan(cell, ctx.levelDepthLimit, depthNum, level, nullptr, nb, climb);
    };
    auto pull = [&](std::size_t cell) {
        ctx.walker.pull(cell, area, nb, matrixFlow.size(), climb, total);
    };
    if (!speed) {
        flow::accumulate(ctx, matrixFlow.size(), isStart, scan, pull);
        return matrixCatchArea;
    }
    // Speed mode, the steps of flow::accumulate's: the walks downstream
    // give the areas when they can, and a start cell's pull is then only its
    // count, the cells its pull would have computed.
    ctx.cellsDone = 0;
    ctx.report(RoutingStep::Accumulate);
    bool counted = false;
    // Cell indices are held in 32 bits.
    if (matrixFlow.size() <= std::size_t{0xFFFFFFFF}) {
        counted = d8AreasDownstream(ctx, flow, nb, inflow.data(), area);
    }
    if (!counted) {
        matrixCatchArea.fill(0.0f);
        std::fill(inflow.begin(), inflow.end(), std::uint8_t{0});
        markAllInflows(ctx, flow, nb, inflow.data());
    }
    const double cellCount = static_cast<double>(ctx.totalCol) * static_cast<double>(ctx.totalRow);
    if (counted && !ctx.hooks.startCellDone) {
        // No hook hears the counts start cell by start cell: each row's sum
        // is made on the cores and added, with the progress, in row order.
        const std::size_t width = static_cast<std::size_t>(ctx.totalCol) + 2;
        std::vector<std::int64_t> rowSums(static_cast<std::size_t>(ctx.totalRow) + 1, 0);
        // Items of a few rows, at least four times stripCells() cells.
        const long long rows = ctx.totalRow;
        const long long group =
            std::max<long long>(1, 4 * stripCells() / static_cast<long long>(width));
        auto firstRow = [&](long long item) { return std::min(rows, item * group); };
        speed::forEachStripInOrder(
            (rows + group - 1) / group,
            [&](long long first, long long end) {
                for (long long r = firstRow(first); r < firstRow(end); ++r)
                    rowSums[static_cast<std::size_t>(r)] = startCellAreas(
                        flow, area, width, static_cast<int>(r) + 1, static_cast<int>(r) + 2);
            },
            [&](long long first, long long end) {
                for (long long r = firstRow(first); r < firstRow(end); ++r) {
                    ctx.cellsDone +=
                        static_cast<std::int32_t>(rowSums[static_cast<std::size_t>(r)]);
                    flow::progressAfterRow(ctx, static_cast<int>(r) + 1);
                }
                return true;
            });
    } else {
        flow::forEachInterior(ctx, [&](std::size_t cell) {
            if (!isStart(cell)) return;
            if (counted)
                ctx.cellsDone += static_cast<std::int32_t>(area[cell]);
            else
                pull(cell);
            if (ctx.hooks.startCellDone) ctx.hooks.startCellDone(ctx.cellsDone, cellCount);
        });
    }
    ctx.report(RoutingStep::Finished);
    return matrixCatchArea;
}

}  // namespace

BorderedGrid D8CA(RoutingContext& ctx, const BorderedGrid& matrixFlow) {
    return d8Accumulate(ctx, matrixFlow);
}

BorderedGrid D8CA(RoutingContext& ctx, const PointerGrid& matrixFlow) {
    return d8Accumulate(ctx, matrixFlow);
}

BorderedGrid D8CA(RoutingContext& ctx, const PointerGrid& matrixFlow, BorderedGrid&& storage) {
    return d8Accumulate(ctx, matrixFlow, std::move(storage));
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
