#pragma once
// The Gaussian smoothing of the stochastic analysis's error fields: a
// (2h+1)² window of weights exp(-d² / (2σ)²) normalised to 1, σ = h / 4,
// over the image mirrored across its edges (the edge row or column not
// repeated).

#include <cstdint>

#include "depressions/stochastic_state.h"

namespace kuv {

// Writes the smoothed field of matImage's data cells into matFilter
// (columns 0..numCols-1, rows 0..numRows-1, dimensioned by the caller),
// each cell's sum in single precision, i outer and j inner, and raises
// state.filterMax and lowers state.filterMin to its extremes. The image
// must have more than `buffer` rows and columns.
void gaussianFilter(std::uint8_t buffer, BorderedGrid& matFilter, const BorderedGrid& matImage,
                    StochasticState& state);

}  // namespace kuv
