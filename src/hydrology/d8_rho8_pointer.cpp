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

BorderedGrid createPointerRho8(const RoutingContext& ctx, const BorderedGrid& matrixB,
                               const Grid<float>& randomField) {
    const flow::Neighbours nb = ctx.neighbours();
    const float g = ctx.gridRes;
    const float* z = matrixB.data();
    return flow::sweepPointer(ctx, matrixB, [&](std::size_t i, int c, int r) {
        const float zc = z[i];
        // Everything in single precision: the diagonal distance (2 - r) cell
        // sizes and every slope.
        const float rv = randomField.empty() ? 0.0f : randomField(c, r);
        const float diagonal = (2.0f - rv) * g;
        float s[8];
        for (int k = 0; k < 8; ++k)
            s[k] = (z[i + nb.off[k]] - zc) / (d8::isDiagonal(k) ? diagonal : g);
        float lowest = s[0];
        for (int k = 1; k < 8; ++k)
            if (s[k] < lowest) lowest = s[k];
        float code = 0.0f;
        if (lowest < 0.0f) {
            // The last of equally steep neighbours wins.
            for (int k = 0; k < 8; ++k)
                if (s[k] == lowest) code = d8::code[k];
        }
        return code;
    });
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
