// The D-infinity row rule compiled for AVX2, taken where the processor has
// it and the plain-path switch is off.

#include "hydrology/dinf_pointer_rows.h"

namespace kuv::dinfrows {

__attribute__((target("avx2"))) void chooseFacetsAvx2(const float* __restrict zn,
                                                      const float* __restrict zc,
                                                      const float* __restrict zs, int count,
                                                      float gridRes, RowChoice& out) {
    chooseFacetsRule(zn, zc, zs, count, gridRes, out);
}

}  // namespace kuv::dinfrows
