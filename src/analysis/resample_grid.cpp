#include "analysis/resample_grid.h"

#include <algorithm>
#include <cmath>

#include "raster/rounding.h"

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

void resampleGrid(const BorderedGrid& source, const ImageHeader& sourceHeader,
                  BorderedGrid& destination, const ImageHeader& destinationHeader,
                  ResampleMethod method,
                  const std::function<void(int column, int columns)>& columnDone) {
    const Geometry s = geometryOf(sourceHeader);
    const Geometry d = geometryOf(destinationHeader);
    // S(c, r), 0-based, the ring at −1 and at cols and rows.
    const auto S = [&source](int c, int r) { return source(c + 1, r + 1); };
    const double xShift = (d.xmin - s.xmin) / s.cx, xScale = d.cx / s.cx;
    const double yShift = (s.ymax - d.ymax) / s.cy, yScale = d.cy / s.cy;
    for (int j = 0; j < d.cols; ++j) {
        const double x = d.xmin + d.cx * (j + 0.5);
        const bool columnInside = !(x < s.xmin || x > s.xmax);
        const double px0 = xShift + (j + 0.5) * xScale - 0.5;
        for (int i = 0; columnInside && i < d.rows; ++i) {
            const double y = d.ymax - d.cy * (i + 0.5);
            if (y < s.ymin || y > s.ymax) continue;
            double px = px0;
            double py = yShift + (i + 0.5) * yScale - 0.5;
            float& out = destination(j + 1, i + 1);
            switch (method) {
                case ResampleMethod::Nearest: {
                    const int c = static_cast<int>(clampTo(nearestEven(px), s.cols - 1));
                    const int r = static_cast<int>(clampTo(nearestEven(py), s.rows - 1));
                    out = S(c, r);
                    break;
                }
                case ResampleMethod::Bilinear: {
                    px = clampTo(px, s.cols - 1);
                    py = clampTo(py, s.rows - 1);
                    const int c = static_cast<int>(nearestEven(px));
                    const int r = static_cast<int>(nearestEven(py));
                    const float nearest = S(c, r);
                    if (px == c && py == r) {
                        out = nearest;
                        break;
                    }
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
                    const auto z = [&](int cc, int rr) {
                        const float v = S(cc, rr);
                        return static_cast<double>(v == kRing ? nearest : v);
                    };
                    out = static_cast<float>(
                        z(c0, r0) * (1 - dx) * (1 - dy) + z(c0 + 1, r0) * dx * (1 - dy) +
                        z(c0, r0 + 1) * (1 - dx) * dy + z(c0 + 1, r0 + 1) * dx * dy);
                    break;
                }
                case ResampleMethod::Cubic: {
                    px = clampTo(px, s.cols - 1);
                    py = clampTo(py, s.rows - 1);
                    const int c = static_cast<int>(std::floor(px));
                    const int r = static_cast<int>(std::floor(py));
                    const double dx = px - c, dy = py - r;
                    const float centre = S(c, r);
                    // The padded copy's value: 999999 outside the image.
                    const auto v = [&](int cc, int rr) {
                        const bool inside = cc >= 0 && cc < s.cols && rr >= 0 && rr < s.rows;
                        const float value = inside ? S(cc, rr) : kRing;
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
                    out = static_cast<float>(sum);
                    break;
                }
            }
        }
        if (columnDone) columnDone(j + 1, d.cols);
    }
}

}  // namespace kuv
