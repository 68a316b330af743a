#pragma once
// The image histogram: the bin layout between a lowest and a highest value,
// the counts of an image's cells (optionally only where a mask holds one
// value, optionally cumulative) and the bar chart of the counts.
//
// The bin arithmetic is single precision: x = |highest − lowest| / bin,
// numBins = ⌊x⌋ + 1 (an exact multiple gets one bin more than the quotient),
// and a cell v with lowest ≤ v ≤ highest goes to bin
// k = ⌊|v − lowest| / bin + 1⌋, kept within 1..numBins.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster/chart_drawing.h"
#include "raster/grid.h"

namespace kuv {

// The most bins a histogram may have.
inline constexpr int kMaxHistogramBins = 1000000;

struct HistogramLayout {
    // 0 when the range needs more than kMaxHistogramBins bins (or the
    // quotient is not a finite number).
    int numBins = 0;
    float upperEdge = 0;  // lowest + bin size × numBins
    float lowest = 0;
    float highest = 0;
    float binSize = 1;
};

// The layout of bins of `binSize` (above 0) from `lowest` to `highest`.
HistogramLayout histogramLayout(float lowest, float highest, float binSize);

// Counts cells row by row: four count tables, one for each column position
// modulo 4, so that neighbouring cells of one bin do not wait on each other,
// added up when the counts are taken.
class HistogramCounter {
  public:
    explicit HistogramCounter(const HistogramLayout& layout);
    // A row of `cols` values; with `mask` (cols values) a cell counts only
    // where its mask value equals `maskValue` exactly.
    void addRow(const float* values, const float* mask, float maskValue, int cols);
    // The counts of bins 1..numBins (element 0 is bin 1), cumulative or not.
    std::vector<std::int32_t> counts(bool cumulative) const;

  private:
    HistogramLayout layout_;
    std::size_t stride_;
    std::vector<std::int32_t> split_;  // four tables of stride_; slot 0 takes the cells not counted
    std::vector<std::int32_t> bins_;   // the bin of each cell of a row
};

// The counts of bins 1..numBins (element 0 is bin 1) over the interior of
// `image`: a cell counts when lowest ≤ v ≤ highest and, with a mask (same
// interior size), its mask cell equals `maskValue` exactly; without a mask
// every cell passes. Cumulative counts add each bin to the next, so the last
// holds the number of counted cells. `rowDone(row, rows)` follows each row.
std::vector<std::int32_t> histogramCounts(const BorderedGrid& image, const BorderedGrid* mask,
                                          float maskValue, const HistogramLayout& layout,
                                          bool cumulative,
                                          const std::function<void(int, int)>& rowDone = {});

// The bar chart of `counts`: a 6000 × 6000-twip drawing area, the bars, both
// axes and five labels, captioned "Image Histogram: " and `name`.
ChartDrawing histogramChart(const std::vector<std::int32_t>& counts, const HistogramLayout& layout,
                            float lowest, float binSize, const std::string& name);

}  // namespace kuv
