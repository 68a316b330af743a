#include "analysis/overlay_images.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "raster/row_strips.h"

namespace kuv {

namespace {

template <class Op>
OverlaySummary overlayWith(const LegacyGrid<float>& first, const LegacyGrid<float>& second,
                           LegacyGrid<float>& output,
                           const std::function<void(int row, int rows)>& rowDone, Op op) {
    OverlaySummary s;
    const int rows = first.rows();
    const int cols = first.cols();
    // The rows in strips over the cores, each row's smallest finite result
    // and count of other cells kept; they are combined, and the rows
    // reported, in row order on the calling thread.
    std::vector<double> rowLos(static_cast<std::size_t>(std::max(rows, 0)));
    std::vector<std::size_t> bads(rowLos.size());
    speed::forEachRowStrip(
        rows,
        [&](int firstRow, int endRow) {
            for (int r = firstRow + 1; r <= endRow; ++r) {
                const float* a = first.data() + first.index(r, 1);
                const float* b = second.data() + second.index(r, 1);
                float* o = output.data() + output.index(r, 1);
                // Without a branch on the data.
                double rowLo = INFINITY;
                std::size_t bad = 0;
                for (int c = 0; c < cols; ++c) {
                    const double v = op(static_cast<double>(a[c]), static_cast<double>(b[c]));
                    const float f = static_cast<float>(v);
                    o[c] = f;
                    const bool finite = f - f == 0.0f;
                    bad += finite ? 0 : 1;
                    rowLo = finite && v < rowLo ? v : rowLo;
                }
                rowLos[static_cast<std::size_t>(r - 1)] = rowLo;
                bads[static_cast<std::size_t>(r - 1)] = bad;
            }
        },
        16);
    double lo = 0.0;
    for (int r = 1; r <= rows; ++r) {
        const double rowLo = rowLos[static_cast<std::size_t>(r - 1)];
        s.nonFinite += bads[static_cast<std::size_t>(r - 1)];
        if (rowLo < INFINITY) {
            lo = s.anyFinite && lo < rowLo ? lo : rowLo;
            s.anyFinite = true;
        }
        if (rowDone) rowDone(r, rows);
    }
    s.minimum = lo;
    return s;
}

}  // namespace

OverlaySummary overlayImages(const LegacyGrid<float>& first, const LegacyGrid<float>& second,
                             OverlayOperation operation, LegacyGrid<float>& output,
                             const std::function<void(int row, int rows)>& rowDone) {
    switch (operation) {
        case OverlayOperation::Addition:
            return overlayWith(first, second, output, rowDone,
                               [](double a, double b) { return a + b; });
        case OverlayOperation::Subtraction:
            return overlayWith(first, second, output, rowDone,
                               [](double a, double b) { return a - b; });
        case OverlayOperation::Multiplication:
            return overlayWith(first, second, output, rowDone,
                               [](double a, double b) { return a * b; });
        case OverlayOperation::Division:
            return overlayWith(first, second, output, rowDone,
                               [](double a, double b) { return a / b; });
        case OverlayOperation::Minimum:
            return overlayWith(first, second, output, rowDone,
                               [](double a, double b) { return a < b ? a : b; });
        case OverlayOperation::Maximum:
            return overlayWith(first, second, output, rowDone,
                               [](double a, double b) { return a > b ? a : b; });
        case OverlayOperation::FirstCoversSecond:
            break;
    }
    return overlayWith(first, second, output, rowDone,
                       [](double a, double b) { return a != 0.0 ? a : b; });
}

}  // namespace kuv
