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

    // Neighbour offsets in code order NE, E, SE, S, SW, W, NW, N. Both grids
    // share one layout, so one offset addresses a cell in either.
    const d8::Offsets offset(dem.width());
    // Cardinal slopes are single-precision quotients; diagonal ones divide
    // in double by 1.4142 × cellSize. Near-ties between the two depend on it.
    const double diagonalDistance = d8::kDiagonal * static_cast<double>(cellSize);

    const float* z0 = dem.data();
    P* p0 = pointer.data();
    const int rowSpan = lastRow - firstRow;
    for (int r = firstRow; r <= lastRow; ++r) {
        const std::size_t rowStart = dem.index(firstCol, r);
        const float* z = z0 + rowStart;
        P* p = p0 + rowStart;
        const bool ringRow = (r == firstRow || r == lastRow);
        for (int c = firstCol; c <= lastCol; ++c, ++z, ++p) {
            if (ringRow || c == firstCol || c == lastCol) {
                *p = static_cast<P>(d8::Ring);
                continue;
            }
            const float centre = *z;
            double minSlope = 999.0;
            std::uint8_t dir = d8::None;
            for (int k = 0; k < 8; ++k) {
                const float drop = z[offset[k]] - centre;
                double slope;
                if (!d8::isDiagonal(k)) {  // E, S, W, N
                    slope = static_cast<float>(drop / cellSize);
                } else {  // NE, SE, SW, NW
                    slope = static_cast<double>(drop) / diagonalDistance;
                }
                if (slope < minSlope) {
                    minSlope = slope;
                    dir = d8::code[k];
                }
            }
            *p = static_cast<P>(minSlope >= 0.0 ? d8::None : dir);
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
