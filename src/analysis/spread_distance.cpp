/*
 * Rewrites an image in place as the spreading engine's start grid, with sources at 0 and the rest
 * at the ceiling, and tests friction values.
 */
#include "analysis/spread_distance.h"

#include <cstddef>

namespace kuv {

namespace {

template <class IsStart>
void makeStart(BorderedGrid& grid, IsStart&& isStart) {
    const int rows = grid.rows(), cols = grid.cols();
    for (int r = 0; r <= rows + 1; ++r) {
        float* d = grid.rowPtr(r);
        const bool ringRow = r == 0 || r == rows + 1;
        for (int c = 0; c <= cols + 1; ++c) {
            const bool ring = ringRow || c == 0 || c == cols + 1;
            // The ring is ruled out before isStart is asked, so its fill value can't become a
            // source.
            d[c] = (!ring && isStart(d[c])) ? 0.0f : kSpreadCeiling;
        }
    }
}

}  // namespace

void makeSpreadStart(BorderedGrid& grid) {
    makeStart(grid, [](float v) { return v != 0.0f; });
}

void makeBufferStart(BorderedGrid& grid, float background) {
    makeStart(grid, [background](float v) { return v != background; });
}

// The negated test also catches NaN, which fails each comparison; ring cells are not looked at.
bool frictionIsUsable(const BorderedGrid& friction) {
    for (int r = 1; r <= friction.rows(); ++r) {
        const float* f = friction.rowPtr(r);
        for (int c = 1; c <= friction.cols(); ++c)
            if (!(f[c] >= 0.0f)) return false;
    }
    return true;
}

}  // namespace kuv
