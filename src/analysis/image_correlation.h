#pragma once
// Pearson's correlation between the cells of two images of one size, and
// its report with the t test against the fixed critical value 1.96.
//
// The sums are double and mean-centred (a pass for the means, a pass for
// the centred products), r = Sxy / √(Sxx·Syy), so identical images give
// r = 1 exactly and values far from zero (a DEM at 3000 m) lose nothing to
// cancellation.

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

// The two passes over the pairs, fed row by row (rows of both images side by
// side): the first for the count, the means and whether each image takes a
// second value, the second for the centred sums. A pair enters when the
// first value differs from the first background and the second from the
// second (no background leaves no value out) and both are numbers.
class CorrelationPasses {
  public:
    CorrelationPasses(std::optional<float> firstBackground, std::optional<float> secondBackground);
    void firstPassRow(const float* xs, const float* ys, int cols);
    // Between the passes: false when r is undefined already (no pair, or
    // either image constant over the pairs), so no second pass is needed.
    bool startSecondPass();
    void secondPassRow(const float* xs, const float* ys, int cols);
    CorrelationResult result() const;

  private:
    static constexpr int kLanes = 4;
    float b1_, b2_;
    bool found_ = false;
    float x0_ = 0, y0_ = 0;
    bool xVaries_ = false, yVaries_ = false;
    std::int64_t count_[kLanes] = {};
    double sx_[kLanes] = {}, sy_[kLanes] = {};
    double mx_ = 0, my_ = 0;
    bool second_ = false;
    double sxx_[kLanes] = {}, syy_[kLanes] = {}, sxy_[kLanes] = {};
};

// r over the interior cells of two grids of one size, by CorrelationPasses. A pair enters when the
// first value differs from `firstBackground` and the second from
// `secondBackground` (no background leaves no value out) and both are
// numbers. `rowDone(step, steps)` follows each row of each pass.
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
