// The loops of the swap draws compiled for AVX2; swap_draws.cpp takes them
// where the processor has AVX2 and the plain-path switch is off.

#include "analysis/swap_draws_rules.h"

namespace kuv {

__attribute__((target("avx2"))) void twistAvx2(std::uint32_t* __restrict x) {
    twistRule(x);
}

__attribute__((target("avx2"))) void temperAvx2(const std::uint32_t* __restrict x,
                                                std::uint32_t* __restrict out, std::size_t count) {
    temperRule(x, out, count);
}

__attribute__((target("avx2"))) void attemptCellsAvx2(const std::uint32_t* __restrict numbers,
                                                      std::size_t attempts, double colSpan,
                                                      double rowSpan, std::ptrdiff_t width,
                                                      std::ptrdiff_t* __restrict offsets) {
    attemptCellsRule(numbers, attempts, colSpan, rowSpan, width, offsets);
}

}  // namespace kuv
