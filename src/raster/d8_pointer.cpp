#include "raster/d8_pointer.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <type_traits>

namespace kuv {

namespace {

void codesOfRow(const float* __restrict zn, const float* __restrict zc, const float* __restrict zs,
                int count, float cellSize, float* __restrict out) {
    // Cardinal slopes are single-precision quotients; diagonal ones divide
    // in double by 1.4142 × cellSize. Near-ties between the two depend on it.
    const double diagonalDistance = d8::kDiagonal * static_cast<double>(cellSize);
    // Every slope of every cell is formed, and the steepest is chosen by
    // selects rather than branches, so that the loop runs on vectors; the
    // code is carried as a double beside the slope, in lanes of one width.
    for (int j = 0; j < count; ++j) {
        const float centre = zc[j];
        double minSlope = 999.0;
        double dir = d8::None;
        // The steepest lower neighbour, the first in code order NE, E, SE,
        // S, SW, W, NW, N on ties.
        const auto take = [&](double slope, double code) {
            const bool steeper = slope < minSlope;
            dir = steeper ? code : dir;
            minSlope = steeper ? slope : minSlope;
        };
        const auto cardinal = [&](float v) {
            return static_cast<double>(static_cast<float>((v - centre) / cellSize));
        };
        const auto diagonal = [&](float v) {
            return static_cast<double>(v - centre) / diagonalDistance;
        };
        take(diagonal(zn[j + 1]), d8::NE);
        take(cardinal(zc[j + 1]), d8::E);
        take(diagonal(zs[j + 1]), d8::SE);
        take(cardinal(zs[j]), d8::S);
        take(diagonal(zs[j - 1]), d8::SW);
        take(cardinal(zc[j - 1]), d8::W);
        take(diagonal(zn[j - 1]), d8::NW);
        take(cardinal(zn[j]), d8::N);
        out[j] = static_cast<float>(minSlope >= 0.0 ? 0.0 : dir);
    }
}

}  // namespace

template <class P>
void d8PointerRow(const float* zn, const float* zc, const float* zs, int count, float cellSize,
                  P* out) {
    if constexpr (std::is_same_v<P, float>) {
        codesOfRow(zn, zc, zs, count, cellSize, out);
    } else {
        // Codes are formed as floats a block at a time, then narrowed.
        constexpr int kBlock = 512;
        float codes[kBlock];
        for (int j0 = 0; j0 < count; j0 += kBlock) {
            const int n = std::min(kBlock, count - j0);
            codesOfRow(zn + j0, zc + j0, zs + j0, n, cellSize, codes);
            for (int j = 0; j < n; ++j) out[j0 + j] = static_cast<P>(codes[j]);
        }
    }
}

template void d8PointerRow<std::uint8_t>(const float*, const float*, const float*, int, float,
                                         std::uint8_t*);
template void d8PointerRow<float>(const float*, const float*, const float*, int, float, float*);

template <class P>
void calcD8Pointer(const BorderedGrid& dem, const std::filesystem::path& /*demName*/,
                   Grid<P>& pointer, int firstRow, int lastRow, int firstCol, int lastCol,
                   float cellSize, const ProgressFn& progress) {
    assert(pointer.colLo() == dem.colLo() && pointer.colHi() == dem.colHi() &&
           pointer.rowLo() == dem.rowLo() && pointer.rowHi() == dem.rowHi());
    assert(dem.contains(firstCol, firstRow) && dem.contains(lastCol, lastRow));
    if (lastRow < firstRow || lastCol < firstCol) return;

    const int span = lastCol - firstCol;
    const int rowSpan = lastRow - firstRow;
    for (int r = firstRow; r <= lastRow; ++r) {
        P* p = pointer.data() + dem.index(firstCol, r);
        if (r == firstRow || r == lastRow || span < 2) {
            for (int j = 0; j <= span; ++j) p[j] = static_cast<P>(d8::Ring);
        } else {
            // The three rows of the cells' windows, from column firstCol.
            const float* zn = dem.data() + dem.index(firstCol, r - 1);
            const float* zc = dem.data() + dem.index(firstCol, r);
            const float* zs = dem.data() + dem.index(firstCol, r + 1);
            p[0] = static_cast<P>(d8::Ring);
            p[span] = static_cast<P>(d8::Ring);
            d8PointerRow(zn + 1, zc + 1, zs + 1, span - 1, cellSize, p + 1);
        }
        // A single-row range has no span to divide by: it is done at once.
        if (progress)
            progress(rowSpan == 0 ? 1.0f
                                  : static_cast<float>(static_cast<double>(r) /
                                                       static_cast<double>(rowSpan)));
    }
}

template void calcD8Pointer<std::uint8_t>(const BorderedGrid&, const std::filesystem::path&,
                                          Grid<std::uint8_t>&, int, int, int, int, float,
                                          const ProgressFn&);
template void calcD8Pointer<float>(const BorderedGrid&, const std::filesystem::path&, Grid<float>&,
                                   int, int, int, int, float, const ProgressFn&);

}  // namespace kuv
