#include "io/binary_cells.h"

#include <cstdint>
#include <cstring>

namespace kuv::io {

void swapCellBytes(float* cells, std::size_t count) {
    for (std::size_t c = 0; c < count; ++c) {
        std::uint32_t u;
        std::memcpy(&u, &cells[c], 4);
        u = (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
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
