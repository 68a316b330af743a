// The calculator's D8 contributing area: against the flow routing tool's D8
// area, its output types, its levels and status texts, its refusals.

#include <gtest/gtest.h>

#include <cmath>

#include "flow_fixtures.h"
#include "host/recording_host.h"
#include "hydrology/run_calc_d8_contrib_area.h"
#include "hydrology/run_flow_routing.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Runs the D8 contributing area calculation on small DEMs written to a temporary directory and
// checks the data file, the captions and the messages it leaves behind. A test writes dem.dep with
// writeDem, runs calc, which reads it and writes out.dep, then reads the result back through data.
// The recording host gathers events over the whole test, so a test that compares captions after
// several runs has to clear it between them. The host is declared before its scope, so the scope
// is built on a live host and ends before the host is destroyed.
struct CalcArea : ::testing::Test {
    test::TempDir dir;
    RecordingHost h;
    ScopedHost scope{h};

    CalcArea() { h.setWorkingDirectory(dir.path()); }

    // Only the interior of the grid reaches the file, sized by cols and rows. Keep the default
    // name: calc and routedCounts both read the DEM called dem.
    void writeDem(const BorderedGrid& g, double cellSize = 1.0, const std::string& name = "dem") {
        test::writeImageFile(dir / (name + ".dep"), g.cols(), g.rows(), test::interior(g),
                             cellSize);
    }
    std::vector<float> data(const std::string& header) const {
        return test::readDataFile(dataPathOf(dir / header));
    }
    // The memory flag selects between the two modes the tests compare. The multiplier comes last
    // here so that it can be left out, while the tested function takes it before the two flags.
    bool calc(const std::string& type, bool memory, bool ln = false, float factor = 1.0f) {
        return calcD8ContribArea(dir / "dem.dep", dir / "out.dep", type, factor, memory, ln);
    }
    // The flow routing tool's D8 cell counts of the same DEM.
    std::vector<float> routedCounts(bool memory) {
        FlowRoutingOptions o;
        o.demName = "dem";
        o.outputType = AreaOutputType::UpslopeElements;
        o.optimizeForMemory = memory;
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void. After a failure the helper still goes on to read the file.
        EXPECT_TRUE(runFlowRouting(o));
        return data("dem_D8_NUE.dep");
    }
    // Keeps the captions in the order they were set, counted from the last clear of the host, and
    // drops status events of other kinds.
    std::vector<std::string> captions() const {
        std::vector<std::string> v;
        for (const auto& e : h.statusEvents)
            if (e.kind == RecordingHost::StatusEvent::Caption) v.push_back(e.text);
        return v;
    }
};

TEST_F(CalcArea, CountsEqualTheFlowRoutingToolsD8AreaInBothModes) {
    struct Case {
        const char* name;
        BorderedGrid dem;
    };
    const Case cases[] = {
        {"rough 37x23", test::roughDem(37, 23, 7)},
        {"rough 16x41", test::roughDem(16, 41, 11)},
        {"serpentine, one path of about 1600 cells", test::serpentineDem(40, 80)},
    };
    for (const Case& tc : cases) {
        // A cell size other than 1 would show up in the results if the counts were scaled by it.
        writeDem(tc.dem, 5.0);
        const std::vector<float> expected = routedCounts(true);
        EXPECT_EQ(routedCounts(false), expected) << tc.name;
        for (bool memory : {true, false}) {
            // Each run writes the same out.dep, so a failed run has to end the test here;
            // otherwise the next line could compare the result of the run before.
            ASSERT_TRUE(calc("NUE", memory)) << tc.name;
            EXPECT_EQ(data("out.dep"), expected) << tc.name << (memory ? " memory" : " speed");
        }
    }
    EXPECT_TRUE(h.messages.empty());
}

// With cell size 30 the last cell has count 3, SCA 3 × 30 = 90 and UCA 3 × 30 × 30 = 2700; the
// logarithm is taken of the scaled value. A type in another letter case is not recognised and
// gives plain counts, even with the logarithm asked for: "Uca" yields 1, 2, 3. The expected
// logarithms are computed in double and then narrowed to float, since the comparison is exact.
TEST_F(CalcArea, OutputTypesAreComparedExactlyAndNotRounded) {
    // One row falling east, cell size 30: counts 1, 2, 3.
    writeDem(test::gridFromRows({{3, 2, 1}}), 30.0);
    struct Case {
        const char* type;
        bool ln;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"NUE", false, {1, 2, 3}},
        {"SCA", false, {30, 60, 90}},
        {"UCA", false, {900, 1800, 2700}},
        {"NUE", true, {0, static_cast<float>(std::log(2.0)), static_cast<float>(std::log(3.0))}},
        {"SCA",
         true,
         {static_cast<float>(std::log(30.0)), static_cast<float>(std::log(60.0)),
          static_cast<float>(std::log(90.0))}},
        {"uca", false, {1, 2, 3}},
        {"Uca", true, {1, 2, 3}},
        {"", true, {1, 2, 3}},
    };
    for (const Case& tc : cases) {
        ASSERT_TRUE(calc(tc.type, true, tc.ln)) << tc.type;
        EXPECT_EQ(data("out.dep"), tc.expected) << tc.type << " ln " << tc.ln;
    }
    // A cell size below 1: the logarithm of small total areas is negative.
    writeDem(test::gridFromRows({{3, 2, 1}}), 0.5);
    // The first cell drains only itself: 1 × 0.5 × 0.5 = 0.25, whose logarithm is about -1.39.
    ASSERT_TRUE(calc("UCA", false, true));
    EXPECT_EQ(data("out.dep")[0], static_cast<float>(std::log(0.25)));
}

// Without a drop no cell receives another, so each holds one cell: SCA is 1 × 2 = 2, and the
// logarithm of a count of 1 is 0. The loop caption appears in memory mode only; speed mode shows
// one caption without numbers.
TEST_F(CalcArea, AFlatDemHasOneLevelAndAreasOfOneCell) {
    writeDem(test::gridFromRows({{5, 5, 5}, {5, 5, 5}}), 2.0);
    ASSERT_TRUE(calc("SCA", true));
    EXPECT_EQ(data("out.dep"), std::vector<float>(6, 2.0f));
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"Running: D8 Contributing Area (pre-processing)",
                                        "Running: D8 Contributing Area (loop 1of 1)",
                                        "Running: D8 (writing file)"}));
    h.clear();
    ASSERT_TRUE(calc("NUE", false, true));
    EXPECT_EQ(data("out.dep"), std::vector<float>(6, 0.0f));
    EXPECT_EQ(captions(), (std::vector<std::string>{
                              "Running: D8 Contributing Area (pre-processing)",
                              "Running: D8 Contributing Area", "Running: D8 (writing file)"}));
    // The procedure only sets captions; showing and clearing the label is
    // its caller's business.
    for (const auto& e : h.statusEvents) EXPECT_EQ(e.kind, RecordingHost::StatusEvent::Caption);
}

// Levels are cut every 1499 steps, so about 3170 steps give two cuts and three levels, which the
// captions count down from 3 to 1.
TEST_F(CalcArea, APathOfThreeThousandCellsGivesThreeLevels) {
    // One serpentine path of 32 × 100 + 31 cells; the flow cuts each bend
    // by a diagonal step, which leaves a path of about 3170 steps.
    writeDem(test::serpentineDem(100, 63));
    ASSERT_TRUE(calc("NUE", false));
    const std::vector<float> speed = data("out.dep");
    h.clear();
    ASSERT_TRUE(calc("NUE", true));
    EXPECT_EQ(data("out.dep"), speed);
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"Running: D8 Contributing Area (pre-processing)",
                                        "Running: D8 Contributing Area (loop 3of 3)",
                                        "Running: D8 Contributing Area (loop 2of 3)",
                                        "Running: D8 Contributing Area (loop 1of 3)",
                                        "Running: D8 (writing file)"}));
    // Equal results in both modes would not reveal a path broken in both, so the largest count
    // must also show that the path was followed nearly whole.
    float most = 0;
    for (float v : speed) most = std::max(most, v);
    EXPECT_GE(most, 3000.0f);
}

// Checks both sides of the cut. A row of 1500 cells has 1499 steps from first to last cell and
// needs a second level; 1499 cells have 1498 steps and stay in one.
TEST_F(CalcArea, RowsFallingEastCutTheirLevel1499StepsUpslope) {
    struct Case {
        int cells;
        std::vector<std::string> loops;
    };
    const std::vector<Case> cases = {
        {1500,
         {"Running: D8 Contributing Area (loop 2of 2)",
          "Running: D8 Contributing Area (loop 1of 2)"}},
        {1499, {"Running: D8 Contributing Area (loop 1of 1)"}},
    };
    for (const auto& tc : cases) {
        std::vector<float> row(static_cast<std::size_t>(tc.cells));
        for (int c = 0; c < tc.cells; ++c)
            row[static_cast<std::size_t>(c)] = static_cast<float>(tc.cells - c);
        writeDem(test::gridFromRows({row}));
        h.clear();
        ASSERT_TRUE(calc("NUE", true));
        std::vector<std::string> want = {"Running: D8 Contributing Area (pre-processing)"};
        want.insert(want.end(), tc.loops.begin(), tc.loops.end());
        want.push_back("Running: D8 (writing file)");
        EXPECT_EQ(captions(), want) << tc.cells;
        const std::vector<float> counts = data("out.dep");
        // The last cell collects the whole row, so a count lost where two levels meet would show
        // here.
        EXPECT_EQ(counts.back(), static_cast<float>(tc.cells));
        EXPECT_EQ(counts.front(), 1.0f);
    }
}

// The drop to the east is 1 over one cell, but 1 over about 1.41 cells on the diagonal, so the
// rows stay separate and each ends at 5, not more.
TEST_F(CalcArea, FiveColumnEastwardPlaneCountsOneToFiveInBothModes) {
    writeDem(test::gridFromRows({{5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}, {5, 4, 3, 2, 1}}));
    for (bool memory : {false, true}) {
        ASSERT_TRUE(calc("NUE", memory));
        EXPECT_EQ(data("out.dep"),
                  (std::vector<float>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5}))
            << memory;
    }
}

TEST_F(CalcArea, TheMultiplierIsAppliedAndAnExistingOutputIsReplaced) {
    writeDem(test::gridFromRows({{1, 2, 3, 4}}));
    // The old output has another shape, 2 × 2 against 4 × 1, so leftovers of its header or data
    // would be noticed.
    test::writeImageFile(dir / "out.dep", 2, 2, {9, 9, 9, 9});
    // Feet or metres change no direction; a negative multiplier turns the row around.
    ASSERT_TRUE(calc("NUE", true, false, 0.305f));
    EXPECT_EQ(data("out.dep"), (std::vector<float>{4, 3, 2, 1}));
    // The elevations become -1, -2, -3, -4, which fall east instead of west.
    ASSERT_TRUE(calc("NUE", true, false, -1.0f));
    EXPECT_EQ(data("out.dep"), (std::vector<float>{1, 2, 3, 4}));
    ImageHeader out;
    ASSERT_TRUE(readHeader(dir / "out.dep", out));
    EXPECT_EQ(out.cols, 4);
    EXPECT_EQ(out.rows, 1);
    EXPECT_EQ(out.min, 1.0f);
    EXPECT_EQ(out.max, 4.0f);
}

// Each refusal must return false, give exactly one message and leave neither header nor data file
// of the output. The setups are stored as functions so that each runs only after the previous DEM
// has been removed.
TEST_F(CalcArea, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        float factor;
        const char* message;
    };
    const Case cases[] = {
        {"no header", [] {}, 1.0f, "File not read."},
        {"short data file",
         [this] {
             writeDem(test::gridFromRows({{1, 2}, {3, 4}}));
             // Four floats take 16 bytes; 12 leave the data one cell short of what the header
             // promises.
             fs::resize_file(dataPathOf(dir / "dem.dep"), 12);
         },
         1.0f, "File not read."},
        {"cell size 0",
         [this] {
             test::writeImageFile(dir / "dem.dep", 2, 1, {1, 2}, 0.0);
         },
         1.0f, kBadCellSize},
        {"an elevation of 999999",
         [this] {
             writeDem(test::gridFromRows({{1, 999999}}));
         },
         1.0f, kRingReached},
        {"the ring reached after the multiplier",
         [this] {
             // 500000 passes by itself, but doubled it is 1000000, beyond the 999999 refused in
             // the case above.
             writeDem(test::gridFromRows({{1, 500000}}));
         },
         2.0f, kRingReached},
    };
    for (const Case& tc : cases) {
        // Removing a file that is not there is no error, which the first pass relies on. The "no
        // header" case depends on this removal, as its own setup does nothing.
        fs::remove(dir / "dem.dep");
        fs::remove(dir / "dem.kuv");
        tc.setUp();
        h.clear();
        EXPECT_FALSE(calc("NUE", true, false, tc.factor)) << tc.name;
        EXPECT_EQ(h.messageTexts(), std::vector<std::string>{tc.message}) << tc.name;
        EXPECT_FALSE(fs::exists(dir / "out.dep")) << tc.name;
        EXPECT_FALSE(fs::exists(dir / "out.kuv")) << tc.name;
    }
}

}  // namespace
}  // namespace kuv
