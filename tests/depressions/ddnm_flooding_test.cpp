// The drainage network modeller's flooding: the fill-and-spill cascade's
// cases, the outlet's connected depressions and watershed mask, and the
// raising of full and partly filled depressions against direct
// computations, with one thread, two and all.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "depressions/ddnm_flooding.h"
#include "raster/row_strips.h"

namespace kuv::test {
namespace {

using ddnm::RunoffTable;

DifLink number(double v) {
    return {DifLink::Kind::Number, v};
}
const DifLink kExterior{DifLink::Kind::Exterior, 0};
const DifLink kNA{DifLink::Kind::NotApplicable, 0};

struct Dep {
    double ca;
    double v;
    DifLink drainsTo;
    DifLink nestedIn = kNA;
    EdgeType edge = EdgeType::Interior;
    double outletZ = 0;
    double maxDepth = 0;
    double level = 1;
};

std::vector<DifLine> table(const std::vector<Dep>& deps) {
    std::vector<DifLine> rows(1);
    for (std::size_t i = 0; i < deps.size(); ++i) {
        DifLine d;
        d.nestingLevel = deps[i].level;
        d.depressionId = static_cast<double>(i + 1);
        d.edgeType = deps[i].edge;
        d.watershedArea = deps[i].ca;
        d.depressionVolume = deps[i].v;
        d.drainsTo = deps[i].drainsTo;
        d.drainsToFirstOrder = deps[i].drainsTo;
        d.nestedIn = deps[i].nestedIn;
        d.outletElevation = deps[i].outletZ;
        d.maxDepth = deps[i].maxDepth;
        rows.push_back(d);
    }
    return rows;
}

TEST(DdnmCascade, ThePartsCascadeAndItsEnds) {
    // 1: a source of 100 into 2 (-40) into 3 (-100) into 4 (untouched).
    // 5: -30 receiving exactly 30 from 6. 7: positive, draining exterior.
    // 8 and 9: positive, links 0 and -999. 10: nested, holding a surplus
    // it never spills by itself, receiving from 11.
    // 12: an exterior depression with a negative balance.
    const auto rows = table({
        {100, 0, number(2)},
        {1, 41, number(3)},
        {1, 101, number(4)},
        {1, 11, number(0)},
        {1, 31, number(0)},
        {1, -29, number(5)},
        {10, 4, kExterior},
        {10, 4, number(0)},
        {10, 4, number(-999)},
        {10, 0, number(0), number(10)},
        {1, -4, number(10)},
        {1, 6, number(0), kNA, EdgeType::Exterior},
    });
    const RunoffTable run = ddnm::cascadeRunoff(1.0, rows);
    auto expect = [&](std::size_t k, double balance, double overflow) {
        EXPECT_EQ(run[k].balance, balance) << k;
        EXPECT_EQ(run[k].overflow, overflow) << k;
    };
    expect(1, 0, 100);
    expect(2, 0, 60);
    expect(3, -40, 0);
    expect(4, -10, 0);
    expect(5, 0, 0);
    expect(6, 0, 30);
    expect(7, 0, 6);
    expect(8, 0, 6);
    expect(9, 0, 6);
    // The nested depression keeps its own surplus and adds the 5 it takes,
    // passing the whole on (its link 0 stops the water).
    expect(10, 0, 15);
    expect(11, 0, 5);
    expect(12, 0, -5);
}

TEST(DdnmCascade, DepthZeroAndACycleEnd) {
    auto rows = table({{5, 3, number(2)}, {5, 0, number(1)}, {5, 2, number(1)}});
    const RunoffTable dry = ddnm::cascadeRunoff(0.0, rows);
    EXPECT_EQ(dry[1].balance, -3);
    EXPECT_EQ(dry[2].balance, 0);
    EXPECT_EQ(dry[3].balance, -2);
    // A cycle 1 <-> 2 (refused before a run) still ends: each cascade
    // stops where it comes back to a depression it has passed.
    const RunoffTable wet = ddnm::cascadeRunoff(1.0, rows);
    EXPECT_EQ(wet[1].overflow, 5);
    EXPECT_EQ(wet[2].overflow, 10);
    EXPECT_EQ(wet[2].balance, 0);
}

TEST(DdnmCascade, ConnectedToAPartlyFilledOutlet) {
    // 1 is the outlet, partly filled. 2 and 3 full, 3 → 2 → 1. 4 partly
    // filled → 1; 5 full → 4 (behind a partly filled one). 6 full nested
    // → 1. 7 full, draining exterior.
    const auto rows = table({
        {1, 50, number(0)},
        {1, 1, number(1)},
        {1, 1, number(2)},
        {1, 50, number(1)},
        {1, 1, number(4)},
        {1, 1, number(1), number(6)},
        {1, 1, kExterior},
    });
    const RunoffTable run = ddnm::cascadeRunoff(1.0, rows);
    const auto connected = ddnm::connectedToOutlet(run, rows, 1);
    EXPECT_EQ(connected, (std::vector<std::uint8_t>{0, 1, 1, 1, 0, 0, 0, 0}));
}

TEST(DdnmCascade, WatershedsMarkedAtTheLowestLevelCarryingTheLabel) {
    LegacyGrid<int> level1(2, 3, 9999), level2(2, 3, 9999);
    // Level 1 carries 1; level 2 carries 1 (again, ignored) and 2.
    int l1[2][3] = {{1, 1, 0}, {0, 0, 0}};
    int l2[2][3] = {{1, 1, 1}, {2, 2, 0}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) {
            level1(r, c) = l1[r - 1][c - 1];
            level2(r, c) = l2[r - 1][c - 1];
        }
    LegacyGrid<std::uint8_t> mask(2, 3, 0);
    std::vector<std::uint8_t> pending{0, 1, 1};
    ddnm::markWatersheds(level1, pending, mask);
    EXPECT_EQ(pending, (std::vector<std::uint8_t>{0, 0, 1}));
    ddnm::markWatersheds(level2, pending, mask);
    EXPECT_EQ(pending, (std::vector<std::uint8_t>{0, 0, 0}));
    const std::uint8_t want[2][3] = {{1, 1, 0}, {1, 1, 0}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(mask(r, c), want[r - 1][c - 1]) << r << c;
}

// A 1 × 5 strip: cells 1 .. 5 of the given elevations, all of depression 1.
struct Strip {
    LegacyGrid<int> extent{1, 5, 9999};
    LegacyGrid<double> dem{1, 5, 999999};
    LegacyGrid<double> flooded{1, 5, 999999};
    LegacyGrid<std::uint8_t> flat{1, 5, 0};
    explicit Strip(const std::vector<double>& z, const std::vector<int>& ids) {
        for (int c = 1; c <= 5; ++c) {
            dem(1, c) = flooded(1, c) = z[static_cast<std::size_t>(c - 1)];
            extent(1, c) = ids[static_cast<std::size_t>(c - 1)];
        }
    }
    bool fill(const std::vector<DifLine>& rows, const RunoffTable& run, int level = 1,
              double res = 1.0) {
        std::int32_t bad = 0;
        return ddnm::depressFill(extent, flooded, dem, rows, level, flat, run, res, bad);
    }
};

TEST(DdnmFlooding, FullDepressionsRaisedToTheirOutletElevation) {
    for (const DifLink& link : {number(2), kExterior}) {
        // Outlet 10.25 (not a whole number), volume 4.5 over four cells.
        auto rows = table({{10, 4.5, link, kNA, EdgeType::Interior, 10.25, 3}, {1, 1, number(0)}});
        Strip s({9, 7.25, 8, 10, 12}, {1, 1, 1, 1, 0});
        RunoffTable run(3);
        run[1].balance = 0;
        ASSERT_TRUE(s.fill(rows, run));
        for (int c = 1; c <= 4; ++c) {
            EXPECT_EQ(s.flooded(1, c), 10.25);
            EXPECT_EQ(s.flat(1, c), 1);
        }
        EXPECT_EQ(s.flooded(1, 5), 12);
        EXPECT_EQ(s.flat(1, 5), 0);
    }
}

TEST(DdnmFlooding, PartlyFilledLevelAgainstADirectComputation) {
    // Cells 9, 7, 8, 10 under an outlet of 10; V = 1 + 3 + 2 + 0 = 6
    // with cell area 1. S = 2.5: level between 8 and 9 with
    // (L − 7) + (L − 8) = 2.5, L = 8.75.
    auto rows = table({{10, 6, number(0), kNA, EdgeType::Interior, 10, 3}});
    Strip s({9, 7, 8, 10, 12}, {1, 1, 1, 1, 0});
    RunoffTable run(2);
    run[1].balance = -3.5;
    ASSERT_TRUE(s.fill(rows, run));
    EXPECT_EQ(s.flooded(1, 1), 9);
    EXPECT_EQ(s.flooded(1, 2), 8.75);
    EXPECT_EQ(s.flooded(1, 3), 8.75);
    EXPECT_EQ(s.flooded(1, 4), 10);
    EXPECT_EQ((std::vector<int>{s.flat(1, 1), s.flat(1, 2), s.flat(1, 3), s.flat(1, 4)}),
              (std::vector<int>{0, 1, 1, 0}));
    // Cell size 2: the same volume stands over the cell of 7 only.
    Strip t({9, 7, 8, 10, 12}, {1, 1, 1, 1, 0});
    run[1].balance = -3.5;
    rows[1].depressionVolume = 6;
    ASSERT_TRUE(t.fill(rows, run, 1, 2.0));
    EXPECT_EQ(t.flooded(1, 2), 2.5 / 4 + 7);
    EXPECT_EQ(t.flooded(1, 3), 8);
}

TEST(DdnmFlooding, ATenthIsNotEnoughAndNestedOrExteriorStay) {
    // Exactly a tenth stored; a nested depression that is full; an exterior
    // one that is full.
    auto rows = table({{10, 10, number(0), kNA, EdgeType::Interior, 10, 3},
                       {1, 1, number(0), number(3), EdgeType::Interior, 10, 3},
                       {1, 1, number(0), kNA, EdgeType::Exterior, 10, 3}});
    RunoffTable run(4);
    run[1].balance = -9;
    Strip s({9, 7, 8, 9, 9}, {1, 1, 2, 3, 3});
    ASSERT_TRUE(s.fill(rows, run));
    for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(s.flooded(1, c), s.dem(1, c)) << c;
        EXPECT_EQ(s.flat(1, c), 0) << c;
    }
}

TEST(DdnmFlooding, IdsTheFileDoesNotListAtThisLevelAreRefused) {
    auto rows = table({{10, 1, number(0), kNA, EdgeType::Interior, 10, 3},
                       {10, 1, number(0), kNA, EdgeType::Interior, 10, 3, 2}});
    RunoffTable run(3);
    for (int bad : {3, -1, 2}) {
        Strip s({9, 7, 8, 9, 9}, {1, 1, bad, 0, 0});
        std::int32_t badId = 0;
        EXPECT_FALSE(
            ddnm::depressFill(s.extent, s.flooded, s.dem, rows, 1, s.flat, run, 1.0, badId));
        EXPECT_EQ(badId, bad);
        for (int c = 1; c <= 5; ++c) EXPECT_EQ(s.flooded(1, c), s.dem(1, c));
    }
    // Depression 2 is of level 2: accepted there.
    Strip s({9, 7, 8, 9, 9}, {2, 2, 0, 0, 0});
    EXPECT_TRUE(s.fill(rows, run, 2));
    EXPECT_EQ(s.flooded(1, 2), 10);
}

TEST(DdnmFlooding, WaterLevelHoldsTheStoredVolume) {
    std::mt19937 gen(57);
    std::uniform_int_distribution<int> z(0, 40);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> e(1 + trial % 17);
        for (double& v : e) v = z(gen) * 0.25;
        std::sort(e.begin(), e.end());
        const double ceiling = e.back() + 1.0;
        const double area = 2.5;
        double full = 0;
        for (double v : e) full += area * (ceiling - v);
        const double stored = full * (trial % 10 + 0.5) / 10.0;
        const double level = ddnm::waterLevel(e, area, stored, ceiling);
        double held = 0;
        for (double v : e)
            if (v <= level) held += area * (level - v);
        EXPECT_NEAR(held, stored, 1e-9 * (1 + stored)) << trial;
        EXPECT_LE(level, ceiling);
    }
}

}  // namespace
}  // namespace kuv::test

// ---- The bucketed flooding against whole-grid passes ----

namespace kuv::test {
namespace {

// depressFill as whole-grid passes: for each depression in ascending id, a
// pass over every cell finds its extent cells (in row-major order).
void wholeGridFill(const LegacyGrid<int>& extent, LegacyGrid<double>& b,
                   const LegacyGrid<double>& b2, const std::vector<DifLine>& rows, int j,
                   LegacyGrid<std::uint8_t>& flat, const ddnm::RunoffTable& run, double g) {
    for (std::size_t d = 1; d < rows.size(); ++d) {
        const DifLine& dep = rows[d];
        if (dep.nestingLevel != j || dep.nestedIn.kind != DifLink::Kind::NotApplicable ||
            dep.edgeType == EdgeType::Exterior)
            continue;
        std::vector<std::pair<int, int>> cells;
        for (int r = 1; r <= extent.rows(); ++r)
            for (int c = 1; c <= extent.cols(); ++c)
                if (extent(r, c) == static_cast<int>(d)) cells.emplace_back(r, c);
        if (cells.empty()) continue;
        if (run[d].balance >= 0) {
            for (const auto& [r, c] : cells) {
                b(r, c) = dep.outletElevation;
                flat(r, c) = 1;
            }
            continue;
        }
        const double stored = dep.depressionVolume + run[d].balance;
        if (!(dep.depressionVolume > 0) || !(stored / dep.depressionVolume > 0.1)) continue;
        std::vector<double> z;
        for (const auto& [r, c] : cells) z.push_back(b2(r, c));
        std::sort(z.begin(), z.end());
        const double level = ddnm::waterLevel(z, g * g, stored, dep.outletElevation);
        for (const auto& [r, c] : cells)
            if (b2(r, c) <= level) {
                b(r, c) = level;
                flat(r, c) = 1;
            }
    }
}

// A random table of n depressions on two levels (some nested, some
// exterior), random balances, and a random extent over a rows × cols grid
// with ties between elevations; the bucketed flooding of each level
// against the whole-grid passes, and a stray id in the last row refused
// with the grid unchanged.
void expectBucketedEqualsWholeGrid(std::mt19937& gen, int rows, int cols, int n,
                                   const std::string& what) {
    std::uniform_int_distribution<int> id(0, n), level(1, 2), kind(0, 5);
    std::uniform_real_distribution<double> z(0, 10), volume(0, 30), balance(-30, 5);
    std::vector<Dep> deps;
    for (int k = 0; k < n; ++k) {
        Dep d{10, volume(gen), number(0)};
        d.level = level(gen);
        d.outletZ = 10 + z(gen);
        const int which = kind(gen);
        if (which == 0) d.nestedIn = number(1);
        if (which == 1) d.edge = EdgeType::Exterior;
        deps.push_back(d);
    }
    const auto info = table(deps);
    RunoffTable run(info.size());
    for (std::size_t k = 1; k < run.size(); ++k) run[k].balance = balance(gen);
    LegacyGrid<double> dem(rows, cols, 999999.0);
    LegacyGrid<int> extent(rows, cols, 0);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            dem(r, c) = std::floor(z(gen) * 4) / 4;  // ties between cells
            extent(r, c) = id(gen);
        }
    for (int j = 1; j <= 2; ++j) {
        LegacyGrid<int> level_j = extent;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const int d = level_j(r, c);
                if (d && info[static_cast<std::size_t>(d)].nestingLevel != j) level_j(r, c) = 0;
            }
        LegacyGrid<double> fast = dem, plain = dem;
        LegacyGrid<std::uint8_t> fastFlat(rows, cols, 0), plainFlat(rows, cols, 0);
        std::int32_t bad = 0;
        ASSERT_TRUE(ddnm::depressFill(level_j, fast, dem, info, j, fastFlat, run, 1.5, bad))
            << what;
        wholeGridFill(level_j, plain, dem, info, j, plainFlat, run, 1.5);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                ASSERT_EQ(fast(r, c), plain(r, c)) << what << " " << j << " at " << r << "," << c;
                ASSERT_EQ(fastFlat(r, c), plainFlat(r, c)) << what << " at " << r << "," << c;
            }
        // An id past the table in the middle row and a negative one at the
        // start of the last: the first in row-major order is named.
        level_j((rows + 1) / 2, cols) = static_cast<int>(info.size());
        level_j(rows, 1) = -7;
        LegacyGrid<double> refused = dem;
        ASSERT_FALSE(ddnm::depressFill(level_j, refused, dem, info, j, fastFlat, run, 1.5, bad));
        EXPECT_EQ(bad, rows == 1 ? -7 : static_cast<int>(info.size())) << what;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) ASSERT_EQ(refused(r, c), dem(r, c)) << what;
    }
}

TEST(DdnmFlooding, BucketedFloodingEqualsWholeGridPasses) {
    std::mt19937 gen(122);
    for (int t = 0; t < 40; ++t)
        expectBucketedEqualsWholeGrid(gen, 3 + t % 7, 4 + t % 11, 1 + t % 9, std::to_string(t));
}

// Grids of many rows and tables of hundreds of depressions, whose extent
// rows and depressions split over the cores: the same bits with one
// thread, two and all, on a single row and a single column too.
TEST(DdnmFlooding, BucketedFloodingOnTheCoresEqualsWholeGridPasses) {
    std::mt19937 gen(126);
    struct Case {
        int rows, cols, n;
    };
    for (const Case& k :
         std::vector<Case>{{90, 70, 400}, {200, 30, 150}, {1, 500, 300}, {500, 1, 300}})
        for (const int threads : {1, 2, 0}) {
            speed::ScopedThreadCount count(threads);
            expectBucketedEqualsWholeGrid(gen, k.rows, k.cols, k.n,
                                          std::to_string(k.rows) + "x" + std::to_string(k.cols) +
                                              ", threads " + std::to_string(threads));
        }
}

}  // namespace
}  // namespace kuv::test
