/*
 * Turns three float bands into one grid of packed colours, working in place. A band can first be
 * scaled either straight from its lo and hi or between cut-offs that saturationCutoffs derives
 * from a histogram; the cut-offs must be taken before the band is stretched, since the stretch
 * overwrites its cells. packComposite then rounds and clamps the components and writes the result
 * over the red band.
 */
#include "analysis/rgb_composite.h"

#include <cmath>
#include <vector>

#include "raster/rounding.h"
#include "raster/split_rgb.h"

namespace kuv {

namespace {

using RowDone = std::function<void(int row, int rows)>;

template <class F>
void eachInteriorRow(BorderedGrid& band, const RowDone& rowDone, F&& cell) {
    const int rows = band.rows();
    const int cols = band.cols();
    for (int r = 1; r <= rows; ++r) {
        float* p = band.rowPtr(r) + 1;
        for (int c = 0; c < cols; ++c) p[c] = cell(p[c]);
        if (rowDone) rowDone(r, rows);
    }
}

}  // namespace

std::optional<double> saturationBinCount(float lo, float hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return std::nullopt;
    // Both ends round half to even: lo 0.5 and hi 2.5 give bins 0 to 2, so 3.
    const double bins = nearestEven(hi) - nearestEven(lo) + 1.0;
    return bins > 0.0 ? bins : 0.0;
}

void linearStretch(BorderedGrid& band, float lo, float hi, const RowDone& rowDone) {
    const float range = hi - lo;
    // Two finite floats can differ by more than a float holds, so the range is tested as well.
    if (range == 0.0f || !std::isfinite(range)) return;  // a zero range has no stretch
    eachInteriorRow(band, rowDone, [lo, range](float v) { return 255.0f * ((v - lo) / range); });
}

SaturationCutoffs saturationCutoffs(const BorderedGrid& band, float lo, float hi, double lowPercent,
                                    double highPercent, bool ignoreZeros) {
    if (ignoreZeros && lo == 0.0f) lo = 1.0f;
    SaturationCutoffs cut;
    cut.low = lo;
    cut.high = hi;
    const std::optional<double> binCount = saturationBinCount(lo, hi);
    // Tested before the bins are allocated; the caller then gets lo and hi, both marked not found.
    if (!binCount || *binCount <= 0.0 || *binCount > kMaxSaturationBins) return cut;

    const double first = nearestEven(lo);
    const double last = nearestEven(hi);
    const auto bins = static_cast<std::size_t>(*binCount);
    // Exact counts; a cell whose bin lies outside the histogram (NaN
    // included) is not counted.
    std::vector<std::uint64_t> count(bins, 0);
    const int rows = band.rows();
    const int cols = band.cols();
    for (int r = 1; r <= rows; ++r) {
        const float* p = band.rowPtr(r) + 1;
        for (int c = 0; c < cols; ++c) {
            const double k = nearestEven(p[c]);
            // The range test comes before the cast, so the index stays within the histogram.
            if (k >= first && k <= last) ++count[static_cast<std::size_t>(k - first)];
        }
    }
    // Uncounted cells stay in the divisor: if 4 of 10 cells are zeros left out, the percentages
    // end at 60 and a highPercent of 95 is not found.
    const double cells = static_cast<double>(rows) * static_cast<double>(cols);
    if (cells <= 0.0) return cut;
    const auto bin = [first](double t) { return static_cast<std::size_t>(nearestEven(t) - first); };

    // Cumulative counts and percentages along the counter t, lo + 1, lo + 2,
    // ... while t <= hi; a bin the counter never reaches stays at 0.
    std::vector<std::uint64_t> cumulative(bins, 0);
    std::vector<double> percent(bins, 0.0);
    const double top = hi;
    cumulative[0] = count[0];
    percent[0] = 100.0 * static_cast<double>(cumulative[0]) / cells;
    // With lo 0, hi 2 and counts 2, 3 and 5 in 10 cells, the percentages become 20, 50 and 100.
    for (double t = static_cast<double>(lo) + 1.0; t <= top; t += 1.0) {
        const std::size_t k = bin(t);
        cumulative[k] = cumulative[bin(t - 1.0)] + count[k];
        percent[k] = 100.0 * static_cast<double>(cumulative[k]) / cells;
    }

    // The cut-offs are counter values; one value never sets both.
    for (double t = lo; t <= top; t += 1.0) {
        const double pc = percent[bin(t)];
        // With percentages 20, 50, 100 and limits 10 and 15, t = 0 meets both but sets only low; t
        // = 1 sets high.
        if (!cut.lowFound && pc >= lowPercent) {
            cut.low = t;
            cut.lowFound = true;
        } else if (!cut.highFound && pc >= highPercent) {
            cut.high = t;
            cut.highFound = true;
        }
    }
    return cut;
}

void saturationStretch(BorderedGrid& band, const SaturationCutoffs& cutoffs,
                       const RowDone& rowDone) {
    const double low = cutoffs.low;
    const double high = cutoffs.high;
    const double range = high - low;
    if (range == 0.0 || !std::isfinite(range)) return;  // equal cut-offs: left as read
    // With cut-offs 10 and 60, 5 gives 0, 35 gives 127.5 and 80 gives 255; NaN fails both
    // comparisons and stays NaN.
    eachInteriorRow(band, rowDone, [low, high, range](float v) {
        double x = v;
        if (x < low) x = low;
        if (x > high) x = high;
        return static_cast<float>(255.0 * ((x - low) / range));
    });
}

std::int32_t colourComponent(float v) {
    const double r = nearestEven(v);
    // Written as a negation so that NaN gives 0 too; the limits come before the cast, which is
    // undefined for values out of range.
    if (!(r > 0.0)) return 0;
    if (r > 255.0) return 255;
    return static_cast<std::int32_t>(r);
}

void packComposite(BorderedGrid& red, const BorderedGrid& green, const BorderedGrid& blue,
                   const RowDone& rowDone) {
    const int rows = red.rows();
    const int cols = red.cols();
    for (int r = 1; r <= rows; ++r) {
        float* p = red.rowPtr(r) + 1;
        const float* g = green.rowPtr(r) + 1;
        const float* b = blue.rowPtr(r) + 1;
        // The largest packed value, 16777215, is below 2^24, so a float holds each colour exactly.
        for (int c = 0; c < cols; ++c)
            p[c] = static_cast<float>(
                rgb(colourComponent(p[c]), colourComponent(g[c]), colourComponent(b[c])));
        if (rowDone) rowDone(r, rows);
    }
    red.setRing(0.0f);
}

}  // namespace kuv
