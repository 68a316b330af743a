#include "raster/disjoint_sets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace kuv {
namespace {

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

std::vector<std::int32_t> rootsOf(DisjointSets sets, std::size_t n) {
    const std::unique_ptr<std::int32_t[]> root = std::move(sets).takeRoots();
    return std::vector<std::int32_t>(root.get(), root.get() + n);
}

// The roots taken in one pass are the smallest label of each set, also
// where unions leave chains of parents several labels deep.
TEST(DisjointSets, TakenRootsAreTheSmallestLabelOfEachSet) {
    struct Case {
        const char* what;
        std::size_t n;
        Pairs unions;
        std::vector<std::int32_t> roots;
    };
    const std::vector<Case> cases = {
        {"no unions", 3, {}, {0, 1, 2}},
        {"a chain joined from its top down", 5, {{3, 4}, {2, 3}, {1, 2}, {0, 1}}, {0, 0, 0, 0, 0}},
        {"larger label first", 5, {{4, 2}, {2, 0}}, {0, 1, 0, 3, 0}},
        {"two chains joined at their ends",
         6,
         {{4, 5}, {2, 4}, {1, 3}, {3, 5}},
         {0, 1, 1, 1, 1, 1}},
        {"sets apart", 5, {{3, 0}, {4, 1}}, {0, 1, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        DisjointSets sets(c.n);
        for (const auto& [a, b] : c.unions) sets.unite(a, b);
        EXPECT_EQ(rootsOf(std::move(sets), c.n), c.roots) << c.what;
    }
}

// Labels made one by one over unset storage behave as the filled start, and
// the roots taken agree with find() label by label.
TEST(DisjointSets, UnsetLabelsMadeOneByOneAndTakenRootsAgreeWithFind) {
    std::mt19937 gen(5);
    for (int trial = 0; trial < 50; ++trial) {
        const std::size_t n = 1 + static_cast<std::size_t>(trial) * 7;
        std::uniform_int_distribution<std::int32_t> label(0, static_cast<std::int32_t>(n) - 1);
        DisjointSets filled(n), made(n, DisjointSets::Unset{});
        for (std::size_t x = n; x-- > 0;) made.makeSet(static_cast<std::int32_t>(x));
        for (std::size_t k = 0; k < n; ++k) {
            const std::int32_t a = label(gen), b = label(gen);
            filled.unite(a, b);
            made.unite(a, b);
        }
        std::vector<std::int32_t> found(n);
        for (std::size_t x = 0; x < n; ++x) found[x] = filled.find(static_cast<std::int32_t>(x));
        EXPECT_EQ(rootsOf(std::move(made), n), found) << "trial " << trial;
    }
}

}  // namespace
}  // namespace kuv
