#include "depressions/error_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kuv {

void gaussianFilter(std::uint8_t buffer, BorderedGrid& matFilter, const BorderedGrid& matImage,
                    StochasticState& state) {
    const int h = buffer;
    const int cols = state.numCols;
    const int rows = state.numRows;
    const double sigma = h / 4.0;
    const int size = 2 * h + 1;

    // The weights, i (column offset) outer and j (row offset) inner; their
    // sum in single precision in the same order; each quotient in single.
    std::vector<float> kernel(static_cast<std::size_t>(size) * size);
    float total = 0.0f;
    const double twoSigma = 2.0 * sigma;
    const double norm = std::sqrt((2.0 * 3.141592654) * (sigma * sigma));
    for (int i = -h; i <= h; ++i)
        for (int j = -h; j <= h; ++j) {
            const double d = std::sqrt(static_cast<double>(i * i + j * j));
            const float w = static_cast<float>(std::exp(-(d * d) / (twoSigma * twoSigma)) / norm);
            kernel[static_cast<std::size_t>((i + h) * size + (j + h))] = w;
            total += w;
        }
    std::vector<float> weight(kernel.size());
    for (std::size_t k = 0; k < kernel.size(); ++k) weight[k] = kernel[k] / total;

    // The mirrored copy, columns -h..cols-1+h, rows -h..rows-1+h.
    BorderedGrid padded(-h, cols - 1 + h, -h, rows - 1 + h);
    for (int r = 0; r < rows; ++r)
        std::memcpy(&padded(0, r), &matImage(0, r), sizeof(float) * static_cast<std::size_t>(cols));
    for (int a = 1; a <= h; ++a)
        for (int r = 0; r < rows; ++r) {
            padded(-a, r) = matImage(a, r);
            padded(cols - 1 + a, r) = matImage(cols - 1 - a, r);
        }
    for (int a = 1; a <= h; ++a)
        for (int c = 0; c < cols; ++c) {
            padded(c, -a) = matImage(c, a);
            padded(c, rows - 1 + a) = matImage(c, rows - 1 - a);
        }
    for (int a = 1; a <= h; ++a)
        for (int b = 1; b <= h; ++b) {
            padded(-a, -b) = matImage(a, b);
            padded(-a, rows - 1 + b) = matImage(a, rows - 1 - b);
            padded(cols - 1 + a, -b) = matImage(cols - 1 - a, b);
            padded(cols - 1 + a, rows - 1 + b) = matImage(cols - 1 - a, rows - 1 - b);
        }

    // The window sums, each in its own order: i outer, j inner. Whole rows
    // of cells are advanced together through the window, so that the inner
    // loop runs over neighbouring cells (and on vectors) while every cell's
    // additions keep that order.
    std::vector<float> sum(static_cast<std::size_t>(cols));
    for (int r = 0; r < rows; ++r) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int i = -h; i <= h; ++i)
            for (int j = -h; j <= h; ++j) {
                const float w = weight[static_cast<std::size_t>((i + h) * size + (j + h))];
                const float* src = &padded(i, r + j);
                for (int c = 0; c < cols; ++c) sum[static_cast<std::size_t>(c)] += src[c] * w;
            }
        float* out = &matFilter(0, r);
        for (int c = 0; c < cols; ++c) {
            const float v = sum[static_cast<std::size_t>(c)];
            out[c] = v;
            if (v > state.filterMax) state.filterMax = v;
            if (v < state.filterMin) state.filterMin = v;
        }
    }
}

}  // namespace kuv
