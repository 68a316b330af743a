// The D8 area of speed mode is worked out by walks down the flow paths when
// every count is exact in single precision, and by the pulls otherwise. Both
// must give the pulls' bits and tell the hooks what the pulls tell them; the
// pointer grids here reach the cases where the walks must give way.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hydrology/routing_engine.h"
#include "raster/neighbours.h"
#include "support/filled_dem.h"
#include "support/grid_builders.h"
#include "support/synthetic_dem.h"

namespace kuv {
namespace {

bool sameBits(const BorderedGrid& a, const BorderedGrid& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// What the pulls give and tell: D8AREA at every cell of code 0 in grid
// order, and the cells computed after each.
struct Pulled {
    BorderedGrid area;
    std::vector<std::int32_t> cellsDone;
};
Pulled pulls(const BorderedGrid& pointer) {
    RoutingContext ctx = routingContext(pointer.cols(), pointer.rows(), 1.0f);
    Pulled out{
        BorderedGrid(pointer.colLo(), pointer.colHi(), pointer.rowLo(), pointer.rowHi(), 0.0f), {}};
    for (int r = 1; r <= ctx.totalRow; ++r)
        for (int c = 1; c <= ctx.totalCol; ++c)
            if (pointer(c, r) == 0.0f) {
                D8AREA(ctx, r, c, out.area, pointer);
                out.cellsDone.push_back(ctx.cellsDone);
            }
    return out;
}

// D8CA in one mode, the start-cell counts its hook hears alongside.
Pulled d8ca(const BorderedGrid& pointer, bool memory) {
    RoutingContext ctx = routingContext(pointer.cols(), pointer.rows(), 1.0f);
    ctx.optimizeForMemory = memory;
    Pulled out;
    ctx.hooks.startCellDone = [&out](std::int32_t done, double) { out.cellsDone.push_back(done); };
    out.area = D8CA(ctx, pointer);
    return out;
}

PointerGrid asBytes(const BorderedGrid& p) {
    PointerGrid bytes(p.colLo(), p.colHi(), p.rowLo(), p.rowHi(), d8::Ring);
    for (int r = 1; r <= p.rows(); ++r)
        for (int c = 1; c <= p.cols(); ++c) bytes(c, r) = static_cast<std::uint8_t>(p(c, r));
    return bytes;
}

// A pointer grid of `cols` × `rows` cells, every cell of code `fill`, the
// ring -99.
BorderedGrid pointerGrid(int cols, int rows, float fill) {
    BorderedGrid p = BorderedGrid::withRing(cols, rows, fill);
    p.setRing(kPointerRing);
    return p;
}

TEST(D8Walks, SpeedModeGivesThePullsAreasAndStartCellCounts) {
    std::mt19937 gen(7);
    const std::vector<std::pair<std::string, BorderedGrid>> dems = {
        {"ties", test::randomDem(gen, 43, 31, 1.0f)},
        {"rough", test::roughDem(57, 44, 3)},
        {"serpentine", test::serpentineDem(61, 40)},
        {"synthetic filled 300", bench::priorityFloodFill(bench::syntheticDem(300))},
        {"synthetic 200, pits", bench::syntheticDem(200, 11)},
        {"one row", test::roughDem(300, 1, 5)},
        {"one column", test::roughDem(1, 260, 6)},
    };
    for (const auto& [name, dem] : dems) {
        RoutingContext ctx = routingContext(dem.cols(), dem.rows(), 1.0f);
        const BorderedGrid pointer = createPointerD8(ctx, dem);
        const Pulled want = pulls(pointer);
        const Pulled speed = d8ca(pointer, false);
        EXPECT_TRUE(sameBits(speed.area, want.area)) << name;
        EXPECT_EQ(speed.cellsDone, want.cellsDone) << name;
        PointerGrid bytes = asBytes(pointer);
        RoutingContext b = routingContext(dem.cols(), dem.rows(), 1.0f);
        b.optimizeForMemory = false;
        EXPECT_TRUE(sameBits(D8CA(b, bytes), want.area)) << name << ", bytes";
    }
}

// Pointer grids the walks cannot take: the pulls leave every cell that does
// not drain to a cell of code 0 at 0, and speed mode must do the same.
TEST(D8Walks, GridsTheWalksCannotTakeGetThePullsAreas) {
    struct Case {
        const char* name;
        BorderedGrid pointer;
        std::vector<std::pair<int, int>> zero;  // cells the pulls leave at 0
    };
    std::vector<Case> cases;
    // Six columns draining west into column 1, which drains north into (1, 1).
    auto west = [] {
        BorderedGrid p = pointerGrid(6, 4, d8::W);
        for (int r = 2; r <= 4; ++r) p(1, r) = d8::N;
        p(1, 1) = 0.0f;
        return p;
    };
    {
        BorderedGrid p = west();
        p(4, 2) = 3.0f;  // no move: (4..6, 2) are never reached
        cases.push_back({"a code that is no move", p, {{4, 2}, {5, 2}, {6, 2}}});
    }
    {
        BorderedGrid p = west();
        p(3, 4) = d8::S;  // onto the ring
        cases.push_back({"a move onto the ring", p, {{3, 4}, {4, 4}, {5, 4}, {6, 4}}});
    }
    {
        BorderedGrid p = west();
        p(3, 3) = d8::E;  // (3, 3) and (4, 3) drain into each other
        cases.push_back({"a loop", p, {{3, 3}, {4, 3}, {5, 3}, {6, 3}}});
    }
    {
        // Two walks that would run onto the ring as many cells as the loop
        // holds: the cells finished still number the cells of the grid.
        BorderedGrid p = west();
        p(3, 4) = d8::S;
        p(6, 1) = d8::N;
        p(3, 3) = d8::E;
        cases.push_back({"moves onto the ring beside a loop",
                         p,
                         {{3, 4}, {4, 4}, {5, 4}, {6, 4}, {6, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}});
    }
    {
        BorderedGrid p = west();
        p(2, 2) = -0.0f;  // a start cell all the same
        cases.push_back({"negative zero", p, {}});
    }
    {
        BorderedGrid p = west();
        p(5, 1) = std::numeric_limits<float>::quiet_NaN();
        cases.push_back({"NaN", p, {{5, 1}, {6, 1}}});
    }
    for (const Case& tc : cases) {
        const Pulled want = pulls(tc.pointer);
        for (auto [c, r] : tc.zero) EXPECT_EQ(want.area(c, r), 0.0f) << tc.name << " " << c << r;
        const Pulled speed = d8ca(tc.pointer, false);
        EXPECT_TRUE(sameBits(speed.area, want.area)) << tc.name;
        EXPECT_EQ(speed.cellsDone, want.cellsDone) << tc.name;
        EXPECT_TRUE(sameBits(d8ca(tc.pointer, true).area, want.area)) << tc.name << ", memory";
    }
}

// A tree of more than 2^24 cells: single-precision sums round, so the order
// in which cells are added matters and speed mode must pull as memory mode
// does.
TEST(D8Walks, TreesBeyondExactCountsArePulled) {
    const int n = 4097;  // 4097² = 16,785,409 > 2^24
    PointerGrid p(0, n + 1, 0, n + 1, d8::W);
    p.setRing(d8::Ring);
    for (int r = 2; r <= n; ++r) p(1, r) = d8::N;
    p(1, 1) = 0;
    RoutingContext speed = routingContext(n, n, 1.0f);
    speed.optimizeForMemory = false;
    const BorderedGrid fast = D8CA(speed, p);
    RoutingContext memory = routingContext(n, n, 1.0f);
    memory.optimizeForMemory = true;
    EXPECT_TRUE(sameBits(fast, D8CA(memory, p)));
    EXPECT_GE(fast(1, 1), 16777216.0f);
    EXPECT_EQ(speed.cellsDone, memory.cellsDone);
}

}  // namespace
}  // namespace kuv
