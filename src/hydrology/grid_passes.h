#pragma once
// Passes over the cells of a ringed grid (columns 0..cols+1, rows
// 0..rows+1, row-major) that the routings share: the pointer sweep that
// writes every cell of a pointer grid, the interior pass, and the two
// halves of memory mode, cutting flow trees into levels and pulling the
// levels from the highest down.
//
// Every pass goes row by row from north to south, columns west to east, and
// reports progress row / rows through the context's hook after each row it
// visits.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hydrology/routing_engine.h"

namespace kuv::flow {

inline void progressAfterRow(const RoutingContext& ctx, int row) {
    if (ctx.hooks.progress)
        ctx.hooks.progress(static_cast<float>(row) / static_cast<float>(ctx.totalRow));
}

// A grid shaped like `dem` whose ring holds kPointerRing and every interior
// cell value(index, column, row). Progress is reported after every row, the
// two ring rows included.
template <class Value>
BorderedGrid sweepPointer(const RoutingContext& ctx, const BorderedGrid& dem, Value&& value) {
    BorderedGrid out(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi());
    float* p = out.data();
    const int cols = ctx.totalCol, rows = ctx.totalRow;
    const int width = cols + 2;
    for (int r = 0; r <= rows + 1; ++r) {
        const std::size_t rowStart = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        if (r == 0 || r == rows + 1) {
            for (int c = 0; c < width; ++c) p[rowStart + c] = kPointerRing;
        } else {
            p[rowStart] = kPointerRing;
            p[rowStart + width - 1] = kPointerRing;
            for (int c = 1; c <= cols; ++c) {
                const std::size_t i = rowStart + static_cast<std::size_t>(c);
                p[i] = value(i, c, r);
            }
        }
        progressAfterRow(ctx, r);
    }
    return out;
}

// Calls fn(index) for every interior cell, with progress after each row.
template <class Fn>
void forEachInterior(const RoutingContext& ctx, Fn&& fn) {
    const std::size_t width = static_cast<std::size_t>(ctx.totalCol) + 2;
    for (int r = 1; r <= ctx.totalRow; ++r) {
        const std::size_t rowStart = static_cast<std::size_t>(r) * width;
        for (int c = 1; c <= ctx.totalCol; ++c) fn(rowStart + static_cast<std::size_t>(c));
        progressAfterRow(ctx, r);
    }
}

// The level cut of memory mode. Level 1 is the cells where isStart(index)
// holds (0 elsewhere); then, for L = 1, 2, ..., every cell of level L is
// scanned by scan(index, L + 1), which marks the cells it cuts at the depth
// limit with level L + 1 and returns whether it cut any, until a pass over
// one level cuts nothing. ctx.loopNum holds L during the passes and ends one
// above the highest level.
template <class IsStart, class Scan>
void cutLevels(RoutingContext& ctx, std::int32_t* level, IsStart&& isStart, Scan&& scan) {
    forEachInterior(ctx, [&](std::size_t i) { level[i] = isStart(i) ? 1 : 0; });
    ctx.loopNum = 1;
    bool depthLimitHit;
    do {
        depthLimitHit = false;
        forEachInterior(ctx, [&](std::size_t i) {
            if (level[i] == ctx.loopNum && scan(i, ctx.loopNum + 1)) depthLimitHit = true;
        });
        ++ctx.loopNum;
    } while (depthLimitHit);
}

// Pulls the cells of every level from the highest (ctx.loopNum - 1) down to
// 1: pull(index) for each cell of the level, a pass over the grid per level,
// each announced through the level hook.
template <class Pull>
void pullLevels(const RoutingContext& ctx, const std::int32_t* level, Pull&& pull) {
    const int highest = ctx.loopNum - 1;
    for (int L = highest; L >= 1; --L) {
        if (ctx.hooks.level) ctx.hooks.level(L, highest);
        forEachInterior(ctx, [&](std::size_t i) {
            if (level[i] == L) pull(i);
        });
    }
}

// The steps before an accumulation's own preparation: Begin, and in memory
// mode CutLevels.
inline void beginAccumulation(const RoutingContext& ctx) {
    ctx.report(RoutingStep::Begin);
    if (ctx.optimizeForMemory) ctx.report(RoutingStep::CutLevels);
}

// What a fast pass of accumulate did.
enum class FastPass {
    Declined,  // nothing: the pulls run
    Done,      // every area is computed
    Failed,    // it cannot stand for the pulls; the areas and the scratch grid are spoilt
};

// The fast pass of the dispersive routings over upslopeFirstPass: in speed
// mode with its own byte and stack a cell, in memory mode in the level grid
// (the stack) and the visited flags (the counts), which it leaves cleared
// when it fails. With `counts`, `count` is filled for accumulate's count.
template <class Givers, class Receivers, class IsStart, class Finish>
FastPass fastPass(const RoutingContext& ctx, std::size_t cells, std::int32_t* scratch,
                  std::vector<std::uint8_t>& visited, std::vector<std::uint32_t>& count,
                  bool counts, Givers&& givers, Receivers&& receivers, IsStart&& isStart,
                  Finish&& finish) {
    const int cols = ctx.totalCol, rows = ctx.totalRow;
    const Neighbours nb = ctx.neighbours();
    if (scratch != nullptr) {
        const bool done = upslopeFirstPass(cols, rows, nb, cells, visited.data(),
                                           reinterpret_cast<std::uint32_t*>(scratch), givers,
                                           receivers, isStart, finish);
        if (!done) std::fill(visited.begin(), visited.end(), std::uint8_t{0});
        return done ? FastPass::Done : FastPass::Failed;
    }
    std::vector<std::uint8_t> pending(cells);
    std::vector<std::uint32_t> stack(cells);
    if (!upslopeFirstPass(cols, rows, nb, cells, pending.data(), stack.data(), givers, receivers,
                          isStart, finish))
        return FastPass::Failed;
    if (counts) {
        count.assign(cells, 0);
        countStartCells(cols, rows, nb, cells, pending.data(), stack.data(), count.data(), givers,
                        receivers, isStart);
    }
    return FastPass::Done;
}

// The two modes of an accumulation over a grid of `cells` cells (the DEM's
// bounds). Speed mode pulls every start cell in grid order; memory mode cuts
// the levels with scan(index, depthNum, level) and pulls level by level.
// cellsDone is 0 when the pulls start (step Accumulate); the hook hears of
// every start cell pulled; step Finished ends it.
template <class IsStart, class Scan, class Pull>
void accumulate(RoutingContext& ctx, std::size_t cells, IsStart&& isStart, Scan&& scan,
                Pull&& pull) {
    accumulate(
        ctx, cells, isStart, scan, pull, nullptr,
        [](std::int32_t*, bool) { return FastPass::Declined; },
        [](std::size_t) { return std::int32_t{0}; });
}

// The same with a fast path. fast(scratch, counts) computes every area into
// `area` in one pass that takes each cell after all the cells that give to
// it, so that each cell sums its final inflows exactly as its pull would;
// it returns false when it cannot stand for the pulls (a cell no start cell
// reaches, a graph that is not acyclic: Failed), and the pulls then run
// from cleared areas (Declined: it computed nothing). scratch is the level grid of memory mode,
// free once the levels are cut (null in speed mode). With `counts`, count(start) gives afterwards
// the number of cells the pull of that start cell would have computed, so that the hooks hear what
// the pulls would have told them, in the same order. Memory mode takes the fast path only when no
// hook follows its start cells (a level cell reached again is computed again, which the counts do
// not follow).
template <class IsStart, class Scan, class Pull, class Fast, class Count>
void accumulate(RoutingContext& ctx, std::size_t cells, IsStart&& isStart, Scan&& scan, Pull&& pull,
                float* area, Fast&& fast, Count&& count) {
    const double cellCount = static_cast<double>(ctx.totalCol) * static_cast<double>(ctx.totalRow);
    auto pullStart = [&](std::size_t cell) {
        pull(cell);
        if (ctx.hooks.startCellDone) ctx.hooks.startCellDone(ctx.cellsDone, cellCount);
    };
    auto clear = [&] {
        if (area != nullptr) std::fill(area, area + cells, 0.0f);
    };
    const bool counts = static_cast<bool>(ctx.hooks.startCellDone);
    if (ctx.optimizeForMemory) {
        ctx.scanDepth = 0;
        std::vector<std::int32_t> depthSearch(cells, 0);
        std::int32_t* level = depthSearch.data();
        cutLevels(ctx, level, isStart, [&](std::size_t cell, std::int32_t depthNum) {
            return scan(cell, depthNum, level);
        });
        ctx.cellsDone = 0;
        ctx.report(RoutingStep::Accumulate);
        const FastPass done = counts || !ctx.fastPass ? FastPass::Declined : fast(level, false);
        if (done == FastPass::Done) {
            ctx.cellsDone = static_cast<std::int32_t>(cellCount);
            // The passes of the pulls, with nothing left to pull.
            const int highest = ctx.loopNum - 1;
            for (int L = highest; L >= 1; --L) {
                if (ctx.hooks.level) ctx.hooks.level(L, highest);
                for (int r = 1; r <= ctx.totalRow; ++r) progressAfterRow(ctx, r);
            }
        } else {
            if (done == FastPass::Failed) {
                // The fast path used the level grid: the same cut again,
                // unheard.
                clear();
                std::fill(depthSearch.begin(), depthSearch.end(), 0);
                const auto progress = std::move(ctx.hooks.progress);
                ctx.hooks.progress = nullptr;
                cutLevels(ctx, level, isStart, [&](std::size_t cell, std::int32_t depthNum) {
                    return scan(cell, depthNum, level);
                });
                ctx.hooks.progress = progress;
            }
            pullLevels(ctx, level, pullStart);
        }
    } else {
        ctx.cellsDone = 0;
        ctx.report(RoutingStep::Accumulate);
        const FastPass done = ctx.fastPass ? fast(nullptr, counts) : FastPass::Declined;
        if (done == FastPass::Done) {
            const std::size_t width = static_cast<std::size_t>(ctx.totalCol) + 2;
            std::int32_t done = 0;
            for (int r = 1; r <= ctx.totalRow; ++r) {
                const std::size_t rowStart = static_cast<std::size_t>(r) * width;
                if (counts)
                    for (int c = 1; c <= ctx.totalCol; ++c) {
                        const std::size_t cell = rowStart + static_cast<std::size_t>(c);
                        if (isStart(cell)) {
                            done += count(cell);
                            ctx.hooks.startCellDone(done, cellCount);
                        }
                    }
                progressAfterRow(ctx, r);
            }
            ctx.cellsDone = counts ? done : static_cast<std::int32_t>(cellCount);
        } else {
            if (done == FastPass::Failed) clear();
            forEachInterior(ctx, [&](std::size_t cell) {
                if (isStart(cell)) pullStart(cell);
            });
        }
    }
    ctx.report(RoutingStep::Finished);
}

}  // namespace kuv::flow
