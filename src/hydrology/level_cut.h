#pragma once
// Explicit-stack walks over the flow graph of a ringed grid: the pull that
// accumulates contributing area, and the depth-limited level scan of memory
// mode. Every area driver of the flow routing tool uses them.
//
// Written as recursion, a pull computes a cell's area from its upslope
// neighbours, computing each one first while its area is still 0, and nests
// as deep as the longest flow path. Here the walk keeps its own stack of
// frames, one per cell being expanded, each with the set of neighbours still
// to visit; neighbours are taken in the order NE, E, SE, S, SW, W, NW, N, so
// cells are entered and finished in exactly the order of the recursion.
//
// The level scan climbs from a start cell to its upslope neighbours. A cell
// entered at depth `depthLimit` (the start cell being at depth 1) is given
// the next level number and not climbed further. With a visited grid, the
// flags of a cell's neighbours are read when the cell is entered, before any
// neighbour is climbed, and the cell is marked visited when its climb ends;
// a neighbour whose climb finished meanwhile is therefore entered again.
//
// Flow graphs go strictly downhill, so no cell can be on the stack twice;
// the stack is bounded by the number of cells all the same, so that a graph
// that is not acyclic ends the walk instead of growing it without end.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/neighbours.h"

namespace kuv::flow {

// Neighbour offsets and direction helpers of the one neighbour table.
using Neighbours = d8::Offsets;
using d8::isDiagonal;
using d8::opposite;

class Walker {
  public:
    // Pulls the area of `start`. climb(cell) gives the set (bit k for
    // direction k) of neighbours whose area flows into the cell; a
    // neighbour of that set whose area is 0 when its turn comes is computed
    // first; finish(cell) then returns the cell's area from its final
    // neighbours. Returns false only when the stack bound was reached.
    template <class Climb, class Finish>
    bool pull(std::size_t start, float* area, const Neighbours& nb, std::size_t cellCount,
              Climb&& climb, Finish&& finish) {
        stack_.clear();
        stack_.push_back(Frame{static_cast<std::uint32_t>(start), climb(start)});
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            bool entered = false;
            while (f.todo != 0) {
                const int k = std::countr_zero(f.todo);
                f.todo = static_cast<std::uint8_t>(f.todo & (f.todo - 1));
                const std::size_t n = static_cast<std::size_t>(f.cell + nb.off[k]);
                if (area[n] == 0.0f) {
                    if (stack_.size() >= cellCount) return false;
                    stack_.push_back(Frame{static_cast<std::uint32_t>(n), climb(n)});
                    entered = true;
                    break;
                }
            }
            if (!entered) {
                area[stack_.back().cell] = finish(static_cast<std::size_t>(stack_.back().cell));
                stack_.pop_back();
            }
        }
        return true;
    }

    // Scans upslope from `start` (see above); `visited` may be null (trees,
    // where every cell has one receiver, need no flags). Returns whether a
    // cell was cut at the depth limit.
    template <class Climb>
    bool scan(std::size_t start, int depthLimit, std::int32_t depthNum, std::int32_t* level,
              std::uint8_t* visited, const Neighbours& nb, Climb&& climb) {
        bool hit = false;
        stack_.clear();
        auto enter = [&](std::size_t cell) {
            // The new cell's depth is one more than the number of frames.
            if (static_cast<int>(stack_.size()) + 1 < depthLimit) {
                std::uint8_t todo = climb(cell);
                if (visited != nullptr) {
                    for (std::uint8_t m = todo; m != 0;
                         m = static_cast<std::uint8_t>(m & (m - 1))) {
                        const int k = std::countr_zero(m);
                        if (visited[cell + nb.off[k]] != 0)
                            todo = static_cast<std::uint8_t>(todo & ~(1u << k));
                    }
                }
                stack_.push_back(Frame{static_cast<std::uint32_t>(cell), todo});
            } else {
                hit = true;
                level[cell] = depthNum;
            }
        };
        enter(start);
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            if (f.todo != 0) {
                const int k = std::countr_zero(f.todo);
                f.todo = static_cast<std::uint8_t>(f.todo & (f.todo - 1));
                enter(static_cast<std::size_t>(f.cell + nb.off[k]));
            } else {
                if (visited != nullptr) visited[f.cell] = 1;
                stack_.pop_back();
            }
        }
        return hit;
    }

    // Deepest stack the last walks needed (for tests).
    std::size_t capacity() const { return stack_.capacity(); }

  private:
    struct Frame {
        std::uint32_t cell;
        std::uint8_t todo;  // neighbours still to visit
    };
    std::vector<Frame> stack_;
};

}  // namespace kuv::flow
