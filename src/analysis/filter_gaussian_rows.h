#pragma once
// The Gaussian filter's terms over the columns whose window lies whole on
// the grid, included by its plain copy (filter_kernels.cpp) and its AVX2
// copy (filter_gaussian_avx2.cpp). The rule has internal linkage, so each
// file keeps its own compilation.

namespace kuv::gaussianrows {

namespace {

// sum[c] = sum[c] + (share × v[c] in double, rounded once to a single) for
// the columns from..to: each product and each sum rounded as written, so
// that any width of registers gives the same bits.
inline void addTermsRule(float* __restrict sum, const float* __restrict v, double share, int from,
                         int to) {
    for (int c = from; c <= to; ++c)
        sum[c] = sum[c] + static_cast<float>(share * static_cast<double>(v[c]));
}

}  // namespace

// The rule compiled for AVX2 (filter_gaussian_avx2.cpp).
void addTermsAvx2(float* __restrict sum, const float* __restrict v, double share, int from, int to);

}  // namespace kuv::gaussianrows
