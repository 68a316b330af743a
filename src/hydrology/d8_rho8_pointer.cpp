// D8 and Rho8 pointer grids: the code of each cell's steepest strictly lower
// neighbour, held in single precision, -99 on the ring; and the random field
// of Rho8 and FRho8.

#include <algorithm>
#include <bit>

#include "host/host.h"
#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"
#include "raster/d8_pointer.h"
#include "raster/neighbours.h"

namespace kuv {

BorderedGrid createPointerD8(const RoutingContext& ctx, const BorderedGrid& matrixB) {
    // The system's D8 rule, a row at a time: slopes are (neighbour - cell) /
    // distance, the difference in single precision; for the cardinal
    // neighbours a single-precision quotient by the cell size, for the
    // diagonal ones a double quotient by 1.4142 cell sizes; the first of
    // equally steep lower neighbours in code order wins.
    BorderedGrid out(matrixB.colLo(), matrixB.colHi(), matrixB.rowLo(), matrixB.rowHi());
    const int cols = ctx.totalCol, rows = ctx.totalRow;
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    const float* z = matrixB.data();
    float* p = out.data();
    for (int r = 0; r <= rows + 1; ++r) {
        float* row = p + static_cast<std::size_t>(r) * width;
        if (r == 0 || r == rows + 1) {
            std::fill(row, row + width, kPointerRing);
        } else {
            const float* zc = z + static_cast<std::size_t>(r) * width;
            row[0] = kPointerRing;
            row[width - 1] = kPointerRing;
            d8PointerRow(zc - width + 1, zc + 1, zc + width + 1, cols, ctx.gridRes, row + 1);
        }
        flow::progressAfterRow(ctx, r);
    }
    return out;
}

namespace {

// The Rho8 rule for one row of `count` cells: cell j has elevation zc[j],
// its northern and southern rows are zn and zs, its random number rv[j]
// (rv null: 0). Every slope is formed and the steepest chosen by selects,
// so that the loop runs on vectors.
__attribute__((target_clones("avx2", "default"))) void rho8Row(
    const float* __restrict zn, const float* __restrict zc, const float* __restrict zs,
    const float* __restrict rv, int count, float g, float* __restrict out) {
    for (int j = 0; j < count; ++j) {
        const float centre = zc[j];
        // Everything in single precision: the diagonal distance (2 - r) cell
        // sizes and every slope.
        const float diagonal = (2.0f - (rv ? rv[j] : 0.0f)) * g;
        const float s[8] = {
            (zn[j + 1] - centre) / diagonal, (zc[j + 1] - centre) / g,
            (zs[j + 1] - centre) / diagonal, (zs[j] - centre) / g,
            (zs[j - 1] - centre) / diagonal, (zc[j - 1] - centre) / g,
            (zn[j - 1] - centre) / diagonal, (zn[j] - centre) / g,
        };
        float lowest = s[0];
        for (int k = 1; k < 8; ++k) lowest = s[k] < lowest ? s[k] : lowest;
        // The last of equally steep neighbours wins.
        float code = 0.0f;
        for (int k = 0; k < 8; ++k) code = s[k] == lowest ? static_cast<float>(d8::code[k]) : code;
        out[j] = lowest < 0.0f ? code : 0.0f;
    }
}

}  // namespace

BorderedGrid createPointerRho8(const RoutingContext& ctx, const BorderedGrid& matrixB,
                               const Grid<float>& randomField) {
    BorderedGrid out(matrixB.colLo(), matrixB.colHi(), matrixB.rowLo(), matrixB.rowHi());
    const int cols = ctx.totalCol, rows = ctx.totalRow;
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    const float* z = matrixB.data();
    float* p = out.data();
    for (int r = 0; r <= rows + 1; ++r) {
        float* row = p + static_cast<std::size_t>(r) * width;
        if (r == 0 || r == rows + 1) {
            std::fill(row, row + width, kPointerRing);
        } else {
            const float* zc = z + static_cast<std::size_t>(r) * width;
            const float* rv = randomField.empty() ? nullptr : &randomField(1, r);
            row[0] = kPointerRing;
            row[width - 1] = kPointerRing;
            rho8Row(zc - width + 1, zc + 1, zc + width + 1, rv, cols, ctx.gridRes, row + 1);
        }
        flow::progressAfterRow(ctx, r);
    }
    return out;
}

Grid<float> drawRandomField(int totalCol, int totalRow) {
    Grid<float> field(1, totalCol, 1, totalRow);
    for (int r = 1; r <= totalRow; ++r) {
        float* row = field.rowPtr(r);
        for (int c = 0; c < totalCol; ++c) {
            const float u = host().rnd();
            const float scaled = u * 1000.0f;
            row[c] = static_cast<float>(static_cast<double>(static_cast<int>(scaled)) / 1000.0);
        }
    }
    return field;
}

}  // namespace kuv
