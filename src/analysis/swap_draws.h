#pragma once
// The draws of the random field's swap passes in blocks: std::mt19937's own
// numbers, twisted 624 words at a time and tempered in loops that run on
// vectors, and turned into the cells the swap attempts pick. The generator
// handed in ends in the state that drawing the same numbers one by one
// would leave.

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

namespace kuv {

// The numbers of a std::mt19937 in blocks. Made from a generator's state
// (read through its text form), it gives the numbers the generator would
// give next; storeInto puts the state reached back.
class TwisterBlocks {
  public:
    static constexpr std::size_t kWords = 624;

    // False (and nothing read) when the generator's text form is not the
    // 624 state words and the position this class reads.
    bool load(const std::mt19937& generator);
    void storeInto(std::mt19937& generator) const;

    // The next `count` numbers, as count calls of generator() give them.
    void next(std::uint32_t* out, std::size_t count);

  private:
    std::array<std::uint32_t, kWords> x_{};
    std::size_t p_ = kWords;
};

// The cells of `attempts` swap attempts from their 4 × attempts numbers
// (c1, r1, c2, r2 each): column (cols - 1) × u and row (rows - 1) × u, u the
// number as uniformSingle makes it, rounded half to even, and each cell as
// its offset row × width + column from cell (0, 0): offsets[2i] is the
// first cell of attempt i, offsets[2i + 1] the second.
void swapAttemptCells(const std::uint32_t* numbers, std::size_t attempts, double colSpan,
                      double rowSpan, std::ptrdiff_t width, std::ptrdiff_t* offsets);

}  // namespace kuv
