/*
 * Works out where a bitmap's palette and rows lie, then turns stored rows into single-precision
 * cells. readBitmapLayout must return Ok before decodeBitmapRow is used, because other results
 * leave the layout partly filled. The decoder relies on the layout's width, depth and palette size
 * and does no file reading or length checks of its own.
 */
#include "io/bitmap_format.h"

namespace kuv::io {

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters.
std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The largest result, 16777215, is below 2^24, so a float holds each colour exactly. Red 255,
// green 128, blue 1 gives 98559.
float packed(unsigned red, unsigned green, unsigned blue) {
    return static_cast<float>(red + 256u * green + 65536u * blue);
}

}  // namespace

BitmapCheck readBitmapLayout(const unsigned char* b, std::size_t available,
                             unsigned long long fileLength, BitmapLayout& l) {
    if (available < kBitmapFixedHeader || fileLength < kBitmapFixedHeader)
        return BitmapCheck::Short;
    l.dataOffset = u32(b + 10);
    l.infoSize = u32(b + 14);
    l.width = static_cast<std::int32_t>(u32(b + 18));
    const auto storedHeight = static_cast<std::int32_t>(u32(b + 22));
    l.bitsPerPixel = u16(b + 28);
    l.compression = u32(b + 30);
    const std::uint32_t used = u32(b + 46);
    if (l.bitsPerPixel != 8 && l.bitsPerPixel != 24) return BitmapCheck::Depth;
    if (l.compression != 0) return BitmapCheck::Compressed;
    l.topDown = storedHeight < 0;
    // INT32_MIN has no positive counterpart in 32 bits, so it counts as height 0.
    l.height = storedHeight < 0 ? (storedHeight == INT32_MIN ? 0 : -storedHeight) : storedHeight;
    // Must come before the row length, where a negative width would convert to a huge unsigned
    // number.
    if (l.width < 0) l.width = 0;
    // Five 24-bit pixels take 120 bits, rounded up to 4 words: 16 bytes, the last one padding.
    l.rowBytes = 4 * ((static_cast<std::size_t>(l.bitsPerPixel) * l.width + 31) / 32);
    l.paletteOffset = 14 + static_cast<std::size_t>(l.infoSize);
    l.paletteEntries = 0;
    l.paletteBytes = 0;
    if (l.bitsPerPixel == 8) {
        l.paletteEntries = used == 0 || used > 256 ? 256 : used;
        l.paletteBytes = 4 * static_cast<std::size_t>(l.paletteEntries);
        if (static_cast<unsigned long long>(l.paletteOffset) + l.paletteBytes > fileLength)
            return BitmapCheck::Short;
    }
    // Summed in the wider type so that large 32-bit offsets do not wrap and pass the length test.
    const unsigned long long end =
        static_cast<unsigned long long>(l.dataOffset) +
        static_cast<unsigned long long>(l.rowBytes) * static_cast<unsigned long long>(l.height);
    if (end > fileLength) return BitmapCheck::Short;
    return BitmapCheck::Ok;
}

bool decodeBitmapRow(const BitmapLayout& l, const unsigned char* palette, const unsigned char* row,
                     float* cells) {
    if (l.bitsPerPixel == 24) {
        for (std::int32_t c = 0; c < l.width; ++c) {
            const unsigned char* p = row + 3 * static_cast<std::size_t>(c);
            cells[c] = packed(p[2], p[1], p[0]);
        }
        return true;
    }
    for (std::int32_t c = 0; c < l.width; ++c) {
        const unsigned index = row[c];
        // Possible only with fewer than 256 entries. Cells to the left have been written by then,
        // so the row is incomplete on false.
        if (index >= l.paletteEntries) return false;
        const unsigned char* e = palette + 4 * static_cast<std::size_t>(index);
        cells[c] = packed(e[2], e[1], e[0]);
    }
    return true;
}

}  // namespace kuv::io
