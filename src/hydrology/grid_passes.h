#pragma once
// Passes over the cells of a ringed grid (columns 0..cols+1, rows
// 0..rows+1, row-major) that the routings share: the pointer sweep that
// writes a pointer grid row by row, the interior pass, and the two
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

// A pointer grid shaped like `dem`: `ring` on the ring and every interior
// row from rowRule(zn, zc, zs, r, out), which writes the codes of row r to
// out (zn, zc, zs: the row's northern, own and southern elevations, column
// 1 first, so zn[-1..cols] and the like may be read). Progress is reported
// after every row, the two ring rows included.
template <class P, class RowRule>
Grid<P> sweepPointerRows(const RoutingContext& ctx, const BorderedGrid& dem, P ring,
                         RowRule&& rowRule) {
    Grid<P> out(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi());
    const int rows = ctx.totalRow;
    const std::size_t width = static_cast<std::size_t>(ctx.totalCol) + 2;
    const float* z = dem.data();
    P* p = out.data();
    for (int r = 0; r <= rows + 1; ++r) {
        P* row = p + static_cast<std::size_t>(r) * width;
        if (r == 0 || r == rows + 1) {
            std::fill(row, row + width, ring);
        } else {
            const float* zc = z + static_cast<std::size_t>(r) * width;
            row[0] = ring;
            row[width - 1] = ring;
            rowRule(zc - width + 1, zc + 1, zc + width + 1, r, row + 1);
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

// The two modes of an accumulation over a grid of `cells` cells (the DEM's
// bounds). Speed mode pulls every start cell in grid order; memory mode cuts
// the levels with scan(index, depthNum, level) and pulls level by level.
// cellsDone is 0 when the pulls start (step Accumulate); the hook hears of
// every start cell pulled; step Finished ends it.
//
// beforePulls() runs in speed mode once the Accumulate step is reported and
// before the first start cell is pulled; a driver that works the areas out
// by another walk does it there and lets pull() only count.
template <class IsStart, class Scan, class Pull, class BeforePulls>
void accumulate(RoutingContext& ctx, std::size_t cells, IsStart&& isStart, Scan&& scan, Pull&& pull,
                BeforePulls&& beforePulls) {
    const double cellCount = static_cast<double>(ctx.totalCol) * static_cast<double>(ctx.totalRow);
    auto pullStart = [&](std::size_t cell) {
        pull(cell);
        if (ctx.hooks.startCellDone) ctx.hooks.startCellDone(ctx.cellsDone, cellCount);
    };
    if (ctx.optimizeForMemory) {
        ctx.scanDepth = 0;
        std::vector<std::int32_t> depthSearch(cells, 0);
        std::int32_t* level = depthSearch.data();
        cutLevels(ctx, level, isStart, [&](std::size_t cell, std::int32_t depthNum) {
            return scan(cell, depthNum, level);
        });
        ctx.cellsDone = 0;
        ctx.report(RoutingStep::Accumulate);
        pullLevels(ctx, level, pullStart);
    } else {
        ctx.cellsDone = 0;
        ctx.report(RoutingStep::Accumulate);
        beforePulls();
        forEachInterior(ctx, [&](std::size_t cell) {
            if (isStart(cell)) pullStart(cell);
        });
    }
    ctx.report(RoutingStep::Finished);
}

template <class IsStart, class Scan, class Pull>
void accumulate(RoutingContext& ctx, std::size_t cells, IsStart&& isStart, Scan&& scan,
                Pull&& pull) {
    accumulate(ctx, cells, isStart, scan, pull, [] {});
}

}  // namespace kuv::flow
