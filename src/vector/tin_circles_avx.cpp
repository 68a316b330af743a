// The TIN circle tests four circles at a time (AVX), taken where the
// processor has AVX and the plain-path switch is off. The registers come
// through a target attribute on each function, not a flag for the file.

#include <limits>

#include "vector/tin_circles.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Set only for GCC-compatible x86-64 builds, since the target attribute below is their syntax;
// elsewhere the stubs at the end keep the program linking.
#define KUV_TIN_AVX 1
#endif

namespace kuv::tincircles {

#if defined(KUV_TIN_AVX)

__attribute__((target("avx"))) std::size_t collectAvx(const Circles& c, double px, double py,
                                                      std::vector<std::int32_t>& hits) {
    std::size_t k = 0;
    const __m256d x = _mm256_set1_pd(px);
    const __m256d y = _mm256_set1_pd(py);
    // Stops at the last whole group of four: with n = 10 it tests circles 0 to 7 and returns 8,
    // leaving two to the caller.
    for (; k + 4 <= c.n; k += 4) {
        const __m256d dx = _mm256_sub_pd(x, _mm256_loadu_pd(&c.xc[k]));
        const __m256d dy = _mm256_sub_pd(y, _mm256_loadu_pd(&c.yc[k]));
        // Two products and a separate sum, each rounded. A fused step would round differently and
        // could change the outcome for a point on the circle's edge.
        const __m256d d = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        const int inside =
            _mm256_movemask_pd(_mm256_cmp_pd(d, _mm256_loadu_pd(&c.rsqr[k]), _CMP_LE_OQ));
        if (inside != 0)
            for (int b = 0; b < 4; ++b)
                if (inside & (1 << b)) hits.push_back(c.id[k + b]);
    }
    return k;
}

__attribute__((target("avx"))) void tierMasksAvx(const Circles& c, const double* hi, double px,
                                                 double py, double reach, double widen,
                                                 std::uint8_t* inside, std::uint8_t* far) {
    const __m256d x = _mm256_set1_pd(px);
    const __m256d y = _mm256_set1_pd(py);
    const __m256d r = _mm256_set1_pd(reach);
    const __m256d w = _mm256_set1_pd(widen);
    const __m256d largest = _mm256_set1_pd(std::numeric_limits<double>::max());
    // One byte of each mask is written per block, so both arrays need c.n / 4 entries; circles
    // past the last whole block get no bits.
    for (std::size_t b = 0, blocks = c.n / 4; b < blocks; ++b) {
        const std::size_t k = 4 * b;
        const __m256d dx = _mm256_sub_pd(x, _mm256_loadu_pd(&c.xc[k]));
        const __m256d dy = _mm256_sub_pd(y, _mm256_loadu_pd(&c.yc[k]));
        const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
        inside[b] = static_cast<std::uint8_t>(
            _mm256_movemask_pd(_mm256_cmp_pd(d2, _mm256_loadu_pd(&c.rsqr[k]), _CMP_LE_OQ)));
        // With hi = 3, reach = 1 and widen = 1 the bound is 16, so a squared distance of 25 sets
        // the far bit and one of 16 does not.
        const __m256d bound = _mm256_add_pd(_mm256_loadu_pd(&hi[k]), r);
        const __m256d b2 = _mm256_mul_pd(_mm256_mul_pd(bound, bound), w);
        // A squared distance that overflowed to infinity, or is NaN, fails the first comparison
        // and is never reported as far.
        far[b] = static_cast<std::uint8_t>(_mm256_movemask_pd(_mm256_and_pd(
            _mm256_cmp_pd(d2, largest, _CMP_LE_OQ), _mm256_cmp_pd(d2, b2, _CMP_GT_OQ))));
    }
}

#else

// Without the registers the insertion never asks for these copies.
std::size_t collectAvx(const Circles&, double, double, std::vector<std::int32_t>&) {
    // Zero tested means the whole column is left to the plain rule.
    return 0;
}
void tierMasksAvx(const Circles&, const double*, double, double, double, double, std::uint8_t*,
                  std::uint8_t*) {}

#endif

}  // namespace kuv::tincircles
