#include "georeferencing/resampling.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "raster/image_io.h"
#include "raster/ring_value.h"
#include "raster/rounding.h"
#include "raster/row_blocks.h"

namespace kuv {

namespace {

// What the per-cell rule needs of the input, computed once.
struct InputFrame {
    const float* cells;  // row 0, column 0 of the bordered grid
    std::size_t width;   // cols + 2
    double west, east, north, south;
    double icw, ich;  // cell width and height
    int cols, rows;

    explicit InputFrame(const BorderedGrid& g, const GridExtent& in)
        : cells(g.data()),
          width(static_cast<std::size_t>(g.width())),
          west(in.west),
          east(in.east),
          north(in.north),
          south(in.south),
          icw((in.east - in.west) / in.cols),
          ich((in.north - in.south) / in.rows),
          cols(in.cols),
          rows(in.rows) {}

    float at(int c, int r) const {
        return cells[static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c)];
    }

    int clampCol(double u) const {
        const double n = nearestEven(u);
        if (n < 1) return 1;
        if (n > cols) return cols;
        return static_cast<int>(n);
    }
    int clampRow(double v) const {
        const double n = nearestEven(v);
        if (n < 1) return 1;
        if (n > rows) return rows;
        return static_cast<int>(n);
    }

    // The cell's value at (x, y), both finite.
    template <ResampleMethod method>
    float value(float background, double x, double y) const {
        if (x < west || x > east || y < south || y > north) return background;
        const double u = (x - west) / icw + 0.5;
        const double v = (north - y) / ich + 0.5;
        if constexpr (method == ResampleMethod::Nearest) {
            return at(clampCol(u), clampRow(v));
        } else {
            // u and v lie in [0.5, cols + 0.5] and [0.5, rows + 0.5]: the
            // truncation is the floor, and the block lies within the ring
            // (the guard keeps a rounding at an edge from stepping beyond).
            int c0 = static_cast<int>(u);
            int r0 = static_cast<int>(v);
            if (c0 > cols) c0 = cols;
            if (r0 > rows) r0 = rows;
            const double dx = u - c0;
            const double dy = v - r0;
            const float* p0 = cells + static_cast<std::size_t>(r0) * width + c0;
            const float* p1 = p0 + width;
            float p00 = p0[0];
            // On a cell's position exactly (u and v whole, so within 1..cols
            // and 1..rows) the cell's own value, which is also the nearest.
            if (dx == 0 && dy == 0) return p00;
            float p10 = p0[1];
            float p01 = p1[0];
            float p11 = p1[1];
            // Missing values (the ring, or 999999 inside) take the nearest
            // cell's value; rare, so the nearest cell is found only then.
            if ((p00 == kRingValue) | (p10 == kRingValue) | (p01 == kRingValue) |
                (p11 == kRingValue)) {
                const float nearest = at(clampCol(u), clampRow(v));
                if (p00 == kRingValue) p00 = nearest;
                if (p10 == kRingValue) p10 = nearest;
                if (p01 == kRingValue) p01 = nearest;
                if (p11 == kRingValue) p11 = nearest;
            }
            const double sum = ((1 - dx) * (1 - dy)) * p00 + (dx * (1 - dy)) * p10 +
                               (dy * (1 - dx)) * p01 + (dx * dy) * p11;
            return static_cast<float>(sum);
        }
    }

    float value(ResampleMethod method, float background, double x, double y) const {
        return method == ResampleMethod::Nearest
                   ? value<ResampleMethod::Nearest>(background, x, y)
                   : value<ResampleMethod::Bilinear>(background, x, y);
    }

    // One output row from the input positions of its points, in passes over
    // blocks of the row: the first works out every cell's position, outside
    // test and (for the bilinear blend) block and weights with the
    // operations of value<method> in their order, without branches, on
    // vectors; the second gathers the input values; for the bilinear blend a
    // third blends on vectors and the few cells on an input cell's position
    // or with a missing value in their block take value<method>'s own
    // answer. So every cell has the bits of value<method> (resamplePoint,
    // the tests' oracle); false, with the row unfinished, when any point is
    // not finite.
    template <ResampleMethod method>
    bool fillRow(float* out, const double* inX, const double* inY, int n, float background) const {
        constexpr int kBlock = 256;
        constexpr double kLargest = std::numeric_limits<double>::max();
        // The flags are doubles, made by selects between constants, so that
        // the pass runs on vectors of doubles throughout.
        alignas(16) int col[kBlock], row[kBlock];
        alignas(16) double state[kBlock], onCell[kBlock];
        alignas(16) double w00[kBlock], w10[kBlock], w01[kBlock], w11[kBlock], special[kBlock];
        alignas(16) float g00[kBlock], g10[kBlock], g01[kBlock], g11[kBlock];
        const double colsD = cols, rowsD = rows;
        // Kept in locals: the stores into the row cannot then make the
        // compiler read them again.
        const float* const grid = cells;
        const std::size_t stride = width;
        for (int start = 0; start < n; start += kBlock) {
            const int m = n - start < kBlock ? n - start : kBlock;
            const double* xs = inX + start;
            const double* ys = inY + start;
            float* o = out + start;
            for (int k = 0; k < m; ++k) {
                const double x = xs[k];
                const double y = ys[k];
                // 1 inside, 0 outside (the outside test of value<method>,
                // the same for every finite point), 2 not finite.
                double in = x >= west ? 1.0 : 0.0;
                in = x <= east ? in : 0.0;
                in = y >= south ? in : 0.0;
                in = y <= north ? in : 0.0;
                in = std::fabs(x) <= kLargest ? in : 2.0;
                in = std::fabs(y) <= kLargest ? in : 2.0;
                state[k] = in;
                const double u = (x - west) / icw + 0.5;
                const double v = (north - y) / ich + 0.5;
                if constexpr (method == ResampleMethod::Nearest) {
                    // clampCol and clampRow; a point outside, or one not
                    // finite (NaN fails both tests), gives some cell of the
                    // grid, never used.
                    double cn = nearestEven(u);
                    cn = cn >= 1 ? cn : 1;
                    cn = cn <= colsD ? cn : colsD;
                    double rn = nearestEven(v);
                    rn = rn >= 1 ? rn : 1;
                    rn = rn <= rowsD ? rn : rowsD;
                    col[k] = static_cast<int>(cn);
                    row[k] = static_cast<int>(rn);
                } else {
                    // The truncation with the guard of value<Bilinear>,
                    // bounded first so that a point outside converts too.
                    double cu = u > 0 ? u : 0;
                    cu = cu > colsD ? colsD : cu;
                    double rv = v > 0 ? v : 0;
                    rv = rv > rowsD ? rowsD : rv;
                    const int c0 = static_cast<int>(cu);
                    const int r0 = static_cast<int>(rv);
                    const double dx = u - c0;
                    const double dy = v - r0;
                    col[k] = c0;
                    row[k] = r0;
                    const double on = dx == 0 ? 1.0 : 0.0;
                    onCell[k] = dy == 0 ? on : 0.0;
                    w00[k] = (1 - dx) * (1 - dy);
                    w10[k] = dx * (1 - dy);
                    w01[k] = dy * (1 - dx);
                    w11[k] = dx * dy;
                }
            }
            if constexpr (method == ResampleMethod::Nearest) {
                for (int k = 0; k < m; ++k) {
                    if (state[k] > 1) return false;
                    const float value = grid[static_cast<std::size_t>(row[k]) * stride +
                                             static_cast<std::size_t>(col[k])];
                    o[k] = state[k] != 0 ? value : background;
                }
            } else {
                // The four values of every block (a point outside reads a
                // block of the grid too, never used)...
                for (int k = 0; k < m; ++k) {
                    if (state[k] > 1) return false;
                    const float* p0 = grid + static_cast<std::size_t>(row[k]) * stride +
                                      static_cast<std::size_t>(col[k]);
                    g00[k] = p0[0];
                    g10[k] = p0[1];
                    g01[k] = p0[stride];
                    g11[k] = p0[stride + 1];
                }
                // ...the blend, or the background, on vectors, marking the
                // cells on an input cell's position and the blocks that hold
                // a missing value...
                for (int k = 0; k < m; ++k) {
                    const double p00 = g00[k], p10 = g10[k], p01 = g01[k], p11 = g11[k];
                    const double sum = w00[k] * p00 + w10[k] * p10 + w01[k] * p01 + w11[k] * p11;
                    o[k] = static_cast<float>(state[k] == 0 ? background : sum);
                    double mark = p00 == kRingValue ? 1.0 : 0.0;
                    mark = p10 == kRingValue ? 1.0 : mark;
                    mark = p01 == kRingValue ? 1.0 : mark;
                    mark = p11 == kRingValue ? 1.0 : mark;
                    mark = onCell[k] != 0 ? 1.0 : mark;
                    special[k] = state[k] == 0 ? 0.0 : mark;
                }
                // ...and those cells as value<method> has them.
                for (int k = 0; k < m; ++k)
                    if (special[k] != 0)
                        o[k] = onCell[k] != 0 ? g00[k] : value<method>(background, xs[k], ys[k]);
            }
        }
        return true;
    }
};

}  // namespace

float resamplePoint(const BorderedGrid& input, const GridExtent& in, ResampleMethod method,
                    float backgroundValue, double x, double y, bool& placed) {
    placed = std::isfinite(x) && std::isfinite(y);
    if (!placed) return backgroundValue;
    return InputFrame(input, in).value(method, backgroundValue, x, y);
}

bool resampleGrid(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                  const GridExtent& out, const GridExtent& in, ResampleMethod method,
                  const RowMapping& map, const RowProgress& progress) {
    const InputFrame frame(input, in);
    const int n = out.cols;
    std::vector<double> xs(static_cast<std::size_t>(n));
    for (int c = 1; c <= n; ++c) xs[static_cast<std::size_t>(c - 1)] = sampleX(out, c);

    // The rows go in strips over the threads, each row filled by one thread
    // from its own positions, and are told in order from the calling thread;
    // the first row (0-based) with a point that cannot be placed, or
    // out.rows when none.
    std::atomic<int> failedRow{out.rows};
    const bool ok = speed::forEachStripInOrder(
        out.rows,
        [&](long long first, long long end) {
            std::vector<double> inX(static_cast<std::size_t>(n));
            std::vector<double> inY(static_cast<std::size_t>(n));
            for (auto i = static_cast<int>(first); i < end; ++i) {
                if (i > failedRow.load(std::memory_order_relaxed)) return;
                const int r = i + 1;
                map(sampleY(out, r), xs.data(), n, inX.data(), inY.data());
                float* row = output.rowPtr(r) + (1 - output.colLo());
                const bool filled = method == ResampleMethod::Nearest
                                        ? frame.fillRow<ResampleMethod::Nearest>(
                                              row, inX.data(), inY.data(), n, backgroundValue)
                                        : frame.fillRow<ResampleMethod::Bilinear>(
                                              row, inX.data(), inY.data(), n, backgroundValue);
                if (!filled) {
                    int seen = failedRow.load(std::memory_order_relaxed);
                    while (i < seen && !failedRow.compare_exchange_weak(seen, i)) {
                    }
                    return;
                }
            }
        },
        [&](long long first, long long end) {
            // Progress after each row done, in order, up to a failed row.
            const int failed = failedRow.load();
            for (auto i = static_cast<int>(first); i < end; ++i) {
                if (i >= failed) return false;
                if (progress) progress(i + 1, out.rows);
            }
            return true;
        });
    input.release();
    return ok;
}

}  // namespace kuv
