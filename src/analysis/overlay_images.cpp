/*
 * Combines two float images cell by cell and gathers the smallest finite result and the number of
 * non-finite ones. The operation is chosen once, outside the loops, and passed down as a lambda.
 * The whole-image path computes rows in parallel strips and merges their figures afterwards; the
 * single-row path shares the same row loop and merge step, so both give the same figures.
 */
#include "analysis/overlay_images.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "raster/row_strips.h"

namespace kuv {

namespace {

// One row of n cells; without a branch on the data.
template <class Op>
OverlayRow rowWith(const float* a, const float* b, float* o, std::size_t n, Op op) {
    double rowLo = INFINITY;
    std::size_t bad = 0;
    for (std::size_t c = 0; c < n; ++c) {
        const double v = op(static_cast<double>(a[c]), static_cast<double>(b[c]));
        const float f = static_cast<float>(v);
        o[c] = f;
        // Infinity and NaN give NaN here, so the test fails for them. It looks at the rounded
        // single: 1e30 × 1e30 is finite as a double but becomes infinite as a float, and counts as
        // bad.
        const bool finite = f - f == 0.0f;
        bad += finite ? 0 : 1;
        rowLo = finite && v < rowLo ? v : rowLo;
    }
    return OverlayRow{rowLo, bad};
}

// Calls f with the operation's rule as a function of two doubles.
template <class F>
auto withOperation(OverlayOperation operation, F&& f) {
    switch (operation) {
        case OverlayOperation::Addition:
            return f([](double a, double b) { return a + b; });
        case OverlayOperation::Subtraction:
            return f([](double a, double b) { return a - b; });
        case OverlayOperation::Multiplication:
            return f([](double a, double b) { return a * b; });
        case OverlayOperation::Division:
            return f([](double a, double b) { return a / b; });
        case OverlayOperation::Minimum:
            // A comparison with NaN is false, so b is taken: NaN with 3 gives 3, but 3 with NaN
            // gives NaN.
            return f([](double a, double b) { return a < b ? a : b; });
        case OverlayOperation::Maximum:
            return f([](double a, double b) { return a > b ? a : b; });
        case OverlayOperation::FirstCoversSecond:
            break;
    }
    // NaN is unequal to zero, so a NaN in the first image covers the second.
    return f([](double a, double b) { return a != 0.0 ? a : b; });
}

template <class Op>
OverlaySummary overlayWith(const LegacyGrid<float>& first, const LegacyGrid<float>& second,
                           LegacyGrid<float>& output,
                           const std::function<void(int row, int rows)>& rowDone, Op op) {
    const int rows = first.rows();
    const auto cols = static_cast<std::size_t>(std::max(first.cols(), 0));
    // The rows in strips over the cores, each row's smallest finite result
    // and count of other cells kept; they are combined, and the rows
    // reported, in row order on the calling thread.
    std::vector<OverlayRow> rowFigures(static_cast<std::size_t>(std::max(rows, 0)));
    speed::forEachRowStrip(
        rows,
        [&](int firstRow, int endRow) {
            // Strip bounds count from 0 with the end excluded, grid rows from 1: bounds 0 and 4
            // cover rows 1 to 4. Each row writes its own slot, so the strips need no lock.
            for (int r = firstRow + 1; r <= endRow; ++r)
                rowFigures[static_cast<std::size_t>(r - 1)] =
                    rowWith(first.data() + first.index(r, 1), second.data() + second.index(r, 1),
                            output.data() + output.index(r, 1), cols, op);
        },
        16);
    OverlaySummary s;
    for (int r = 1; r <= rows; ++r) {
        addOverlayRow(s, rowFigures[static_cast<std::size_t>(r - 1)]);
        if (rowDone) rowDone(r, rows);
    }
    return s;
}

}  // namespace

void addOverlayRow(OverlaySummary& s, const OverlayRow& row) {
    s.nonFinite += row.nonFinite;
    if (row.minimum < INFINITY) {
        // Until anyFinite is set, the initial minimum of 0 is ignored; otherwise a first row with
        // minimum 5 would leave 0.
        s.minimum = s.anyFinite && s.minimum < row.minimum ? s.minimum : row.minimum;
        s.anyFinite = true;
    }
}

OverlayRow overlayRow(const float* first, const float* second, OverlayOperation operation,
                      float* out, std::size_t n) {
    return withOperation(operation, [&](auto op) { return rowWith(first, second, out, n, op); });
}

OverlaySummary overlayImages(const LegacyGrid<float>& first, const LegacyGrid<float>& second,
                             OverlayOperation operation, LegacyGrid<float>& output,
                             const std::function<void(int row, int rows)>& rowDone) {
    return withOperation(operation,
                         [&](auto op) { return overlayWith(first, second, output, rowDone, op); });
}

}  // namespace kuv
