#include <gtest/gtest.h>

#include <map>
#include <random>

#include "conditioning/pit_analysis.h"
#include "host/recording_host.h"
#include "oracles.h"
#include "raster/d8_pointer.h"
#include "support/grid_builders.h"

namespace kuv {
namespace {

using Rows = std::vector<std::vector<float>>;
const float N = kNotAPit;

// True when both grids split the data cells into the same groups.
bool samePartition(const LabelGrid& a, const LabelGrid& b, std::string* why) {
    std::map<std::int32_t, std::int32_t> ab, ba;
    for (int r = 1; r <= a.rows(); ++r)
        for (int c = 1; c <= a.cols(); ++c) {
            const auto x = a(c, r), y = b(c, r);
            if ((ab.count(x) && ab[x] != y) || (ba.count(y) && ba[y] != x)) {
                *why = "cell (" + std::to_string(c) + ", " + std::to_string(r) + ")";
                return false;
            }
            ab[x] = y;
            ba[y] = x;
        }
    return true;
}

LabelGrid groupsOf(const Rows& pitValues) {
    LabelGrid g;
    groupPitCells(test::gridFromRows(pitValues, N), g);
    return g;
}

TEST(GroupPitCells, CellsTouchingAtACornerShareAGroupDifferentValuesDoNot) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    LabelGrid g = groupsOf({{N, N, N, N}, {N, 5, N, N}, {N, N, 5, 6}, {N, N, N, N}});
    EXPECT_EQ(g(2, 2), g(3, 3));
    EXPECT_NE(g(3, 3), g(4, 3));
    EXPECT_NE(g(2, 2), g(1, 1)) << "a pit never joins the cells outside pits";
    EXPECT_EQ(g(1, 1), g(4, 4)) << "cells outside pits group among themselves";
    EXPECT_EQ(g(0, 0), kNoLabel);
}

TEST(GroupPitCells, AUOpenToTheNorthIsOneGroup) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    LabelGrid g = groupsOf(
        {{N, N, N, N, N}, {N, 3, N, 3, N}, {N, 3, N, 3, N}, {N, 3, 3, 3, N}, {N, N, N, N, N}});
    for (auto [c, r] : {std::pair{2, 3}, {2, 4}, {3, 4}, {4, 4}, {4, 3}, {4, 2}}) {
        EXPECT_EQ(g(c, r), g(2, 2)) << c << "," << r;
    }
}

TEST(GroupPitCells, PitsAtElevationZeroStaySeparateFromOtherCellsAndFromEachOther) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    LabelGrid g = groupsOf({{N, N, N, N, N, N}, {N, 0, N, N, 0, N}, {N, N, N, N, N, N}});
    EXPECT_NE(g(2, 2), g(5, 2));
    EXPECT_NE(g(2, 2), g(1, 1));
    EXPECT_NE(g(5, 2), g(1, 1));
}

TEST(GroupPitCells, GroupsAreNumberedByFirstAppearance) {
    struct Case {
        const char* name;
        Rows values;
        std::vector<std::vector<std::int32_t>> numbers;
        std::int32_t count;
    };
    for (const Case& c : std::vector<Case>{
             // One pit of elevation 5 at (3, 3) in a zero grid.
             {"one pit",
              {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 5, 0}, {0, 0, 0, 0}},
              {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}},
              2},
             // A group starting in an earlier row, or further west in the
             // same row, has the lower number, whatever its first label:
             // the 7s get their label before the 4s but are met later.
             {"order",
              {{N, N, N, 7, N}, {N, 4, N, 7, N}, {N, 4, 4, 7, N}, {N, 2, N, N, 3}},
              {{0, 0, 0, 1, 0}, {0, 2, 0, 1, 0}, {0, 2, 2, 1, 0}, {0, 3, 0, 0, 4}},
              5},
             {"west first in a row",
              {{N, N, N, N}, {N, 6, 5, N}, {N, N, N, N}},
              {{0, 0, 0, 0}, {0, 1, 2, 0}, {0, 0, 0, 0}},
              3},
             // A pit at elevation 0 is a group of its own.
             {"pit at 0", {{N, N, N}, {N, 0, N}, {N, N, N}}, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 2},
         }) {
        LabelGrid g;
        const std::int32_t count = groupPitCells(test::gridFromRows(c.values, N), g);
        EXPECT_EQ(count, c.count) << c.name;
        for (int r = 1; r <= g.rows(); ++r)
            for (int col = 1; col <= g.cols(); ++col)
                EXPECT_EQ(g(col, r), c.numbers[r - 1][col - 1]) << c.name << " " << col << "," << r;
        for (int col = 0; col <= g.cols() + 1; ++col) {
            EXPECT_EQ(g(col, 0), kNoLabel);
            EXPECT_EQ(g(col, g.rows() + 1), kNoLabel);
        }
    }
}

TEST(GroupPitCells, ProgressOnlyWithACallback) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    LabelGrid g;
    const BorderedGrid p = test::gridFromRows({{N, N, N}, {N, 1, N}, {N, N, N}}, N);
    groupPitCells(p, g);
    labelPitWatersheds(PointerGrid::withRing(3, 3, 0), g);
    EXPECT_TRUE(recorder.progressValues.empty());
    groupPitCells(p, g, hostProgress());
    EXPECT_EQ(recorder.progressValues.size(), 6u);  // a fraction per row of both scans
}

TEST(GroupPitCells, UnionFindGivesThePairListsGroupsOnRandomGrids) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(5);
    for (int trial = 0; trial < 300; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 20), rows = 1 + static_cast<int>(gen() % 20);
        const int kinds = 2 + static_cast<int>(gen() % 3);
        BorderedGrid p = BorderedGrid::withRing(cols, rows, N);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const int v = static_cast<int>(gen() % (kinds + 2));
                // As in the fill's pit grid, cells on the DEM's edge are never
                // pits (the label map relies on cell (1, 1) pairing with the ring).
                const bool edge = r == 1 || r == rows || c == 1 || c == cols;
                p(c, r) = (edge || v >= kinds) ? N : static_cast<float>(v);  // 0 is a pit value too
            }
        LabelGrid fast, plain;
        const std::int32_t fastCount = groupPitCells(p, fast);
        const std::int32_t plainCount = oracle::groupPitCells(p, plain);
        EXPECT_EQ(fastCount, plainCount) << trial;
        std::string why;
        // Both number by first appearance, so the numbers agree too.
        for (int r = 1; r <= rows && why.empty(); ++r)
            for (int c = 1; c <= cols && why.empty(); ++c)
                if (fast(c, r) != plain(c, r))
                    why = "number at (" + std::to_string(c) + ", " + std::to_string(r) + ")";
        if (!why.empty() || !samePartition(fast, plain, &why)) {
            std::string dump;
            for (int r = 1; r <= rows; ++r) {
                for (int c = 1; c <= cols; ++c)
                    dump +=
                        (std::isnan(p(c, r)) ? std::string("N") : std::to_string(int(p(c, r)))) +
                        "/" + std::to_string(fast(c, r)) + "/" + std::to_string(plain(c, r)) + " ";
                dump += "\n";
            }
            FAIL() << "trial " << trial << ": " << why << "\n" << dump;
        }
        recorder.clear();
    }
}

// D8 codes by hand: E = 2, W = 32, S = 8, N = 128, 0 = no lower neighbour.
PointerGrid codes(const std::vector<std::vector<int>>& rows) {
    const int r = static_cast<int>(rows.size()), c = static_cast<int>(rows[0].size());
    PointerGrid g = PointerGrid::withRing(c, r, d8::Ring);
    for (int y = 1; y <= r; ++y)
        for (int x = 1; x <= c; ++x) g(x, y) = static_cast<std::uint8_t>(rows[y - 1][x - 1]);
    return g;
}

LabelGrid labels(const std::vector<std::vector<std::int32_t>>& rows) {
    const int r = static_cast<int>(rows.size()), c = static_cast<int>(rows[0].size());
    LabelGrid g = LabelGrid::withRing(c, r, kNoLabel);
    for (int y = 1; y <= r; ++y)
        for (int x = 1; x <= c; ++x) g(x, y) = rows[y - 1][x - 1];
    return g;
}

std::vector<std::vector<std::int32_t>> labelRows(const LabelGrid& g) {
    std::vector<std::vector<std::int32_t>> out;
    for (int y = 1; y <= g.rows(); ++y) {
        out.emplace_back();
        for (int x = 1; x <= g.cols(); ++x) out.back().push_back(g(x, y));
    }
    return out;
}

TEST(LabelPitWatersheds, EveryCellTakesTheNumberItsPathReaches) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    // Row 1 drains east to the pit 1 at (4, 1); row 2 drains west to a cell
    // without a number at (1, 2); (6, 1) is a pit nothing drains into.
    PointerGrid d8 = codes({{2, 2, 2, 0, 32, 0}, {0, 32, 32, 128, 32, 32}});
    LabelGrid g = labels({{0, 0, 0, 1, 0, 2}, {0, 0, 0, 0, 0, 0}});
    labelPitWatersheds(d8, g);
    EXPECT_EQ(labelRows(g),
              (std::vector<std::vector<std::int32_t>>{{1, 1, 1, 1, 1, 2}, {0, 0, 0, 1, 1, 1}}));
    EXPECT_EQ(g(0, 0), kNoLabel);
}

TEST(LabelPitWatersheds, APathThroughPaintedCellsTakesTheirNumber) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    // (1, 1) -> (2, 1) -> (3, 1) -> pit 7 at (4, 1); (2, 2) joins that path.
    PointerGrid d8 = codes({{2, 2, 2, 0}, {0, 128, 0, 0}});
    LabelGrid g = labels({{0, 0, 0, 7}, {3, 0, 0, 0}});
    labelPitWatersheds(d8, g);
    EXPECT_EQ(labelRows(g), (std::vector<std::vector<std::int32_t>>{{7, 7, 7, 7}, {3, 7, 0, 0}}));
}

// Each cell's label from its own path, cell by cell: a numbered cell keeps
// its number; any other data cell takes the number of the first numbered
// cell its D8 path reaches after it (0 for the ring's -99), or 0 when the
// path ends at a cell without a number.
LabelGrid plainWatersheds(const PointerGrid& d8, const LabelGrid& numbers) {
    LabelGrid out = numbers;
    for (int r = 1; r <= numbers.rows(); ++r)
        for (int c = 1; c <= numbers.cols(); ++c) {
            if (numbers(c, r) != 0) continue;
            int pc = c, pr = r;
            std::int32_t label = 0;
            for (;;) {
                int k = 0;
                while (k < 8 && d8::code[k] != d8(pc, pr)) ++k;
                if (k == 8) break;  // no direction: the path ends unnumbered
                pc += d8::dc[k];
                pr += d8::dr[k];
                if (numbers(pc, pr) != 0) {
                    label = numbers(pc, pr) > 0 ? numbers(pc, pr) : 0;
                    break;
                }
            }
            out(c, r) = label;
        }
    return out;
}

// Random DEMs whose pit cells (code 0) and a few other cells carry numbers.
TEST(LabelPitWatersheds, EqualsEachCellsOwnPathOnRandomDems) {
    std::mt19937 gen(97);
    for (int trial = 0; trial < 200; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 30), rows = 1 + static_cast<int>(gen() % 30);
        const BorderedGrid dem =
            test::randomDem(gen, cols, rows, 0.5f, trial % 2 ? 999999.0f : -999999.0f);
        PointerGrid d8 = PointerGrid::withRing(cols, rows, 0);
        calcD8Pointer(dem, {}, d8, 0, rows + 1, 0, cols + 1, 1.0f);
        LabelGrid numbers = LabelGrid::withRing(cols, rows, kNoLabel);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                numbers(c, r) = d8(c, r) == d8::None || gen() % 40 == 0
                                    ? 1 + static_cast<std::int32_t>(gen() % 9)
                                    : 0;
        LabelGrid fast = numbers;
        labelPitWatersheds(d8, fast);
        const LabelGrid plain = plainWatersheds(d8, numbers);
        for (int r = 0; r <= rows + 1; ++r)
            for (int c = 0; c <= cols + 1; ++c)
                ASSERT_EQ(fast(c, r), plain(c, r))
                    << "trial " << trial << " cell " << c << ", " << r;
    }
}

TEST(FindPourPoints, TheSpillLevelIsTheLowestPassOutOfTheWatershed) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    // The 7 by 7 DEM after its single-cell pit was raised; one watershed of
    // every cell except the three cells of column 7 that drain off the DEM.
    BorderedGrid dem = test::gridFromRows({{9, 9, 9, 9, 9, 9, 9},
                                           {9, 8, 8, 8, 8, 8, 9},
                                           {9, 8, 3, 3, 4, 8, 9},
                                           {9, 8, 3, 3, 4, 6, 5},
                                           {9, 8, 5, 5, 5, 8, 9},
                                           {9, 8, 8, 8, 8, 8, 9},
                                           {9, 9, 9, 9, 9, 9, 9}});
    std::vector<std::vector<std::int32_t>> w(7, std::vector<std::int32_t>(7, 1));
    w[2][6] = w[3][6] = w[4][6] = 0;
    std::vector<float> spill;
    findPourPoints(labels(w), dem, 1, spill);
    ASSERT_EQ(spill.size(), 2u);
    EXPECT_EQ(spill[1], 6.0f);
}

TEST(FindPourPoints, AnEdgeCellOffersItsOwnElevationWhateverItsNeighbours) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    // Watershed 1 reaches the north edge at (3, 1), at 5, between cells of
    // watersheds 3 and 2 at 7: water standing at 5 leaves the DEM there, so
    // 5 is its spill level, not the 7 of those neighbours. The cells of the
    // last row border only the ring and their own watershed and offer 9.
    // Watersheds 2 and 3 reach the edge at 0.
    BorderedGrid dem = test::gridFromRows({{0, 7, 5, 7, 0}, {9, 9, 2, 9, 9}, {9, 9, 9, 9, 9}});
    std::vector<float> spill;
    findPourPoints(labels({{3, 3, 1, 2, 2}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}}), dem, 3, spill);
    EXPECT_EQ(spill, (std::vector<float>{9999999.0f, 5.0f, 0.0f, 0.0f}));

    // Given to watershed 3, the edge cell at 5 is that watershed's spill
    // level and the lowest neighbour elsewhere of the interior cell at 2,
    // which then offers 5 for watershed 1.
    findPourPoints(labels({{2, 3, 3, 2, 2}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}}), dem, 3, spill);
    EXPECT_EQ(spill, (std::vector<float>{9999999.0f, 5.0f, 0.0f, 5.0f}));
}

TEST(FindPourPoints, EqualsThePlainRuleOnRandomWatersheds) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(17);
    for (int trial = 0; trial < 300; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 12), rows = 1 + static_cast<int>(gen() % 12);
        const std::int32_t count = 1 + static_cast<std::int32_t>(gen() % 4);
        BorderedGrid dem = BorderedGrid::withRing(cols, rows, 999999.0f);
        LabelGrid w = LabelGrid::withRing(cols, rows, kNoLabel);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                dem(c, r) = static_cast<float>(gen() % 10);
                w(c, r) = static_cast<std::int32_t>(gen() % (count + 1));
            }
        std::vector<float> fast, plain;
        findPourPoints(w, dem, count, fast);
        oracle::findPourPoints(w, dem, count, plain);
        ASSERT_EQ(fast, plain) << "trial " << trial;
    }
}

}  // namespace
}  // namespace kuv
