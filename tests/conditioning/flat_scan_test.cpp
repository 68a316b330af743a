// Flat fixing of the pit-to-spill fill and the flat-drainage tool's scans.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "conditioning/flat_drainage.h"
#include "conditioning/flat_fixing.h"
#include "host/recording_host.h"
#include "oracles.h"
#include "support/grid_builders.h"

namespace kuv {
namespace {

using test::gridFromRows;
using test::rowsOf;
using Rows = std::vector<std::vector<float>>;

Rows filled(int cols, int rows, float v) {
    return Rows(rows, std::vector<float>(cols, v));
}

// --- flat fixing --------------------------------------------------------------

struct FixCase {
    const char* name;
    Rows dem;
    float border;
    float increment;
    Rows expectedB;
    Rows expectedZ;
};
void PrintTo(const FixCase& c, std::ostream* os) {
    *os << c.name;
}

FixCase outletAndPropagation() {
    const float i = 0.001f;
    Rows dem = filled(8, 5, 20);
    dem[2] = {20, 10, 10, 10, 10, 5, 20, 20};
    Rows b = filled(8, 5, 20 + i);
    const float m5 = i, m4 = m5 + i, m3 = m4 + i, m2 = m3 + i;
    b[2] = {20 + i, 10 + m2, 10 + m3, 10 + m4, 10 + m5, 5, 20 + i, 20 + i};
    return {"marks spread from the outlet, every outlet rises by the increment",
            dem,
            999999,
            i,
            b,
            dem};
}

FixCase absorption() {
    const float i = 0.001f;
    Rows dem = filled(10, 5, 20);
    dem[2] = {20, 10.003f, 10, 10, 10, 10, 5, 20, 20, 20};
    const float m6 = i, m5 = m6 + i, m4 = m5 + i, m3 = m4 + i, m2 = m3 + i;
    Rows b = filled(10, 5, 20 + i);
    b[2] = {20 + i, 10 + m2, 10 + m3, 10 + m4, 10 + m5, 10 + m6, 5, 20 + i, 20 + i, 20 + i};
    // Column 9 of rows 2 to 4 has neither a lower neighbour nor a place on
    // the edge: a flat cell reached from its outlets, two increments up.
    for (int r = 1; r <= 3; ++r) b[r][8] = 20 + (i + i);
    Rows z = dem;
    z[2][1] = 10;  // the absorbed cell keeps only the lowering
    return {"a higher neighbour is absorbed into the flat; Z keeps only the lowering",
            dem,
            999999,
            i,
            b,
            z};
}

// Flats whose marks follow the scan order, counted in scans by the lines
// each scan reports: a DEM of distinct values (100 + 10 r + c) holding one
// flat at 10 in row `flatRow`, with the given cells replaced.
struct ScanCase {
    const char* name;
    int cols, rows;
    std::vector<std::tuple<int, int, float>> cells;  // column, row, elevation
    float increment;
    // Marks (in increments, counted by repeated single-precision adding) of
    // the flat cells of the copy, and cells whose DEM value changes.
    std::vector<std::tuple<int, int, int>> marks;  // column, row, increments
    std::vector<std::tuple<int, int, float>> demChanges;
    std::size_t reportedLines;  // lines of all scans together
};

TEST(FixFlatCells, MarksFollowTheScanOrder) {
    auto flatRow = [](int row, int first, int last) {
        std::vector<std::tuple<int, int, float>> v;
        for (int c = first; c <= last; ++c) v.emplace_back(c, row, 10.0f);
        return v;
    };
    auto plus = [](std::vector<std::tuple<int, int, float>> a,
                   std::vector<std::tuple<int, int, float>> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    auto ramp = [](int row, int first, int last, int step) {
        std::vector<std::tuple<int, int, int>> v;
        for (int c = first, m = step > 0 ? 1 : last - first + 1; c <= last; ++c, m += step)
            v.emplace_back(c, row, m);
        return v;
    };
    const float inc = 0.001f;
    std::vector<ScanCase> cases = {
        // Only outlet at the east end: scan 1 marks the cell next to it,
        // scan 2 (column by column, east to west) the rest, scan 3 nothing.
        {"ten cells, east outlet",
         12,
         3,
         plus(flatRow(2, 2, 11), {{12, 2, 5.0f}}),
         inc,
         ramp(2, 2, 11, -1),
         {},
         3 + 12 + 3},
        // Outlets at both ends: scan 1 counts from the west up to the ninth
        // cell, which takes 2 from the east outlet; scan 2 changes nothing.
        {"ten cells, both ends",
         12,
         3,
         plus(flatRow(2, 2, 11), {{1, 2, 5.0f}, {12, 2, 5.0f}}),
         inc,
         {{2, 2, 1},
          {3, 2, 2},
          {4, 2, 3},
          {5, 2, 4},
          {6, 2, 5},
          {7, 2, 6},
          {8, 2, 7},
          {9, 2, 8},
          {10, 2, 2},
          {11, 2, 1}},
         {},
         3 + 12},
        {"four cells, west outlet",
         6,
         3,
         plus(flatRow(2, 2, 5), {{1, 2, 5.0f}}),
         inc,
         ramp(2, 2, 5, 1),
         {},
         3 + 6},
        {"four cells, east outlet",
         6,
         3,
         plus(flatRow(2, 2, 5), {{6, 2, 5.0f}}),
         inc,
         ramp(2, 2, 5, -1),
         {},
         3 + 6 + 3},
        // A neighbour 1.5 increments above the cell that takes 2: pulled down
        // in both grids, then reached in scan 2 and raised in the copy only.
        {"pull-down",
         7,
         5,
         plus(flatRow(3, 2, 5), {{1, 3, 5.0f}, {3, 2, 10.0015f}}),
         inc,
         {{2, 3, 1}, {3, 3, 2}, {4, 3, 3}, {5, 3, 4}, {3, 2, 2}},
         {{3, 2, 10.0f}},
         5 + 7 + 5},
        // An outlet pulls nothing down: the neighbour half an increment
        // above it, beside no other cell of the flat, stays below it.
        {"outlet",
         6,
         5,
         plus(flatRow(3, 3, 4), {{2, 3, 5.0f}, {2, 2, 10.0005f}}),
         inc,
         {{3, 3, 1}, {4, 3, 2}},
         {},
         5 + 6},
        // Increment 0: nothing moves, one scan.
        {"increment 0", 6, 3, plus(flatRow(2, 2, 5), {{1, 2, 5.0f}}), 0.0f, {}, {}, 3},
        // One row: every flat cell is on the edge, an outlet raised once.
        {"one row",
         6,
         1,
         {{1, 1, 3}, {2, 1, 3}, {3, 1, 3}, {4, 1, 5}, {5, 1, 6}, {6, 1, 6}},
         inc,
         {{1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {5, 1, 1}, {6, 1, 1}},
         {},
         1},
    };
    for (const ScanCase& c : cases) {
        Rows dem;
        for (int r = 1; r <= c.rows; ++r) {
            dem.emplace_back();
            for (int col = 1; col <= c.cols; ++col)
                dem.back().push_back(static_cast<float>(100 + 10 * r + col));
        }
        for (auto [col, r, z] : c.cells) dem[r - 1][col - 1] = z;
        Rows expectedB = dem, expectedZ = dem;
        for (auto [col, r, z] : c.demChanges)
            expectedB[r - 1][col - 1] = expectedZ[r - 1][col - 1] = z;
        for (auto [col, r, n] : c.marks) {
            float m = 0.0f;
            for (int k = 0; k < n; ++k) m = m + c.increment;
            expectedB[r - 1][col - 1] = expectedB[r - 1][col - 1] + m;
        }
        BorderedGrid b = gridFromRows(dem), z = gridFromRows(dem);
        std::size_t lines = 0;
        fixFlatCells(b, z, c.increment, [&](float) { ++lines; });
        EXPECT_EQ(rowsOf(b), expectedB) << c.name;
        EXPECT_EQ(rowsOf(z), expectedZ) << c.name;
        EXPECT_EQ(lines, c.reportedLines) << c.name;
        BorderedGrid ob = gridFromRows(dem), oz = gridFromRows(dem);
        oracle::fixFlatCells(ob, oz, c.increment);
        EXPECT_EQ(rowsOf(ob), expectedB) << c.name << " (plain scans)";
    }
}

class FixFlatCellsCases : public ::testing::TestWithParam<FixCase> {};

TEST_P(FixFlatCellsCases, GivesTheExpectedGrids) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    const FixCase& fc = GetParam();
    BorderedGrid b = gridFromRows(fc.dem, fc.border), z = gridFromRows(fc.dem, fc.border);
    fixFlatCells(b, z, fc.increment);
    EXPECT_EQ(rowsOf(b), fc.expectedB);
    EXPECT_EQ(rowsOf(z), fc.expectedZ);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FixFlatCellsCases,
    ::testing::Values(
        outletAndPropagation(), absorption(),
        FixCase{"an increment of 0 changes nothing",
                {{1, 1, 2}, {1, 3, 2}, {4, 4, 4}},
                999999,
                0.0f,
                {{1, 1, 2}, {1, 3, 2}, {4, 4, 4}},
                {{1, 1, 2}, {1, 3, 2}, {4, 4, 4}}},
        FixCase{"no two equal neighbours: nothing changes",
                {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
                999999,
                0.5f,
                {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
                {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
        FixCase{"one row: every cell with an equal neighbour is an outlet",
                {{3, 3, 5, 5, 5, 7}},
                999999,
                0.25f,
                {{3.25f, 3.25f, 5.25f, 5.25f, 5.25f, 7}},
                {{3, 3, 5, 5, 5, 7}}},
        FixCase{"one column: likewise",
                {{2}, {2}, {9}},
                999999,
                0.5f,
                {{2.5f}, {2.5f}, {9}},
                {{2}, {2}, {9}}},
        FixCase{"a ring cell equal to a first-row cell is an equal neighbour",
                {{1, 50, 2}, {3, 4, 6}, {7, 8, 9}},
                50,
                0.5f,
                {{1, 50.5f, 2}, {3, 4, 6}, {7, 8, 9}},
                {{1, 50, 2}, {3, 4, 6}, {7, 8, 9}}},
        FixCase{
            "a closed interior flat keeps its elevations",
            {{9, 9, 9, 9, 9}, {9, 4, 4, 4, 9}, {9, 4, 4, 4, 9}, {9, 4, 4, 4, 9}, {9, 9, 9, 9, 9}},
            999999,
            0.5f,
            {{9.5f, 9.5f, 9.5f, 9.5f, 9.5f},
             {9.5f, 4, 4, 4, 9.5f},
             {9.5f, 4, 4, 4, 9.5f},
             {9.5f, 4, 4, 4, 9.5f},
             {9.5f, 9.5f, 9.5f, 9.5f, 9.5f}},
            {{9, 9, 9, 9, 9}, {9, 4, 4, 4, 9}, {9, 4, 4, 4, 9}, {9, 4, 4, 4, 9}, {9, 9, 9, 9, 9}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FixFlatCells, ScansFromTheLastLineStartTheirProgressAtOne) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    FixCase fc = outletAndPropagation();
    BorderedGrid b = gridFromRows(fc.dem), z = gridFromRows(fc.dem);
    fixFlatCells(b, z, fc.increment, hostProgress());
    // Three scans: rows 1..5, then columns 8..1, then rows 5..1.
    ASSERT_EQ(recorder.progressValues.size(), 5u + 8u + 5u);
    EXPECT_FLOAT_EQ(recorder.progressValues[0], 0.2f);
    EXPECT_FLOAT_EQ(recorder.progressValues[5], 1.0f);
    EXPECT_FLOAT_EQ(recorder.progressValues[12], 0.125f);
    EXPECT_FLOAT_EQ(recorder.progressValues[13], 1.0f);
    // Without a callback (the breaching passes) nothing is reported.
    RecordingHost silent;
    ScopedHost silentScope(silent);
    BorderedGrid b2 = gridFromRows(fc.dem), z2 = gridFromRows(fc.dem);
    fixFlatCells(b2, z2, fc.increment);
    EXPECT_TRUE(silent.progressValues.empty());
    EXPECT_EQ(rowsOf(b2), rowsOf(b));
}

TEST(FixFlatCells, EqualsThePlainScansOnRandomDems) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(31);
    for (int trial = 0; trial < 400; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 28), rows = 1 + static_cast<int>(gen() % 28);
        const float inc = trial % 4 == 0 ? 1.5f : trial % 4 == 1 ? 0.3f : 0.001f;
        const BorderedGrid dem = test::randomDem(gen, cols, rows, trial % 2 ? 1.0f : 0.5f);
        BorderedGrid b = dem, z = dem, ob = dem, oz = dem;
        fixFlatCells(b, z, inc);
        oracle::fixFlatCells(ob, oz, inc);
        std::string where;
        ASSERT_TRUE(test::sameAllCells(b, ob, &where)) << "trial " << trial << " B " << where;
        ASSERT_TRUE(test::sameAllCells(z, oz, &where)) << "trial " << trial << " Z " << where;
        recorder.clear();
    }
}

// Grids wider and taller than one 64-cell word, so that a scan's jump to the
// next unreached cell crosses words in both directions.
TEST(FixFlatCells, EqualsThePlainScansOnGridsWiderThanAWord) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(47);
    for (int trial = 0; trial < 24; ++trial) {
        const int cols = 60 + static_cast<int>(gen() % 140),
                  rows = 60 + static_cast<int>(gen() % 140);
        const float inc = trial % 2 == 0 ? 0.3f : 0.001f;
        const BorderedGrid dem = trial % 3 == 0 ? test::roughDem(cols, rows, gen())
                                                : test::randomDem(gen, cols, rows, 2.0f);
        BorderedGrid b = dem, z = dem, ob = dem, oz = dem;
        fixFlatCells(b, z, inc);
        oracle::fixFlatCells(ob, oz, inc);
        std::string where;
        ASSERT_TRUE(test::sameAllCells(b, ob, &where)) << "trial " << trial << " B " << where;
        ASSERT_TRUE(test::sameAllCells(z, oz, &where)) << "trial " << trial << " Z " << where;
        recorder.clear();
    }
}

// --- flat drainage -----------------------------------------------------------

struct DrainCase {
    const char* name;
    Rows dem;
    float increment;
    Rows expected;
    int scans;
};
void PrintTo(const DrainCase& c, std::ostream* os) {
    *os << c.name;
}

DrainCase drainToOutlet() {
    const float i = 0.002f;
    Rows dem = filled(8, 5, 20);
    dem[2] = {20, 10, 10, 10, 10, 5, 20, 20};
    Rows out = dem;
    const float c4 = 0 + i, c3 = c4 + i, c2 = c3 + i;
    out[2] = {20, 10 + c2, 10 + c3, 10 + c4, 10, 5, 20, 20};
    return {"increments rise from the outlet, which stays", dem, i, out, 3};
}

DrainCase drainAbsorption() {
    Rows dem = filled(8, 5, 20);
    dem[2] = {20, 12, 10, 10, 10, 10, 5, 20};
    Rows out = dem;
    out[2] = {20, 14, 13, 12, 11, 10, 5, 20};
    return {"a higher neighbour below the raised cell is taken into the flat", dem, 1.0f, out, 3};
}

DrainCase drainToEdge() {
    const float i = 0.002f;
    Rows dem = filled(5, 4, 20);
    dem[1] = {10, 10, 10, 10, 20};
    Rows out = dem;
    out[1] = {10, 10 + i, 10 + (i + i), 10 + ((i + i) + i), 20};
    return {"a flat drains to its cell on the DEM's edge", dem, i, out, 2};
}

DrainCase drainWholeFlat() {
    const float i = 0.002f;
    Rows out = filled(5, 5, 10);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) out[r][c] = 10 + i;
    out[2][2] = 10 + (i + i);
    return {"a DEM all at one level drains to its edge", filled(5, 5, 10), i, out, 2};
}

Rows plane() {
    Rows p(4, std::vector<float>(5));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) p[r][c] = static_cast<float>(r + c);
    return p;
}

// A flat of 118 cells in the middle row draining west over its edge cell.
Rows longFlat() {
    Rows d = filled(120, 3, 20);
    for (int c = 0; c < 119; ++c) d[1][c] = 10;
    return d;
}

const Rows closedFlat = {{9, 9, 9, 9, 9}, {9, 4, 4, 4, 9}, {9, 4, 4, 4, 9}, {9, 9, 9, 9, 9}};

class DrainFlatsCases : public ::testing::TestWithParam<DrainCase> {};

TEST_P(DrainFlatsCases, GivesTheExpectedDem) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    const DrainCase& dc = GetParam();
    BorderedGrid dem = gridFromRows(dc.dem);
    drainFlats(dem, dc.increment, hostStepHooks());
    EXPECT_EQ(rowsOf(dem), dc.expected);
    ASSERT_FALSE(recorder.statusEvents.empty());
    EXPECT_EQ(recorder.statusEvents.back().text,
              "Running: Enforce Flat Drainage (Pass: " + std::to_string(dc.scans) + ")");
    EXPECT_EQ(recorder.statusEvents.size(), static_cast<std::size_t>(dc.scans));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DrainFlatsCases,
    ::testing::Values(
        drainToOutlet(), drainAbsorption(), drainToEdge(), drainWholeFlat(),
        DrainCase{"equal cells on a slope are outlets", plane(), 0.002f, plane(), 1},
        DrainCase{"no two equal neighbours", {{1, 2}, {3, 4}}, 0.002f, {{1, 2}, {3, 4}}, 1},
        DrainCase{"a flat without an outlet stays", closedFlat, 0.002f, closedFlat, 1},
        DrainCase{"an increment of 0 changes nothing", filled(5, 5, 10), 0.0f, filled(5, 5, 10), 1},
        DrainCase{"a negative increment changes nothing", filled(5, 5, 10), -0.5f, filled(5, 5, 10),
                  1},
        DrainCase{"a negative increment on a flat of over 99 cells ends too", longFlat(), -1.0f,
                  longFlat(), 1}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DrainFlats, ProgressRisesFromZeroToOneInEveryScanOrder) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    BorderedGrid dem = gridFromRows(filled(5, 5, 10));
    drainFlats(dem, 0.002f, hostStepHooks());
    ASSERT_EQ(recorder.progressValues.size(), 10u);  // two scans of five lines
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ(recorder.progressValues[s * 5 + k], 0.25f * k) << s << " " << k;
}

TEST(DrainFlats, OneLineScansMakeNoProgressUpdate) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    BorderedGrid dem = gridFromRows({{4, 4, 4, 6}});
    drainFlats(dem, 0.5f, hostStepHooks());
    EXPECT_EQ(rowsOf(dem), (Rows{{4, 4, 4, 6}}));
    for (float f : recorder.progressValues) EXPECT_TRUE(f >= 0.0f && f <= 1.0f);
}

TEST(DrainFlats, EqualsThePlainScansOnRandomDems) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(8);
    for (int trial = 0; trial < 400; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 28), rows = 1 + static_cast<int>(gen() % 28);
        const float inc = trial % 4 == 0 ? 1.5f : trial % 4 == 1 ? 0.3f : 0.002f;
        const BorderedGrid dem = test::randomDem(gen, cols, rows, trial % 2 ? 1.0f : 0.5f);
        BorderedGrid fast = dem, plain = dem;
        drainFlats(fast, inc, hostStepHooks());
        const long scans = oracle::drainFlats(plain, inc);
        std::string where;
        ASSERT_TRUE(test::sameAllCells(fast, plain, &where)) << "trial " << trial << " " << where;
        ASSERT_EQ(recorder.statusEvents.size(), static_cast<std::size_t>(scans));
        recorder.clear();
    }
}

TEST(DrainFlats, EqualsThePlainScansOnGridsWiderThanAWord) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(53);
    for (int trial = 0; trial < 24; ++trial) {
        const int cols = 60 + static_cast<int>(gen() % 140),
                  rows = 60 + static_cast<int>(gen() % 140);
        const float inc = trial % 2 == 0 ? 0.3f : 0.002f;
        const BorderedGrid dem = trial % 3 == 0 ? test::roughDem(cols, rows, gen())
                                                : test::randomDem(gen, cols, rows, 2.0f);
        BorderedGrid fast = dem, plain = dem;
        drainFlats(fast, inc, hostStepHooks());
        const long scans = oracle::drainFlats(plain, inc);
        std::string where;
        ASSERT_TRUE(test::sameAllCells(fast, plain, &where)) << "trial " << trial << " " << where;
        ASSERT_EQ(recorder.statusEvents.size(), static_cast<std::size_t>(scans));
        recorder.clear();
    }
}

}  // namespace
}  // namespace kuv
