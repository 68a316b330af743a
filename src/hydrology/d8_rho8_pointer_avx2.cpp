// The Rho8 row rule compiled for AVX2; d8_rho8_pointer.cpp takes it where
// the processor has AVX2 and the plain-path switch is off.

#include "hydrology/d8_rho8_rows.h"

namespace kuv {

__attribute__((target("avx2"))) void rho8RowAvx2(const float* __restrict zn,
                                                 const float* __restrict zc,
                                                 const float* __restrict zs,
                                                 const float* __restrict rv, int count, float g,
                                                 float* __restrict out) {
    rho8RowRule(zn, zc, zs, rv, count, g, out);
}

}  // namespace kuv
