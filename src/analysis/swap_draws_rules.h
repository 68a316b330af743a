#pragma once
// The loops of swap_draws.cpp, included by its plain copy and its AVX2 copy
// (swap_draws_avx2.cpp). The functions have internal linkage, so each file
// keeps its own compilation.

#include <cstddef>
#include <cstdint>

#include "raster/rounding.h"

namespace kuv {

namespace {

constexpr std::uint32_t kUpperBit = 0x80000000u;
constexpr std::uint32_t kLowerBits = 0x7fffffffu;
constexpr std::uint32_t kTwistXor = 0x9908b0dfu;
constexpr std::size_t kTwistWords = 624;
constexpr std::size_t kTwistShift = 397;

[[gnu::always_inline]] inline std::uint32_t twistWord(std::uint32_t here, std::uint32_t next,
                                                      std::uint32_t far) {
    const std::uint32_t y = (here & kUpperBit) | (next & kLowerBits);
    return far ^ (y >> 1) ^ ((0u - (y & 1u)) & kTwistXor);
}

// The generator's step over all 624 state words, as std::mt19937 makes it:
// the first 227 from the old words 397 on, the rest from the new ones.
[[gnu::always_inline]] inline void twistRule(std::uint32_t* __restrict x) {
    constexpr std::size_t split = kTwistWords - kTwistShift;
    for (std::size_t k = 0; k < split; ++k) x[k] = twistWord(x[k], x[k + 1], x[k + kTwistShift]);
    for (std::size_t k = split; k < kTwistWords - 1; ++k)
        x[k] = twistWord(x[k], x[k + 1], x[k - split]);
    x[kTwistWords - 1] = twistWord(x[kTwistWords - 1], x[0], x[kTwistShift - 1]);
}

[[gnu::always_inline]] inline void temperRule(const std::uint32_t* __restrict x,
                                              std::uint32_t* __restrict out, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t z = x[k];
        z ^= z >> 11;
        z ^= (z << 7) & 0x9d2c5680u;
        z ^= (z << 15) & 0xefc60000u;
        z ^= z >> 18;
        out[k] = z;
    }
}

// A number's whole-number position along a span: span × u rounded half to
// even, u = (number >> 8) / 2^24 in single precision as uniformSingle makes
// it.
[[gnu::always_inline]] inline std::int32_t spanPosition(std::uint32_t number, double span) {
    const float u =
        static_cast<float>(static_cast<std::int32_t>(number >> 8)) * (1.0f / 16777216.0f);
    return static_cast<std::int32_t>(nearestEven(span * static_cast<double>(u)));
}

[[gnu::always_inline]] inline void attemptCellsRule(const std::uint32_t* __restrict numbers,
                                                    std::size_t attempts, double colSpan,
                                                    double rowSpan, std::ptrdiff_t width,
                                                    std::ptrdiff_t* __restrict offsets) {
    for (std::size_t i = 0; i < 2 * attempts; ++i) {
        const std::int32_t c = spanPosition(numbers[2 * i], colSpan);
        const std::int32_t r = spanPosition(numbers[2 * i + 1], rowSpan);
        offsets[i] = static_cast<std::ptrdiff_t>(r) * width + c;
    }
}

}  // namespace

}  // namespace kuv
