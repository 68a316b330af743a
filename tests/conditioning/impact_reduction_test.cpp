#include "conditioning/impact_reduction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "conditioning/flat_fixing.h"
#include "conditioning/flat_increment.h"
#include "conditioning/pass_loop.h"
#include "conditioning/run_impact_reduction.h"
#include "file_fixtures.h"
#include "oracles.h"
#include "raster/message_texts.h"
#include "raster/neighbours.h"
#include "raster/tool_input.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

// Cells are addressed (column, row) as everywhere else.
PointerGrid codesFor(int cols, int rows) {
    return PointerGrid::withRing(cols, rows, 0);
}

std::uint8_t toward(int j) {
    return d8::code[j];
}

constexpr int kEast = 1, kWest = 5;

// ---- applyBreaching and applyFilling on hand-made grids -----------------------------

// One line (row 2 of a 7 × 3 grid, rows 1 and 3 at 50 in watershed 0):
// pit 1 at column 2 (elevation 2) with its pour cell at column 3 (8,
// draining west); pit 3's pour cell at column 4 (7, draining east) is pit
// 1's breach cell; column 5 (1) drains east to pit 3 at column 6 (4). Pit 2
// has no pour cell.
struct Line {
    BorderedGrid z = gridFromRows(
        {{50, 50, 50, 50, 50, 50, 50}, {50, 2, 8, 7, 1, 4, 50}, {50, 50, 50, 50, 50, 50, 50}});
    PointerGrid d8 = codesFor(7, 3);
    LabelGrid w = LabelGrid::withRing(7, 3, kNoLabel);
    PourPointTable table = makePourPointTable(3);
    Line() {
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 7; ++c) w(c, r) = 0;
        w(2, 2) = w(3, 2) = 1;
        w(4, 2) = w(5, 2) = w(6, 2) = 3;
        d8(3, 2) = toward(kWest);
        d8(4, 2) = d8(5, 2) = toward(kEast);
        table[1] = {0, 3, 2, 8, 0, 0};
        table[2] = {0, 0, 0, 9999999, 0, 0};
        table[3] = {0, 4, 2, 7, 0, 0};
    }
};

TEST(ApplyBreaching, ALaterPitRaisesAnEarlierTrenchAndAPitWithoutPourCellIsSkipped) {
    Line l;
    applyBreaching(l.z, l.w, l.d8, l.table, 3);
    // Pit 1 (T = 2) lowers its pour cell and its breach cell (column 4) to 2
    // and stops at column 5, below T. Pit 2 is skipped, and pit 3 (T = 4)
    // raises its inner trench (column 5) and then its own pour cell, which
    // pit 1 had lowered, to 4.
    EXPECT_EQ(rowsOf(l.z)[1], (std::vector<float>{50, 2, 2, 4, 4, 4, 50}));
}

TEST(ApplyFilling, RaisesToTheSpillLevelAndLeavesAWatershedWithoutPourCell) {
    Line l;
    l.w(5, 2) = 2;  // a cell of the pit without a pour cell
    l.z(5, 2) = 1;
    applyFilling(l.z, l.w, l.d8, l.table);
    EXPECT_EQ(rowsOf(l.z)[1], (std::vector<float>{50, 8, 8, 7, 1, 7, 50}));
}

TEST(ApplyBreaching, TheFirstOfEquallyLowBreachCellsInTheOrderNorthEastToNorthWins) {
    // P at (3, 3) drains west to the pit at (2, 3); two of its neighbours
    // in watershed 0 lie at 6, every other cell at 50.
    struct Case {
        int first, second;
    };
    for (const Case& k : std::vector<Case>{{0, 7}, {1, 3}, {2, 6}, {4, 7}, {0, 1}}) {
        BorderedGrid z = BorderedGrid::withRing(5, 5, 999999.0f);
        LabelGrid w = LabelGrid::withRing(5, 5, kNoLabel);
        for (int r = 1; r <= 5; ++r)
            for (int c = 1; c <= 5; ++c) z(c, r) = 50, w(c, r) = 0;
        z(2, 3) = 2, w(2, 3) = 1;
        z(3, 3) = 8, w(3, 3) = 1;
        PointerGrid d8 = codesFor(5, 5);
        d8(3, 3) = toward(kWest);
        for (int j : {k.first, k.second}) {
            const int c = 3 + d8::dc[j], r = 3 + d8::dr[j];
            ASSERT_NE(w(c, r), 1) << j;
            z(c, r) = 6;
        }
        PourPointTable table = makePourPointTable(1);
        table[1] = {0, 3, 3, 8, 0, 0};
        applyBreaching(z, w, d8, table, 1);
        EXPECT_EQ(z(3 + d8::dc[k.first], 3 + d8::dr[k.first]), 2.0f) << k.first;
        EXPECT_EQ(z(3 + d8::dc[k.second], 3 + d8::dr[k.second]), 6.0f) << k.second;
    }
}

// ---- One pass -------------------------------------------------------------------------

// The pass on a whole DEM: the loop's first pass, its tables and areas.
std::vector<ImpactArea> firstPass(BorderedGrid& dem, ImpactWeights weights) {
    std::vector<ImpactArea> areas;
    bool first = true;
    PassLoopSettings settings;
    conditioningPassLoop(dem, 1.0f, flatIncrementForMax(50.0f), settings,
                         [&](BorderedGrid& z, const PointerGrid& d8, const PitWatershedGrid& w,
                             PourPointTable& table, std::int32_t pitCount) {
                             if (!first) return;
                             first = false;
                             areas = reduceImpact(z, d8, w, table, pitCount, weights);
                         });
    return areas;
}

// A 7 × 5 DEM of 20s with one line in row 3.
BorderedGrid lineDem(const std::vector<float>& line) {
    Rows r(5, std::vector<float>(7, 20.0f));
    r[2] = line;
    return gridFromRows(r);
}

TEST(ImpactReductionPass, CountsSumsScoresAndDecisions) {
    struct Case {
        const char* name;
        std::vector<float> line;
        ImpactWeights weights;
        float nB, sB, nF, sF;
        ImpactArea::Decision decision;
        std::vector<float> after;
    };
    const std::vector<float> worked = {20, 5, 8, 7, 3, 2, 1};
    const std::vector<float> wide = {20, 5, 5, 8, 7, 3, 1};
    const std::vector<float> even = {20, 5, 8, 8, 3, 2, 1};
    const std::vector<float> both = {20, 5, 6, 8, 7, 3, 1};
    for (const Case& c : std::vector<Case>{
             // The worked example: rN 0.5, rM 1.2.
             {"worked, both", worked, {1, 1}, 2, 5, 1, 3, ImpactArea::Fill, {20, 8, 8, 7, 3, 2, 1}},
             {"worked, cells",
              worked,
              {1, 0},
              2,
              5,
              1,
              3,
              ImpactArea::Fill,
              {20, 8, 8, 7, 3, 2, 1}},
             {"worked, difference",
              worked,
              {0, 1},
              2,
              5,
              1,
              3,
              ImpactArea::Breach,
              {20, 5, 5, 5, 3, 2, 1}},
             // nF = nB: a score of exactly 1 breaches.
             {"equal counts", wide, {1, 0}, 2, 5, 2, 6, ImpactArea::Breach, {20, 5, 5, 5, 5, 3, 1}},
             // Equal means (3 and 3).
             {"equal means", even, {0, 1}, 2, 6, 1, 3, ImpactArea::Breach, {20, 5, 5, 5, 3, 2, 1}},
             // The cell at 6 is lowered by the breach and raised by the fill:
             // it counts in both (rN 2/3, rM 1.25).
             {"both solutions", both, {1, 1}, 3, 6, 2, 5, ImpactArea::Fill, {20, 8, 8, 8, 7, 3, 1}},
             {"both solutions, difference",
              both,
              {0, 1},
              3,
              6,
              2,
              5,
              ImpactArea::Breach,
              {20, 5, 5, 5, 5, 3, 1}},
         }) {
        BorderedGrid dem = lineDem(c.line);
        const std::vector<ImpactArea> areas = firstPass(dem, c.weights);
        ASSERT_EQ(areas.size(), 2u) << c.name;  // area 0 empty, area 1 the pit's
        EXPECT_EQ(areas[0].breachCount + areas[0].fillCount, 0.0f) << c.name;
        const ImpactArea& a = areas[1];
        EXPECT_EQ(a.breachCount, c.nB) << c.name;
        EXPECT_EQ(a.breachSum, c.sB) << c.name;
        EXPECT_EQ(a.fillCount, c.nF) << c.name;
        EXPECT_EQ(a.fillSum, c.sF) << c.name;
        EXPECT_EQ(a.decision, c.decision) << c.name;
        EXPECT_EQ(rowsOf(dem)[2], c.after) << c.name;
    }
}

TEST(ImpactReductionPass, AnAreaChangedByOneSolutionOnlyKeepsItsElevations) {
    // A hand-made table whose spill level is the pit's own elevation: the
    // fill changes nothing, the breach its pour cell and breach cell.
    Line l;
    l.table[2] = l.table[3] = {0, 0, 0, 0, 0, 0};
    const BorderedGrid before = l.z;
    const std::vector<ImpactArea> areas = reduceImpact(l.z, l.d8, l.w, l.table, 1, {1, 1});
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[1].breachCount, 2.0f);
    EXPECT_EQ(areas[1].fillCount, 1.0f);  // the fill raises the pit to 8
    l = Line();
    l.table[1][3] = 2;  // spill level = the pit
    l.table[2] = l.table[3] = {0, 0, 0, 0, 0, 0};
    const std::vector<ImpactArea> alone = reduceImpact(l.z, l.d8, l.w, l.table, 1, {1, 1});
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_EQ(alone[1].fillCount, 0.0f);
    EXPECT_EQ(alone[1].decision, ImpactArea::Leave);
    EXPECT_EQ(rowsOf(l.z), rowsOf(before));
}

TEST(ImpactReductionPass, AModifiedAreaHoldingCellOneOneIsAreaZeroAndDecided) {
    BorderedGrid dem = gridFromRows({{7, 20, 20, 20, 20},
                                     {20, 8, 20, 20, 20},
                                     {20, 20, 5, 20, 20},
                                     {20, 20, 20, 20, 20},
                                     {20, 20, 20, 20, 20}});
    const std::vector<ImpactArea> areas = firstPass(dem, {0, 1});
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].breachCount, 2.0f);
    EXPECT_EQ(areas[0].fillCount, 1.0f);
    EXPECT_EQ(areas[0].decision, ImpactArea::Breach);
    EXPECT_EQ(dem(1, 1), 5.0f);
    EXPECT_EQ(dem(2, 2), 5.0f);
    EXPECT_EQ(dem(3, 3), 5.0f);
}

// ---- The whole run ---------------------------------------------------------------------

class ImpactReductionRun : public ConditioningFiles {
  protected:
    bool run(const std::string& dem, const std::string& out, bool cells = true,
             bool difference = true, bool fixFlats = false,
             ElevationUnit unit = ElevationUnit::Meters) {
        ImpactReductionOptions o;
        o.demName = dem;
        o.outputName = out;
        o.minimizeCells = cells;
        o.minimizeDifference = difference;
        o.fixFlats = fixFlats;
        o.unit = unit;
        validated = false;
        return runImpactReduction(o, [this] { validated = true; });
    }
    std::vector<std::string> statusTexts() const {
        std::vector<std::string> t;
        for (const auto& e : host.statusEvents) t.push_back(e.text);
        return t;
    }
    bool validated = false;
};

const Rows kWorked = {{20, 20, 20, 20, 20, 20, 20},
                      {20, 20, 20, 20, 20, 20, 20},
                      {20, 5, 8, 7, 3, 2, 1},
                      {20, 20, 20, 20, 20, 20, 20},
                      {20, 20, 20, 20, 20, 20, 20}};

TEST_F(ImpactReductionRun, TheWorkedExampleForEachSettingOfTheCriteria) {
    writeDem("dem", kWorked);
    struct Case {
        bool cells, difference;
        std::vector<float> line;
    };
    for (const Case& c : std::vector<Case>{{true, true, {20, 8, 8, 7, 3, 2, 1}},
                                           {true, false, {20, 8, 8, 7, 3, 2, 1}},
                                           {false, true, {20, 5, 5, 5, 3, 2, 1}}}) {
        host.statusEvents.clear();
        ASSERT_TRUE(run("dem", "out", c.cells, c.difference)) << host.messageTexts().front();
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(readRows("out", 7)[2], c.line);
    }
    EXPECT_EQ(statusTexts(),
              (std::vector<std::string>{"Running: Minimum impact approach (pre-processing)",
                                        "Running: Minimum impact approach (pass: 1)",
                                        "Running: Minimum impact approach (pass: 2)",
                                        "Running: Depression Breaching (writing file)", ""}));
    // The output may name the input.
    ASSERT_TRUE(run("dem", "dem", false, true));
    EXPECT_EQ(readRows("dem", 7)[2], (std::vector<float>{20, 5, 5, 5, 3, 2, 1}));
}

TEST_F(ImpactReductionRun, RefusalsComeBeforeAnythingIsReadOrHidden) {
    writeDem("dem", kWorked);
    Rows high = kWorked;
    high[0][0] = 999999;
    writeDem("high", high);
    writeDem("nosize", kWorked, 0.0);
    struct Case {
        const char* dem;
        const char* out;
        bool cells, difference;
        bool validated;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{
             {"dem", "out", false, false, false,
              "At least one criterion must be selected for minimizing."},
             {" ", "out", true, true, false, kNoDemOrOutputName},
             {"dem", "", true, true, false, kNoDemOrOutputName},
             {"nothing", "out", true, true, false, kDemMissing},
             {"high", "out", true, true, true, kRingReached},
         }) {
        host.clear();
        EXPECT_FALSE(run(c.dem, c.out, c.cells, c.difference)) << c.text;
        EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{c.text}));
        EXPECT_EQ(validated, c.validated) << c.text;
        if (!c.validated) {
            EXPECT_TRUE(host.statusEvents.empty()) << c.text;
        }
        EXPECT_FALSE(exists("out.dep")) << c.text;
    }
    host.clear();
    EXPECT_FALSE(run("dem", "out", false, false));
    EXPECT_EQ(host.messages[0].title, kTitleErrorLowerHas);
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    // A data file too short: its message, nothing written.
    writeDem("short", kWorked);
    std::filesystem::resize_file(dir / "short.kuv", 12);
    host.clear();
    EXPECT_FALSE(run("short", "out"));
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kFileNotRead}));
    EXPECT_FALSE(exists("out.dep"));
    host.clear();
    EXPECT_FALSE(run("nosize", "out"));
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_FALSE(exists("out.dep"));
}

TEST_F(ImpactReductionRun, ADemWithoutPitsComesBackTimesTheFactor) {
    Rows dem;
    for (int r = 0; r < 4; ++r) {
        dem.emplace_back();
        for (int c = 0; c < 5; ++c) dem.back().push_back(static_cast<float>(c + 10 * r) + 0.5f);
    }
    writeDem("dem", dem);
    Rows expected = dem;
    for (auto& r : expected)
        for (float& v : r) v = static_cast<float>(static_cast<double>(v) * 0.305);
    ASSERT_TRUE(run("dem", "out", true, true, false, ElevationUnit::Feet));
    EXPECT_EQ(readRows("out", 5), expected);
    EXPECT_TRUE(host.messages.empty());
    const auto t = statusTexts();
    EXPECT_EQ(std::count(t.begin(), t.end(), "Running: Minimum impact approach (pass: 1)"), 1);
    EXPECT_EQ(std::count(t.begin(), t.end(), "Running: Minimum impact approach (pass: 2)"), 0);
}

TEST_F(ImpactReductionRun, WithFlatsTheWrittenImageIsTheFlatFixedFinalCopy) {
    writeDem("dem", kWorked);
    ASSERT_TRUE(run("dem", "plain", false, true, false));
    ASSERT_TRUE(run("dem", "flats", false, true, true));
    BorderedGrid plain = gridFromRows(readRows("plain", 7));
    BorderedGrid expected = gridFromRows(readRows("plain", 7), 999999.0f);
    fixFlatCells(expected, plain, flatIncrementForMax(20.0f));
    EXPECT_EQ(readRows("flats", 7), rowsOf(expected));
    EXPECT_NE(readRows("flats", 7), readRows("plain", 7));
    // The increment comes from each run's own DEM: the same DEM a hundred
    // times higher gets a hundred times the increment's rounding.
    Rows high = kWorked;
    for (auto& r : high)
        for (float& v : r) v *= 100.0f;
    writeDem("high", high);
    ASSERT_TRUE(run("high", "highPlain", false, true, false));
    ASSERT_TRUE(run("high", "highFlats", false, true, true));
    BorderedGrid highPlain = gridFromRows(readRows("highPlain", 7));
    BorderedGrid highExpected = gridFromRows(readRows("highPlain", 7), 999999.0f);
    ASSERT_NE(flatIncrementForMax(2000.0f), flatIncrementForMax(20.0f));
    fixFlatCells(highExpected, highPlain, flatIncrementForMax(2000.0f));
    EXPECT_EQ(readRows("highFlats", 7), rowsOf(highExpected));
    const auto t = statusTexts();
    const auto at = std::find(t.begin(), t.end(), "Running: Depression Breaching (fixing flats)");
    ASSERT_NE(at, t.end());
    EXPECT_EQ(*(at + 1), "Running: Depression Breaching (writing file)");
}

TEST_F(ImpactReductionRun, ACellWithoutANumberIsRefusedAsTheRingValueIs) {
    // A cell without a number compares with nothing: no solution would
    // change it and every pass would find the same pit. It is refused
    // before anything is written.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    writeDem("dem", {{9, 9, 9, 9, 9}, {9, nan, 9, 3, 9}, {9, 9, 9, 9, 9}, {9, 9, 9, 9, 9}});
    EXPECT_FALSE(run("dem", "out"));
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kRingReached}));
    EXPECT_FALSE(exists("out.dep") || exists("out.kuv"));
}

TEST(ImpactReductionOracle, WholeLoopsEqualThePlainLoopOnRandomDems) {
    std::mt19937 gen(1907);
    int conditioned = 0;  // runs in which some area was decided
    for (int trial = 0; trial < 150; ++trial) {
        const int cols = 4 + static_cast<int>(gen() % 14), rows = 4 + static_cast<int>(gen() % 14);
        const BorderedGrid start = randomDem(gen, cols, rows, 1.0f);
        float top = -1e30f;
        for (const auto& r : rowsOf(start))
            for (float v : r) top = std::max(top, v);
        const float inc = flatIncrementForMax(top);
        for (const ImpactWeights w :
             {ImpactWeights{1, 1}, ImpactWeights{1, 0}, ImpactWeights{0, 1}}) {
            BorderedGrid fast = start, plain = start;
            PassLoopSettings settings;
            const BreachingPassOutcome a = conditioningPassLoop(
                fast, 1.0f, inc, settings,
                [&](BorderedGrid& z, const PointerGrid& d8, const PitWatershedGrid& ws,
                    PourPointTable& table,
                    std::int32_t pitCount) { reduceImpact(z, d8, ws, table, pitCount, w); });
            const oracle::BreachingResult b =
                oracle::impactReductionLoop(plain, 1.0f, inc, w.cells, w.difference);
            EXPECT_EQ(a.passes, b.passes) << trial;
            EXPECT_EQ(a.pitsLeft, b.pitsLeft) << trial;
            EXPECT_EQ(a.cycled, b.cycled) << trial;
            EXPECT_EQ(rowsOf(fast), rowsOf(plain)) << trial;
            if (rowsOf(fast) != rowsOf(start)) ++conditioned;
        }
    }
    EXPECT_GT(conditioned, 100) << conditioned;
}

TEST_F(ImpactReductionRun, TheSampleDemIsConditionedWithEachSettingOfTheCriteria) {
    const std::filesystem::path samples = KUV_TEST_SAMPLES;
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
        std::filesystem::copy_file(samples / f, dir / f);
    struct Case {
        const char* out;
        bool cells, difference;
    };
    for (const Case& c : std::vector<Case>{
             {"both", true, true}, {"cells", true, false}, {"difference", false, true}}) {
        host.clear();
        ASSERT_TRUE(run("sample_dem", c.out, c.cells, c.difference, true)) << c.out;
        EXPECT_TRUE(exists(std::string(c.out) + ".dep"));
        for (const auto& m : host.messages) EXPECT_EQ(m.title, kTitleWarning) << m.text;
    }
}

}  // namespace
}  // namespace kuv::test
