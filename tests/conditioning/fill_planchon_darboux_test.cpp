/*
 * Checks depression filling by comparing independent ways of computing the same water surface,
 * then against small grids worked out by hand. The flood is held to the scans at increment zero,
 * and the scans are held to the oracle's plain method with and without increments. The fills
 * change their grid in place, so the comparisons run on copies of one generated DEM. Each test
 * declares a RecordingHost before the ScopedHost that uses it, so the recorder outlives the scope.
 * DEM cells are addressed from (1, 1), with a ring of border cells around them.
 */
#include <gtest/gtest.h>

#include <random>

#include "conditioning/fill_planchon_darboux.h"
#include "host/recording_host.h"
#include "oracles.h"
#include "support/grid_builders.h"

namespace kuv {
namespace {

using test::gridFromRows;
using test::rowsOf;
using Rows = std::vector<std::vector<float>>;

// The fast path must give the scans' result bit for bit.
TEST(PlanchonDarboux, PriorityFloodEqualsTheScansOnRandomDems) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(2024);
    for (int trial = 0; trial < 400; ++trial) {
        // Both sizes run from 1 to 30, so grids of a single row or column, made of edge cells
        // alone, turn up among the trials. The fixed seed makes a reported trial number
        // reproducible.
        const int cols = 1 + static_cast<int>(gen() % 30), rows = 1 + static_cast<int>(gen() % 30);
        const float step = (trial % 3 == 0) ? 0.5f : 1.0f;
        BorderedGrid dem = test::randomDem(gen, cols, rows, step);
        BorderedGrid fast = dem, scans = dem;
        priorityFloodFill(fast);
        planchonDarbouxScans(scans, 0.0f);
        std::string where;
        ASSERT_TRUE(test::sameAllCells(fast, scans, &where))
            << "trial " << trial << " (" << cols << "x" << rows << "): " << where;
        recorder.clear();
    }
}

TEST(PlanchonDarboux, PriorityFloodEqualsTheScansOnLargerDems) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(7);
    for (int trial = 0; trial < 12; ++trial) {
        // Sizes from 120 to 219 in both directions give the flood far more cells to order than the
        // small trials do, which is why a dozen trials are enough here.
        const int cols = 120 + static_cast<int>(gen() % 100),
                  rows = 120 + static_cast<int>(gen() % 100);
        BorderedGrid dem = test::randomDem(gen, cols, rows, trial % 2 ? 0.1f : 0.5f);
        BorderedGrid fast = dem, scans = dem;
        priorityFloodFill(fast);
        planchonDarbouxScans(scans, 0.0f);
        std::string where;
        ASSERT_TRUE(test::sameAllCells(fast, scans, &where)) << "trial " << trial << ": " << where;
        recorder.clear();
    }
}

// The scanning method (with its explicit dry-upward stack) against a
// line-by-line transcription with the recursive step, with increments.
TEST(PlanchonDarboux, ScansEqualThePlainMethodWithIncrements) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    std::mt19937 gen(77);
    for (int trial = 0; trial < 300; ++trial) {
        const int cols = 1 + static_cast<int>(gen() % 25), rows = 1 + static_cast<int>(gen() % 25);
        // The increment alternates by two and the step of the DEM by three, so six successive
        // trials cover all four pairings: trial 0 takes 0.3 with 0.1, trial 1 takes 0.01 with 1.0,
        // trial 2 takes 0.3 with 1.0 and trial 3 takes 0.01 with 0.1.
        const float eps = (trial % 2) ? 0.01f : 0.3f;
        BorderedGrid dem = test::randomDem(gen, cols, rows, (trial % 3) ? 1.0f : 0.1f);
        BorderedGrid fast = dem;
        planchonDarbouxScans(fast, eps);
        const BorderedGrid plain = oracle::planchonDarboux(dem, eps, true);
        std::string where;
        ASSERT_TRUE(test::sameCells(fast, plain, &where)) << "trial " << trial << ": " << where;
        recorder.clear();
    }
}

// A long winding depression makes the dry-upward step nest past its bound
// of 1500; the scans reach what it leaves.
TEST(PlanchonDarboux, DeepDryUpwardNestingGivesThePlainResult) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    const int cols = 60, rows = 60;
    BorderedGrid dem = BorderedGrid::withRing(cols, rows, 999999.0f);
    // A serpentine ramp rising away from the outlet at (1, 2): every cell
    // drains back along the path, so the step from the outlet walks it all.
    float z = 0.0f;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) dem(c, r) = 500.0f;
    // Row 2 runs east from column 2 to 59, one cell at (59, 3) joins it to row 4, which runs back
    // west, and so on. The 29 rows of 58 cells and 29 joining cells make a path of 1711 cells,
    // more than the bound of 1500. It climbs to only about 17.1, so the plateau at 500 walls it in
    // throughout.
    for (int r = 2; r < rows; r += 2) {
        const bool east = (r / 2) % 2 == 1;
        for (int i = 0; i < cols - 2; ++i) {
            const int c = east ? 2 + i : cols - 1 - i;
            dem(c, r) = (z += 0.01f);
        }
        if (r + 1 < rows) dem(east ? cols - 1 : 2, r + 1) = (z += 0.01f);
    }
    // Must follow the plateau loop, which puts 500 here. The cell lies on the edge and touches the
    // start of the ramp at (2, 2), so the whole path drains through it.
    dem(1, 2) = 0.0f;
    // The increment 0.001 is smaller than the ramp's rise of 0.01 a cell, so the path still counts
    // as draining under both values.
    for (float eps : {0.0f, 0.001f}) {
        BorderedGrid scans = dem;
        planchonDarbouxScans(scans, eps);
        EXPECT_TRUE(test::sameCells(scans, oracle::planchonDarboux(dem, eps, eps != 0.0f)));
    }
}

struct FillCase {
    const char* name;
    Rows dem;
    float epsilon;
    Rows expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the struct's raw bytes.
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanchonDarbouxCases : public ::testing::TestWithParam<FillCase> {};

TEST_P(PlanchonDarbouxCases, FillsAsExpected) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    const FillCase& fc = GetParam();
    BorderedGrid dem = gridFromRows(fc.dem);
    planchonDarbouxFill(dem, fc.epsilon);
    EXPECT_EQ(rowsOf(dem), fc.expected);
    EXPECT_EQ(dem(0, 0), 999999.0f) << "the ring is left alone";
}

// Results are compared with exact equality, so the expected values are built from the same float,
// and their grouping matters: the increments are summed first and then added to 5. Regrouping them
// can change the last bit.
const float e01 = 0.01f;
// In the bowl case the lowest edge cell is the 7 in the right column, so the inner 1, 2 and 3 all
// rise to 7. In the trench case the outlet 5 gives about 5.01, 5.02 and 5.03 going inward. Edge
// cells keep their input value in every case.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanchonDarbouxCases,
    ::testing::Values(
        FillCase{"no depression stays unchanged",
                 {{5, 4, 3, 2}, {6, 5, 4, 3}, {7, 6, 5, 4}},
                 0.0f,
                 {{5, 4, 3, 2}, {6, 5, 4, 3}, {7, 6, 5, 4}}},
        FillCase{"a bowl fills to its lowest edge cell",
                 {{9, 9, 9, 9, 9}, {9, 1, 2, 1, 9}, {9, 3, 1, 2, 7}, {9, 9, 9, 9, 9}},
                 0.0f,
                 {{9, 9, 9, 9, 9}, {9, 7, 7, 7, 9}, {9, 7, 7, 7, 7}, {9, 9, 9, 9, 9}}},
        FillCase{"a depression touching the edge drains through it",
                 {{9, 9, 9, 9}, {1, 2, 3, 9}, {9, 9, 9, 9}},
                 0.0f,
                 {{9, 9, 9, 9}, {1, 2, 3, 9}, {9, 9, 9, 9}}},
        FillCase{"edge cells never change, also lower than all neighbours",
                 {{0, 9, 9, 9}, {9, 5, 6, 9}, {9, 9, 9, 0}},
                 0.0f,
                 {{0, 9, 9, 9}, {9, 5, 6, 9}, {9, 9, 9, 0}}},
        FillCase{"a pit beside a low edge cell fills to the lowest rim, not to the edge cell",
                 {{9, 9, 9, 9}, {0, 9, 2, 9}, {9, 9, 9, 9}},
                 0.0f,
                 {{9, 9, 9, 9}, {0, 9, 9, 9}, {9, 9, 9, 9}}},
        FillCase{"a single cell", {{3}}, 0.01f, {{3}}},
        FillCase{"increments slope a filled trench toward its outlet",
                 {{9, 9, 9, 9, 9}, {5, 1, 1, 1, 9}, {9, 9, 9, 9, 9}},
                 e01,
                 {{9, 9, 9, 9, 9},
                  {5, 5 + e01, 5 + (e01 + e01), 5 + ((e01 + e01) + e01), 9},
                  {9, 9, 9, 9, 9}}},
        FillCase{"a gentle slope below the increment is raised slightly",
                 {{9, 9, 9}, {5, 5.005f, 9}, {9, 9, 9}},
                 e01,
                 {{9, 9, 9}, {5, 5 + e01, 9}, {9, 9, 9}}}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Test names may hold only letters, digits and underscores, so "a single cell" becomes
        // "a_single_cell". Case names must stay distinct after this replacement. The cast avoids
        // passing a negative char to isalnum, which is undefined.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(PlanchonDarboux, ScansReportTheirPassesAndReachFullProgress) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    BorderedGrid dem = gridFromRows({{9, 9, 9, 9}, {9, 1, 1, 9}, {9, 1, 1, 4}, {9, 9, 9, 9}});
    planchonDarbouxScans(dem, 0.001f, hostStepHooks());
    // Stops the test before the indexed reads below if fewer than two passes and the flats step
    // were reported.
    ASSERT_GE(recorder.statusEvents.size(), 3u);
    EXPECT_EQ(recorder.statusEvents[0].text, "Running: Fill Depressions (pass: 1)");
    EXPECT_EQ(recorder.statusEvents[1].text, "Running: Fill Depressions (pass: 2)");
    EXPECT_EQ(recorder.statusEvents.back().text, "Running: Fill Depressions (fixing flats)");
    for (float f : recorder.progressValues) {
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
}

TEST(PlanchonDarboux, OneRowAndOneColumnNeedNoProgressDivisionByZero) {
    RecordingHost recorder;
    ScopedHost scope(recorder);
    // Each cell of a one-row or one-column grid is an edge cell, so even a non-zero increment must
    // leave the values as they were.
    for (const Rows& rows : {Rows{{3, 1, 2, 5}}, Rows{{3}, {1}, {2}}}) {
        BorderedGrid dem = gridFromRows(rows);
        planchonDarbouxScans(dem, 0.01f, hostStepHooks());
        EXPECT_EQ(rowsOf(dem), rows);
    }
    // A NaN from dividing zero by zero fails both comparisons, so it is caught here as well as a
    // value out of range.
    for (float f : recorder.progressValues) EXPECT_TRUE(f >= 0.0f && f <= 1.0f) << f;
}

}  // namespace
}  // namespace kuv
