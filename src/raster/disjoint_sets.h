#pragma once
// Disjoint sets over the labels 0..n-1 of a labelling scan: path halving,
// and the root of every set is its smallest label (a union links the larger
// root under the smaller), so a set's root names it the same way whatever
// order the unions come in. link() is the directed union of a scan that
// decides itself which label survives.

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace kuv {

class DisjointSets {
  public:
    explicit DisjointSets(std::size_t n) : parent_(n) {
        std::iota(parent_.begin(), parent_.end(), std::int32_t{0});
    }
    // The smallest label of the set of `x`.
    std::int32_t find(std::int32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    void unite(std::int32_t a, std::int32_t b) {
        a = find(a);
        b = find(b);
        if (a == b) return;
        if (a < b)
            parent_[b] = a;
        else
            parent_[a] = b;
    }

    // Puts the set of `a` under the set of `b`, whose root then names both
    // (for labellings where the merging cell's set takes the neighbour's
    // label, whichever is smaller).
    void link(std::int32_t a, std::int32_t b) {
        a = find(a);
        b = find(b);
        if (a != b) parent_[a] = b;
    }

  private:
    std::vector<std::int32_t> parent_;
};

}  // namespace kuv
