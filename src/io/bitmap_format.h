#pragma once
// Device-independent bitmaps: the header fields the import reads and the
// packing of a row's colours into cell values, red + 256 × green + 65536 ×
// blue.

#include <cstddef>
#include <cstdint>

namespace kuv::io {

// The bytes of the file and information headers the layout needs.
inline constexpr std::size_t kBitmapFixedHeader = 54;

struct BitmapLayout {
    std::uint32_t dataOffset = 0;
    std::uint32_t infoSize = 0;  // biSize: the information header's own size
    std::int32_t width = 0;
    std::int32_t height = 0;  // absolute value of the stored height
    bool topDown = false;     // a negative stored height: rows north first
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t paletteEntries = 0;  // 8-bit only: biClrUsed, 256 when 0
    std::size_t rowBytes = 0;          // stored row length, padded to 4 bytes
    // Where the palette starts and how many bytes it takes (8-bit).
    std::size_t paletteOffset = 0;
    std::size_t paletteBytes = 0;
};

enum class BitmapCheck { Ok, Short, Compressed, Depth };

// Reads the layout from the first `available` bytes (at least
// kBitmapFixedHeader unless the file is shorter) of a file of `fileLength`
// bytes, and checks that the palette and every row lie inside the file.
BitmapCheck readBitmapLayout(const unsigned char* bytes, std::size_t available,
                             unsigned long long fileLength, BitmapLayout& layout);

// The cells of one stored row; false when an 8-bit index lies beyond the
// palette. `palette` holds layout.paletteEntries entries of blue, green,
// red, reserved.
bool decodeBitmapRow(const BitmapLayout& layout, const unsigned char* palette,
                     const unsigned char* row, float* cells);

}  // namespace kuv::io
