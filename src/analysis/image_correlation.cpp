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

// Runs `cell(x, y, lane)` over the pairs of a block of rows.
template <class Cell>
inline void overBlock(const float* xs, std::size_t xStride, const float* ys, std::size_t yStride,
                      int rows, int cols, Cell&& cell) {
    for (int r = 0; r < rows; ++r) {
        const float* xr = xs + static_cast<std::size_t>(r) * xStride;
        const float* yr = ys + static_cast<std::size_t>(r) * yStride;
        overRow(cols, [&](int c, int j) { cell(xr[c], yr[c], j); });
    }
}

// No background is NaN, which every value differs from.
float backgroundOrNone(std::optional<float> b) {
    return b.value_or(std::numeric_limits<float>::quiet_NaN());
}

// Rows of at most 2^18 cells (an image has at most 32,767 columns): both
// images' blocks stay in the cache between a block's two passes.
constexpr std::size_t kBlockCells = std::size_t{1} << 18;

}  // namespace

CorrelationSums::CorrelationSums(std::optional<float> firstBackground,
                                 std::optional<float> secondBackground)
    : b1_(backgroundOrNone(firstBackground)), b2_(backgroundOrNone(secondBackground)) {}

int CorrelationSums::blockRows(int cols) {
    return static_cast<int>(std::max<std::size_t>(1, kBlockCells / std::max(cols, 1)));
}

void CorrelationSums::addBlock(const float* xs, std::size_t xStride, const float* ys,
                               std::size_t yStride, int rows, int cols) {
    const float b1 = b1_, b2 = b2_;
    const auto enters = [b1, b2](float x, float y) {
        return x == x && y == y && x != b1 && y != b2;
    };
    // Pass 1 over the block: its count and sums. A block adds at most 2^18
    // single-precision values, so the sum of a value repeated is exact in
    // double (2^18 × 2^24 < 2^53), and so is the mean of a constant block:
    // an image constant over the pairs gives a sum of squares of exactly 0.
    std::int64_t count[kLanes] = {};
    double sx[kLanes] = {}, sy[kLanes] = {};
    overBlock(xs, xStride, ys, yStride, rows, cols, [&](float x, float y, int j) {
        const bool e = enters(x, y);
        count[j] += e;
        sx[j] += e ? static_cast<double>(x) : 0.0;
        sy[j] += e ? static_cast<double>(y) : 0.0;
    });
    const std::int64_t nb = laneSum(count);
    if (nb == 0) return;
    const double mxb = laneSum(sx) / static_cast<double>(nb);
    const double myb = laneSum(sy) / static_cast<double>(nb);

    // Pass 2 over the block: the sums about its means.
    double sxx[kLanes] = {}, syy[kLanes] = {}, sxy[kLanes] = {};
    overBlock(xs, xStride, ys, yStride, rows, cols, [&](float x, float y, int j) {
        const bool e = enters(x, y);
        const double dx = e ? static_cast<double>(x) - mxb : 0.0;
        const double dy = e ? static_cast<double>(y) - myb : 0.0;
        sxx[j] += dx * dx;
        syy[j] += dy * dy;
        sxy[j] += dx * dy;
    });

    // Merged with the blocks before: the sums move to the merged means.
    const double na = static_cast<double>(n_);
    const double n = na + static_cast<double>(nb);
    const double dx = mxb - mx_, dy = myb - my_;
    const double w = na * static_cast<double>(nb) / n;
    sxx_ = sxx_ + laneSum(sxx) + dx * dx * w;
    syy_ = syy_ + laneSum(syy) + dy * dy * w;
    sxy_ = sxy_ + laneSum(sxy) + dx * dy * w;
    const double share = static_cast<double>(nb) / n;  // 1 for the first block
    mx_ += dx * share;
    my_ += dy * share;
    n_ += nb;
}

CorrelationResult CorrelationSums::result() const {
    CorrelationResult res;
    res.n = n_;
    // No pair, or an image constant over the pairs (its sum exactly 0).
    if (!(sxx_ > 0.0) || !(syy_ > 0.0)) return res;
    // √(Sxx·Syy) of equal sums is the sum itself, so identical images give 1.
    res.r = std::clamp(sxy_ / std::sqrt(sxx_ * syy_), -1.0, 1.0);
    res.defined = std::isfinite(res.r);
    return res;
}

CorrelationResult pearsonCorrelation(const BorderedGrid& first, const BorderedGrid& second,
                                     std::optional<float> firstBackground,
                                     std::optional<float> secondBackground,
                                     const std::function<void(int, int)>& rowDone) {
    const int rows = first.rows(), cols = first.cols();
    const int block = CorrelationSums::blockRows(cols);
    const auto stride1 = static_cast<std::size_t>(first.width());
    const auto stride2 = static_cast<std::size_t>(second.width());
    CorrelationSums sums(firstBackground, secondBackground);
    for (int r = 1; r <= rows; r += block) {
        const int k = std::min(block, rows - r + 1);
        sums.addBlock(first.rowPtr(r) + 1, stride1, second.rowPtr(r) + 1, stride2, k, cols);
        if (rowDone)
            for (int i = r; i < r + k; ++i) rowDone(i, rows);
    }
    return sums.result();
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
