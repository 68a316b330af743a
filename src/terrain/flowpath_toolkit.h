#pragma once
// What the flow-path and channel-link attributes share on a D8 pointer grid
// (calcD8Pointer over the full bordered range: 99 on the ring, a direction
// code or 0 on every data cell): the moves of a code, the inflow count of a
// cell, the flow-path heads and an upslope-first order of all data cells.
//
// No walk here recurses, and every walk ends at a code that is not one of
// the eight moves and before it would step onto a ring cell, so none can
// leave the grid or run without end, whatever the pointer holds.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/host.h"
#include "raster/grid.h"
#include "raster/image_header.h"
#include "raster/neighbours.h"

namespace kuv::flowpath {

// The direction (0..7, the neighbour order of raster/neighbours.h) of each
// code, -1 for a code that is not one of the eight moves (0, 99, others).
inline constexpr std::array<std::int8_t, 256> kDirectionOf = [] {
    std::array<std::int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int k = 0; k < 8; ++k) t[d8::code[k]] = static_cast<std::int8_t>(k);
    return t;
}();

// The square root of 2, computed, as the upslope lengths and the distance to
// the outlet step diagonally (not the 1.4142 of the pointer).
inline const double kRootTwo = std::sqrt(2.0);

// The moves of a pointer grid's layout: the offset of each direction's
// neighbour, shared by every grid of the same bounds.
struct Moves {
    explicit Moves(const PointerGrid& pointer) : off(pointer.width()), p(pointer.data()) {}

    // The cell that cell i drains into, or npos when its code is not a move
    // or the move would land on the ring.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t target(std::size_t i) const {
        const int k = kDirectionOf[p[i]];
        if (k < 0) return npos;
        const std::size_t t = i + static_cast<std::size_t>(off[k]);
        return p[t] == d8::Ring ? npos : t;
    }
    // The direction of cell i's move (-1 when it has none).
    int direction(std::size_t i) const { return kDirectionOf[p[i]]; }

    d8::Offsets off;
    const std::uint8_t* p;
};

// The number of data neighbours that drain into each cell (0..8), over the
// pointer's bounds; ring cells and moves onto the ring count nothing.
inline std::vector<std::uint8_t> inflowCounts(const PointerGrid& pointer) {
    std::vector<std::uint8_t> in(pointer.size(), 0);
    const Moves moves(pointer);
    const int cols = pointer.cols(), rows = pointer.rows();
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = pointer.index(1, r);
        for (int c = 1; c <= cols; ++c, ++i) {
            const std::size_t t = moves.target(i);
            if (t != Moves::npos) ++in[t];
        }
    }
    return in;
}

// Calls visit(i, t) once for every data cell i (index into the pointer's
// bounds) with t its target (Moves::npos when none), in an order in which
// every cell comes after each cell that drains into it, and before the cell
// it drains into. The walks start at the flow-path heads in scan order (rows
// north to south, columns west to east) and follow the pointer as long as
// the next cell has had all its inflow; only a byte a cell is kept.
// `inflow` is consumed (each cell's count falls to 0). Progress is shown
// after each row of heads.
template <class Visit>
void forEachUpslopeFirst(const PointerGrid& pointer, std::vector<std::uint8_t>& inflow,
                         Visit&& visit) {
    const Moves moves(pointer);
    const int cols = pointer.cols(), rows = pointer.rows();
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = pointer.index(1, r);
        for (int c = 1; c <= cols; ++c, ++i) {
            // A cell still at 0 is a head: a walk marks each cell it
            // enters 255, and enters a cell as soon as its count reaches 0.
            if (inflow[i] != 0) continue;
            std::size_t cur = i;
            for (;;) {
                inflow[cur] = 255;
                const std::size_t t = moves.target(cur);
                visit(cur, t);
                if (t == Moves::npos) break;
                if (inflow[t] == 255) break;  // guards a pointer with a cycle
                if (--inflow[t] != 0) break;
                cur = t;
            }
        }
        host().progress(static_cast<float>(r) / static_cast<float>(rows));
    }
}

}  // namespace kuv::flowpath
