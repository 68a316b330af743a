// D8 and Rho8 pointer grids: the code of each cell's steepest strictly lower
// neighbour, held in single precision, -99 on the ring; and the random field
// of Rho8 and FRho8.

#include <bit>

#include "host/host.h"
#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"
#include "raster/neighbours.h"

namespace kuv {

BorderedGrid createPointerD8(const RoutingContext& ctx, const BorderedGrid& matrixB) {
    const flow::Neighbours nb = ctx.neighbours();
    // Slopes are (neighbour - cell) / distance, the difference in single
    // precision: for the cardinal neighbours a single-precision quotient by
    // the cell size, for the diagonal ones a double quotient by 1.4142 cell
    // sizes (the system's D8 pointer forms them the same way).
    const float g = ctx.gridRes;
    const double diagonalRun = d8::kDiagonal * static_cast<double>(g);
    const float* z = matrixB.data();
    return flow::sweepPointer(ctx, matrixB, [&](std::size_t i, int, int) {
        const float zc = z[i];
        // Only a lower neighbour can give the negative slope that decides
        // the code; the others are not divided out.
        float diff[8];
        unsigned lower = 0;
        for (int k = 0; k < 8; ++k) {
            diff[k] = z[i + nb.off[k]] - zc;
            lower |= (diff[k] < 0.0f ? 1u : 0u) << k;
        }
        double lowest = 999.0;
        float code = 0.0f;
        for (; lower != 0; lower &= lower - 1) {
            const int k = std::countr_zero(lower);
            const double s = d8::isDiagonal(k) ? static_cast<double>(diff[k]) / diagonalRun
                                               : static_cast<double>(diff[k] / g);
            if (s < lowest) {
                lowest = s;
                code = d8::code[k];
            }
        }
        return lowest < 0.0 ? code : 0.0f;
    });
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
