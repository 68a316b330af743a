// fd8RowMasks compiled for AVX2, taken where the processor has it and
// the plain-path switch is off.

#include "hydrology/fd8_mask_rows.h"

namespace kuv {

namespace flow {

__attribute__((target("avx2"))) void fd8RowMasksAvx2(const float* z, std::ptrdiff_t width,
                                                     int count, std::uint8_t* __restrict lower,
                                                     std::uint8_t* __restrict higher) {
    return fd8RowMasksRule(z, width, count, lower, higher);
}

}  // namespace flow
}  // namespace kuv
