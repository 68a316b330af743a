#pragma once
// The cells of the binary grids the converters read, turned into the image's
// single-precision cells a block at a time.

#include <cstddef>

namespace kuv::io {

// Reverses the byte order of each of the `count` cells (a big-endian grid).
void swapCellBytes(float* cells, std::size_t count);

// `count` cells from little-endian 16-bit signed integers.
void cellsFromInt16(const unsigned char* bytes, std::size_t count, float* cells);

// `count` cells from unsigned bytes.
void cellsFromBytes(const unsigned char* bytes, std::size_t count, float* cells);

}  // namespace kuv::io
