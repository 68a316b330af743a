#pragma once
// The byte a cell of the passes that walk down D8 flow paths from their
// heads (the mass accumulation, the basins' longest paths): the direction
// (0..7) the cell's path goes on in, kNoMove when it goes on into no cell
// the pass works out, plus kPerGiver for each cell draining into it still
// to be done; a head (no cell drains into it) holds kHead plus its
// direction. A walk works a cell out once its last giver is done, takes one
// giver off the cell it drains into and goes on there when that was the
// last. With several threads the counts are taken off atomically, so
// exactly one walk goes on into each cell, after all its givers are written.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kuv::flow_walks {

inline constexpr std::uint8_t kNoMove = 8;
inline constexpr std::uint8_t kPerGiver = 10;
inline constexpr std::uint8_t kHead = 100;

struct DirectionOfState {
    std::uint8_t of[256] = {};
    constexpr DirectionOfState() {
        for (int b = 0; b < 256; ++b)
            of[b] = static_cast<std::uint8_t>(b >= kHead ? b - kHead : b % kPerGiver);
    }
};
inline constexpr DirectionOfState kDirectionOfState;

// The direction of cell i's state.
template <bool Threaded>
std::uint8_t direction(std::uint8_t* state, std::size_t i) {
    if constexpr (Threaded)
        return kDirectionOfState
            .of[std::atomic_ref<std::uint8_t>(state[i]).load(std::memory_order_relaxed)];
    else
        return kDirectionOfState.of[state[i]];
}

// Takes one giver off cell j; true when it was the last.
template <bool Threaded>
bool lastGiver(std::uint8_t* state, std::size_t j) {
    if constexpr (Threaded)
        return std::atomic_ref<std::uint8_t>(state[j]).fetch_sub(
                   kPerGiver, std::memory_order_acq_rel) < 2 * kPerGiver;
    else
        return (state[j] -= kPerGiver) < kPerGiver;
}

}  // namespace kuv::flow_walks
