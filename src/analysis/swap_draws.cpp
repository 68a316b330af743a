/*
 * Draws Mersenne Twister numbers in blocks and turns them into cell offsets, choosing at run time
 * between AVX2 and plain builds of the same loops. A generator's state is loaded first, numbers
 * are then taken from it in any batch sizes, and the state reached is written back last. The 624
 * words and the position in them are the only state carried between batches.
 */
#include "analysis/swap_draws.h"

#include <algorithm>
#include <sstream>

#include "analysis/swap_draws_rules.h"
#include "raster/speed_paths.h"

namespace kuv {

void twistAvx2(std::uint32_t* __restrict x);
void temperAvx2(const std::uint32_t* __restrict x, std::uint32_t* __restrict out,
                std::size_t count);
void attemptCellsAvx2(const std::uint32_t* __restrict numbers, std::size_t attempts, double colSpan,
                      double rowSpan, std::ptrdiff_t width, std::ptrdiff_t* __restrict offsets);

bool TwisterBlocks::load(const std::mt19937& generator) {
    // The standard library writes the 624 words and then the position of
    // the next one; the state is taken only when the text is that.
    std::stringstream text;
    text << generator;
    std::array<std::uint32_t, kWords> x{};
    unsigned long long word = 0;
    for (std::size_t k = 0; k < kWords; ++k) {
        if (!(text >> word) || word > 0xffffffffull) return false;
        x[k] = static_cast<std::uint32_t>(word);
    }
    unsigned long long p = 0;
    // Position 624 is accepted: all words are used up, and the next draw twists first.
    if (!(text >> p) || p > kWords) return false;
    if (text >> word) return false;
    // Read back, the state must give the generator itself.
    std::mt19937 check;
    std::stringstream back;
    for (const std::uint32_t w : x) back << w << ' ';
    back << p;
    back >> check;
    if (!back || check != generator) return false;
    // Members change only after every check has passed, so a failed load leaves the earlier state
    // whole.
    x_ = x;
    p_ = static_cast<std::size_t>(p);
    return true;
}

void TwisterBlocks::storeInto(std::mt19937& generator) const {
    std::stringstream text;
    for (const std::uint32_t w : x_) text << w << ' ';
    text << p_;
    text >> generator;
}

void TwisterBlocks::next(std::uint32_t* out, std::size_t count) {
    const bool wide = speed::useAvx2();
    while (count > 0) {
        if (p_ >= kWords) {
            if (wide)
                twistAvx2(x_.data());
            else
                twistRule(x_.data());
            p_ = 0;
        }
        // A batch may cross a block's end: at position 600 with 100 wanted, 24 are taken, the
        // words are twisted, and 76 more follow, leaving position 76.
        const std::size_t take = std::min(count, kWords - p_);
        if (wide)
            temperAvx2(x_.data() + p_, out, take);
        else
            temperRule(x_.data() + p_, out, take);
        p_ += take;
        out += take;
        count -= take;
    }
}

void swapAttemptCells(const std::uint32_t* numbers, std::size_t attempts, double colSpan,
                      double rowSpan, std::ptrdiff_t width, std::ptrdiff_t* offsets) {
    if (speed::useAvx2())
        attemptCellsAvx2(numbers, attempts, colSpan, rowSpan, width, offsets);
    else
        attemptCellsRule(numbers, attempts, colSpan, rowSpan, width, offsets);
}

}  // namespace kuv
