#include "conditioning/stream_burning.h"

#include <cmath>

#include "host/host.h"

namespace kuv {

namespace {

void columnProgress(int c, int cols) {
    host().progress(static_cast<float>(c) / static_cast<float>(cols));
}

}  // namespace

void burnStreamsSimple(BorderedGrid& dem, const BorderedGrid& streams, float decrement) {
    const int cols = dem.cols(), rows = dem.rows();
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r)
            if (streams(c, r) != 0.0f) dem(c, r) = dem(c, r) - decrement;
        columnProgress(c, cols);
    }
}

void burnStreamsGradient(BorderedGrid& dem, const BorderedGrid& distance, float cellSize,
                         float decrement, float decayCoefficient) {
    const int cols = dem.cols(), rows = dem.rows();
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            const float ratio = cellSize / (cellSize + distance(c, r));
            const double lowering =
                static_cast<double>(decrement) *
                std::pow(static_cast<double>(ratio), static_cast<double>(decayCoefficient));
            dem(c, r) = static_cast<float>(static_cast<double>(dem(c, r)) - lowering);
        }
        columnProgress(c, cols);
    }
}

}  // namespace kuv
