// D8 and Rho8 pointer grids: the code of each cell's steepest strictly lower
// neighbour, held in single precision with -99 on the ring, or in bytes with
// 99 on the ring; and the random field of Rho8 and FRho8.
//
// D8 is the steepest-descent pointer of O'Callaghan and Mark (1984, "The
// extraction of drainage networks from digital elevation data"); Rho8 is
// that of Fairfield and Leymarie (1991, "Drainage networks from grid digital
// elevation models"), the diagonal distance (2 - r) cell sizes for the
// cell's random number r.

#include <algorithm>
#include <bit>
#include <type_traits>
#include <vector>

#include "host/host.h"  // uniformSingle
#include "hydrology/d8_rho8_rows.h"
#include "hydrology/grid_passes.h"
#include "hydrology/routing_engine.h"
#include "raster/d8_pointer.h"
#include "raster/neighbours.h"
#include "raster/row_blocks.h"
#include "raster/speed_paths.h"

namespace kuv {

namespace {

// One row of the Rho8 rule, in the copy for AVX2 where the processor has
// it (d8_rho8_pointer_avx2.cpp).
void rho8Row(const float* __restrict zn, const float* __restrict zc, const float* __restrict zs,
             const float* __restrict rv, int count, float g, float* __restrict out) {
    if (speed::useAvx2())
        rho8RowAvx2(zn, zc, zs, rv, count, g, out);
    else
        rho8RowRule(zn, zc, zs, rv, count, g, out);
}

// The pointer sweep of flow::sweepPointerRows over the cores: the rows are
// independent, so strips of them go to the threads, and the calling thread
// reports the progress after each row in order, the two ring rows included,
// as the plain sweep does. rowRule(zn, zc, zs, r, out, scratch) writes the
// codes of row r; `scratch` is a strip's own row of `cols` floats.
template <class P, class RowRule>
Grid<P> stripPointerRows(const RoutingContext& ctx, const BorderedGrid& dem, P ring,
                         RowRule&& rowRule) {
    Grid<P> out(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi());
    const int rows = ctx.totalRow;
    const std::size_t width = static_cast<std::size_t>(ctx.totalCol) + 2;
    const float* z = dem.data();
    P* p = out.data();
    // Items of a few rows, at least stripCells() cells, so that a small grid
    // goes to few threads.
    const long long lines = static_cast<long long>(rows) + 2;
    const long long group = std::max<long long>(1, stripCells() / static_cast<long long>(width));
    auto firstRow = [&](long long item) { return std::min(lines, item * group); };
    speed::forEachStripInOrder((lines + group - 1) / group,
                               [&](long long first, long long end) {
                                   std::vector<float> scratch;
                                   for (long long r = firstRow(first); r < firstRow(end); ++r) {
                                       P* row = p + static_cast<std::size_t>(r) * width;
                                       if (r == 0 || r == rows + 1) {
                                           std::fill(row, row + width, ring);
                                           continue;
                                       }
                                       const float* zc = z + static_cast<std::size_t>(r) * width;
                                       row[0] = ring;
                                       row[width - 1] = ring;
                                       rowRule(zc - width + 1, zc + 1, zc + width + 1,
                                               static_cast<int>(r), row + 1, scratch);
                                   }
                               },
                               [&](long long first, long long end) {
                                   for (long long r = firstRow(first); r < firstRow(end); ++r)
                                       flow::progressAfterRow(ctx, static_cast<int>(r));
                                   return true;
                               });
    return out;
}

// The system's D8 rule, a row at a time: slopes are (neighbour - cell) /
// distance, the difference in single precision; for the cardinal neighbours
// a single-precision quotient by the cell size, for the diagonal ones a
// double quotient by 1.4142 cell sizes; the first of equally steep lower
// neighbours in code order wins.
template <class P>
Grid<P> d8Sweep(const RoutingContext& ctx, const BorderedGrid& matrixB, P ring) {
    return stripPointerRows(
        ctx, matrixB, ring,
        [&](const float* zn, const float* zc, const float* zs, int, P* out, std::vector<float>&) {
            d8PointerRow(zn, zc, zs, ctx.totalCol, ctx.gridRes, out);
        });
}

// The Rho8 rule a row at a time; byte codes are the row's single-precision
// codes converted.
template <class P>
Grid<P> rho8Sweep(const RoutingContext& ctx, const BorderedGrid& matrixB,
                  const Grid<float>& randomField, P ring) {
    return stripPointerRows(
        ctx, matrixB, ring,
        [&](const float* zn, const float* zc, const float* zs, int r, P* out,
            std::vector<float>& codes) {
            const float* rv = randomField.empty() ? nullptr : &randomField(1, r);
            if constexpr (std::is_same_v<P, float>) {
                rho8Row(zn, zc, zs, rv, ctx.totalCol, ctx.gridRes, out);
            } else {
                codes.resize(static_cast<std::size_t>(ctx.totalCol));
                rho8Row(zn, zc, zs, rv, ctx.totalCol, ctx.gridRes, codes.data());
                for (int j = 0; j < ctx.totalCol; ++j)
                    out[j] = static_cast<P>(codes[static_cast<std::size_t>(j)]);
            }
        });
}

}  // namespace

BorderedGrid createPointerD8(const RoutingContext& ctx, const BorderedGrid& matrixB) {
    return d8Sweep(ctx, matrixB, kPointerRing);
}

PointerGrid createPointerD8Codes(const RoutingContext& ctx, const BorderedGrid& matrixB) {
    return d8Sweep(ctx, matrixB, d8::Ring);
}

BorderedGrid createPointerRho8(const RoutingContext& ctx, const BorderedGrid& matrixB,
                               const Grid<float>& randomField) {
    return rho8Sweep(ctx, matrixB, randomField, kPointerRing);
}

PointerGrid createPointerRho8Codes(const RoutingContext& ctx, const BorderedGrid& matrixB,
                                   const Grid<float>& randomField) {
    return rho8Sweep(ctx, matrixB, randomField, d8::Ring);
}

Grid<float> drawRandomField(int totalCol, int totalRow, std::mt19937& generator) {
    Grid<float> field(1, totalCol, 1, totalRow);
    for (int r = 1; r <= totalRow; ++r) {
        float* row = field.rowPtr(r);
        for (int c = 0; c < totalCol; ++c) {
            const float u = uniformSingle(generator);
            const float scaled = u * 1000.0f;
            row[c] = static_cast<float>(static_cast<double>(static_cast<int>(scaled)) / 1000.0);
        }
    }
    return field;
}

}  // namespace kuv
