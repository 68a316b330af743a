#pragma once
// Disjoint sets over the labels 0..n-1 of a labelling scan: path halving,
// and the root of every set is its smallest label (a union links the larger
// root under the smaller), so a set's root names it the same way whatever
// order the unions come in. link() is the directed union of a scan that
// decides itself which label survives.
//
// makeSet(), find(), unite() and link() touch only the labels of the sets
// they are given, so threads may call them at once on sets whose labels
// lie in ranges of their own (a strip of rows joining its own cells, say).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>

namespace kuv {

class DisjointSets {
  public:
    // Every label its own set.
    explicit DisjointSets(std::size_t n) : parent_(new std::int32_t[n]), size_(n) {
        std::iota(parent_.get(), parent_.get() + n, std::int32_t{0});
    }
    // Labels that are not sets yet: each is made one by makeSet() before any
    // other call reads it, so a pass over the cores that numbers its own
    // labels makes their sets as it goes, without a pass of its own.
    struct Unset {};
    DisjointSets(std::size_t n, Unset) : parent_(new std::int32_t[n]), size_(n) {}
    void makeSet(std::int32_t x) { parent_[x] = x; }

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

    // The root of every label, element x for label x, in the sets' own
    // array (the sets are left empty). For sets joined by unite() alone:
    // there a label's parent is never greater than the label (a root goes
    // under a smaller one, and halving only moves a label to an ancestor),
    // so one pass in label order finds each parent already taken to its
    // root. link() can put a root under a greater one; ask find() for those
    // sets instead.
    std::unique_ptr<std::int32_t[]> takeRoots() && {
        std::int32_t* p = parent_.get();
        for (std::size_t x = 0; x < size_; ++x) p[x] = p[p[x]];
        size_ = 0;
        return std::move(parent_);
    }

  private:
    std::unique_ptr<std::int32_t[]> parent_;
    std::size_t size_;
};

}  // namespace kuv
