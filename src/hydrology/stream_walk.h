#pragma once
// Walking down D8 pointers inside a grid's ring. A walk ends at the cell
// whose code names no move (0, the ring's 99 or any other value), and at the
// last inner cell when the next step would enter the ring, so no walk leaves
// the inner cells whatever the pointer grid holds.

#include <array>
#include <cstddef>
#include <cstdint>

#include "raster/neighbours.h"

namespace kuv {

class PointerWalk {
  public:
    // A walk over a grid of cols × rows inner cells with a one-cell ring,
    // rows contiguous.
    PointerWalk(int cols, int rows) : cols_(cols), rows_(rows) {
        moves_.fill(Move{});
        const d8::Offsets off(cols + 2);
        for (int k = 0; k < 8; ++k) moves_[d8::code[k]] = Move{off[k], d8::dc[k], d8::dr[k]};
    }
    // Moves (at, c, r) one step by `code`; false, leaving them, when the
    // code names no move or the step would leave the inner cells.
    bool step(std::uint8_t code, std::size_t& at, int& c, int& r) const {
        const Move& m = moves_[code];
        if (m.offset == 0) return false;
        const int nc = c + m.dc, nr = r + m.dr;
        if (nc < 1 || nc > cols_ || nr < 1 || nr > rows_) return false;
        c = nc;
        r = nr;
        at += m.offset;
        return true;
    }

  private:
    struct Move {
        std::ptrdiff_t offset = 0;
        int dc = 0, dr = 0;
    };
    int cols_, rows_;
    std::array<Move, 256> moves_;
};

}  // namespace kuv
