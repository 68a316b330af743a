#include "depressions/realization_fill.h"

#include <algorithm>

#include "conditioning/flat_increment.h"
#include "conditioning/water_surface_scans.h"
#include "raster/row_strips.h"

namespace kuv {

namespace {

constexpr float kUnreached = 9999999.0f;
// Rows a strip at the least in the scans' start and finish.
constexpr int kRowsPerStrip = 16;

}  // namespace

void fillRealization(const BorderedGrid& z, StochasticState& state, bool skipUnchanged) {
    const int rows = state.numRows;
    const int cols = state.numCols;
    // Every cell of the frame, ring and all, is set at the end.
    BorderedGrid& out = state.waterSurface;
    out.allocateUnset(-1, cols, -1, rows);
    const auto finish = [&](float w, float f, float ground) {
        return state.includeFlats ? w + f : std::max(w, ground);
    };
    // The ring keeps its start (W at the ground where the mask is 0, else
    // unreached) and flats 0.
    const auto finishRingCell = [&](int c, int r) {
        const float ground = z(c, r);
        out(c, r) = finish(state.maskGrid(c, r) == 0.0f ? ground : kUnreached, 0.0f, ground);
    };
    if (rows <= 0 || cols <= 0) {
        for (int r = -1; r <= rows; ++r)
            for (int c = -1; c <= cols; ++c) finishRingCell(c, r);
        return;
    }
    WaterSurfaceScans surface(cols, rows, flatIncrementForMax(state.headerMax), kUnreached,
                              z.data());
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
    if (skipUnchanged)
        surface.run();
    else
        surface.runEveryCell();
    const auto finishRow = [&](int r) {
        if (r < 0 || r == rows) {
            for (int c = -1; c <= cols; ++c) finishRingCell(c, r);
            return;
        }
        float* o = out.rowPtr(r) + 1;
        const float* zr = z.rowPtr(r) + 1;
        const WaterSurfaceScans::Cell* cell = surface.cellRow(r + 1) + 1;
        finishRingCell(-1, r);
        for (int c = 0; c < cols; ++c) o[c] = finish(cell[c].w, cell[c].f, zr[c]);
        finishRingCell(cols, r);
    };
    speed::forEachRowStrip(
        rows + 2,
        [&](int first, int end) {
            for (int r = first - 1; r < end - 1; ++r) finishRow(r);
        },
        kRowsPerStrip);
}

}  // namespace kuv
