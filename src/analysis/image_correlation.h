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

// r over the interior cells of two grids of one size. A pair enters when the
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
