#include "analysis/zscore_transform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "raster/row_strips.h"

namespace kuv {

namespace {

// Columns are handled in strips: each strip is walked row by row, so that
// consecutive reads stay in the same cache lines, and the progress of its
// columns is reported once the strip is done.
constexpr int kStrip = 64;

// Adds a column's cells and their squares to the sums, top to bottom. Kept
// out of line: inlined beside the progress call, one sum was kept in memory
// and every addition waited on a store and a load, over three times as slow
// as the two chains of additions themselves.
[[gnu::noinline]] void addColumn(const float* column, int rows, double& sum, double& sumOfSquares) {
    double s = sum;
    double q = sumOfSquares;
    for (int r = 0; r < rows; ++r) {
        const double v = column[r];
        s += v;
        q += v * v;
    }
    sum = s;
    sumOfSquares = q;
}

void reportColumns(const ProgressFn& progress, int firstCol, int lastCol, int cols) {
    if (!progress) return;
    for (int c = firstCol; c <= lastCol; ++c)
        progress(static_cast<float>(c) / static_cast<float>(cols));
}

}  // namespace

std::optional<ZScoreStatistics> zScoreStatistics(const BorderedGrid& grid,
                                                 const ProgressFn& progress, bool* finite) {
    const int cols = grid.cols();
    const int rows = grid.rows();
    // The sums follow the column-by-column order exactly: column c's cells
    // are added top to bottom before column c + 1's. A strip of columns is
    // first copied row by row into a column-major buffer, so that the grid
    // is read along its rows and each column's cells lie together.
    std::vector<float> strip(static_cast<std::size_t>(kStrip) * static_cast<std::size_t>(rows));
    double sum = 0.0;
    double sumOfSquares = 0.0;
    for (int c0 = 1; c0 <= cols; c0 += kStrip) {
        const int width = std::min(cols, c0 + kStrip - 1) - c0 + 1;
        for (int r = 1; r <= rows; ++r) {
            const float* row = grid.rowPtr(r) + (c0 - grid.colLo());
            for (int k = 0; k < width; ++k)
                strip[static_cast<std::size_t>(k) * static_cast<std::size_t>(rows) +
                      static_cast<std::size_t>(r - 1)] = row[k];
        }
        for (int k = 0; k < width; ++k) {
            const float* column = strip.data() + static_cast<std::size_t>(k) * rows;
            addColumn(column, rows, sum, sumOfSquares);
            if (progress) progress(static_cast<float>(c0 + k) / static_cast<float>(cols));
        }
    }
    // At most 32,767² cells of at most 3.4e38: the sum stays below 4e47 and
    // the sum of squares below 1.3e86.
    if (finite) *finite = std::isfinite(sum) && std::isfinite(sumOfSquares);
    const std::int64_t n = static_cast<std::int64_t>(rows) * cols;
    if (n - 1 <= 0) return std::nullopt;
    const double count = static_cast<double>(n);
    const double mean = sum / count;
    const double variance = (sumOfSquares - count * (mean * mean)) / (count - 1.0);
    if (!(variance > 0.0)) return std::nullopt;
    ZScoreStatistics stats;
    stats.mean = mean;
    stats.sd = static_cast<float>(std::sqrt(variance));
    return stats;
}

void applyZScores(BorderedGrid& grid, const ZScoreStatistics& stats, const ProgressFn& progress) {
    const int cols = grid.cols();
    const int rows = grid.rows();
    const double mean = stats.mean;
    const double sd = stats.sd;
    // Each cell depends on itself only, so strips of rows over the cores
    // give the same cells as the column-by-column walk; the progress of
    // every column follows in column order on the calling thread.
    speed::forEachRowStrip(
        rows,
        [&](int first, int end) {
            for (int r = first + 1; r <= end; ++r) {
                float* row = grid.rowPtr(r) + (1 - grid.colLo());
                for (int k = 0; k < cols; ++k)
                    row[k] = static_cast<float>((static_cast<double>(row[k]) - mean) / sd);
            }
        },
        16);
    reportColumns(progress, 1, cols, cols);
}

}  // namespace kuv
