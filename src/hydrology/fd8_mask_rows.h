#pragma once
// The FD8 masks' row rule, included by its plain copy (fd8_pointer.cpp) and
// its AVX2 copy (fd8_pointer_avx2.cpp). The rule has internal linkage, so
// each file keeps its own compilation.

#include <cstddef>
#include <cstdint>
#include "hydrology/routing_engine.h"
#include "raster/ring_value.h"

namespace kuv {

namespace flow {

namespace {

// The D8 code of direction k is 2^k, so the mask of the lower neighbours
// is their sum of codes. Compares and selects only: the loop runs on
// vectors.
[[gnu::always_inline]] inline void fd8RowMasksRule(const float* z, std::ptrdiff_t width, int count,
                                                   std::uint8_t* __restrict lower,
                                                   std::uint8_t* __restrict higher) {
    const float* __restrict up = z - width;
    const float* __restrict mid = z;
    const float* __restrict down = z + width;
    auto bits = [](float zn, float zc, unsigned k, unsigned& lo, unsigned& hi) {
        lo |= static_cast<unsigned>(zn < zc) << k;
        hi |= static_cast<unsigned>((zn > zc) & (zn != kRingValue)) << k;
    };
    for (int c = 0; c < count; ++c) {
        const float zc = mid[c];
        unsigned lo = 0, hi = 0;
        bits(up[c + 1], zc, 0, lo, hi);    // NE
        bits(mid[c + 1], zc, 1, lo, hi);   // E
        bits(down[c + 1], zc, 2, lo, hi);  // SE
        bits(down[c], zc, 3, lo, hi);      // S
        bits(down[c - 1], zc, 4, lo, hi);  // SW
        bits(mid[c - 1], zc, 5, lo, hi);   // W
        bits(up[c - 1], zc, 6, lo, hi);    // NW
        bits(up[c], zc, 7, lo, hi);        // N
        lower[c] = static_cast<std::uint8_t>(lo);
        higher[c] = static_cast<std::uint8_t>(hi);
    }
}

}  // namespace

void fd8RowMasksAvx2(const float* z, std::ptrdiff_t width, int count,
                     std::uint8_t* __restrict lower, std::uint8_t* __restrict higher);

}  // namespace flow
}  // namespace kuv
