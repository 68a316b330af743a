// The TIN circle test two circles at a time (SSE2, part of every x86-64
// processor).

#include "vector/tin_circles.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kuv::tincircles {

// Hits are appended to what the vector already holds, in column order, so the caller can continue
// with the plain rule from the returned index.
std::size_t collectSse2(const Circles& c, double px, double py, std::vector<std::int32_t>& hits) {
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128d x = _mm_set1_pd(px);
    const __m128d y = _mm_set1_pd(py);
    for (; k + 2 <= c.n; k += 2) {
        const __m128d dx = _mm_sub_pd(x, _mm_loadu_pd(&c.xc[k]));
        const __m128d dy = _mm_sub_pd(y, _mm_loadu_pd(&c.yc[k]));
        const __m128d d = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
        // Bit 0 is circle k and bit 1 is circle k + 1; a NaN distance sets neither.
        const int inside = _mm_movemask_pd(_mm_cmple_pd(d, _mm_loadu_pd(&c.rsqr[k])));
        if (inside != 0) {
            if (inside & 1) hits.push_back(c.id[k]);
            if (inside & 2) hits.push_back(c.id[k + 1]);
        }
    }
#else
    (void)px, (void)py, (void)hits;
#endif
    // An odd n leaves one circle untested; without SSE2 this is 0 and all are left.
    return k;
}

}  // namespace kuv::tincircles
