/*
 * Lowers a DEM's data cells in place, column by column, either by a fixed amount on stream cells
 * or by an amount that fades with distance.
 */
#include "conditioning/stream_burning.h"

#include <cmath>

namespace kuv {

namespace {

// An empty callback is skipped; c counts finished columns from 1, so the last one reports exactly
// 1.
void columnProgress(const ProgressFn& progress, int c, int cols) {
    if (progress) progress(static_cast<float>(c) / static_cast<float>(cols));
}

}  // namespace

void burnStreamsSimple(BorderedGrid& dem, const BorderedGrid& streams, float decrement,
                       const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows();
    for (int c = 1; c <= cols; ++c) {
        // Starting at 1 leaves the border ring unchanged.
        for (int r = 1; r <= rows; ++r)
            if (streams(c, r) != 0.0f) dem(c, r) = dem(c, r) - decrement;
        columnProgress(progress, c, cols);
    }
}

void burnStreamsGradient(BorderedGrid& dem, const BorderedGrid& distance, float cellSize,
                         float decrement, float decayCoefficient, const ProgressFn& progress) {
    const int cols = dem.cols(), rows = dem.rows();
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            // With cell size 10, distance 30 and coefficient 0.5, the ratio is 0.25 and the cell
            // drops by half the decrement.
            const float ratio = cellSize / (cellSize + distance(c, r));
            const double lowering =
                static_cast<double>(decrement) *
                std::pow(static_cast<double>(ratio), static_cast<double>(decayCoefficient));
            dem(c, r) = static_cast<float>(static_cast<double>(dem(c, r)) - lowering);
        }
        columnProgress(progress, c, cols);
    }
}

}  // namespace kuv
