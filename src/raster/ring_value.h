#pragma once
// The value of the ring of cells around every grid (999999): above every
// elevation a tool accepts, so no cell drains into the ring, and the bound a
// search for a smallest or largest value starts from (-kRingValue below).

namespace kuv {

inline constexpr float kRingValue = 999999.0f;

}  // namespace kuv
