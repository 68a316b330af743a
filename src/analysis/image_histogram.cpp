#include "analysis/image_histogram.h"

#include <algorithm>
#include <cmath>

#include "raster/number_text.h"

namespace kuv {

HistogramLayout histogramLayout(float lowest, float highest, float binSize) {
    HistogramLayout l;
    l.lowest = lowest;
    l.highest = highest;
    l.binSize = binSize;
    const float x = std::fabs(highest - lowest) / binSize;
    // ⌊x⌋ + 1 bins: more than the cap when x reaches it (or is no number).
    if (!(x < static_cast<float>(kMaxHistogramBins))) return l;
    l.numBins = static_cast<int>(std::floor(x)) + 1;
    l.upperEdge = lowest + binSize * static_cast<float>(l.numBins);
    return l;
}

namespace {

// The bin of every cell of a row, 0 for a cell that is not counted: a
// select per cell rather than a branch, so the loop runs on vectors. The
// bin is taken before the select and kept at most numBins, so that neither
// a value outside the range nor one that is no number is ever converted.
template <bool Masked>
void rowBins(const float* values, const float* mask, float maskValue, int cols,
             const HistogramLayout& l, std::int32_t* bins) {
    const float lo = l.lowest, hi = l.highest, bin = l.binSize;
    const float top = static_cast<float>(l.numBins);
    for (int c = 0; c < cols; ++c) {
        const float v = values[c];
        bool counted = v >= lo && v <= hi;
        if constexpr (Masked) counted = counted && mask[c] == maskValue;
        float k = std::fabs(v - lo) / bin + 1.0f;
        k = k < top ? k : top;
        k = counted ? k : 0.0f;
        bins[c] = static_cast<std::int32_t>(k);  // k ≥ 1 when counted: the floor
    }
}

}  // namespace

HistogramCounter::HistogramCounter(const HistogramLayout& layout)
    : layout_(layout),
      stride_(static_cast<std::size_t>(std::max(layout.numBins, 0)) + 1),
      split_(4 * stride_, 0) {}

void HistogramCounter::addRow(const float* values, const float* mask, float maskValue, int cols) {
    if (layout_.numBins <= 0 || cols <= 0) return;
    if (bins_.size() < static_cast<std::size_t>(cols)) bins_.resize(static_cast<std::size_t>(cols));
    std::int32_t* bins = bins_.data();
    if (mask)
        rowBins<true>(values, mask, maskValue, cols, layout_, bins);
    else
        rowBins<false>(values, nullptr, maskValue, cols, layout_, bins);
    std::int32_t* t0 = split_.data();
    std::int32_t* t1 = t0 + stride_;
    std::int32_t* t2 = t1 + stride_;
    std::int32_t* t3 = t2 + stride_;
    int c = 0;
    for (; c + 4 <= cols; c += 4) {
        ++t0[bins[c]];
        ++t1[bins[c + 1]];
        ++t2[bins[c + 2]];
        ++t3[bins[c + 3]];
    }
    for (; c < cols; ++c) ++t0[bins[c]];
}

std::vector<std::int32_t> HistogramCounter::counts(bool cumulative) const {
    const std::size_t n = stride_ - 1;
    const std::int32_t* t0 = split_.data();
    const std::int32_t* t1 = t0 + stride_;
    const std::int32_t* t2 = t1 + stride_;
    const std::int32_t* t3 = t2 + stride_;
    std::vector<std::int32_t> out(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = t0[k + 1] + t1[k + 1] + t2[k + 1] + t3[k + 1];
    if (cumulative)
        for (std::size_t k = 1; k < n; ++k) out[k] += out[k - 1];
    return out;
}

std::vector<std::int32_t> histogramCounts(const BorderedGrid& image, const BorderedGrid* mask,
                                          float maskValue, const HistogramLayout& layout,
                                          bool cumulative,
                                          const std::function<void(int, int)>& rowDone) {
    const int rows = image.rows(), cols = image.cols();
    HistogramCounter counter(layout);
    for (int r = 1; r <= rows; ++r) {
        counter.addRow(image.rowPtr(r) + 1, mask ? mask->rowPtr(r) + 1 : nullptr, maskValue, cols);
        if (rowDone) rowDone(r, rows);
    }
    return counter.counts(cumulative);
}

ChartDrawing histogramChart(const std::vector<std::int32_t>& counts, const HistogramLayout& layout,
                            float lowest, float binSize, const std::string& name) {
    const int numBins = layout.numBins;
    std::int32_t maxBin = -999;
    for (int i = 0; i < numBins && i < static_cast<int>(counts.size()); ++i)
        if (counts[static_cast<std::size_t>(i)] > maxBin)
            maxBin = counts[static_cast<std::size_t>(i)];
    const double m = maxBin;
    const double lo = lowest;
    const double w = static_cast<float>(binSize * static_cast<float>(numBins));

    ChartDrawing d;
    d.caption = "Image Histogram: " + name;
    d.widthTwips = 6000;
    d.heightTwips = 6000;
    // The base line y = maxBin lies at five sixths of the height and the
    // tallest bar reaches y = 0, one twelfth below the top.
    d.scale = {lo - 0.15 * w, -m / 9.0, 1.2 * w, m * 4.0 / 3.0};
    d.bars(numBins, lo, binSize, m, counts);
    d.line(lo, m, lo + w, m);
    d.line(lo, m, lo, 0);
    d.text(lo, 1.02 * m, formatSingle(lowest));
    d.text(lo + w - 0.05 * w, 1.02 * m, formatSingle(layout.upperEdge));
    d.text(lo - 0.05 * w, m - 0.035 * m, "0");
    d.text(lo - 0.1 * w, 0, std::to_string(maxBin));
    d.text(lo, 1.11 * m,
           "Bin Size: " + formatSingle(binSize) + "   Number of Bins: " + std::to_string(numBins));
    return d;
}

}  // namespace kuv
