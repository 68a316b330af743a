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
// order is fixed, so the result is the same on every run. A pair that does
// not enter adds 0, which leaves a sum as it is.
constexpr int kLanes = 4;

template <class T>
T laneSum(const T (&lane)[kLanes]) {
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

// Runs `cell(column, lane)` over the columns of a row, four at a time.
template <class Cell>
inline void overRow(int cols, Cell&& cell) {
    int c = 0;
    for (; c + kLanes <= cols; c += kLanes)
        for (int j = 0; j < kLanes; ++j) cell(c + j, j);
    // The last columns by constant lanes too, so the sums stay in registers.
    if (c < cols) cell(c, 0);
    if (c + 1 < cols) cell(c + 1, 1);
    if (c + 2 < cols) cell(c + 2, 2);
}

// No background is NaN, which every value differs from.
float backgroundOrNone(std::optional<float> b) {
    return b.value_or(std::numeric_limits<float>::quiet_NaN());
}

}  // namespace

CorrelationPasses::CorrelationPasses(std::optional<float> firstBackground,
                                     std::optional<float> secondBackground)
    : b1_(backgroundOrNone(firstBackground)), b2_(backgroundOrNone(secondBackground)) {}

void CorrelationPasses::firstPassRow(const float* xs, const float* ys, int cols) {
    const float b1 = b1_, b2 = b2_;
    const auto enters = [b1, b2](float x, float y) {
        return x == x && y == y && x != b1 && y != b2;
    };
    // The first pair that enters: an image is constant when no other pair
    // holds another value of it.
    for (int c = 0; c < cols && !found_; ++c)
        if (enters(xs[c], ys[c])) {
            x0_ = xs[c];
            y0_ = ys[c];
            found_ = true;
        }
    // The sums in locals for the row, so that they stay in registers.
    const float x0 = x0_, y0 = y0_;
    bool xVaries = xVaries_, yVaries = yVaries_;
    std::int64_t count[kLanes];
    double sx[kLanes], sy[kLanes];
    std::copy(count_, count_ + kLanes, count);
    std::copy(sx_, sx_ + kLanes, sx);
    std::copy(sy_, sy_ + kLanes, sy);
    overRow(cols, [&](int c, int j) {
        const float x = xs[c], y = ys[c];
        const bool e = enters(x, y);
        count[j] += e;
        sx[j] += e ? static_cast<double>(x) : 0.0;
        sy[j] += e ? static_cast<double>(y) : 0.0;
        xVaries |= e & (x != x0);
        yVaries |= e & (y != y0);
    });
    std::copy(count, count + kLanes, count_);
    std::copy(sx, sx + kLanes, sx_);
    std::copy(sy, sy + kLanes, sy_);
    xVaries_ = xVaries;
    yVaries_ = yVaries;
}

bool CorrelationPasses::startSecondPass() {
    if (!found_ || !xVaries_ || !yVaries_) return false;
    const double n = static_cast<double>(laneSum(count_));
    mx_ = laneSum(sx_) / n;
    my_ = laneSum(sy_) / n;
    second_ = true;
    return true;
}

void CorrelationPasses::secondPassRow(const float* xs, const float* ys, int cols) {
    const float b1 = b1_, b2 = b2_;
    const double mx = mx_, my = my_;
    double sxx[kLanes], syy[kLanes], sxy[kLanes];
    std::copy(sxx_, sxx_ + kLanes, sxx);
    std::copy(syy_, syy_ + kLanes, syy);
    std::copy(sxy_, sxy_ + kLanes, sxy);
    overRow(cols, [&](int c, int j) {
        const float x = xs[c], y = ys[c];
        const bool e = x == x && y == y && x != b1 && y != b2;
        const double dx = e ? static_cast<double>(x) - mx : 0.0;
        const double dy = e ? static_cast<double>(y) - my : 0.0;
        sxx[j] += dx * dx;
        syy[j] += dy * dy;
        sxy[j] += dx * dy;
    });
    std::copy(sxx, sxx + kLanes, sxx_);
    std::copy(syy, syy + kLanes, syy_);
    std::copy(sxy, sxy + kLanes, sxy_);
}

CorrelationResult CorrelationPasses::result() const {
    CorrelationResult res;
    res.n = laneSum(count_);
    if (!second_) return res;
    const double xx = laneSum(sxx_), yy = laneSum(syy_), xy = laneSum(sxy_);
    if (!(xx > 0.0) || !(yy > 0.0)) return res;
    // √(Sxx·Syy) of equal sums is the sum itself, so identical images give 1.
    res.r = std::clamp(xy / std::sqrt(xx * yy), -1.0, 1.0);
    res.defined = std::isfinite(res.r);
    return res;
}

CorrelationResult pearsonCorrelation(const BorderedGrid& first, const BorderedGrid& second,
                                     std::optional<float> firstBackground,
                                     std::optional<float> secondBackground,
                                     const std::function<void(int, int)>& rowDone) {
    const int rows = first.rows(), cols = first.cols();
    CorrelationPasses passes(firstBackground, secondBackground);
    for (int r = 1; r <= rows; ++r) {
        passes.firstPassRow(first.rowPtr(r) + 1, second.rowPtr(r) + 1, cols);
        if (rowDone) rowDone(r, 2 * rows);
    }
    if (passes.startSecondPass())
        for (int r = 1; r <= rows; ++r) {
            passes.secondPassRow(first.rowPtr(r) + 1, second.rowPtr(r) + 1, cols);
            if (rowDone) rowDone(rows + r, 2 * rows);
        }
    else if (rowDone)
        rowDone(2 * rows, 2 * rows);
    return passes.result();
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
