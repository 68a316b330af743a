#pragma once
// The value of the ring of cells around every grid (999999): above every
// elevation a tool accepts, so no cell drains into the ring, and the bound a
// search for a smallest or largest value starts from (-kRingValue below).

namespace kuv {

inline constexpr float kRingValue = 999999.0f;

// Where the search for the smallest and largest value of an image's cells
// starts (9999999, and -9999999 for the largest). A block without a finite
// cell keeps both, so its header states them as its minimum and maximum.
inline constexpr float kRangeSearchStart = 9999999.0f;

}  // namespace kuv
