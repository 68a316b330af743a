#include "analysis/image_correlation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "raster/number_text.h"
#include "raster/rounding.h"

namespace kuv {

namespace {

// Column c of a row adds to lane c mod 4, and the lanes are added up at the
// end, (0 + 1) + (2 + 3): independent sums keep the adder busy, and the
// order is fixed, so the result is the same on every run.
constexpr int kLanes = 4;

double laneSum(const double (&lane)[kLanes]) {
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

}  // namespace

CorrelationResult pearsonCorrelation(const BorderedGrid& first, const BorderedGrid& second,
                                     std::optional<float> firstBackground,
                                     std::optional<float> secondBackground,
                                     const std::function<void(int, int)>& rowDone) {
    const int rows = first.rows(), cols = first.cols();
    // No background is NaN, which every value differs from.
    const float b1 = firstBackground.value_or(std::numeric_limits<float>::quiet_NaN());
    const float b2 = secondBackground.value_or(std::numeric_limits<float>::quiet_NaN());
    const auto enters = [b1, b2](float x, float y) {
        return x == x && y == y && x != b1 && y != b2;
    };

    // Pass 1: the number of pairs, the sums for the means and the ranges.
    std::int64_t n = 0;
    double sx[kLanes] = {}, sy[kLanes] = {};
    float xLo = std::numeric_limits<float>::infinity(), xHi = -xLo, yLo = xLo, yHi = -xLo;
    for (int r = 1; r <= rows; ++r) {
        const float* xs = first.rowPtr(r) + 1;
        const float* ys = second.rowPtr(r) + 1;
        for (int c = 0; c < cols; ++c) {
            const float x = xs[c], y = ys[c];
            if (!enters(x, y)) continue;
            ++n;
            sx[c % kLanes] += x;
            sy[c % kLanes] += y;
            xLo = std::min(xLo, x);
            xHi = std::max(xHi, x);
            yLo = std::min(yLo, y);
            yHi = std::max(yHi, y);
        }
        if (rowDone) rowDone(r, 2 * rows);
    }
    CorrelationResult result;
    result.n = n;
    if (n == 0 || !(xLo < xHi) || !(yLo < yHi)) {
        if (rowDone) rowDone(2 * rows, 2 * rows);
        return result;
    }
    const double mx = laneSum(sx) / static_cast<double>(n);
    const double my = laneSum(sy) / static_cast<double>(n);

    // Pass 2: the centred sums of squares and products.
    double sxx[kLanes] = {}, syy[kLanes] = {}, sxy[kLanes] = {};
    for (int r = 1; r <= rows; ++r) {
        const float* xs = first.rowPtr(r) + 1;
        const float* ys = second.rowPtr(r) + 1;
        for (int c = 0; c < cols; ++c) {
            const float x = xs[c], y = ys[c];
            if (!enters(x, y)) continue;
            const double dx = static_cast<double>(x) - mx;
            const double dy = static_cast<double>(y) - my;
            sxx[c % kLanes] += dx * dx;
            syy[c % kLanes] += dy * dy;
            sxy[c % kLanes] += dx * dy;
        }
        if (rowDone) rowDone(rows + r, 2 * rows);
    }
    const double xx = laneSum(sxx), yy = laneSum(syy), xy = laneSum(sxy);
    if (!(xx > 0.0) || !(yy > 0.0)) return result;
    // √(Sxx·Syy) of equal sums is the sum itself, so identical images give 1.
    result.r = std::clamp(xy / std::sqrt(xx * yy), -1.0, 1.0);
    result.defined = std::isfinite(result.r);
    return result;
}

std::optional<double> correlationTStatistic(const CorrelationResult& res) {
    if (std::fabs(res.r) == 1.0) return 9999.0;
    if (res.n <= 2) return std::nullopt;
    const double t = res.r / std::sqrt((1.0 - res.r * res.r) / static_cast<double>(res.n - 2));
    return roundToDecimals(t, 2);
}

std::string correlationReport(const CorrelationResult& res, const std::string& firstText,
                              const std::string& secondText) {
    const std::optional<double> t = correlationTStatistic(res);
    std::string s;
    s += "\t\tPearson's Correlation Co-efficient Test\r\n";
    s += "\r\n";
    s += "First Image:\t\t\t" + firstText + "\r\n";
    s += "Second Image:\t\t\t" + secondText + "\r\n";
    s += "\r\n";
    s += "Pearson's Correlation Co-efficient:\t" + formatFixed(roundToDecimals(res.r, 3), 3) +
         "\r\n";
    s += "\r\n";
    s += "Test for Significance\r\n";
    s += std::string(65, '-') + "\r\n";
    s += "t-Statistic:\t\t\t" + (t ? formatFixed(*t, 2) : std::string("undefined")) + "\r\n";
    s += "Degrees of Freedom:\t\t" + std::to_string(res.n - 2) + "\r\n";
    s += "Alpha:\t\t\t\t0.05\r\n";
    s += "Critical Value:\t\t\t1.96\r\n";
    s += "\r\n";
    if (!t)
        s += "The t-statistic is undefined for fewer than three pairs of cells; the significance "
             "cannot be tested.";
    else if (std::fabs(*t) > 1.96)
        s += "The t-statistic is beyond +/- critical value. Therefore, the correlation "
             "co-efficient is significant.";
    else
        s += "The t-statistic is within +/- crical value. Therefore, the correlation "
             "co-efficient is not significant.";
    return s;
}

}  // namespace kuv
