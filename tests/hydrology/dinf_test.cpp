// D-infinity pointer grid and contributing area.

#include <gtest/gtest.h>

#include "flow_fixtures.h"
#include "host/recording_host.h"

namespace kuv {
namespace {

using test::gridFromRows;
using test::routingFor;

// Each surface becomes a bordered 3 x 3 grid whose ring takes index 0, so the centre cell is (2,
// 2) and (0, 2) lies on the ring. The pointer is made for the whole grid, and azimuths are
// compared exactly, which works because they are rounded to a tenth of a degree.
TEST(DinfPointer, AzimuthsOfTheTableCases) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> rows;  // the centre cell is looked at
        float azimuth;
    };
    // Two rows show the clamping. With east at 8 and north-east at 9 the slopes are s1 = 2 and s2
    // = -1, a negative angle, so the azimuth stays at 90. With east at 9.5 and north-east at 8
    // they are 0.5 and 1.5, about 71.6 degrees, which is held at 45.
    const std::vector<Case> cases = {
        {"only east lower (facet 8 wins the tie)", {{11, 11, 11}, {11, 10, 9}, {11, 11, 11}}, 90},
        {"only north lower", {{11, 9, 11}, {11, 10, 11}, {11, 11, 11}}, 360},
        {"east and north lower by the same drop", {{11, 9, 11}, {11, 10, 9}, {11, 11, 11}}, 90},
        {"worked value", {{11, 11, 8.5f}, {11, 10, 9}, {11, 11, 11}}, 63.4f},
        {"diagonal above the cardinal goes straight to the cardinal",
         {{11, 11, 9}, {11, 10, 8}, {11, 11, 11}},
         90},
        {"steepest line beyond the diagonal goes to the diagonal",
         {{11, 11, 8}, {11, 10, 9.5f}, {11, 11, 11}},
         45},
        {"only south-west lower", {{11, 11, 11}, {11, 10, 11}, {9, 11, 11}}, 225},
        {"only west lower", {{11, 11, 11}, {9, 10, 11}, {11, 11, 11}}, 270},
        {"only south lower", {{11, 11, 11}, {11, 10, 11}, {11, 9, 11}}, 180},
        {"pit", {{11, 11, 11}, {11, 10, 11}, {11, 11, 11}}, -1},
        {"flat", {{10, 10, 10}, {10, 10, 10}, {10, 10, 10}}, -1},
    };
    RecordingHost h;
    ScopedHost scope(h);
    for (const auto& tc : cases) {
        BorderedGrid dem = gridFromRows(tc.rows);
        RoutingContext f = routingFor(dem);
        BorderedGrid p;
        p = createDinfPointer(f, dem);
        EXPECT_EQ(p(2, 2), tc.azimuth) << tc.name;
        EXPECT_EQ(p(0, 2), -99.0f);
    }
}

TEST(DinfPointer, EdgeCellsNeverDrainIntoTheRingAndTheLowestCellIsAnOutlet) {
    RecordingHost h;
    ScopedHost scope(h);
    BorderedGrid dem = test::roughDem(12, 9, 4);
    RoutingContext f = routingFor(dem);
    BorderedGrid p;
    p = createDinfPointer(f, dem);
    int lowestC = 1, lowestR = 1;
    for (int r = 1; r <= 9; ++r)
        for (int c = 1; c <= 12; ++c) {
            // North is written as 360 and never as 0, so the valid range excludes 0 and includes
            // 360.
            const float a = p(c, r);
            EXPECT_TRUE(a == -1.0f || (a > 0.0f && a <= 360.0f)) << a;
            if (dem(c, r) < dem(lowestC, lowestR)) lowestC = c, lowestR = r;
            // An azimuth between two of the eight directions gives a share to both. In the top row
            // 80 would send part of the area north-east into the ring, so only 90 to 270 may occur
            // there.
            if (r == 1 && a != -1.0f) {
                EXPECT_TRUE(a >= 90.0f && a <= 270.0f) << a;  // nothing northward
            }
        }
    EXPECT_EQ(p(lowestC, lowestR), -1.0f);
}

// A pointer grid of n × n cells, all outlets but the ones given.
BorderedGrid pointers(int cols, int rows, std::vector<std::tuple<int, int, float>> cells) {
    // The grid is filled with -1 first and the ring is overwritten afterwards, so only the ring
    // ends up with -99.
    BorderedGrid p = BorderedGrid::withRing(cols, rows, -1.0f);
    p.setRing(-99.0f);
    for (auto [c, r, a] : cells) p(c, r) = a;
    return p;
}

TEST(DinfContributingArea, SharesOfTheTableCases) {
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, float>> cells;
        int col, row;
        float area;
    };
    // Every expected area is the cell's own 1 plus what arrives. For 63.4 the east share is 18.4 /
    // 45 = 0.409 and the north-east share is the remaining 0.591. At 225 and 315 the east
    // neighbour drains to the cells south and north of the centre, so the centre keeps 1.
    const std::vector<Case> cases = {
        // The east neighbour (3, 2) of the centre drains on a line of 3 cells.
        {"east neighbour at 270 passes everything", {{3, 2, 270}, {4, 2, 270}}, 2, 2, 3},
        {"azimuth 225 gives the east neighbour's cell nothing", {{3, 2, 225}}, 2, 2, 1},
        {"azimuth 315 gives nothing either", {{3, 2, 315}}, 2, 2, 1},
        {"63.4 to the north-east", {{1, 2, 63.4f}}, 2, 1, 1.0f + (1.0f - (63.4f - 45.0f) / 45.0f)},
        {"63.4 to the east", {{1, 2, 63.4f}}, 2, 2, 1.0f + (63.4f - 45.0f) / 45.0f},
        {"south neighbour at 360 passes everything north", {{2, 3, 360}}, 2, 2, 2},
        {"south neighbour at 10 passes (45 - 10) / 45", {{2, 3, 10}}, 2, 2, 1.0f + 35.0f / 45.0f},
    };
    RecordingHost h;
    ScopedHost scope(h);
    for (const auto& tc : cases) {
        BorderedGrid p = pointers(4, 3, tc.cells);
        RoutingContext f = routingFor(4, 3);
        BorderedGrid area = BorderedGrid::withRing(4, 3, 0.0f);
        // The row comes before the column here, the reverse of area(col, row). The areas start at
        // 0 and only this cell is asked for, so the first case reaches 3 only if the call also
        // works out (4, 2) through (3, 2).
        DinfAREA(f, p, area, tc.row, tc.col);
        EXPECT_FLOAT_EQ(area(tc.col, tc.row), tc.area) << tc.name;
    }
}

// Makes the pointer and then the areas with one routing context. The loop count is read from that
// context after DinfCA, because the context ends with this function.
BorderedGrid dinfAreas(const BorderedGrid& dem, bool memory, int* loopNum = nullptr) {
    RoutingContext f = routingFor(dem, 1.0f, memory, FlowAlgorithm::DInfinity);
    BorderedGrid p, area;
    p = createDinfPointer(f, dem);
    area = DinfCA(f, p);
    if (loopNum) *loopNum = f.loopNum;
    return area;
}

// Each cell adds an area of 1 and passes on everything it holds, so the outlets together must hold
// 44 x 31 = 1364. The tolerance of 1e-5 of that, about 0.014, covers the single-precision rounding
// of the shares.
TEST(DinfContributingArea, OutletsAddUpToTheCellCount) {
    RecordingHost h;
    ScopedHost scope(h);
    for (std::uint32_t seed : {6u, 7u}) {
        BorderedGrid dem = test::roughDem(44, 31, seed);
        RoutingContext f = routingFor(dem, 1.0f, false);
        BorderedGrid p, area;
        p = createDinfPointer(f, dem);
        area = DinfCA(f, p);
        double outlets = 0.0;
        for (int r = 1; r <= 31; ++r)
            for (int c = 1; c <= 44; ++c) {
                EXPECT_GE(area(c, r), 1.0f);
                if (p(c, r) == -1.0f) outlets += area(c, r);
            }
        EXPECT_NEAR(outlets, 44.0 * 31.0, 44.0 * 31.0 * 1e-5);
        // Each cell is counted as done exactly once.
        EXPECT_EQ(f.cellsDone, 44 * 31);
    }
}

TEST(DinfContributingArea, SpeedAndMemoryModesAgreeBitForBit) {
    RecordingHost h;
    ScopedHost scope(h);
    std::vector<BorderedGrid> dems = {test::roughDem(70, 50, 8), test::serpentineDem(61, 60)};
    // The comparison has no tolerance, although single-precision sums can depend on the order in
    // which shares are added. A change to that order in one mode alone can fail here.
    for (const auto& dem : dems)
        EXPECT_EQ(test::interior(dinfAreas(dem, false)), test::interior(dinfAreas(dem, true)));
}

TEST(DinfContributingArea, LongPathMakesASecondLevelPassAndLongLinesRunInBothModes) {
    RecordingHost h;
    ScopedHost scope(h);
    int loopNum = 0;
    BorderedGrid serp = test::serpentineDem(61, 60);
    dinfAreas(serp, true, &loopNum);
    EXPECT_GE(loopNum, 3);
    BorderedGrid dem = test::fallingLine(100000);
    // The whole line drains to its first cell, and 100000 is below 2^24, so a float holds the
    // count exactly.
    for (bool memory : {false, true}) EXPECT_EQ(dinfAreas(dem, memory)(1, 1), 100000.0f);
}

TEST(DinfContributingArea, StatusTextsOfBothModes) {
    RecordingHost h;
    ScopedHost scope(h);
    // Two outlets: the west end of a falling row and a pit.
    BorderedGrid dem = gridFromRows({{1, 2, 3, 4}});
    dinfAreas(dem, false);
    EXPECT_EQ(test::statusTexts(h),
              (std::vector<std::string>{"Running: Dinf (pre-processing)", "Running: Dinf",
                                        "Running: Dinf (100%)", "Running: Dinf (writing file)"}));
    // Without this the second list would begin with the four texts of the speed run. Memory mode
    // shows no percentage text for this row.
    h.clear();
    dinfAreas(dem, true);
    EXPECT_EQ(test::statusTexts(h),
              (std::vector<std::string>{"Running: Dinf (pre-processing)", "Running: Dinf",
                                        "Running: Dinf (writing file)"}));
}

}  // namespace
}  // namespace kuv
