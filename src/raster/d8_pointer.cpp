#include "raster/d8_pointer.h"

#include <cassert>
#include <cstddef>

#include "raster/file_tests.h"

namespace kuv {

template <class P>
void calcD8Pointer(const BorderedGrid& dem, const std::filesystem::path& /*demName*/,
                   Grid<P>& pointer, int firstRow, int lastRow, int firstCol, int lastCol,
                   float cellSize) {
    assert(pointer.colLo() == dem.colLo() && pointer.colHi() == dem.colHi() &&
           pointer.rowLo() == dem.rowLo() && pointer.rowHi() == dem.rowHi());
    assert(dem.contains(firstCol, firstRow) && dem.contains(lastCol, lastRow));
    if (lastRow < firstRow || lastCol < firstCol) return;

    // Cardinal slopes are single-precision quotients; diagonal ones divide
    // in double by 1.4142 × cellSize. Near-ties between the two depend on it.
    const double diagonalDistance = d8::kDiagonal * static_cast<double>(cellSize);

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
            for (int j = 1; j < span; ++j) {
                const float centre = zc[j];
                const auto cardinal = [&](float v) {
                    return static_cast<double>(static_cast<float>((v - centre) / cellSize));
                };
                const auto diagonal = [&](float v) {
                    return static_cast<double>(v - centre) / diagonalDistance;
                };
                // The steepest lower neighbour, the first in code order NE,
                // E, SE, S, SW, W, NW, N on ties; written out without
                // branches, since which neighbour is steeper is not
                // predictable.
                double minSlope = 999.0;
                unsigned dir = d8::None;
                const auto take = [&](double slope, unsigned code) {
                    const unsigned steeper = slope < minSlope ? ~0u : 0u;
                    minSlope = slope < minSlope ? slope : minSlope;
                    dir ^= (dir ^ code) & steeper;
                };
                take(diagonal(zn[j + 1]), d8::NE);
                take(cardinal(zc[j + 1]), d8::E);
                take(diagonal(zs[j + 1]), d8::SE);
                take(cardinal(zs[j]), d8::S);
                take(diagonal(zs[j - 1]), d8::SW);
                take(cardinal(zc[j - 1]), d8::W);
                take(diagonal(zn[j - 1]), d8::NW);
                take(cardinal(zn[j]), d8::N);
                p[j] = static_cast<P>(minSlope >= 0.0 ? d8::None : dir);
            }
        }
        // A single-row range has no span to divide by: it is done at once.
        float fraction =
            rowSpan == 0
                ? 1.0f
                : static_cast<float>(static_cast<double>(r) / static_cast<double>(rowSpan));
        updateProgress(fraction);
    }
}

template void calcD8Pointer<std::uint8_t>(const BorderedGrid&, const std::filesystem::path&,
                                          Grid<std::uint8_t>&, int, int, int, int, float);
template void calcD8Pointer<float>(const BorderedGrid&, const std::filesystem::path&, Grid<float>&,
                                   int, int, int, int, float);

}  // namespace kuv
