#pragma once
// The RGB colour composite: three bands stretched to 0..255 (or not) and
// packed into one value red + 256 × green + 65536 × blue a cell.

#include <cstdint>
#include <functional>
#include <optional>

#include "raster/grid.h"

namespace kuv {

// The most whole-number bins a band's saturation histogram may hold.
inline constexpr double kMaxSaturationBins = 16777216.0;

// The number of whole-number bins nearest(lo)..nearest(hi) of a band's
// histogram (0 when hi rounds below lo); no value when lo or hi is not
// finite.
std::optional<double> saturationBinCount(float lo, float hi);

// The linear stretch: every interior cell v of the band becomes 255 × ((v −
// lo) / (hi − lo)) in single precision, not clipped. A band whose range is
// 0 is left as read.
// `rowDone` (row, rows), here and below, follows each row.
void linearStretch(BorderedGrid& band, float lo, float hi,
                   const std::function<void(int row, int rows)>& rowDone = {});

// The cut-offs of the saturation stretch and whether each was found.
struct SaturationCutoffs {
    double low = 0.0;
    double high = 0.0;
    bool lowFound = false;
    bool highFound = false;
};

// The histogram of the band's interior cells over the whole-number bins
// nearest(lo)..nearest(hi) (a cell whose bin lies outside is not counted;
// with `ignoreZeros` and lo exactly 0, lo becomes 1), the cumulative counts
// and percentages of all cells by a counter t from lo upward in steps of 1
// while t <= hi (counts exact, percentages 100 × count / cells in double),
// and the cut-offs: the first counter value whose bin's percentage reaches
// lowPercent, and the first later one that reaches highPercent. A cut-off
// never reached is lo (low) or hi (high) and marked not found. The band's
// bins must not exceed kMaxSaturationBins.
SaturationCutoffs saturationCutoffs(const BorderedGrid& band, float lo, float hi, double lowPercent,
                                    double highPercent, bool ignoreZeros);

// Every interior cell v is clipped to the cut-offs and becomes 255 × ((v −
// low) / (high − low)) in single precision. Equal cut-offs leave the band
// as read.
// The clipping and scaling are done in double (the cut-offs are counter
// values), the result stored in single precision.
void saturationStretch(BorderedGrid& band, const SaturationCutoffs& cutoffs,
                       const std::function<void(int row, int rows)>& rowDone = {});

// A band value as a colour component: rounded half to even, 0 below 0 (and
// for NaN), 255 above 255.
std::int32_t colourComponent(float v);

// Every interior cell of `red` becomes rgb(nearest(red), nearest(green),
// nearest(blue)) as a single-precision value; the ring becomes 0. The three
// grids have the same size.
void packComposite(BorderedGrid& red, const BorderedGrid& green, const BorderedGrid& blue,
                   const std::function<void(int row, int rows)>& rowDone = {});

}  // namespace kuv
