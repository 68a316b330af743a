#include "depressions/pit_fill.h"

#include "raster/neighbours.h"

namespace kuv {

void pitFill(LegacyGrid<double>& matrixB) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    if (rows == 1 && cols == 1) return;
    const d8::Offsets off(cols + 2);
    double* z = matrixB.data();
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = matrixB.index(r, 1);
        for (int c = 1; c <= cols; ++c, ++i) {
            const double zc = z[i];
            bool pit = true;
            double lowest = 9999999.0;
            for (int k = 0; k < 8; ++k) {
                const double zn = z[i + off[k]];
                if (zn <= zc) {
                    pit = false;
                    break;
                }
                if (zn < lowest) lowest = zn;
            }
            if (pit) z[i] = lowest;
        }
    }
}

}  // namespace kuv
