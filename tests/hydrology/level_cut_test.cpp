// The explicit-stack walks behind every area driver.

#include <gtest/gtest.h>

#include "flow_fixtures.h"
#include "host/recording_host.h"
#include "hydrology/level_cut.h"
#include "hydrology/routing_engine.h"

namespace kuv {
namespace {

// Neighbours strictly higher than the cell, the climb of the dispersive
// routings.
auto higherOf(const BorderedGrid& dem, const flow::Neighbours& nb) {
    return [&dem, nb](std::size_t cell) {
        const float* z = dem.data();
        std::uint8_t m = 0;
        for (int k = 0; k < 8; ++k)
            if (z[cell + nb.off[k]] != kRingValue && z[cell + nb.off[k]] > z[cell])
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
    BorderedGrid dem = test::gridFromRows({{0, 1, -5}, {2, -5, -5}, {3, -5, -5}});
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
    BorderedGrid dem = test::gridFromRows({{0, 1, 2, 3, 4, 5}});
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

namespace kuv {
namespace {

// What a driver hears from the engine: the steps, the levels and the start
// cells, and nothing through the host unless its hooks say so.
TEST(RoutingEngineHooks, StepsLevelsAndStartCellsOfBothModes) {
    RecordingHost h;
    ScopedHost scope(h);
    const BorderedGrid dem = test::fallingLine(2500);
    struct Case {
        bool memory;
        std::vector<RoutingStep> steps;
        std::vector<std::pair<int, int>> levels;
        std::vector<std::int32_t> cellsDone;  // after each start cell
    };
    using S = RoutingStep;
    const Case cases[] = {
        {false, {S::Begin, S::Accumulate, S::Finished}, {}, {2500}},
        // Level cells 999 and 1998 steps above the outlet, pulled from the top.
        {true,
         {S::Begin, S::CutLevels, S::Accumulate, S::Finished},
         {{3, 3}, {2, 3}, {1, 3}},
         {502, 1501, 2500}},
    };
    for (const Case& tc : cases) {
        RoutingContext ctx = routingContext(2500, 1, 1.0f);
        ctx.optimizeForMemory = tc.memory;
        std::vector<RoutingStep> steps;
        std::vector<std::pair<int, int>> levels;
        std::vector<std::int32_t> done;
        ctx.hooks.step = [&](RoutingStep s) { steps.push_back(s); };
        ctx.hooks.level = [&](int l, int n) { levels.push_back({l, n}); };
        ctx.hooks.startCellDone = [&](std::int32_t d, double cells) {
            EXPECT_EQ(cells, 2500.0);
            done.push_back(d);
        };
        const BorderedGrid area = D8CA(ctx, createPointerD8(ctx, dem));
        EXPECT_EQ(area(1, 1), 2500.0f);
        EXPECT_EQ(steps, tc.steps) << tc.memory;
        EXPECT_EQ(levels, tc.levels) << tc.memory;
        EXPECT_EQ(done, tc.cellsDone) << tc.memory;
        EXPECT_EQ(ctx.cellsDone, 2500);
    }
    EXPECT_TRUE(h.statusEvents.empty());
    EXPECT_TRUE(h.progressValues.empty());
}

TEST(RoutingEngineHooks, DispersiveStartCellsAreTheCellsOfAnEmptyMask) {
    const BorderedGrid dem = test::roughDem(23, 17, 9);
    RoutingContext ctx = routingContext(23, 17, 1.0f);
    const BorderedGrid mask = createPointer(ctx, dem);
    const flow::Neighbours nb = ctx.neighbours();
    for (int r = 1; r <= 17; ++r)
        for (int c = 1; c <= 23; ++c)
            EXPECT_EQ(isFD8Outlet(dem, nb, dem.index(c, r)), mask(c, r) == 0.0f) << c << " " << r;
}

}  // namespace
}  // namespace kuv
