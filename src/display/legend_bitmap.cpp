/*
 * Builds small 24-bit bitmaps in memory to show a palette. For the legend, legendRows() first
 * picks a colour index for each row and legendBitmap() then paints that index across the row; the
 * strip paints index i down column i. Both start from bitmapHeaders(), which returns a buffer
 * already at full size and zeroed, so only the colour bytes remain to be filled in.
 */
#include "display/legend_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "display/colour_mapping.h"

namespace kuv {

namespace {

constexpr std::size_t kPixelOffset = 1078;  // 14 + 40 + 256 × 4

// Least significant byte first, as bitmap files store their numbers, whatever the machine's own
// byte order.
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v & 255u);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 255u);
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 65535u);
    put16(b, at + 2, v >> 16);
}

// The headers and zero colour table of a width × height picture whose
// pixel rows are rowBytes long; the pixels are left zero.
std::vector<std::uint8_t> bitmapHeaders(int width, int height, std::size_t rowBytes,
                                        std::uint32_t imageSizeField) {
    const std::size_t size = kPixelOffset + rowBytes * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> b(size, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(size));
    put32(b, 10, static_cast<std::uint32_t>(kPixelOffset));
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, 24);
    put32(b, 34, imageSizeField);
    return b;
}

// Blue, green, red of colour k at `at`; a colour the palette lacks is black.
void putColour(std::vector<std::uint8_t>& b, std::size_t at, const PaletteColours& p, int k) {
    // Returning early leaves the zeros that the buffer was created with, which show as black.
    if (k < 0 || k > p.maxIndex()) return;
    b[at] = p.blue(k);
    b[at + 1] = p.green(k);
    b[at + 2] = p.red(k);
}

}  // namespace

std::optional<std::vector<int>> legendRows(int numColours, bool scaled, float minimum,
                                           float maximum) {
    std::vector<int> rows;
    if (scaled) {
        const int n = std::max(numColours, 1);
        if (n <= kLegendMaxRows) {
            rows.resize(static_cast<std::size_t>(n));
            for (int r = 0; r < n; ++r) rows[static_cast<std::size_t>(r)] = numColours < 1 ? 0 : r;
        } else {
            rows.resize(kLegendMaxRows);
            // The product is taken in 64 bits because i * n can pass the int range. With n = 8192,
            // row 1 takes colour 2 and the last row, 4095, takes colour 8190.
            for (int i = 0; i < kLegendMaxRows; ++i)
                rows[static_cast<std::size_t>(i)] =
                    static_cast<int>(static_cast<long long>(i) * n / kLegendMaxRows);
        }
        return rows;
    }
    // Written as !(minimum < maximum), so equal limits are refused along with reversed ones.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || !(minimum < maximum))
        return std::nullopt;
    // One row per unit step from the minimum up to the last not above the maximum.
    const double steps = std::floor(static_cast<double>(maximum) - minimum) + 1.0;
    // From 2.5 to 5.0 the difference is 2.5, its floor 2 and the count 3: rows for 2.5, 3.5 and
    // 4.5.
    const long long total = static_cast<long long>(steps);
    const int count = total > kLegendMaxRows ? kLegendMaxRows : static_cast<int>(total);
    rows.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // With 10,000 steps, row 4095 stands for step 4095 * 10000 / 4096 = 9997; below the limit
        // the row number is the step itself.
        const long long step =
            total > kLegendMaxRows ? static_cast<long long>(i) * total / kLegendMaxRows : i;
        const float value = static_cast<float>(static_cast<double>(minimum) + step);
        rows[static_cast<std::size_t>(i)] = unscaledIndex(value, minimum, maximum, numColours);
    }
    return rows;
}

std::optional<std::vector<std::uint8_t>> legendBitmap(const PaletteColours& matPalette,
                                                      int numColours, bool scaled, float minimum,
                                                      float maximum) {
    auto rows = legendRows(numColours, scaled, minimum, maximum);
    if (!rows) return std::nullopt;
    const int height = static_cast<int>(rows->size());
    // Five pixels take 15 bytes, padded to 16 because bitmap rows end on a four-byte boundary. An
    // image size of 0 is allowed for uncompressed pixels.
    std::vector<std::uint8_t> b = bitmapHeaders(5, height, 16, 0);
    for (int r = 0; r < height; ++r) {
        const std::size_t row = kPixelOffset + 16u * static_cast<std::size_t>(r);
        for (int k = 0; k < 5; ++k)
            putColour(b, row + 3u * static_cast<std::size_t>(k), matPalette,
                      (*rows)[static_cast<std::size_t>(r)]);
    }
    return b;
}

std::vector<std::uint8_t> paletteStripBitmap(const PaletteColours& matPalette, int n) {
    const int width = std::max(n, 0);
    // Rounds the row's bits up to whole 32-bit words: 3 pixels are 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes. A width of 0 gives 0 bytes, leaving headers and colour table only.
    const std::size_t rowBytes = 4u * ((24u * static_cast<std::size_t>(width) + 31u) / 32u);
    std::vector<std::uint8_t> b =
        bitmapHeaders(width, 5, rowBytes, static_cast<std::uint32_t>(5 * rowBytes));
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < width; ++i)
            putColour(b, kPixelOffset + rowBytes * static_cast<std::size_t>(r) + 3u * i, matPalette,
                      i);
    return b;
}

}  // namespace kuv
