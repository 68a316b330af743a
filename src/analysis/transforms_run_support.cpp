/*
 * Passes row progress to the host as a fraction, and strips a grid's ring by copying its interior.
 */
#include "analysis/transforms_run_support.h"

#include <algorithm>

#include "host/host.h"

namespace kuv {

std::function<void(int row, int rows)> hostRowProgress() {
    return [](int row, int rows) {
        host().progress(static_cast<float>(row) / static_cast<float>(rows));
    };
}

BorderedGrid withoutRing(BorderedGrid&& bordered) {
    const int cols = bordered.cols();
    const int rows = bordered.rows();
    BorderedGrid inner(1, cols, 1, rows);
    for (int r = 1; r <= rows; ++r) {
        const float* from = bordered.rowPtr(r) + 1;
        std::copy(from, from + cols, inner.rowPtr(r));
    }
    // Both grids are in memory until this point, so the peak is about twice the image.
    bordered.release();
    return inner;
}

}  // namespace kuv
