#pragma once
// Passes over the cells of a ringed grid (columns 0..cols+1, rows
// 0..rows+1, row-major) that the flow routings share: the pointer sweep
// that writes every cell of a pointer grid, the interior pass, and the two
// halves of memory mode, cutting flow trees into levels and pulling the
// levels from the highest down.
//
// Every pass goes row by row from north to south, columns west to east, and
// reports progress row / rows after each row it visits.

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "hydrology/flow_routing.h"

namespace kuv::flow {

inline void progressAfterRow(int row, int totalRow) {
    host().progress(static_cast<float>(row) / static_cast<float>(totalRow));
}

// Fills `out`, shaped like `dem` (allocated unless it already has the
// DEM's bounds): the ring gets kPointerRing, every interior cell
// value(index, column, row). Progress is reported after every row, the two
// ring rows included.
template <class Value>
void sweepPointer(const BorderedGrid& dem, BorderedGrid& out, int cols, int rows, Value&& value) {
    if (out.colLo() != dem.colLo() || out.colHi() != dem.colHi() || out.rowLo() != dem.rowLo() ||
        out.rowHi() != dem.rowHi() || out.empty())
        out.allocate(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi());
    float* p = out.data();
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
        progressAfterRow(r, rows);
    }
}

// Calls fn(index) for every interior cell, with progress after each row.
template <class Fn>
void forEachInterior(int cols, int rows, Fn&& fn) {
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    for (int r = 1; r <= rows; ++r) {
        const std::size_t rowStart = static_cast<std::size_t>(r) * width;
        for (int c = 1; c <= cols; ++c) fn(rowStart + static_cast<std::size_t>(c));
        progressAfterRow(r, rows);
    }
}

// The level cut of memory mode. Level 1 is the cells where isStart(index)
// holds (0 elsewhere); then, for L = 1, 2, ..., every cell of level L is
// scanned by scan(index, L + 1), which marks the cells it cuts at the depth
// limit with level L + 1 and returns whether it cut any, until a pass over
// one level cuts nothing. `loopNum` holds L during the passes and ends one
// above the highest level; `depthLimitHit` ends false.
template <class IsStart, class Scan>
void cutLevels(int cols, int rows, std::int32_t* level, int& loopNum, bool& depthLimitHit,
               IsStart&& isStart, Scan&& scan) {
    forEachInterior(cols, rows, [&](std::size_t i) { level[i] = isStart(i) ? 1 : 0; });
    loopNum = 1;
    do {
        depthLimitHit = false;
        forEachInterior(cols, rows, [&](std::size_t i) {
            if (level[i] == loopNum && scan(i, loopNum + 1)) depthLimitHit = true;
        });
        ++loopNum;
    } while (depthLimitHit);
}

// Pulls the cells of every level from `highest` down to 1: pull(index) for
// each cell of the level, a pass over the grid per level.
template <class Pull>
void pullLevels(int cols, int rows, const std::int32_t* level, int highest, Pull&& pull) {
    for (int L = highest; L >= 1; --L)
        forEachInterior(cols, rows, [&](std::size_t i) {
            if (level[i] == L) pull(i);
        });
}

}  // namespace kuv::flow
