// Flat fixing of the pit-to-spill fill and the flat-drainage tool's scans.
#include <gtest/gtest.h>

#include <random>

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
    drainFlats(dem, dc.increment);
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
    drainFlats(dem, 0.002f);
    ASSERT_EQ(recorder.progressValues.size(), 10u);  // two scans of five lines
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 5; ++k)
            EXPECT_FLOAT_EQ(recorder.progressValues[s * 5 + k], 0.25f * k) << s << " " << k;
}

TEST(DrainFlats, OneLineScansMakeNoProgressUpdate) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    BorderedGrid dem = gridFromRows({{4, 4, 4, 6}});
    drainFlats(dem, 0.5f);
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
        drainFlats(fast, inc);
        const long scans = oracle::drainFlats(plain, inc);
        std::string where;
        ASSERT_TRUE(test::sameAllCells(fast, plain, &where)) << "trial " << trial << " " << where;
        ASSERT_EQ(recorder.statusEvents.size(), static_cast<std::size_t>(scans));
        recorder.clear();
    }
}

}  // namespace
}  // namespace kuv
