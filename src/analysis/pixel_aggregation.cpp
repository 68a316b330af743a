/*
 * Coarsens a grid by a whole factor f, with the matching header computed separately from the grid
 * data. Rows of blocks are split into strips over threads; each strip keeps its own sums and
 * writes only output rows belonging to its blocks, so the strips share nothing they both write.
 * Both functions use truncating division, so f must be at least 1, and an f larger than the image
 * gives no blocks.
 */
#include "analysis/pixel_aggregation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/rounding.h"
#include "raster/row_blocks.h"

namespace kuv {

ImageHeader aggregationExtent(const ImageHeader& in, int f) {
    // Fields not set below keep the input's values, gridRes included.
    ImageHeader o = in;
    o.cols = in.cols / f;
    o.rows = in.rows / f;
    const double c = in.gridRes;
    o.west = std::min(in.east, in.west);
    o.north = std::max(in.north, in.south);
    // Measured from the new column count, not from the input's east: with west 100, 10 columns,
    // cells of 0.5 and f = 3, three blocks remain and east is 100 + 3 × 3 × 0.5 = 104.5, where the
    // input reached 105.
    o.east = roundToDecimals(o.west + static_cast<double>(o.cols) * f * c, 2);
    o.south = roundToDecimals(o.north - static_cast<double>(o.rows) * f * c, 2);
    return o;
}

BorderedGrid aggregateBlocks(const BorderedGrid& input, int f, AggregationOutput output,
                             const std::function<void(int row, int rows)>& rowDone) {
    const int cols = input.cols();
    const int rows = input.rows();
    const int outCols = cols / f;
    const int outRows = rows / f;
    const float n = static_cast<float>(f) * static_cast<float>(f);
    // The zero fill is what the dropped edge cells of a Pattern grid keep, since no block ever
    // writes them.
    BorderedGrid out = output == AggregationOutput::Pattern
                           ? BorderedGrid(1, cols, 1, rows, 0.0f)
                           : BorderedGrid(1, outCols, 1, outRows, 0.0f);
    // Every row of blocks depends on its own input rows alone: the rows of
    // blocks go in strips over the threads, each filled by one thread, and
    // rowDone follows each of them in order on the calling thread.
    const auto blockRows = [&](int firstBlockRow, int endBlockRow) {
        // Declared inside the lambda so that each strip has its own; shared buffers would be
        // overwritten by other threads.
        std::vector<float> total(static_cast<std::size_t>(outCols));
        std::vector<double> sum(static_cast<std::size_t>(outCols));
        for (int j = firstBlockRow; j < endBlockRow; ++j) {
            // Block rows count from 1: with f = 3, block row 2 covers input rows 4 to 6.
            const int firstRow = f * (j - 1) + 1;
            // The single-precision totals of this row of blocks, each block's
            // cells row by row and west to east, as one block at a time would.
            std::fill(total.begin(), total.end(), 0.0f);
            for (int r = firstRow; r < firstRow + f; ++r) {
                // Skips the ring column, so v[k] is column k + 1 and block i covers k from i × f
                // to i × f + f - 1.
                const float* v = input.rowPtr(r) + 1;
                for (int i = 0; i < outCols; ++i) {
                    float t = total[static_cast<std::size_t>(i)];
                    for (int k = i * f; k < i * f + f; ++k) t += v[k];
                    total[static_cast<std::size_t>(i)] = t;
                }
            }
            float* o = out.rowPtr(j);
            switch (output) {
                case AggregationOutput::Mean:
                    for (int i = 0; i < outCols; ++i)
                        o[i] = static_cast<float>(
                            roundToDecimals(total[static_cast<std::size_t>(i)] / n, 4));
                    break;
                case AggregationOutput::Rms: {
                    // Two passes in double: the mean, then the mean square
                    // deviation from it.
                    std::fill(sum.begin(), sum.end(), 0.0);
                    for (int r = firstRow; r < firstRow + f; ++r) {
                        const float* v = input.rowPtr(r) + 1;
                        for (int i = 0; i < outCols; ++i)
                            for (int k = i * f; k < i * f + f; ++k)
                                sum[static_cast<std::size_t>(i)] += v[k];
                    }
                    // Divides by the full cell count, not one less: cells 1, 2, 3, 4 have mean 2.5
                    // and squares summing to 5, giving the root of 5 / 4, stored as 1.118.
                    const double cells = static_cast<double>(f) * f;
                    std::vector<double> mean(sum.size()), square(sum.size(), 0.0);
                    for (std::size_t i = 0; i < sum.size(); ++i) mean[i] = sum[i] / cells;
                    for (int r = firstRow; r < firstRow + f; ++r) {
                        const float* v = input.rowPtr(r) + 1;
                        for (int i = 0; i < outCols; ++i)
                            for (int k = i * f; k < i * f + f; ++k) {
                                const double d = v[k] - mean[static_cast<std::size_t>(i)];
                                square[static_cast<std::size_t>(i)] += d * d;
                            }
                    }
                    for (int i = 0; i < outCols; ++i)
                        o[i] = static_cast<float>(roundToDecimals(
                            std::sqrt(square[static_cast<std::size_t>(i)] / cells), 4));
                    break;
                }
                case AggregationOutput::Pattern:
                    for (int i = 0; i < outCols; ++i) {
                        // The mean is rounded before it is subtracted, which can show in the
                        // result: nine cells totalling 10 give 1.111, and a cell of 2 becomes
                        // 0.889, stored as 0.89.
                        const float m = static_cast<float>(
                            roundToDecimals(total[static_cast<std::size_t>(i)] / n, 3));
                        for (int r = firstRow; r < firstRow + f; ++r) {
                            const float* v = input.rowPtr(r) + 1;
                            float* d = out.rowPtr(r);
                            for (int k = i * f; k < i * f + f; ++k)
                                d[k] = static_cast<float>(roundToDecimals(v[k] - m, 2));
                        }
                    }
                    break;
            }
        }
    };
    speed::forEachStripInOrder(
        outRows,
        [&](long long first, long long end) {
            // Strips are half-open and count from 0, block rows from 1, so both ends shift by one.
            blockRows(static_cast<int>(first) + 1, static_cast<int>(end) + 1);
        },
        [&](long long first, long long end) {
            // Calling an empty std::function would throw, hence the test.
            if (rowDone)
                for (auto j = first; j < end; ++j) rowDone(static_cast<int>(j) + 1, outRows);
            return true;
        });
    return out;
}

}  // namespace kuv
