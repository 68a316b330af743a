// The Gaussian filter's inner-column terms compiled for AVX2, taken where the
// processor has it and the plain-path switch is off.

#include "analysis/filter_gaussian_rows.h"

namespace kuv::gaussianrows {

__attribute__((target("avx2"))) void addTermsAvx2(float* __restrict sum, const float* __restrict v,
                                                  double share, int from, int to) {
    addTermsRule(sum, v, share, from, to);
}

}  // namespace kuv::gaussianrows
