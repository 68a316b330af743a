#pragma once
// Standard scores over a whole image: the mean and the sample standard
// deviation of every interior cell of a bordered grid, then every cell
// replaced by (value - mean) / sd. Grids only; progress through a callback.

#include <cstdint>
#include <optional>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

struct ZScoreStatistics {
    double mean = 0.0;
    // The sample standard deviation, rounded to single precision.
    float sd = 0.0f;
};

// Pass 1: the sum and the sum of squares of the interior cells in double
// precision, column by column (columns 1..cols outer, rows 1..rows inner),
// the order the sums are rounded in; progress after each column. No value
// when the image has a single cell or its variance is not above 0.
// `finite`, when given, is set to whether every cell is finite: the sums of
// finite singles stay finite in double precision at any image size, and a
// NaN or infinite cell makes them NaN or infinite.
std::optional<ZScoreStatistics> zScoreStatistics(const BorderedGrid& grid,
                                                 const ProgressFn& progress = {},
                                                 bool* finite = nullptr);

// Pass 2: every interior cell becomes (value - mean) / sd, computed in double
// precision and stored in single; progress after each column.
void applyZScores(BorderedGrid& grid, const ZScoreStatistics& stats,
                  const ProgressFn& progress = {});

}  // namespace kuv
