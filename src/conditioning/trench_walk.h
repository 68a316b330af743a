#pragma once
// The steps breaching and impact reduction share when they cut a pit's
// trench: the D8 move table, the breach cell beside the pour cell and the
// trench down the breach cell's flow path.

#include <cstddef>
#include <cstdint>

#include "raster/neighbours.h"

namespace kuv {

// The offset one D8 code moves by; every value but the eight direction codes
// (0, 99 on the ring, anything else) moves nowhere.
struct D8Steps {
    explicit D8Steps(int width) {
        const d8::Offsets off(width);
        for (int k = 0; k < 8; ++k) step[d8::code[k]] = off[k];
    }
    std::ptrdiff_t operator[](std::uint8_t code) const { return step[code]; }
    std::ptrdiff_t step[256] = {};
};

// The breach cell of the pour cell P: its lowest neighbour (ring cells
// included) in another watershed than P's, the first of equals in D8
// order. False when no such neighbour lies below 9999999.
inline bool breachCell(const float* Z, const std::int32_t* W, const d8::Offsets& off, std::size_t P,
                       std::size_t& N) {
    float lowest = 9999999.0f;
    bool found = false;
    for (int j = 0; j < 8; ++j) {
        const std::size_t n = P + off[j];
        if (W[n] != W[P] && Z[n] < lowest) {
            lowest = Z[n];
            N = n;
            found = true;
        }
    }
    return found;
}

// The trench from the breach cell N at level T: N and the cells of its flow
// path are lowered to T, up to a cell with no move or the first cell below T.
inline void trenchDown(float* Z, const std::uint8_t* D, const D8Steps& step, std::size_t N,
                       float T) {
    for (std::size_t p = N;;) {
        if (Z[p] > T) Z[p] = T;
        const std::ptrdiff_t s = step[D[p]];
        if (s == 0) break;
        p += s;
        if (Z[p] < T) break;
    }
}

}  // namespace kuv
