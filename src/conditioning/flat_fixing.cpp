#include "conditioning/flat_fixing.h"

#include "conditioning/flat_scan.h"
#include "raster/d8_pointer.h"

namespace kuv {

void fixFlatCells(BorderedGrid& matrixB, BorderedGrid& Z, float flatIncrement) {
    const int cols = matrixB.cols(), rows = matrixB.rows(), width = matrixB.width();
    if (cols <= 0 || rows <= 0) return;
    std::ptrdiff_t off[8];
    for (int k = 0; k < 8; ++k) off[k] = static_cast<std::ptrdiff_t>(d8::dr[k]) * width + d8::dc[k];

    BorderedGrid marks(matrixB.colLo(), matrixB.colHi(), matrixB.rowLo(), matrixB.rowHi(), 0.0f);
    const float* B = matrixB.data();
    float* M = marks.data();
    for (int r = 1; r <= rows; ++r) {
        const bool edgeRow = r == 1 || r == rows;
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = matrixB.index(c, r);
            const float z = B[i];
            bool equal = false, lower = false;
            for (int k = 0; k < 8; ++k) {
                const float e = B[i + off[k]];
                equal |= e == z;
                lower |= e < z;
            }
            if (!equal)
                M[i] = -999.0f;
            else if (lower || edgeRow || c == 1 || c == cols)
                M[i] = flatIncrement;
            else
                M[i] = 0.0f;
        }
    }

    FlatScanner(marks, matrixB, &Z, flatIncrement, FlatScanRules::fillFixing(flatIncrement))
        .scanUntilStable();

    float* Bw = matrixB.data();
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i0 = matrixB.index(0, r);
        for (int c = 1; c <= cols; ++c)
            if (M[i0 + c] > 0.0f) Bw[i0 + c] = Bw[i0 + c] + M[i0 + c];
    }
}

}  // namespace kuv
