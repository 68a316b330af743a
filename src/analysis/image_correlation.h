#pragma once
// Pearson's correlation between the cells of two images of one size, and
// its report with the t test against the fixed critical value 1.96.
//
// The sums are double and mean-centred, r = Sxy / √(Sxx·Syy), so identical
// images give r = 1 exactly and values far from zero (a DEM at 3000 m) lose
// nothing to cancellation.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "raster/grid.h"

namespace kuv {

struct CorrelationResult {
    std::int64_t n = 0;    // pairs that entered
    double r = 0;          // within −1..1
    bool defined = false;  // false: no pair, or either image constant over the pairs
};

// The sums over the pairs, fed a block of rows at a time (the same rows of
// both images). Each block is passed over twice while it is at hand, once
// for its count and means and once for its sums of squares and products
// about those means; the blocks' sums are then merged in order, the merged
// sums centred on the merged means (the pairwise update of the textbook
// two-pass sums), so each image is read once. A pair enters when the first
// value differs from the first background and the second from the second
// (no background leaves no value out) and both are numbers.
class CorrelationSums {
  public:
    CorrelationSums(std::optional<float> firstBackground, std::optional<float> secondBackground);
    // The number of rows of a block for images of `cols` columns; blocks of
    // this size give the same result however the rows are read.
    static int blockRows(int cols);
    // A block of `rows` rows of `cols` values; row k of the first image
    // starts at xs + k × xStride, of the second at ys + k × yStride.
    void addBlock(const float* xs, std::size_t xStride, const float* ys, std::size_t yStride,
                  int rows, int cols);
    CorrelationResult result() const;

  private:
    float b1_, b2_;
    std::int64_t n_ = 0;
    double mx_ = 0, my_ = 0, sxx_ = 0, syy_ = 0, sxy_ = 0;
};

// r over the interior cells of two grids of one size, by CorrelationSums
// (backgrounds as there). `rowDone(row, rows)` follows each row.
CorrelationResult pearsonCorrelation(const BorderedGrid& first, const BorderedGrid& second,
                                     std::optional<float> firstBackground,
                                     std::optional<float> secondBackground,
                                     const std::function<void(int, int)>& rowDone = {});

// The t statistic r / √((1 − r²) / (n − 2)) rounded to two decimals (half
// to even), 9999 when |r| is 1; none when n ≤ 2 and |r| is not 1.
std::optional<double> correlationTStatistic(const CorrelationResult& result);

// The 15-line report (CR LF line ends, the last line without one), the
// image names as typed.
std::string correlationReport(const CorrelationResult& result, const std::string& firstText,
                              const std::string& secondText);

}  // namespace kuv
