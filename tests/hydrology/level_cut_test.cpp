// The explicit-stack walks behind every area driver.

#include <gtest/gtest.h>

#include "flow_fixtures.h"
#include "hydrology/level_cut.h"

namespace kuv {
namespace {

// Neighbours strictly higher than the cell, the climb of the dispersive
// routings.
auto higherOf(const BorderedGrid& dem, const flow::Neighbours& nb) {
    return [&dem, nb](std::size_t cell) {
        const float* z = dem.data();
        std::uint8_t m = 0;
        for (int k = 0; k < 8; ++k)
            if (z[cell + nb.off[k]] != kFlowRing && z[cell + nb.off[k]] > z[cell])
                m = static_cast<std::uint8_t>(m | (1u << k));
        return m;
    };
}

TEST(LevelCut, ScanEntersACellAgainWhenItsFlagWasReadBeforeItsClimb) {
    // O(1,1) climbs to A east of it (first) and B south of it; A also
    // climbs to B, and B to C south of it. With the cut at depth 4, C is
    // cut on the way O-A-B-C; O then enters B a second time (B was not yet
    // visited when O was entered), from depth 2, and C is climbed from
    // depth 3 and marked visited.
    BorderedGrid dem = test::demFromRows({{0, 1, -5}, {2, -5, -5}, {3, -5, -5}});
    const flow::Neighbours nb(dem.width());
    Grid<std::int32_t> level(0, 4, 0, 4, 0);
    Grid<std::uint8_t> visited(0, 4, 0, 4, 0);
    flow::Walker w;
    const bool hit =
        w.scan(dem.index(1, 1), 4, 7, level.data(), visited.data(), nb, higherOf(dem, nb));
    EXPECT_TRUE(hit);
    EXPECT_EQ(level(1, 3), 7);
    EXPECT_EQ(visited(1, 3), 1);
    EXPECT_EQ(visited(1, 2), 1);
    EXPECT_EQ(visited(2, 1), 1);
    EXPECT_EQ(level(1, 2), 0);
}

TEST(LevelCut, ScanWithoutFlagsCutsEveryPathAtTheLimit) {
    BorderedGrid dem = test::demFromRows({{0, 1, 2, 3, 4, 5}});
    const flow::Neighbours nb(dem.width());
    Grid<std::int32_t> level(0, 7, 0, 2, 0);
    flow::Walker w;
    EXPECT_TRUE(w.scan(dem.index(1, 1), 3, 2, level.data(), nullptr, nb, higherOf(dem, nb)));
    EXPECT_EQ(level(3, 1), 2);
    EXPECT_EQ(level(4, 1), 0);
    EXPECT_FALSE(w.scan(dem.index(3, 1), 10, 3, level.data(), nullptr, nb, higherOf(dem, nb)));
}

TEST(LevelCut, PullEndsOnAGraphThatIsNotAcyclic) {
    // Two cells that each claim the other's flow.
    BorderedGrid area = BorderedGrid::withRing(2, 1, 0.0f);
    const flow::Neighbours nb(area.width());
    flow::Walker w;
    auto climb = [&](std::size_t cell) -> std::uint8_t {
        return cell == area.index(1, 1) ? 1u << 1 : 1u << 5;  // east / west
    };
    EXPECT_FALSE(w.pull(area.index(1, 1), area.data(), nb, area.size(), climb,
                        [](std::size_t) { return 1.0f; }));
}

}  // namespace
}  // namespace kuv
