// The palette legend picture and the palette strip, byte for byte.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "display/legend_bitmap.h"

namespace kuv {
namespace {

// Builds entries 0 to n inclusive, so n + 1 colours of (i, 2i, 3i) cut to eight bits: entry 200 is
// (200, 144, 88). The channels differ for nearly every entry, so a swapped byte order shows up in
// the comparisons below.
PaletteColours ramp(int n) {
    PaletteColours p;
    for (int i = 0; i <= n; ++i)
        p.rgb.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i),
                         static_cast<std::uint8_t>(3 * i)});
    return p;
}

// Reads a little-endian word. The top byte is widened to unsigned before its shift, because a byte
// of 128 or more moved up 24 places would not fit a signed int.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(LegendBitmap, HeadersAndPixelsOfAScaledPalette) {
    const PaletteColours p = ramp(255);
    auto b = legendBitmap(p, 255, true, 0, 1000);
    ASSERT_TRUE(b);
    // Five pixels of three bytes make 15, padded to 16 a row; 255 rows take 4080 bytes after the
    // 1078 that precede the pixels.
    ASSERT_EQ(b->size(), 5158u);
    EXPECT_EQ((*b)[0], 'B');
    EXPECT_EQ((*b)[1], 'M');
    EXPECT_EQ(u32(*b, 2), 5158u);
    EXPECT_EQ(u32(*b, 6), 0u);
    EXPECT_EQ(u32(*b, 10), 1078u);
    EXPECT_EQ(u32(*b, 14), 40u);
    EXPECT_EQ(u32(*b, 18), 5u);
    EXPECT_EQ(u32(*b, 22), 255u);
    EXPECT_EQ((*b)[26] | ((*b)[27] << 8), 1);
    EXPECT_EQ((*b)[28] | ((*b)[29] << 8), 24);
    for (std::size_t at = 30; at < 1078; ++at) ASSERT_EQ((*b)[at], 0) << at;
    // Row r in colour r: blue, green, red five times, then a zero byte.
    for (int r = 0; r < 255; ++r) {
        const std::size_t row = 1078 + 16u * r;
        for (int k = 0; k < 5; ++k) {
            ASSERT_EQ((*b)[row + 3 * k], p.blue(r));
            ASSERT_EQ((*b)[row + 3 * k + 1], p.green(r));
            ASSERT_EQ((*b)[row + 3 * k + 2], p.red(r));
        }
        ASSERT_EQ((*b)[row + 15], 0);
    }
}

TEST(LegendBitmap, RowsFollowTheWindowsColouring) {
    struct Case {
        int n;
        bool scaled;
        float min, max;
        std::vector<int> rows;
    };
    // An unscaled legend has one row per unit step. Steps up to n use their own colour and later
    // ones step % n, so with n = 2 the steps 3 and 4 give 1 and 0. Colours count from the minimum:
    // 10..12 starts at 0, not 10.
    const Case cases[] = {
        {2, false, 0, 4, {0, 1, 2, 1, 0}},
        {3, false, 0, 7, {0, 1, 2, 3, 1, 2, 0, 1}},
        {2, false, 10, 12, {0, 1, 2}},
        {5, false, 10, 12, {0, 1, 2}},
        {0, true, 0, 10, {0}},
        {0, false, 0, 3, {0, 0, 0, 0}},
        {3, true, 0, 10, {0, 1, 2}},
        // A limit with a fraction: one row per unit step from the minimum.
        {9, false, 0.5f, 3.2f, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        auto rows = legendRows(c.n, c.scaled, c.min, c.max);
        ASSERT_TRUE(rows);
        EXPECT_EQ(*rows, c.rows) << c.n << " " << c.min << ".." << c.max;
    }
}

TEST(LegendBitmap, AnEmptyUnscaledRangeGivesNoPicture) {
    for (auto [lo, hi] : {std::pair{5.0f, 5.0f}, std::pair{7.0f, 5.0f}})
        EXPECT_FALSE(legendBitmap(ramp(3), 3, false, lo, hi));
    // A scaled legend takes its row count from the palette, so an empty range does not stop it.
    EXPECT_TRUE(legendBitmap(ramp(3), 3, true, 5.0f, 5.0f));
}

TEST(LegendBitmap, ALongRangeIsSampledEvenly) {
    auto rows = legendRows(255, false, 0.0f, 1.0e7f);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), static_cast<std::size_t>(kLegendMaxRows));
    // Both ends count: 10000000 - 0 + 1 steps.
    const long long total = 10000001;
    for (int i = 0; i < kLegendMaxRows; i += 97) {
        const long long step = static_cast<long long>(i) * total / kLegendMaxRows;
        const long long want = step <= 255 ? step : step % 255;
        EXPECT_EQ((*rows)[i], static_cast<int>(want)) << i;
    }
    auto b = legendBitmap(ramp(255), 255, false, 0.0f, 1.0e7f);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size(), 1078u + 16u * kLegendMaxRows);
}

TEST(LegendBitmap, PaletteStripRowsArePaddedToFourBytes) {
    for (int n : {1, 2, 3, 4, 255}) {
        // Rounds up to whole 32-bit units: three pixels need 9 bytes and get 12, while four fill
        // their 12 exactly.
        const std::size_t rowBytes = 4u * ((24u * n + 31u) / 32u);
        auto b = paletteStripBitmap(ramp(n), n);
        ASSERT_EQ(b.size(), 1078 + 5 * rowBytes) << n;
        EXPECT_EQ(u32(b, 18), static_cast<std::uint32_t>(n));
        EXPECT_EQ(u32(b, 22), 5u);
        EXPECT_EQ(u32(b, 34), 5 * rowBytes);
        // The last column of the top row is colour n - 1.
        const std::size_t at = 1078 + 4 * rowBytes + 3u * (n - 1);
        // Offset 2 is red, which in the ramp equals the colour's index.
        EXPECT_EQ(b[at + 2], n - 1);
    }
}

}  // namespace
}  // namespace kuv
