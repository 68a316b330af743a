#include "io/binary_cells.h"

#include <cstdint>
#include <cstring>

namespace kuv::io {

namespace {

// The bytes of each 32-bit word reversed: shifts and masks on words, which
// the compiler's vector type does four at a time (SSE2 on x86-64, plain code
// elsewhere).
template <class Word>
Word reversedBytes(Word u) {
    return (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
}

}  // namespace

void swapCellBytes(float* cells, std::size_t count) {
    typedef std::uint32_t Words __attribute__((vector_size(16)));
    std::size_t c = 0;
    for (; c + 4 <= count; c += 4) {
        Words u;
        std::memcpy(&u, &cells[c], sizeof u);
        u = reversedBytes(u);
        std::memcpy(&cells[c], &u, sizeof u);
    }
    for (; c < count; ++c) {
        std::uint32_t u;
        std::memcpy(&u, &cells[c], 4);
        u = reversedBytes(u);
        std::memcpy(&cells[c], &u, 4);
    }
}

void cellsFromInt16(const unsigned char* bytes, std::size_t count, float* cells) {
    for (std::size_t c = 0; c < count; ++c) {
        const auto v = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(bytes[2 * c] | (bytes[2 * c + 1] << 8)));
        cells[c] = static_cast<float>(v);
    }
}

void cellsFromBytes(const unsigned char* bytes, std::size_t count, float* cells) {
    for (std::size_t c = 0; c < count; ++c) cells[c] = static_cast<float>(bytes[c]);
}

}  // namespace kuv::io
