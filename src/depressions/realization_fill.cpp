#include "depressions/realization_fill.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "conditioning/flat_increment.h"

namespace kuv {

namespace {

constexpr float kUnreached = 9999999.0f;

// Neighbours 1..8: NE, E, SE, S, SW, W, NW, N as (column, row) offsets.
constexpr int kDc[8] = {1, 1, 1, 0, -1, -1, -1, 0};
constexpr int kDr[8] = {-1, 0, 1, 1, 1, 0, -1, -1};

struct Fill {
    const BorderedGrid& z;
    BorderedGrid& w;
    BorderedGrid& flats;
    int rows;
    int cols;
    float eps;
    bool changed = false;

    bool isData(int c, int r) const { return c >= 0 && c < cols && r >= 0 && r < rows; }

    // The dry-upward step on (c, r), depth first, on an explicit stack: a
    // frame is a cell and the next neighbour to look at. A step entered
    // deeper than kMaxDryDepth does nothing.
    void dryUpward(int c, int r) {
        struct Frame {
            int c, r, next;
        };
        std::vector<Frame> stack;
        stack.push_back({c, r, 0});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (static_cast<int>(stack.size()) > kMaxDryDepth || f.next >= 8) {
                stack.pop_back();
                continue;
            }
            const int k = f.next++;
            const int nc = f.c + kDc[k];
            const int nr = f.r + kDr[k];
            if (!isData(nc, nr) || w(nc, nr) != kUnreached) continue;
            if (z(nc, nr) >= w(f.c, f.r) + flats(f.c, f.r) + eps) {
                w(nc, nr) = z(nc, nr);
                flats(nc, nr) = 0.0f;
                changed = true;
                stack.push_back({nc, nr, 0});
            }
        }
    }

    void visit(int c, int r) {
        if (!(w(c, r) > z(c, r))) return;
        for (int k = 0; k < 8; ++k) {
            const int nc = c + kDc[k];
            const int nr = r + kDr[k];
            const float level = w(nc, nr) + flats(nc, nr) + eps;
            if (z(c, r) >= level) {
                w(c, r) = z(c, r);
                flats(c, r) = 0.0f;
                changed = true;
                dryUpward(c, r);
                return;
            }
            if (w(c, r) > level) {
                w(c, r) = w(nc, nr);
                flats(c, r) = flats(nc, nr) + eps;
                changed = true;
            }
        }
    }

    // One scan: rows stRow..endRow by stepRow, columns stCol..endCol by
    // stepCol, row by row when colsFirst, column by column otherwise.
    bool scan(int stRow, int endRow, int stCol, int endCol, int stepRow, int stepCol,
              bool colsFirst) {
        changed = false;
        if (colsFirst) {
            for (int r = stRow; r != endRow + stepRow; r += stepRow)
                for (int c = stCol; c != endCol + stepCol; c += stepCol) visit(c, r);
        } else {
            for (int c = stCol; c != endCol + stepCol; c += stepCol)
                for (int r = stRow; r != endRow + stepRow; r += stepRow) visit(c, r);
        }
        return changed;
    }
};

}  // namespace

void fillRealization(const BorderedGrid& z, StochasticState& state) {
    const int rows = state.numRows;
    const int cols = state.numCols;
    state.waterSurface = stochasticFrame(state);
    BorderedGrid flats = stochasticFrame(state);
    BorderedGrid& w = state.waterSurface;
    Fill fill{z, w, flats, rows, cols, flatIncrementForMax(state.headerMax)};

    for (int r = -1; r <= rows; ++r)
        for (int c = -1; c <= cols; ++c) {
            const bool edge =
                (c == 0 || c == cols - 1 || r == 0 || r == rows - 1) && fill.isData(c, r);
            w(c, r) = (state.maskGrid(c, r) == 0.0f || edge) ? z(c, r) : kUnreached;
        }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (c == 0 || c == cols - 1 || r == 0 || r == rows - 1) fill.dryUpward(c, r);

    const int R = rows - 1, C = cols - 1;
    struct Scan {
        int stRow, endRow, stCol, endCol, stepRow, stepCol;
        bool colsFirst;
    };
    const Scan scans[8] = {
        {0, R, 0, C, 1, 1, true},   {R, 0, C, 0, -1, -1, false}, {R, 0, 0, C, -1, 1, true},
        {0, R, C, 0, 1, -1, false}, {0, R, 0, C, 1, 1, false},   {0, R, C, 0, 1, -1, true},
        {R, 0, 0, C, -1, 1, false}, {R, 0, C, 0, -1, -1, true},
    };
    // Scans on an image without interior cells visit nothing that can
    // change; one still runs, as the cycle always starts.
    for (int number = 0;; number = (number + 1) % 8) {
        const Scan& s = scans[number];
        if (rows <= 0 || cols <= 0) break;
        if (!fill.scan(s.stRow, s.endRow, s.stCol, s.endCol, s.stepRow, s.stepCol, s.colsFirst))
            break;
    }

    float* wv = w.data();
    const float* fv = flats.data();
    const float* zv = z.data();
    if (state.includeFlats) {
        for (std::size_t i = 0; i < w.size(); ++i) wv[i] = wv[i] + fv[i];
    } else {
        for (std::size_t i = 0; i < w.size(); ++i) wv[i] = std::max(wv[i], zv[i]);
    }
}

}  // namespace kuv
