#include "analysis/buffer.h"

#include <algorithm>

namespace kuv {

void classifyBuffer(const BorderedGrid& input, BorderedGrid& distance, float bufferSize,
                    float bufferValue, const std::function<void(float)>& progress) {
    const int cols = distance.cols(), rows = distance.rows();
    // Columns in strips, each strip row by row: the cells come out as the
    // column order gives them, and memory is read in order.
    constexpr int kStrip = 256;
    for (int c0 = 1; c0 <= cols; c0 += kStrip) {
        const int c1 = std::min(cols, c0 + kStrip - 1);
        for (int r = 1; r <= rows; ++r) {
            const float* in = input.rowPtr(r);
            float* d = distance.rowPtr(r);
            for (int c = c0; c <= c1; ++c) {
                const float v = d[c];
                d[c] = v == 0.0f ? in[c] : (v > bufferSize ? 0.0f : bufferValue);
            }
        }
        if (progress)
            for (int c = c0; c <= c1; ++c)
                progress(static_cast<float>(static_cast<double>(c) / cols));
    }
}

}  // namespace kuv
