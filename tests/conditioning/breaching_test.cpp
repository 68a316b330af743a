#include "conditioning/breaching.h"
#include "conditioning/run_breaching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "conditioning/flat_increment.h"
#include "conditioning/pit_analysis.h"
#include "conditioning/run_fill_worker.h"
#include "file_fixtures.h"
#include "oracles.h"
#include "raster/d8_pointer.h"
#include "raster/image_io.h"
#include "raster/message_texts.h"
#include "raster/neighbours.h"
#include "raster/scratch_files.h"
#include "support/child_process.h"
#include "support/failing_outputs.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

// A 7 × rows DEM of 20s with one west-east line per entry of `lines` (a row
// number): a one-cell pit at `pit` in column 2, its pour cell P at 8 in
// column 3 draining into it, and across the divide N at 7 draining to 3, 2
// and the edge cell 1.
BorderedGrid pitLines(int rows, const std::vector<int>& lines, float pit = 5.0f) {
    Rows r(static_cast<std::size_t>(rows), std::vector<float>(7, 20.0f));
    for (int line : lines) r[line - 1] = {20, pit, 8, 7, pit - 2, pit - 3, pit - 4};
    return gridFromRows(r);
}

std::vector<float> row(const BorderedGrid& g, int r) {
    return rowsOf(g)[static_cast<std::size_t>(r - 1)];
}

float incrementFor(const BorderedGrid& dem) {
    float top = -1e30f;
    for (const auto& r : rowsOf(dem))
        for (float v : r) top = std::max(top, v);
    return flatIncrementForMax(top);
}

TEST(BreachingPasses, OnePitThroughItsPourCellAndAcrossTheDivide) {
    struct Case {
        const char* name;
        bool constrained;
        float pit;
        std::vector<float> line;
    };
    for (const Case& c : std::vector<Case>{
             // Trench at the pit's level: pit, P and N at 5, the 3 beyond kept.
             {"regular", false, 5, {20, 5, 5, 5, 3, 2, 1}},
             // P and N lowered to N's receiver, then P raised to the outlet 5.
             {"constrained", true, 5, {20, 5, 5, 3, 3, 2, 1}},
             // A pit at exactly 0 is a pit like any other.
             {"regular at 0", false, 0, {20, 0, 0, 0, -2, -3, -4}},
             {"constrained at 0", true, 0, {20, 0, 0, -2, -2, -3, -4}},
         }) {
        BorderedGrid dem = pitLines(5, {3}, c.pit);
        const BreachingPassOutcome out = breachingPassLoop(
            dem, 1.0f, incrementFor(dem),
            c.constrained ? PassWork(breachPitsConstrained) : PassWork(breachPits));
        EXPECT_EQ(row(dem, 3), c.line) << c.name;
        EXPECT_EQ(out.passes, 2) << c.name;  // the second pass finds no pit
        EXPECT_EQ(out.pitsLeft, 0) << c.name;
        EXPECT_FALSE(out.cycled) << c.name;
        for (int r : {1, 2, 4, 5}) EXPECT_EQ(row(dem, r), std::vector<float>(7, 20.0f)) << c.name;
    }
}

TEST(BreachingPasses, APitWithoutPourCellIsSkippedAlone) {
    for (bool constrained : {false, true}) {
        BorderedGrid dem = pitLines(7, {3, 5});
        BorderedGrid afterFirst;
        breachingPassLoop(dem, 1.0f, incrementFor(dem),
                          [&](BorderedGrid& z, const PointerGrid& d8, const PitWatershedGrid& w,
                              PourPointTable& table, std::int32_t count) {
                              if (!afterFirst.empty()) return;
                              ASSERT_EQ(count, 2);
                              // Pit 1 (the northern one) loses its pour cell.
                              EXPECT_EQ(table[1][1], 3.0f);
                              EXPECT_EQ(table[1][2], 3.0f);
                              table[1] = {0, 0, 0, 9999999.0f, 0, 0};
                              if (constrained)
                                  breachPitsConstrained(z, d8, w, table, count);
                              else
                                  breachPits(z, d8, w, table, count);
                              afterFirst = z;
                          });
        EXPECT_EQ(row(afterFirst, 3), (std::vector<float>{20, 5, 8, 7, 3, 2, 1})) << constrained;
        EXPECT_EQ(row(afterFirst, 5), constrained ? (std::vector<float>{20, 5, 5, 3, 3, 2, 1})
                                                  : (std::vector<float>{20, 5, 5, 5, 3, 2, 1}));
    }
}

TEST(BreachingPasses, StopRules) {
    // A per-pass work that swaps the grid between a one-pit and a two-pit
    // state: counts 1, 2, and pass 3 starts from pass 1's grid.
    const BorderedGrid one = pitLines(7, {3}), two = pitLines(7, {3, 5});
    RecordingHost host;
    ScopedHost scope(host);
    BorderedGrid dem = one;
    std::vector<std::int32_t> counts;
    BreachingPassOutcome out = breachingPassLoop(
        dem, 1.0f, 0.00001f,
        [&](BorderedGrid& z, const PointerGrid&, const PitWatershedGrid&, PourPointTable&,
            std::int32_t count) {
            counts.push_back(count);
            z = count == 1 ? two : one;
        },
        hostStepHooks().caption);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(out.passes, 3);
    EXPECT_EQ(out.pitsLeft, 1);
    EXPECT_TRUE(out.cycled);
    std::vector<std::string> texts;
    for (const auto& e : host.statusEvents) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Running: Depression Breaching (pass: 1)",
                                               "Running: Depression Breaching (pass: 2)",
                                               "Running: Depression Breaching (pass: 3)"}));

    // A work that changes nothing meets the same count: the count rule stops.
    dem = one;
    out = breachingPassLoop(dem, 1.0f, 0.00001f,
                            [](BorderedGrid&, const PointerGrid&, const PitWatershedGrid&,
                               PourPointTable&, std::int32_t) {});
    EXPECT_EQ(out.passes, 2);
    EXPECT_EQ(out.pitsLeft, 1);
    EXPECT_FALSE(out.cycled);

    // No pit at all: edge cells without a lower neighbour are never pits.
    dem = gridFromRows({{1, 2, 3, 4}, {5, 6, 7, 0.5f}, {9, 10, 11, 12}});
    const BorderedGrid before = dem;
    out = breachingPassLoop(dem, 1.0f, 0.00001f, PassWork(breachPits));
    EXPECT_EQ(out.passes, 1);
    EXPECT_EQ(out.pitsLeft, 0);
    EXPECT_TRUE(sameAllCells(dem, before));
}

TEST(RegularBreaching, APourCellInTheFirstRowBreachesIntoTheRing) {
    // The pit drains through its pour cell in row 1, whose only neighbours
    // in another watershed are ring cells: the lowest of them is cut to T.
    BorderedGrid dem = gridFromRows(
        {{30, 30, 8, 30, 30}, {30, 30, 5, 30, 30}, {30, 30, 30, 30, 30}, {30, 30, 30, 30, 30}});
    PourPointTable seen;
    BorderedGrid afterFirst;
    breachingPassLoop(dem, 1.0f, 0.00001f,
                      [&](BorderedGrid& z, const PointerGrid& d8, const PitWatershedGrid& w,
                          PourPointTable& table, std::int32_t count) {
                          if (!afterFirst.empty()) return;
                          seen = table;
                          breachPits(z, d8, w, table, count);
                          afterFirst = z;
                      });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1][1], 3.0f);
    EXPECT_EQ(seen[1][2], 1.0f);
    EXPECT_EQ(seen[1][3], 8.0f);
    EXPECT_EQ(row(afterFirst, 1), (std::vector<float>{30, 30, 5, 30, 30}));
    // The breach cell is the first ring cell met (north-east of P).
    EXPECT_EQ(afterFirst(4, 0), 5.0f);
    EXPECT_EQ(afterFirst(3, 0), kDemRing);
}

TEST(RegularBreaching, ASecondTrenchStopsWhereAnEarlierOneLoweredTheGround) {
    // Pit 1 (row 5) cuts its trench east along row 5 at 5; pit 2 (row 8)
    // drains north into that row, and its trench, at 6, stops at the first
    // cell that pit 1 left below 6.
    Rows z(9, std::vector<float>(9, 50.0f));
    z[4] = {50, 5, 8, 7, 6.8f, 6.6f, 6.4f, 3, 2};
    z[5][4] = 8;  // N of pit 2
    z[6][4] = 9;  // P of pit 2
    z[7][4] = 6;  // pit 2
    BorderedGrid dem = gridFromRows(z);
    BorderedGrid afterFirst;
    breachingPassLoop(dem, 1.0f, 0.00001f,
                      [&](BorderedGrid& g, const PointerGrid& d8, const PitWatershedGrid& w,
                          PourPointTable& table, std::int32_t count) {
                          if (!afterFirst.empty()) return;
                          ASSERT_EQ(count, 2);
                          breachPits(g, d8, w, table, count);
                          afterFirst = g;
                      });
    Rows expected = z;
    expected[4] = {50, 5, 5, 5, 5, 5, 5, 3, 2};
    expected[5][4] = 6;
    expected[6][4] = 6;
    EXPECT_EQ(rowsOf(afterFirst), expected);
}

TEST(ConstrainedBreaching, BreachAndRaiseRules) {
    struct Case {
        const char* name;
        Rows dem;
        Rows expected;
    };
    for (const Case& c : std::vector<Case>{
             // Only ring cells across the divide: nothing is lowered and the
             // watershed is raised to the spill level, the pour cell's own.
             {"ring only",
              {{30, 30, 8, 30, 30}, {30, 30, 5, 30, 30}, {30, 30, 30, 30, 30}},
              {{30, 30, 8, 30, 30}, {30, 30, 8, 30, 30}, {30, 30, 30, 30, 30}}},
             // zP below zN, N (diagonal to P) draining to 8.2 above zP: nothing
             // lowered, L = max(rP, zP, zN, rN) = zN = 9, the watershed below
             // it raised; N and its receiver are kept.
             // A cell of the watershed at exactly L (the 9 north of the pit)
             // is not changed.
             {"zP below zN",
              {{40, 40, 40, 40, 40, 40},
               {40, 9, 40, 9, 8.2f, 1},
               {40, 5, 8, 40, 40, 40},
               {40, 40, 40, 40, 40, 40}},
              {{40, 40, 40, 40, 40, 40},
               {40, 9, 40, 9, 8.2f, 1},
               {40, 9, 9, 40, 40, 40},
               {40, 40, 40, 40, 40, 40}}},
         }) {
        BorderedGrid dem = gridFromRows(c.dem);
        BorderedGrid afterFirst;
        breachingPassLoop(dem, 1.0f, 0.00001f,
                          [&](BorderedGrid& z, const PointerGrid& d8, const PitWatershedGrid& w,
                              PourPointTable& table, std::int32_t count) {
                              if (!afterFirst.empty()) return;
                              breachPitsConstrained(z, d8, w, table, count);
                              afterFirst = z;
                          });
        EXPECT_EQ(rowsOf(afterFirst), c.expected) << c.name;
    }
}

// ---- Against the plain transcriptions --------------------------------------------

TEST(BreachingOracle, WholeLoopsEqualThePlainLoopsOnRandomDems) {
    std::mt19937 gen(1805);
    int breached = 0;  // runs that breached in more than one pass
    for (int trial = 0; trial < 300; ++trial) {
        const int cols = 3 + static_cast<int>(gen() % 14), rows = 3 + static_cast<int>(gen() % 14);
        const float step = (trial % 3 == 0) ? 1.0f : 0.5f;
        const BorderedGrid start = randomDem(gen, cols, rows, step);
        const float inc = incrementFor(start);
        for (bool constrained : {false, true}) {
            BorderedGrid fast = start, plain = start;
            const BreachingPassOutcome a = breachingPassLoop(
                fast, 1.0f, inc,
                constrained ? PassWork(breachPitsConstrained) : PassWork(breachPits));
            const oracle::BreachingResult b = oracle::breachingLoop(plain, 1.0f, inc, constrained);
            std::string where;
            ASSERT_TRUE(sameAllCells(fast, plain, &where))
                << "trial " << trial << (constrained ? " constrained " : " regular ") << where;
            EXPECT_EQ(a.passes, b.passes) << trial;
            EXPECT_EQ(a.pitsLeft, b.pitsLeft) << trial;
            EXPECT_EQ(a.cycled, b.cycled) << trial;
            if (a.passes > 2) ++breached;
        }
    }
    EXPECT_GT(breached, 100);
}

TEST(FastBreaching, TheSweepLowersAlongTheFilledPaths) {
    struct Case {
        const char* name;
        std::vector<float> line, filledLine, expected;  // row 2 of a 5 × 3 grid of 20s
    };
    for (const Case& c : std::vector<Case>{
             // A pit behind a bump: the bump is cut to the pit's level.
             {"pit", {9, 5, 6, 5, 1}, {9, 6.002f, 6.001f, 6, 1}, {9, 5, 5, 5, 1}},
             // A flat interior: every flat cell starts a walk, and cells at or
             // below the running level only lower it.
             {"flat", {9, 5, 5, 5, 1}, {9, 5.002f, 5.001f, 5, 1}, {9, 5, 5, 5, 1}},
             // No cell without a lower neighbour: no walk starts.
             {"no walk", {9, 7, 6, 5, 1}, {9, 7, 6, 5, 1}, {9, 7, 6, 5, 1}},
         }) {
        Rows z(3, std::vector<float>(5, 20.0f)), f = z;
        z[1] = c.line;
        f[1] = c.filledLine;
        BorderedGrid dem = gridFromRows(z), filled = gridFromRows(f);
        PointerGrid dd = PointerGrid::withRing(5, 3, 0), fd = dd;
        calcD8Pointer(dem, {}, dd, 0, 4, 0, 6, 1.0f);
        calcD8Pointer(filled, {}, fd, 0, 4, 0, 6, 1.0f);
        BorderedGrid plain = dem;
        fastBreachSweep(dem, dd, fd);
        oracle::fastBreachSweep(plain, dd, fd);
        EXPECT_EQ(row(dem, 2), c.expected) << c.name;
        EXPECT_EQ(row(plain, 2), c.expected) << c.name;
    }
}

TEST(BreachingOracle, TheEarlyStoppingSweepEqualsThePlainSweep) {
    std::mt19937 gen(77);
    for (int trial = 0; trial < 300; ++trial) {
        const int cols = 3 + static_cast<int>(gen() % 30), rows = 3 + static_cast<int>(gen() % 30);
        BorderedGrid dem = randomDem(gen, cols, rows, trial % 2 ? 1.0f : 0.25f);
        // Flow paths from a second surface, as the filled copy gives them.
        BorderedGrid other = randomDem(gen, cols, rows, 0.5f);
        PointerGrid demD8 = PointerGrid::withRing(cols, rows, 0);
        PointerGrid otherD8 = PointerGrid::withRing(cols, rows, 0);
        calcD8Pointer(dem, {}, demD8, 0, rows + 1, 0, cols + 1, 1.0f);
        calcD8Pointer(other, {}, otherD8, 0, rows + 1, 0, cols + 1, 1.0f);
        BorderedGrid plain = dem;
        RecordingHost host;
        ScopedHost scope(host);
        fastBreachSweep(dem, demD8, otherD8);
        oracle::fastBreachSweep(plain, demD8, otherD8);
        std::string where;
        ASSERT_TRUE(sameAllCells(dem, plain, &where)) << trial << " " << where;
    }
}

TEST(PourPointTable, TheBreachingRuleOnEdgeCellsAndTies) {
    auto labels = [](const std::vector<std::vector<std::int32_t>>& rows) {
        LabelGrid g = LabelGrid::withRing(static_cast<int>(rows[0].size()),
                                          static_cast<int>(rows.size()), kNoLabel);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                g(static_cast<int>(c) + 1, static_cast<int>(r) + 1) = rows[r][c];
        return g;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<std::int32_t>> w;
        Rows z;
        std::vector<PourPointRow> expected;  // rows 1..
    };
    for (const Case& c : std::vector<Case>{
             // Edge cells beside another watershed inside offer the higher
             // of their elevation and that neighbour (3 and 4 offer 9), so the
             // edge cell at 6 with only ring cells across wins; among pit 2's
             // equal offers of 9 the first in row order.
             {"edge cell beside another watershed",
              {{1, 2, 2}, {1, 1, 2}, {1, 1, 2}},
              {{3, 9, 9}, {4, 2, 9}, {6, 6, 9}},
              {{0, 1, 3, 6, 0, 0}, {0, 2, 1, 9, 0, 0}}},
             // Equal levels in one row: the western cell.
             {"ties",
              {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}},
              {{9, 9, 9, 9}, {9, 5, 5, 9}, {1, 1, 1, 1}},
              {{0, 2, 2, 5, 0, 0}}},
             // Equal levels in two rows: the northern cell.
             {"northern tie",
              {{1, 1, 1}, {1, 1, 0}, {1, 1, 0}},
              {{9, 9, 9}, {9, 5, 1}, {9, 5, 1}},
              {{0, 2, 2, 5, 0, 0}}},
             // Two side-by-side watersheds offering 12 from both sides.
             {"side by side",
              {{1, 1, 2, 2}, {1, 1, 2, 2}, {1, 1, 2, 2}},
              {{20, 20, 20, 20}, {20, 12, 12, 20}, {20, 20, 20, 20}},
              {{0, 2, 2, 12, 0, 0}, {0, 3, 2, 12, 0, 0}}},
             // A DEM draining into one pit: only the edge cells are boundary
             // cells; the inner 1, whose neighbours all share its label, is
             // never examined.
             {"one pit",
              {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
              {{9, 8, 9}, {9, 1, 9}, {9, 7, 9}},
              {{0, 2, 3, 7, 0, 0}}},
             // Spilling into label-0 cells; a pit cell as its own pour cell.
             {"pit cell spills into 0",
              {{1, 1, 1}, {1, 1, 0}, {1, 1, 1}},
              {{9, 9, 9}, {9, 3, 4}, {9, 9, 9}},
              {{0, 2, 2, 4, 0, 0}}},
         }) {
        const LabelGrid w = labels(c.w);
        const BorderedGrid z = gridFromRows(c.z);
        PourPointTable fast = makePourPointTable(static_cast<std::int32_t>(c.expected.size()));
        PourPointTable plain = fast;
        findPourPoints(w, z, fast);
        oracle::findPourPoints(w, z, plain);
        for (std::size_t k = 1; k <= c.expected.size(); ++k) {
            EXPECT_EQ(fast[k], c.expected[k - 1]) << c.name << " pit " << k;
            EXPECT_EQ(plain[k], c.expected[k - 1]) << c.name << " pit " << k;
        }
    }
}

// ---- The run procedures ------------------------------------------------------------

class BreachingRun : public ConditioningFiles {
  protected:
    bool regular(const std::string& dem, const std::string& out, bool fixFlats = false,
                 ElevationUnit unit = ElevationUnit::Meters,
                 BreachingMethod method = BreachingMethod::Regular) {
        BreachingOptions o;
        o.demName = dem;
        o.outputName = out;
        o.fixFlats = fixFlats;
        o.unit = unit;
        o.method = method;
        return runBreaching(o);
    }
    bool constrained(const std::string& dem, const std::string& out, bool fixFlats = false) {
        ConstrainedBreachingOptions o;
        o.demName = dem;
        o.outputName = out;
        o.fixFlats = fixFlats;
        return runConstrainedBreaching(o);
    }
    std::vector<std::string> statusTexts() const {
        std::vector<std::string> t;
        for (const auto& e : host.statusEvents) t.push_back(e.text);
        return t;
    }
};

const Rows kLine = {{20, 20, 20, 20, 20, 20, 20},
                    {20, 20, 20, 20, 20, 20, 20},
                    {20, 5, 8, 7, 3, 2, 1},
                    {20, 20, 20, 20, 20, 20, 20},
                    {20, 20, 20, 20, 20, 20, 20}};

TEST_F(BreachingRun, EachToolWritesItsResultWithItsStatusTexts) {
    writeDem("dem", kLine);
    ASSERT_TRUE(regular("dem", "out")) << host.messageTexts().front();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(readRows("out", 7)[2], (std::vector<float>{20, 5, 5, 5, 3, 2, 1}));
    EXPECT_EQ(statusTexts(),
              (std::vector<std::string>{"Running: Depression Breaching",
                                        "Running: Depression Breaching (pass: 1)",
                                        "Running: Depression Breaching (pass: 2)",
                                        "Running: Depression Breaching (writing file)", ""}));
    host.statusEvents.clear();
    ASSERT_TRUE(constrained("dem", "out2"));
    EXPECT_EQ(readRows("out2", 7)[2], (std::vector<float>{20, 5, 5, 3, 3, 2, 1}));
    ASSERT_GE(host.statusEvents.size(), 2u);
    EXPECT_EQ(statusTexts()[statusTexts().size() - 2],
              "Running: ConstrainedDepression Breaching (writing file)");
    // The output may name the input.
    ASSERT_TRUE(regular("dem", "dem"));
    EXPECT_EQ(readRows("dem", 7)[2], (std::vector<float>{20, 5, 5, 5, 3, 2, 1}));
}

TEST_F(BreachingRun, FeetAreMultipliedOutAndADemWithoutPitsComesBackAsItWas) {
    Rows dem;
    for (int r = 0; r < 4; ++r) {
        dem.emplace_back();
        for (int c = 0; c < 5; ++c) dem.back().push_back(static_cast<float>(c + 10 * r) + 0.5f);
    }
    writeDem("dem", dem);
    Rows expected = dem;
    for (auto& r : expected)
        for (float& v : r) v = static_cast<float>(static_cast<double>(v) * 0.305);
    for (BreachingMethod m : {BreachingMethod::Regular, BreachingMethod::Fast}) {
        host.statusEvents.clear();
        ASSERT_TRUE(regular("dem", "out", false, ElevationUnit::Feet, m));
        EXPECT_EQ(readRows("out", 5), expected);
        EXPECT_TRUE(host.messages.empty());
    }
    // Fast breaching: the fill worker's own texts, then the flow directions.
    const auto t = statusTexts();
    const auto at = std::find(t.begin(), t.end(), "Calcualting flow directions");
    ASSERT_NE(at, t.end());
    EXPECT_NE(std::find(t.begin(), at, "Running: Fill Depressions (pre-processing)"), at);
    EXPECT_EQ(*(at + 1), "Running: Depression Breaching");
    for (const std::string& f : files()) EXPECT_EQ(f.rfind("tmpFill", 0), std::string::npos) << f;
}

TEST_F(BreachingRun, RefusalsAndFailuresWriteNothing) {
    writeDem("dem", kLine);
    // A DEM reaching the ring value.
    Rows high = kLine;
    high[0][0] = 999999;
    writeDem("high", high);
    EXPECT_FALSE(regular("high", "out"));
    EXPECT_FALSE(constrained("high", "out"));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, kRingReached);
    // A data file too short.
    writeDem("short", kLine);
    std::filesystem::resize_file(dir / "short.kuv", 12);
    host.messages.clear();
    EXPECT_FALSE(regular("short", "out"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kFileNotRead);
    // Names and existence.
    host.messages.clear();
    EXPECT_FALSE(regular(" ", "out"));
    EXPECT_FALSE(constrained("dem", ""));
    EXPECT_FALSE(regular("nothing", "out"));
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{kNoDemOrOutputName, kNoDemOrOutputName, kDemMissing}));
    EXPECT_FALSE(exists("out.dep"));
}

TEST_F(BreachingRun, ACellThatIsNotFiniteIsRefusedAsTheRingValueIs) {
    // One NaN or infinite cell would spread along a trench (fast breaching
    // wrote NaN into 7 cells, -inf into 6 more): every tool refuses it.
    for (float odd :
         {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(odd);
        Rows dem = kLine;
        dem[2][2] = odd;
        writeDem("odd", dem);
        host.messages.clear();
        EXPECT_FALSE(regular("odd", "out"));
        EXPECT_FALSE(regular("odd", "out", false, ElevationUnit::Meters, BreachingMethod::Fast));
        EXPECT_FALSE(constrained("odd", "out"));
        EXPECT_EQ(host.messageTexts(), (std::vector<std::string>(3, kRingReached)));
        EXPECT_FALSE(exists("out.dep") || exists("out.kuv"));
    }
}

TEST_F(BreachingRun, AWorkingFolderThatCannotBeWrittenStopsNoRunWritingElsewhere) {
    // The scratch images of fast breaching (the fill worker's) and of the
    // flat fixing go beside the output, never into the working folder.
    writeDem("dem", kLine);
    std::filesystem::create_directory(dir / "out");
    host.setWorkingDirectory(dir / "gone");
    const std::string dem = (dir / "dem.dep").string(), out = (dir / "out" / "b").string();
    for (BreachingMethod m : {BreachingMethod::Regular, BreachingMethod::Fast}) {
        SCOPED_TRACE(static_cast<int>(m));
        host.messages.clear();
        ASSERT_TRUE(regular(dem, out, true, ElevationUnit::Meters, m)) << host.messageTexts()[0];
        EXPECT_TRUE(host.messages.empty());
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir / "out"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"b.dep", "b.kuv"}));
    }
    ASSERT_TRUE(constrained(dem, out, true));
}

TEST_F(BreachingRun, AnOutputOverAMixedCasePairReplacesTheWholePair) {
    // dem.DEP reads dem.kuv; the output "dem" is written as dem.dep and
    // dem.kuv, so dem.DEP goes with the data it described.
    writeDem("made", kLine);
    std::filesystem::rename(dir / "made.dep", dir / "dem.DEP");
    std::filesystem::rename(dir / "made.kuv", dir / "dem.kuv");
    for (const char* out : {"other", "dem"}) {
        SCOPED_TRACE(out);
        ASSERT_TRUE(regular("dem.DEP", out));
        EXPECT_EQ(readRows(out, 7)[2], (std::vector<float>{20, 5, 5, 5, 3, 2, 1}));
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv", "other.dep", "other.kuv"}));
    EXPECT_EQ(headerLines("dem")[0], "min:     1");
}

TEST_F(BreachingRun, AKilledRunsScratchImagesGoWithTheNextRunAndNothingElse) {
    // A run killed before each of its steps of putting a file in place in
    // turn leaves its scratch images (the fill worker's "tmpFill_…", the
    // flat fixing's "tmpBreach_…", their hidden files and lock files); the
    // next run removes them and writes its output as a run with nothing left
    // over writes it. A user's images of names like them, and the scratch
    // image of a run this process still holds, stay.
    writeDem("dem", kLine);
    for (const char* user : {"tmpFill", "tmpBreach", "tmpFill_abc", "tmpFill_abc123"})
        writeDem(user, {{1, 2}, {3, 4}});
    struct Way {
        const char* what;
        BreachingMethod method;
        bool fixFlats;
        const char* scratch;
    };
    for (const Way& w : {Way{"fast", BreachingMethod::Fast, false, "tmpFill"},
                         Way{"flats fixed", BreachingMethod::Regular, true, "tmpBreach"}}) {
        SCOPED_TRACE(w.what);
        const auto breach = [&] {
            return regular("dem", "out", w.fixFlats, ElevationUnit::Meters, w.method);
        };
        ASSERT_TRUE(breach());
        const auto expected = test::folderContents(dir.path());
        int kills = 0;
        for (int step = 1; test::killedBeforeStep(step, [&] { breach(); }); ++step) {
            SCOPED_TRACE(step);
            ++kills;
            const ScratchStem live(dir.path(), w.scratch, ".dep");
            test::writeTextFile(live.path(), "held");
            host.clear();
            ASSERT_TRUE(breach());
            EXPECT_EQ(test::changedFiles(expected,
                                         test::folderContentsBesideHeld(dir.path(), live.path())),
                      std::vector<std::string>{});
        }
        EXPECT_GE(kills, 4);
    }
}

TEST_F(BreachingRun, AUsersTmpImagesAreNeverTouchedAndNoScratchIsLeft) {
    writeDem("dem", kLine);
    writeDem("tmpBreach", {{1, 2}, {3, 4}});
    writeDem("tmpFill", {{5, 6}, {7, 8}});
    const auto before = files();
    ASSERT_TRUE(regular("dem", "out", true));
    ASSERT_TRUE(constrained("dem", "out2", true));
    ASSERT_TRUE(regular("dem", "out3", true, ElevationUnit::Meters, BreachingMethod::Fast));
    // A worker that fails (its output folder does not exist).
    EXPECT_FALSE(regular("dem", "nowhere/out4", true));
    EXPECT_FALSE(
        regular("dem", "nowhere/out4", true, ElevationUnit::Meters, BreachingMethod::Fast));
    auto after = files();
    for (const char* f : {"out.dep", "out.kuv", "out2.dep", "out2.kuv", "out3.dep", "out3.kuv"})
        after.erase(std::find(after.begin(), after.end(), f));
    EXPECT_EQ(after, before);
    EXPECT_EQ(readRows("tmpBreach", 2), (Rows{{1, 2}, {3, 4}}));
    EXPECT_EQ(readRows("tmpFill", 2), (Rows{{5, 6}, {7, 8}}));
}

TEST_F(BreachingRun, FastBreachingEqualsThePlainSweepOverTheFillWorker) {
    std::mt19937 gen(4242);
    for (int trial = 0; trial < 20; ++trial) {
        const int cols = 4 + static_cast<int>(gen() % 12), rows = 4 + static_cast<int>(gen() % 12);
        const BorderedGrid start = randomDem(gen, cols, rows, 1.0f);
        writeDem("dem", rowsOf(start));
        ASSERT_TRUE(regular("dem", "out", false, ElevationUnit::Decimeters, BreachingMethod::Fast));
        BorderedGrid filled;
        ASSERT_TRUE(runFillWorker("dem", true, filled, dir / "out.dep"));
        BorderedGrid dem = start;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                filled(c, r) = static_cast<float>(static_cast<double>(filled(c, r)) * 0.1);
                dem(c, r) = static_cast<float>(static_cast<double>(dem(c, r)) * 0.1);
            }
        PointerGrid fd = PointerGrid::withRing(cols, rows, 0), dd = fd;
        calcD8Pointer(filled, {}, fd, 0, rows + 1, 0, cols + 1, 1.0f);
        calcD8Pointer(dem, {}, dd, 0, rows + 1, 0, cols + 1, 1.0f);
        oracle::fastBreachSweep(dem, dd, fd);
        EXPECT_EQ(readRows("out", cols), rowsOf(dem)) << trial;
    }
}

// Each tool on the sample DEM, as a user runs it (drainage on flats ticked):
// the output is written, and either no pit is left in it or the warning
// says how many are.
TEST_F(BreachingRun, TheSampleDemIsBreachedByEachTool) {
    const std::filesystem::path samples = KUV_TEST_SAMPLES;
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
        std::filesystem::copy_file(samples / f, dir / f);
    struct Case {
        const char* name;
        std::function<bool()> run;
    };
    for (const Case& c : std::vector<Case>{
             {"regular", [&] { return regular("sample_dem", "regular", true); }},
             {"fast",
              [&] {
                  return regular("sample_dem", "fast", true, ElevationUnit::Meters,
                                 BreachingMethod::Fast);
              }},
             {"constrained", [&] { return constrained("sample_dem", "constrained", true); }},
         }) {
        host.messages.clear();
        ASSERT_TRUE(c.run()) << c.name << ": " << host.messageTexts().front();
        ASSERT_TRUE(exists(std::string(c.name) + ".dep")) << c.name;
        for (const auto& m : host.messages)
            EXPECT_EQ(m.text.rfind("The breaching passes stopped with ", 0), 0u) << c.name;
        // No pit left unless the warning said so: every cell off the outer
        // rows and columns of the output has a neighbour at or below it.
        const Rows out = readRows(c.name, 320);
        ASSERT_EQ(out.size(), 260u);
        long pits = 0;
        for (int r = 1; r + 1 < 260; ++r)
            for (int col = 1; col + 1 < 320; ++col) {
                bool lower = false;
                for (int k = 0; k < 8 && !lower; ++k)
                    lower = out[r + d8::dr[k]][col + d8::dc[k]] <= out[r][col];
                if (!lower) ++pits;
            }
        if (host.messages.empty()) {
            EXPECT_EQ(pits, 0) << c.name;
        }
    }
    for (const std::string& f : files()) EXPECT_TRUE(f.rfind("tmp", 0) == std::string::npos) << f;
}

}  // namespace
}  // namespace kuv::test
