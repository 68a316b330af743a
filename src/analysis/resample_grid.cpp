#include "analysis/resample_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "raster/rounding.h"
#include "raster/row_blocks.h"

namespace kuv {

namespace {

constexpr float kRing = 999999.0f;

struct Geometry {
    double xmin, xmax, ymin, ymax, cx, cy;
    int cols, rows;
};

Geometry geometryOf(const ImageHeader& h) {
    Geometry g;
    g.cols = h.cols;
    g.rows = h.rows;
    g.xmin = std::min(h.east, h.west);
    g.xmax = std::max(h.east, h.west);
    g.ymin = std::min(h.north, h.south);
    g.ymax = std::max(h.north, h.south);
    g.cx = (g.xmax - g.xmin) / h.cols;
    g.cy = (g.ymax - g.ymin) / h.rows;
    return g;
}

double clampTo(double v, int last) {
    return v < 0.0 ? 0.0 : (v > last ? static_cast<double>(last) : v);
}

// The a = −1 kernel's weights for the offsets −1, 0, 1, 2.
void cubicWeights(double t, double w[4]) {
    w[0] = -t * (1.0 - t) * (1.0 - t);
    w[1] = 1.0 - 2.0 * t * t + t * t * t;
    w[2] = t * (1.0 + t - t * t);
    w[3] = -t * t * (1.0 - t);
}

}  // namespace

namespace {

// The values of one method at source position (px, py), as the header
// comment of resampleGrid describes them.
struct Sampler {
    const BorderedGrid& source;
    int cols, rows;

    float at(int c, int r) const { return source(c + 1, r + 1); }

    float bilinear(double px, double py) const {
        px = clampTo(px, cols - 1);
        py = clampTo(py, rows - 1);
        const int c = static_cast<int>(nearestEven(px));
        const int r = static_cast<int>(nearestEven(py));
        const float nearestValue = at(c, r);
        if (px == c && py == r) return nearestValue;
        int c0, r0;
        if (px >= c && py >= r) {
            c0 = c, r0 = r;
        } else if (px <= c && py >= r) {
            c0 = c - 1, r0 = r;
        } else if (px <= c && py <= r) {
            c0 = c - 1, r0 = r - 1;
        } else {
            c0 = c, r0 = r - 1;
        }
        const double dx = px - c0, dy = py - r0;
        // The ring and 999999 cells take the nearest cell's value.
        const auto z = [&](int cc, int rr) {
            const float v = at(cc, rr);
            return static_cast<double>(v == kRing ? nearestValue : v);
        };
        return static_cast<float>(z(c0, r0) * (1 - dx) * (1 - dy) + z(c0 + 1, r0) * dx * (1 - dy) +
                                  z(c0, r0 + 1) * (1 - dx) * dy + z(c0 + 1, r0 + 1) * dx * dy);
    }

    float cubic(double px, double py) const {
        px = clampTo(px, cols - 1);
        py = clampTo(py, rows - 1);
        const int c = static_cast<int>(std::floor(px));
        const int r = static_cast<int>(std::floor(py));
        const double dx = px - c, dy = py - r;
        const float centre = at(c, r);
        // The padded copy's value: 999999 outside the image, and 999999
        // taking the value at (c, r).
        const auto v = [&](int cc, int rr) {
            const bool inside = cc >= 0 && cc < cols && rr >= 0 && rr < rows;
            const float value = inside ? at(cc, rr) : kRing;
            return static_cast<double>(value == kRing ? centre : value);
        };
        double wx[4], wy[4];
        cubicWeights(dx, wx);
        cubicWeights(dy, wy);
        double sum = 0.0;
        for (int m = -1; m <= 2; ++m) {
            const double row = wx[0] * v(c - 1, r + m) + wx[1] * v(c, r + m) +
                               wx[2] * v(c + 1, r + m) + wx[3] * v(c + 2, r + m);
            sum += wy[m + 1] * row;
        }
        return static_cast<float>(sum);
    }
};

// The destination cells in bands of columns, each band row by row, so that
// both grids are read along their rows; every cell's value depends on its
// own position only, so the order changes nothing. The bands go in blocks
// over the threads (each band's cells written by one thread); after each
// block `columnDone` follows each of its bands with its last column, on the
// calling thread. makeValue() gives a band its own sampler (one that may
// keep state along the band's rows).
constexpr int kBand = 64;

template <class MakeValue>
void visitCells(const Geometry& s, const Geometry& d, BorderedGrid& destination,
                const std::function<void(int column, int columns)>& columnDone,
                MakeValue&& makeValue) {
    const double xShift = (d.xmin - s.xmin) / s.cx, xScale = d.cx / s.cx;
    const double yShift = (s.ymax - d.ymax) / s.cy, yScale = d.cy / s.cy;
    const auto band = [&](int j0) {
        auto value = makeValue();
        const int j1 = std::min(d.cols, j0 + kBand);
        for (int i = 0; i < d.rows; ++i) {
            const double y = d.ymax - d.cy * (i + 0.5);
            if (!(y >= s.ymin && y <= s.ymax)) continue;  // outside (or no number)
            const double py = yShift + (i + 0.5) * yScale - 0.5;
            float* out = destination.rowPtr(i + 1) + 1;
            for (int j = j0; j < j1; ++j) {
                const double x = d.xmin + d.cx * (j + 0.5);
                if (!(x >= s.xmin && x <= s.xmax)) continue;
                out[j] = value(j, xShift + (j + 0.5) * xScale - 0.5, py);
            }
        }
    };
    const long long bands = (d.cols + kBand - 1) / kBand;
    speed::forEachBlockOfStrips(
        bands,
        [&](long long first, long long end) {
            for (auto b = first; b < end; ++b) band(static_cast<int>(b) * kBand);
        },
        [&](long long first, long long end) {
            if (columnDone)
                for (auto b = first; b < end; ++b)
                    columnDone(std::min<int>(d.cols, static_cast<int>(b + 1) * kBand), d.cols);
            return true;
        });
}

}  // namespace

void resampleGrid(const BorderedGrid& source, const ImageHeader& sourceHeader,
                  BorderedGrid& destination, const ImageHeader& destinationHeader,
                  ResampleMethod method,
                  const std::function<void(int column, int columns)>& columnDone) {
    const Geometry s = geometryOf(sourceHeader);
    const Geometry d = geometryOf(destinationHeader);
    const Sampler sampler{source, s.cols, s.rows};
    switch (method) {
        case ResampleMethod::Nearest: {
            // The nearest column depends on the column alone and the nearest
            // row on the row alone: each is found once (the half-even
            // rounded, clamped position; the tests hold it to a cell-by-cell
            // transcription).
            std::vector<int> column(static_cast<std::size_t>(d.cols), 0);
            const double xShift = (d.xmin - s.xmin) / s.cx, xScale = d.cx / s.cx;
            for (int j = 0; j < d.cols; ++j) {
                const double px = xShift + (j + 0.5) * xScale - 0.5;
                if (px == px)
                    column[static_cast<std::size_t>(j)] =
                        static_cast<int>(clampTo(nearestEven(px), s.cols - 1));
            }
            visitCells(s, d, destination, columnDone, [&] {
                // The source row of the last py seen along the band.
                return
                    [&, rowPy = std::numeric_limits<double>::quiet_NaN(),
                     row = static_cast<const float*>(nullptr)](int j, double, double py) mutable {
                        if (!(py == rowPy)) {
                            rowPy = py;
                            row = source.rowPtr(
                                      static_cast<int>(clampTo(nearestEven(py), s.rows - 1)) + 1) +
                                  1;
                        }
                        return row[column[static_cast<std::size_t>(j)]];
                    };
            });
            break;
        }
        case ResampleMethod::Bilinear:
            visitCells(s, d, destination, columnDone, [&] {
                return [&](int, double px, double py) { return sampler.bilinear(px, py); };
            });
            break;
        case ResampleMethod::Cubic:
            visitCells(s, d, destination, columnDone, [&] {
                return [&](int, double px, double py) { return sampler.cubic(px, py); };
            });
            break;
    }
}

}  // namespace kuv
