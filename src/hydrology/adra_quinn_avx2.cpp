// The ADRA row rules compiled for AVX2, taken where the processor has it and
// the plain-path switch is off.

#include "hydrology/adra_quinn_rows.h"

namespace kuv::adrarows {

__attribute__((target("avx2"))) void adraRowAvx2(
    const float* __restrict zn, const float* __restrict zc, const float* __restrict zs, int count,
    double cardinal, double diagonal, double twoCells, double* __restrict sum,
    double* __restrict gradient2, std::uint8_t* __restrict info) {
    adraRowRule(zn, zc, zs, count, cardinal, diagonal, twoCells, sum, gradient2, info);
}

__attribute__((target("avx2"))) void startRowAvx2(const float* __restrict zn,
                                                  const float* __restrict zc,
                                                  const float* __restrict zs, int count,
                                                  std::uint8_t* __restrict info) {
    startRowRule(zn, zc, zs, count, info);
}

}  // namespace kuv::adrarows
