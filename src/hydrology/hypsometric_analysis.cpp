#include "hydrology/hypsometric_analysis.h"

#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "raster/number_text.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"

namespace kuv::basin {

namespace {

double twoDecimals(double x) {
    return nearestEven(x * 100.0) / 100.0;
}

}  // namespace

Hypsometry hypsometricAnalysis(const LegacyGrid<float>& dem, const LegacyGrid<float>* mask,
                               double basinValue, float gridRes,
                               const std::function<void(float)>& progress) {
    const int rows = dem.rows(), cols = dem.cols();
    Hypsometry h;
    h.basinValue = basinValue;
    const auto rowDone = [&](int r) {
        if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
    };
    // Runs body(z, inBasin) over row r; without a mask every cell is in.
    const auto overRow = [&](int r, auto&& body) {
        const float* z = &dem(r, 0);
        if (!mask) {
            for (int c = 1; c <= cols; ++c) body(z[c], true);
            return;
        }
        const float* m = &(*mask)(r, 0);
        for (int c = 1; c <= cols; ++c) body(z[c], static_cast<double>(m[c]) == basinValue);
    };
    // Both passes split their rows over the cores: the counts are whole
    // numbers, so the order they are added in cannot change them, and the
    // strips' extremes are joined in row order, so that of equal extremes
    // (0 and -0) the first in scan order is kept, as one scan keeps it. The
    // progress follows each pass, row by row, on the calling thread.
    std::mutex joining;
    struct Extremes {
        double cells, lo, hi;
    };
    std::map<int, Extremes> strips;
    speed::forEachRowStrip(rows, [&](int first, int end) {
        double cells = 0, lo = h.zMin, hi = h.zMax;
        for (int r = first + 1; r <= end; ++r)
            overRow(r, [&](float v, bool in) {
                const double z = v;
                cells += in ? 1.0 : 0.0;
                lo = in && z < lo ? z : lo;
                hi = in && z > hi ? z : hi;
            });
        const std::lock_guard<std::mutex> lock(joining);
        strips[first] = {cells, lo, hi};
    });
    for (const auto& [first, e] : strips) {
        h.cells += e.cells;
        h.zMin = e.lo < h.zMin ? e.lo : h.zMin;
        h.zMax = e.hi > h.zMax ? e.hi : h.zMax;
    }
    for (int r = 1; r <= rows; ++r) rowDone(r);
    const double g = static_cast<double>(gridRes);
    h.area = h.cells * g * g;
    if (h.cells == 0.0 || h.zMax == h.zMin) return h;
    // An infinite basin cell is an extreme, and would make the relief
    // infinite.
    h.nonFinite = !std::isfinite(h.zMin) || !std::isfinite(h.zMax);
    if (h.nonFinite) return h;

    // Each cell's relative height rounded to hundredths, and its class:
    // without a mask the classes of a row first (a loop without branches),
    // then the counts.
    const double relief = h.zMax - h.zMin;
    const double zMin = h.zMin;
    const auto classOf = [&](float v) {
        return nearestEven(twoDecimals((static_cast<double>(v) - zMin) / relief) * 100.0);
    };
    speed::forEachRowStrip(rows, [&](int first, int end) {
        std::array<double, 101> count{};
        std::vector<double> classes(static_cast<std::size_t>(cols) + 1);
        const auto add = [&](double k) {
            if (k >= 0.0 && k <= 100.0) count[static_cast<std::size_t>(k)] += 1.0;
        };
        for (int r = first + 1; r <= end; ++r) {
            const float* z = &dem(r, 0);
            if (mask) {
                const float* m = &(*mask)(r, 0);
                for (int c = 1; c <= cols; ++c)
                    if (static_cast<double>(m[c]) == basinValue) add(classOf(z[c]));
            } else {
                double* k = classes.data();
                for (int c = 1; c <= cols; ++c) k[c] = classOf(z[c]);
                for (int c = 1; c <= cols; ++c) add(k[c]);
            }
        }
        const std::lock_guard<std::mutex> lock(joining);
        for (std::size_t k = 0; k < count.size(); ++k) h.count[k] += count[k];
    });
    for (int r = 1; r <= rows; ++r) rowDone(r);
    // Between finite extremes every finite cell falls in a class; a NaN
    // cell, which the extremes passed over, falls in none.
    double classed = 0.0;
    for (const double n : h.count) classed += n;
    h.nonFinite = classed != h.cells;
    if (h.nonFinite) return h;

    h.above[100] = h.count[100] / h.cells;
    for (int k = 99; k >= 0; --k) {
        h.above[k] = h.above[k + 1] + h.count[k] / h.cells;
        h.integral += (h.above[k + 1] + h.above[k]) / 2.0 * 0.01;
    }
    h.integral *= 100.0;
    return h;
}

std::string hypsometricReport(const Hypsometry& h) {
    std::string t = "Hypsometric Analysis\r\n\r\n";
    t += "Basin Number: " + formatDouble(h.basinValue) + "\r\n";
    t += "Basin Relief: " + formatFixed(h.zMax - h.zMin, 1) + "\r\n";
    t += "Basin Area: " + formatFixed(h.area, 1) + "\r\n";
    t += "Hypsometric Integral: " + formatFixed(h.integral, 2) + "%\r\n\r\n";
    t += "Proportion of\tProportion of\r\n";
    t += "Basin Relief\tBasin Area\r\n";
    t += std::string(45, '-') + "\r\n";
    for (int k = 0; k <= 100; ++k)
        t += formatFixed(k / 100.0, 2) + "\t\t" + formatFixed(twoDecimals(h.above[k]), 2) + "\r\n";
    return t;
}

ChartDrawing hypsometricChart(const Hypsometry& h, const std::string& demName) {
    ChartDrawing d;
    d.widthTwips = 6000;
    d.heightTwips = 6000;
    d.scale = {-0.25, -0.25, 1.5, 1.5};
    d.line(0, 1, 0, -0.1);
    d.line(0, 1, 1.1, 1);
    for (int i = 0; i <= 11; ++i) {
        const double x = i / 10.0;
        d.line(x, 1, x, i % 2 == 0 ? 1.05 : 1.025);
    }
    for (int i = 10; i >= -1; --i) {
        const double y = i / 10.0;
        d.line(0, y, i % 2 == 0 ? -0.05 : -0.025, y);
    }
    d.text(0.1, -0.05, "Hypsometric Integral: " + formatFixed(h.integral, 2) + "%");
    const char* labels[6] = {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
    const double labelX[6] = {-0.03, 0.17, 0.37, 0.57, 0.77, 0.97};
    for (int i = 0; i < 6; ++i) d.text(labelX[i], 1.07, labels[i]);
    d.text(0, 1.15, "Proportion of Basin Area");
    const double labelY[6] = {0.98, 0.78, 0.58, 0.38, 0.18, -0.02};
    for (int i = 0; i < 6; ++i) d.text(-0.125, labelY[i], labels[i]);
    const char* letters = "ProportionofRelief";
    const double letterY[18] = {-0.1, -0.06, -0.02, 0.02, 0.06, 0.1,  0.14, 0.18, 0.22,
                                0.26, 0.34,  0.38,  0.46, 0.5,  0.54, 0.58, 0.62, 0.66};
    for (int i = 0; i < 18; ++i) d.text(-0.19, letterY[i], std::string(1, letters[i]));
    d.text(0, -0.19, "Hypsometric Analysis: " + demName, {}, 10, true);
    d.caption = demName;
    const ChartColour red{255, 0, 0};
    for (int k = 0; k < 100; ++k)
        d.line(h.above[k], 1 - k / 100.0, h.above[k + 1], 1 - (k + 1) / 100.0, red);
    return d;
}

}  // namespace kuv::basin
