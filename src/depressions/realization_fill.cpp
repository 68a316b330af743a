#include "depressions/realization_fill.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "conditioning/flat_increment.h"
#include "conditioning/water_surface_scans.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"
#include "raster/speed_paths.h"

namespace kuv {

namespace {

constexpr float kUnreached = 9999999.0f;
// Rows a strip at the least in the fast scans' start and finish.
constexpr int kRowsPerStrip = 16;

struct Fill {
    const float* z;
    float* w;
    float* flats;
    std::ptrdiff_t width;
    int rows;
    int cols;
    float eps;
    std::ptrdiff_t off[8];
    bool changed = false;

    struct Frame {
        int c, r, next;
    };
    std::vector<Frame> stack;

    std::ptrdiff_t at(int c, int r) const {
        return static_cast<std::ptrdiff_t>(r + 1) * width + (c + 1);
    }
    bool isData(int c, int r) const { return c >= 0 && c < cols && r >= 0 && r < rows; }

    // The dry-upward step on (c, r), depth first, on an explicit stack: a
    // frame is a cell and the next neighbour to look at. A step entered
    // deeper than kMaxDryDepth does nothing.
    void dryUpward(int c, int r) {
        stack.clear();
        stack.push_back({c, r, 0});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (static_cast<int>(stack.size()) > kMaxDryDepth || f.next >= 8) {
                stack.pop_back();
                continue;
            }
            const int k = f.next++;
            const int nc = f.c + d8::dc[k];
            const int nr = f.r + d8::dr[k];
            if (!isData(nc, nr)) continue;
            const std::ptrdiff_t n = at(nc, nr);
            if (w[n] != kUnreached) continue;
            const std::ptrdiff_t p = at(f.c, f.r);
            if (z[n] >= w[p] + flats[p] + eps) {
                w[n] = z[n];
                flats[n] = 0.0f;
                changed = true;
                stack.push_back({nc, nr, 0});
            }
        }
    }

    void visit(int c, int r) {
        const std::ptrdiff_t p = at(c, r);
        if (!(w[p] > z[p])) return;
        for (int k = 0; k < 8; ++k) {
            const std::ptrdiff_t n = p + off[k];
            const float level = w[n] + flats[n] + eps;
            if (z[p] >= level) {
                w[p] = z[p];
                flats[p] = 0.0f;
                changed = true;
                dryUpward(c, r);
                return;
            }
            if (w[p] > level) {
                w[p] = w[n];
                flats[p] = flats[n] + eps;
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

namespace {

// The scans in WaterSurfaceScans, on the same start and with the same
// finish as the plain scans below.
void fillRealizationFast(const BorderedGrid& z, StochasticState& state, float eps) {
    const int rows = state.numRows;
    const int cols = state.numCols;
    // Every cell of the frame, ring and all, is set at the end.
    BorderedGrid& out = state.waterSurface;
    out.allocateUnset(-1, cols, -1, rows);
    WaterSurfaceScans surface(cols, rows, eps, kUnreached, z.data());
    // The start and the finish go row by row, over row strips on the cores.
    speed::forEachRowStrip(
        rows,
        [&](int first, int end) {
            for (int r = first; r < end; ++r) {
                WaterSurfaceScans::Cell* cell = surface.cellRow(r + 1) + 1;
                const float* zr = z.rowPtr(r) + 1;
                const float* mask = state.maskGrid.rowPtr(r) + 1;
                const bool edgeRow = r == 0 || r == rows - 1;
                for (int c = 0; c < cols; ++c) {
                    const bool edge = edgeRow || c == 0 || c == cols - 1;
                    cell[c] = {(mask[c] == 0.0f || edge) ? zr[c] : kUnreached, 0.0f};
                }
            }
        },
        kRowsPerStrip);
    surface.run();
    // The ring keeps its start (W at the ground where the mask is 0) and
    // flats 0, as the plain scans leave it.
    const auto finish = [&](float w, float f, float ground) {
        return state.includeFlats ? w + f : std::max(w, ground);
    };
    const auto finishRow = [&](int r) {
        float* o = out.rowPtr(r) + 1;
        const float* zr = z.rowPtr(r) + 1;
        const float* mask = state.maskGrid.rowPtr(r) + 1;
        const bool ringRow = r < 0 || r == rows;
        const WaterSurfaceScans::Cell* cell = ringRow ? nullptr : surface.cellRow(r + 1) + 1;
        for (int c = -1; c <= cols; ++c) {
            if (ringRow || c < 0 || c == cols)
                o[c] = finish(mask[c] == 0.0f ? zr[c] : kUnreached, 0.0f, zr[c]);
            else
                o[c] = finish(cell[c].w, cell[c].f, zr[c]);
        }
    };
    speed::forEachRowStrip(
        rows + 2,
        [&](int first, int end) {
            for (int r = first - 1; r < end - 1; ++r) finishRow(r);
        },
        kRowsPerStrip);
}

}  // namespace

void fillRealization(const BorderedGrid& z, StochasticState& state, bool skipUnchanged) {
    const int rows = state.numRows;
    const int cols = state.numCols;
    if (skipUnchanged && !speed::plainPaths() && rows > 0 && cols > 0) {
        const float eps = flatIncrementForMax(state.headerMax);
        if (WaterSurfaceScans::handles(eps)) {
            fillRealizationFast(z, state, eps);
            return;
        }
    }
    state.waterSurface = stochasticFrame(state);
    BorderedGrid flats = stochasticFrame(state);
    BorderedGrid& w = state.waterSurface;
    // The plain scans: every cell visited in every scan.
    Fill fill{z.data(),
              w.data(),
              flats.data(),
              w.width(),
              rows,
              cols,
              flatIncrementForMax(state.headerMax),
              {},
              false,
              {}};
    for (int k = 0; k < 8; ++k) fill.off[k] = d8::dc[k] + d8::dr[k] * fill.width;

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
