/*
 * Folds one image per call into a running per-cell maximum and the number of the image holding it,
 * so image 1 must come first to initialise both grids.
 */
#include "analysis/fuzzy_combination.h"

namespace kuv {

void combineFuzzyImage(const BorderedGrid& image, int number, BorderedGrid& highest,
                       BorderedGrid& assigned,
                       const std::function<void(int row, int rows)>& rowDone) {
    const int rows = image.rows();
    const int cols = image.cols();
    const float k = static_cast<float>(number);
    for (int r = 1; r <= rows; ++r) {
        // The + 1 skips the ring column, so index c means the same cell in all three rows.
        const float* v = image.rowPtr(r) + 1;
        float* hi = highest.rowPtr(r);
        float* as = assigned.rowPtr(r);
        if (number == 1) {
            for (int c = 0; c < cols; ++c) {
                hi[c] = v[c];
                as[c] = k;
            }
        } else {
            for (int c = 0; c < cols; ++c) {
                // A NaN compares false, so one in a later image replaces nothing.
                const bool greater = v[c] > hi[c];
                hi[c] = greater ? v[c] : hi[c];
                as[c] = greater ? k : as[c];
            }
        }
        if (rowDone) rowDone(r, rows);
    }
}

}  // namespace kuv
