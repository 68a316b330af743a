#pragma once
// The eight neighbours of a cell, in the one order every algorithm uses: the
// D8 code order NE, E, SE, S, SW, W, NW, N (clockwise from north-east).
// Columns grow eastward, rows southward. Direction k (0..7) has the D8 code
// 1 << k; the diagonal directions are the even ones.

#include <cstddef>
#include <cstdint>

namespace kuv::d8 {

// Direction codes, one bit per direction.
inline constexpr std::uint8_t NE = 1, E = 2, SE = 4, S = 8, SW = 16, W = 32, NW = 64, N = 128;
inline constexpr std::uint8_t None = 0;   // no neighbour is lower
inline constexpr std::uint8_t Ring = 99;  // ring cell of the computed range

// Column and row offsets of direction k.
inline constexpr int dc[8] = {1, 1, 1, 0, -1, -1, -1, 0};
inline constexpr int dr[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
// The D8 code of direction k.
inline constexpr std::uint8_t code[8] = {NE, E, SE, S, SW, W, NW, N};
// The code a neighbour in direction k has when it drains into the cell.
inline constexpr std::uint8_t inflowCode[8] = {SW, W, NW, N, NE, E, SE, S};

// Whether direction k is diagonal.
inline constexpr bool diagonal[8] = {true, false, true, false, true, false, true, false};
inline constexpr bool isDiagonal(int k) {
    return (k & 1) == 0;
}
// The direction opposite to k.
inline constexpr int opposite(int k) {
    return (k + 4) & 7;
}

// The diagonal distance factor of D8 (1.4142, not the square root of 2).
inline constexpr double kDiagonal = 1.4142;
// Distance to the neighbour in direction k, in cells.
inline constexpr double distance[8] = {kDiagonal, 1.0, kDiagonal, 1.0,
                                       kDiagonal, 1.0, kDiagonal, 1.0};

// Offsets of the eight neighbours in a row-major grid of the given width
// (ring included), in direction order.
struct Offsets {
    explicit Offsets(int width) {
        const std::ptrdiff_t w = width;
        for (int k = 0; k < 8; ++k) off[k] = dc[k] + dr[k] * w;
    }
    std::ptrdiff_t operator[](int k) const { return off[k]; }
    std::ptrdiff_t off[8];
};

}  // namespace kuv::d8
