/*
 * Does the arithmetic behind a bar chart: mapping between user and pixel coordinates, laying out
 * the bars, and turning a position into a read-out. For a read-out, the state built from the bar
 * data goes to readOutBin, and the bin found there goes with the same state to readOutText. Bins
 * count from 1, while the counts are stored from index 0.
 */
#include "raster/chart_scale.h"

#include <charconv>
#include <cmath>

namespace kuv {

ChartPoint userToPixel(const UserScale& s, double widthPx, double heightPx, double x, double y) {
    // A negative height turns the axis over: top 100 and height -100 put y = 100 at pixel 0 and y
    // = 0 at heightPx.
    return {(x - s.left) * widthPx / s.width, (y - s.top) * heightPx / s.height};
}

ChartPoint pixelToUser(const UserScale& s, double widthPx, double heightPx, double px, double py) {
    return {s.left + px * s.width / widthPx, s.top + py * s.height / heightPx};
}

namespace {

// Nearest whole number, halves to the even neighbour.
double nearestEven(double v) {
    return std::nearbyint(v);
}

std::int32_t wholeNumber(double v) {
    double r = nearestEven(v);
    // Negated so that NaN, which fails every comparison, also ends here and never reaches the
    // cast.
    if (!(r >= -2147483648.0)) return INT32_MIN;
    if (r > 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(r);
}

}  // namespace

BarChartState makeBarChartState(int numBins, double lowLimit, double barInt, double maxBin,
                                const std::vector<std::int32_t>& counts) {
    BarChartState s;
    s.numBins = numBins < 0 ? 0 : numBins;
    s.lowLimit = lowLimit;
    s.barInt = barInt;
    s.maxBin = wholeNumber(maxBin);
    s.counts.assign(static_cast<std::size_t>(s.numBins), 0);
    // Missing counts stay 0 and surplus ones are ignored.
    for (std::size_t i = 0; i < s.counts.size() && i < counts.size(); ++i) s.counts[i] = counts[i];
    return s;
}

std::vector<BarBox> barBoxes(int numBins, double lowLimit, double barInt, double maxBin,
                             const std::vector<std::int32_t>& counts) {
    std::vector<BarBox> boxes;
    for (int i = 1; i <= numBins; ++i) {
        const double count = static_cast<std::size_t>(i - 1) < counts.size()
                                 ? counts[static_cast<std::size_t>(i - 1)]
                                 : 0;
        boxes.push_back(
            {lowLimit + barInt * (i - 1), lowLimit + barInt * i, maxBin, maxBin - count});
    }
    return boxes;
}

bool chartHasReadOut(std::string_view caption) {
    return caption.find("Image Histogram") != std::string_view::npos;
}

std::optional<int> readOutBin(const BarChartState& s, double x) {
    if (s.barInt == 0 || !std::isfinite(s.barInt)) return std::nullopt;
    const double v = (x - s.lowLimit) / s.barInt;
    if (!std::isfinite(v)) return std::nullopt;
    // Rounding picks the nearest bar edge, not the bar under x: with lowLimit 0 and barInt 10, x =
    // 24 gives bin 2 and x = 26 gives bin 3.
    const double bin = nearestEven(v);
    if (!(bin > 0) || !(bin < s.numBins)) return std::nullopt;
    return static_cast<int>(bin);
}

std::string chartNumberText(double value) {
    if (value == 0) return "0";
    char buf[64];
    // Seven significant digits: 1234567.8 becomes 1234568.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    std::string text(buf, res.ptr);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

std::string readOutText(const BarChartState& s, int bin) {
    std::int32_t count = 0;
    if (bin >= 1 && static_cast<std::size_t>(bin) <= s.counts.size())
        count = s.counts[static_cast<std::size_t>(bin - 1)];
    // The label is the bin's upper edge: lowLimit 0, barInt 10 and bin 3 give "30: ".
    return chartNumberText(s.lowLimit + s.barInt * bin) + ": " + std::to_string(count) + " cells";
}

}  // namespace kuv
