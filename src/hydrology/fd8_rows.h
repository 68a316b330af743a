#pragma once
// The neighbour masks of the dispersive routings, a row at a time.

#include <cstddef>
#include <cstdint>

namespace kuv::flow {

// For the `count` cells z[0..count-1] of a row of a ringed grid `width`
// cells wide: bit k of lower[c] is set when the neighbour in direction k
// (NE..N) is strictly lower than the cell, bit k of higher[c] when it is
// strictly higher and does not hold the ring value. A NaN is neither.
void fd8RowMasks(const float* z, std::ptrdiff_t width, int count, std::uint8_t* lower,
                 std::uint8_t* higher);

}  // namespace kuv::flow
