// The run procedures of the viewshed, the visibility index, elevation above
// target and relative landscape position on small image files: their checks
// in order, each refusal before the dialog hides and with nothing written,
// the station of a row and column, the status texts and the outputs.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "raster/message_texts.h"
#include "terrain/run_depit.h"
#include "terrain/run_landscape_position.h"
#include "terrain/run_viewshed.h"

namespace kuv {
namespace {

using test::Rows;
namespace fs = std::filesystem;

// Each test starts with three rasters in its folder: a DEM of 3 rows by 4 columns with a spike of
// 9 at row 2, column 2, a station image of the same size with one non-zero cell at row 3, column
// 4, and a 2 by 2 image that serves only to mismatch the dimensions. Tests that need another DEM
// write over the same name.
class VisibilityRuns : public test::ConditioningFiles {
  protected:
    VisibilityRuns() {
        writeDem("dem", {{0, 0, 0, 0}, {0, 9, 0, 0}, {0, 0, 0, 0}});
        writeDem("stations", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 5}});
        writeDem("small", {{0, 0}, {0, 0}});
    }
    // Gives options that pass the checks, so a test can change one thing and know what caused the
    // result. Height, background and unit keep their defaults, and the expected grids below depend
    // on that: they pass 0 and 1.75 to computeViewshed.
    ViewshedOptions viewshed() {
        ViewshedOptions o;
        o.demName = "dem";
        o.outputName = "out";
        o.observationName = "stations";
        return o;
    }
    // Takes the options by reference because the run reports back through them: focus,
    // emptyFocusBox and writtenOutput are read after the call. The counter restarts here, so
    // accepted covers the latest run alone.
    bool run(ViewshedOptions& o) {
        accepted = 0;
        return runViewshed(o, [&] { ++accepted; });
    }
    // An existing output, to see that a refusal leaves it byte for byte.
    void writeOldOutput(const std::string& name = "out") {
        // The old output is 2 by 2, a size no DEM in the refusal tests that use it has, so a
        // replaced header would show up as well as replaced data.
        writeDem(name, {{7, 7}, {7, 7}});
        oldHeader = test::readTextFile(dir / (name + ".dep"));
        oldData = test::readTextFile(dir / (name + ".kuv"));
    }
    // Compares with the bytes kept by the latest writeOldOutput, which must have run first. There
    // is one snapshot, so writing a second name replaces the first.
    void expectOldOutput(const std::string& name = "out") {
        EXPECT_EQ(test::readTextFile(dir / (name + ".dep")), oldHeader);
        EXPECT_EQ(test::readTextFile(dir / (name + ".kuv")), oldData);
    }
    int accepted = 0;
    std::string oldHeader, oldData;
};

// Each case spoils a fresh set of good options, so the single message can be traced to that
// change. Blank entries are reported without moving the focus, while a name or number that was
// entered but is no good names its box.
TEST_F(VisibilityRuns, ViewshedChecksInOrderEachBeforeAnything) {
    // spoil edits the options before the run. focus is the box the dialog should go to afterwards,
    // and emptied tells whether that box is to be cleared, which the table expects just for an
    // unreadable row or column.
    struct Case {
        std::function<void(ViewshedOptions&)> spoil;
        const char* message;
        const char* title;
        ViewshedBox focus;
        bool emptied;
    };
    // The cases on row and column switch useImage off, because the fixture's options take the
    // stations from an image. The last two are numbers that parse but miss the DEM: row 4 is one
    // past its 3 rows, and column 0.4 rounds to 0, one before the first column.
    const std::vector<Case> cases = {
        {[](auto& o) { o.demName = " "; }, "DEM name missing.", kTitleErrorLowerHas,
         ViewshedBox::None, false},
        {[](auto& o) { o.outputName = ""; }, "Output image name not specified.",
         kTitleErrorLowerHas, ViewshedBox::None, false},
        {[](auto& o) { o.demName = "nothere"; }, "File does not exist.", kTitleError,
         ViewshedBox::DEM, false},
        {[](auto& o) { o.observationName = "  "; }, "Observation Image missing.",
         kTitleErrorLowerHas, ViewshedBox::None, false},
        {[](auto& o) { o.observationName = "nothere"; }, "File does not exist.", kTitleError,
         ViewshedBox::Observation, false},
        {[](auto& o) { o.useImage = false, o.rowText = "", o.columnText = "1"; },
         "Row or column value not entered.", kTitleErrorLowerHas, ViewshedBox::None, false},
        {[](auto& o) { o.useImage = false, o.rowText = "x", o.columnText = "1"; },
         "Invalid Row value.", kTitleError, ViewshedBox::Row, true},
        {[](auto& o) { o.useImage = false, o.rowText = "1", o.columnText = "1a"; },
         "Invalid Column value.", kTitleError, ViewshedBox::Column, true},
        {[](auto& o) { o.heightText = "tall"; }, "Invalid observer's height.", kTitleError,
         ViewshedBox::Height, false},
        {[](auto& o) { o.heightText = ""; }, "Invalid observer's height.", kTitleError,
         ViewshedBox::Height, false},
        {[](auto& o) { o.backgroundText = "none"; }, "Invalid background value.", kTitleError,
         ViewshedBox::Background, false},
        {[](auto& o) { o.observationName = "small"; },
         "Input images must have identical dimensions.", kTitleError, ViewshedBox::None, false},
        {[](auto& o) { o.useImage = false, o.rowText = "4", o.columnText = "1"; },
         "The row and column must lie within the DEM: rows 1 to 3, columns 1 to 4.", kTitleError,
         ViewshedBox::None, false},
        {[](auto& o) { o.useImage = false, o.rowText = "1", o.columnText = "0.4"; },
         "The row and column must lie within the DEM: rows 1 to 3, columns 1 to 4.", kTitleError,
         ViewshedBox::None, false},
    };
    // Written once for the whole table, since no refusal may touch it. A case that did write would
    // also fail the comparison in the cases after it.
    writeOldOutput();
    for (const Case& c : cases) {
        // The host gathers messages over runs, so without this the count of exactly one message
        // would fail from the second case on.
        host.clear();
        ViewshedOptions o = viewshed();
        c.spoil(o);
        EXPECT_FALSE(run(o)) << c.message;
        ASSERT_EQ(host.messages.size(), 1u) << c.message;
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(o.focus, c.focus) << c.message;
        EXPECT_EQ(o.emptyFocusBox, c.emptied) << c.message;
        // No callback and no status text together show that the refusal came while the dialog was
        // still up.
        EXPECT_EQ(accepted, 0) << c.message;
        EXPECT_FALSE(statusShown()) << c.message;
        expectOldOutput();
    }
}

// The expected grid comes from calling computeViewshed directly on hand-built grids. The test
// therefore checks what the run adds around it: reading, the border, the default options, writing
// and the status texts.
TEST_F(VisibilityRuns, ViewshedOfAnImageWritesTheBlockWithStatusTexts) {
    ViewshedOptions o = viewshed();
    o.output = ViewshedOutput::ViewingStations;
    ASSERT_TRUE(run(o));
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(o.writtenOutput, dir / "out.dep");
    BorderedGrid dem = BorderedGrid::withRing(4, 3, 0.0f);
    // The DEM carries a border of 999999 around the cells 1 to 4 by 1 to 3. The expected grid has
    // to be computed with the same border as the run's, because the results are compared exactly.
    dem.setRing(999999.0f);
    dem(2, 2) = 9.0f;
    BorderedGrid s = BorderedGrid::withRing(4, 3, 999999.0f);
    // Rebuilds the station image in memory. Grids are addressed column first and from 1, so the
    // station at row 3, column 4 is s(4, 3).
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) s(c, r) = (c == 4 && r == 3) ? 5.0f : 0.0f;
    const BorderedGrid expected =
        computeViewshed(dem, s, 0.0f, 1.75f, 1.0f, ViewshedOutput::ViewingStations);
    const Rows got = readRows("out", 4);
    // Rows read from a file are addressed row first and from 0, hence the swapped and shifted
    // indices.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(got[r - 1][c - 1], expected(c, r));
    // A literal value beside the comparison: if computeViewshed hid nothing, the run and the
    // expected grid would still agree, but this line would fail.
    EXPECT_EQ(got[0][0], 0.0f);  // behind the spike
    std::vector<std::string> texts;
    // The host records other kinds of status event as well, so just the texts that were set are
    // gathered, in order.
    for (const auto& e : host.statusEvents)
        if (e.kind == RecordingHost::StatusEvent::Set) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Running: Viewshed", "Writing File"}));
    EXPECT_FALSE(host.statusVisible());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // first header line begins with the label and five spaces. The landscape runs further down use
    // a tab instead.
    EXPECT_EQ(headerLines("out")[0].rfind("min:     ", 0), 0u);
    EXPECT_EQ(host.progressValues.back(), 1.0f);
}

TEST_F(VisibilityRuns, RowAndColumnAreRoundedHalfToEvenAndUseBackgroundZero) {
    // Row 2.5 and column 3.5 give row 2 and column 4.
    ViewshedOptions o = viewshed();
    o.useImage = false;
    // The two values together settle the rounding rule: rounding halves up would turn 2.5 into 3,
    // and cutting off the fraction would turn 3.5 into 3.
    o.rowText = "2.5";
    o.columnText = "3.5";
    o.backgroundText = "1";  // the hidden box is not used in this mode
    o.output = ViewshedOutput::BelowHorizon;
    ASSERT_TRUE(run(o));
    const Rows below = readRows("out", 4);
    BorderedGrid dem = BorderedGrid::withRing(4, 3, 999999.0f);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) dem(c, r) = (c == 2 && r == 2) ? 9.0f : 0.0f;
    BorderedGrid s = BorderedGrid::withRing(4, 3, 0.0f);
    // The station goes in as column 4, row 2, on the same row as the spike. Its value 1 differs
    // from the background 0 held by the other cells.
    s(4, 2) = 1.0f;
    const BorderedGrid expected =
        computeViewshed(dem, s, 0.0f, 1.75f, 1.0f, ViewshedOutput::BelowHorizon);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(below[r - 1][c - 1], expected(c, r)) << c << r;
    // From column 4 the eye is at 1.75 and the spike, two cells away, rises 7.25 above it. The
    // sight line over the spike has climbed to 12.625 by column 1, where the ground is 0, so the
    // cell must lie below the horizon.
    EXPECT_GT(below[1][0], 0.0f);  // behind the spike
}

// In feet the ridge of 10 becomes 3.05, while the observer stays at 1.75. Scaling the height too
// would put the eye at about 0.53 and change the depths behind the ridge.
TEST_F(VisibilityRuns, FeetScaleTheDemButNotTheHeight) {
    writeDem("ridge", {{0, 0, 10, 0, 0}});
    ViewshedOptions o = viewshed();
    o.demName = "ridge";
    o.useImage = false;
    o.rowText = "1";
    o.columnText = "1";
    o.output = ViewshedOutput::BelowHorizon;
    o.unit = ElevationUnit::Feet;
    ASSERT_TRUE(run(o));
    BorderedGrid dem = BorderedGrid::withRing(5, 1, 0.0f);
    dem.setRing(999999.0f);
    // The product is formed in double precision and then narrowed. The results are compared for
    // exact equality, so multiplying by a single precision 0.305 here could differ in the last
    // bit.
    dem(3, 1) = static_cast<float>(10.0f * 0.305);
    BorderedGrid s = BorderedGrid::withRing(5, 1, 0.0f);
    s(1, 1) = 1.0f;
    // The multiplier passed here is 1 because the ridge in this grid is already scaled. Passing
    // the feet factor as well would apply it twice.
    const BorderedGrid expected =
        computeViewshed(dem, s, 0.0f, 1.75f, 1.0f, ViewshedOutput::BelowHorizon);
    const Rows got = readRows("out", 5);
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(got[0][c - 1], expected(c, 1));
}

// ---- Visibility index and elevation above target, rows of runDepit ----

DepitOptions depit(const std::string& mode, const std::string& value,
                   const std::string& mask = "") {
    DepitOptions o;
    o.txtDEM = "dem";
    o.txtOutput = "out";
    o.Tag = mode;
    // The same box serves both modes tested here: it holds the observer's height for the
    // visibility index and the target value for elevation above target. Tag decides which mode
    // runs.
    o.txtStreamValue = value;
    o.txtMask = mask;
    return o;
}

// The index is the percentage of cells in view. A cell on the flat sees itself, its one neighbour
// on that side and the spike, 3 of 5 or 60, while the spike sees all 5 and gets 100.
TEST_F(VisibilityRuns, VisibilityIndexWritesTheIndexAndRefusesABadHeight) {
    // Replaces the fixture's DEM with a single row and sets the cell size to 10. At that spacing
    // the spike of 100 still hides the far side from an eye at 1.75.
    writeDem("dem", {{0, 0, 100, 0, 0}}, 10.0);
    DepitOptions o = depit("Visibility Index", "1.75");
    ASSERT_TRUE(runDepit(o));
    EXPECT_EQ(readRows("out", 5), (Rows{{60, 60, 100, 60, 60}}));
    std::vector<std::string> texts;
    for (const auto& e : host.statusEvents)
        if (e.kind == RecordingHost::StatusEvent::Set) texts.push_back(e.text);
    EXPECT_EQ(texts.back(), "Writing File");
    EXPECT_EQ(headerLines("out")[0].rfind("min:     ", 0), 0u);

    // The successful run above has already written an output of this name, so it is replaced by
    // the known old one before the refusals are tried.
    writeOldOutput();
    // "1.7.5" begins with a readable number, so it shows that the whole text must parse and not
    // just its start.
    for (const std::string bad : {"", "abc", "1.7.5"}) {
        host.clear();
        DepitOptions b = depit("Visibility Index", bad);
        int validated = 0;
        EXPECT_FALSE(runDepit(b, [&] { ++validated; })) << bad;
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "Invalid oberserver's height.");
        EXPECT_EQ(host.messages[0].title, kTitleError);
        // This refusal carries no icon, whereas the viewshed's refusal of a bad height shows an
        // exclamation mark. The two are expected to differ.
        EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(validated, 0);
        expectOldOutput();
    }
}

// The DEM's header rewritten during the run (a row fewer, another north)
// leaves the output with the header the DEM was read with; rewritten after
// its checks and before its data are read (a data file of the new size
// beside it), it is refused as a file not read and nothing is written.
TEST_F(VisibilityRuns, TheOutputTakesTheHeaderTheDemWasReadWith) {
    // Each entry wraps one tool as a function of the accepted callback, so the same loop can drive
    // runs that take different option types.
    const struct {
        const char* tool;
        bool checksFirst;  // reads the header for its checks, then with the data
        std::function<bool(const std::function<void()>&)> run;
    } tools[] = {
        {"viewshed of an image", true,
         [&](const std::function<void()>& accepted) {
             ViewshedOptions o = viewshed();
             return runViewshed(o, accepted);
         }},
        {"viewshed of a station", true,
         [&](const std::function<void()>& accepted) {
             ViewshedOptions o = viewshed();
             o.useImage = false;
             o.rowText = "1";
             o.columnText = "1";
             return runViewshed(o, accepted);
         }},
        {"visibility index", false,
         [&](const std::function<void()>& accepted) {
             DepitOptions o = depit("Visibility Index", "1.75");
             return runDepit(o, accepted);
         }},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        host.clear();
        writeDem("dem", {{0, 0, 0, 0}, {0, 9, 0, 0}, {0, 0, 0, 0}});
        {
            // The change to the header is tied to this block, so it is over before the DEM is
            // written afresh for the second half.
            const test::HeaderChangedMidRun change(host, imagePath("dem"));
            // Passes an empty callback, so the run procedures must also work when the caller gives
            // them nothing to call.
            EXPECT_TRUE(t.run({}));
            EXPECT_TRUE(change.done());
            // Lines three to eight of the output header are compared with those the DEM had before
            // the change. Copying the DEM's header from disk at the end of the run would bring in
            // the changed ones.
            EXPECT_EQ(test::linesThreeToEight(imagePath("out")), change.linesBefore());
        }
        // The visibility index reads the header together with the data, so it has no gap between
        // checks and reading in which the file could change.
        if (!t.checksFirst) continue;
        writeDem("dem", {{0, 0, 0, 0}, {0, 9, 0, 0}, {0, 0, 0, 0}});
        writeOldOutput();
        host.clear();
        // The callback fires after the checks and before the data are read, which makes it the
        // place to swap in a DEM of 2 rows where 3 were checked.
        EXPECT_FALSE(t.run([&] { writeDem("dem", {{0, 0, 0, 0}, {0, 9, 0, 0}}); }));
        EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"File not read."});
        expectOldOutput();
    }
}

TEST_F(VisibilityRuns, ADemCellThatIsNotFiniteIsRefusedAndTheOldOutputKept) {
    // An observer on a NaN cell would see nothing, with success.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    writeOldOutput();
    for (const float cell : {nan, -inf, inf}) {
        SCOPED_TRACE(cell);
        // The bad cell is at row 2, column 2, exactly where the station is placed below.
        writeDem("dem", {{0, 0, 0, 0}, {0, cell, 0, 0}, {0, 0, 0, 0}});
        host.clear();
        ViewshedOptions o = viewshed();
        o.useImage = false;
        o.rowText = "2";
        o.columnText = "2";
        EXPECT_FALSE(run(o));
        EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kNotFinite}));
        // Here the callback has already run, unlike for a bad option: the value of a cell is known
        // only once the data are read, after the dialog has hidden.
        EXPECT_EQ(accepted, 1);
        expectOldOutput();
        host.clear();
        DepitOptions index = depit("Visibility Index", "1.75");
        EXPECT_FALSE(runDepit(index));
        // Just the first message is checked for the index, so the test leaves open whether another
        // one follows it.
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages[0].text, kNotFinite);
        expectOldOutput();
    }
}

// Elevations fall to the right and the target is column 3, so columns 1 and 2 drain to it and get
// 5 - 3 = 2 and 4 - 3 = 1. Columns 4 and 5 lie below the target, never reach it and get -999. The
// blank value picks out the same target cell as the "1" further down.
TEST_F(VisibilityRuns, ElevationAboveTargetBlankValueFeetAndStatus) {
    writeDem("dem", {{5, 4, 3, 2, 1}});
    writeDem("target", {{0, 0, 1, 0, 0}});
    DepitOptions o = depit("Elevation Above Target", " ", "target");
    ASSERT_TRUE(runDepit(o));
    EXPECT_EQ(readRows("out", 5), (Rows{{2, 1, 0, -999, -999}}));
    std::vector<std::string> texts;
    for (const auto& e : host.statusEvents)
        if (e.kind == RecordingHost::StatusEvent::Set) texts.push_back(e.text);
    // The whole list is compared, so the main text must come back after the pre-processing, and
    // this mode must not set a text for writing the file.
    EXPECT_EQ(texts, (std::vector<std::string>{"Running: Elevation Above Target",
                                               "Running: Elevation Above Target (pre-processing)",
                                               "Running: Elevation Above Target"}));
    EXPECT_EQ(headerLines("out")[0].rfind("min:     ", 0), 0u);

    DepitOptions feet = depit("Elevation Above Target", "1", "target");
    feet.unit = ElevationUnit::Feet;
    ASSERT_TRUE(runDepit(feet));
    // The mode's run state holds the multiplier in single precision.
    const double feetFactor = static_cast<float>(0.305);
    // Each elevation is scaled and narrowed to single precision before the subtraction, giving
    // about 1.525 - 0.915 = 0.61 for the first cell. Scaling the difference instead could miss the
    // exact match by the last bit.
    const float z1 = static_cast<float>(5.0 * feetFactor),
                z3 = static_cast<float>(3.0 * feetFactor);
    const float z2 = static_cast<float>(4.0 * feetFactor);
    // The -999 marks cells without a target and is not an elevation, so the feet factor must leave
    // it alone.
    EXPECT_EQ(readRows("out", 5), (Rows{{z1 - z3, z2 - z3, 0, -999, -999}}));
}

TEST_F(VisibilityRuns, ElevationAboveTargetRefusalsLeaveAnExistingOutput) {
    writeDem("dem", {{5, 4, 3, 2, 1}});
    writeDem("target", {{0, 0, 1, 0, 0}});
    writeDem("wide", {{0, 0, 1, 0, 0, 0}});
    // One elevation equals 999999, the value that marks the border of the grid, so it could not be
    // told apart from the edge.
    writeDem("high", {{5, 4, 999999, 2, 1}});
    struct Case {
        const char* dem;
        const char* value;
        const char* mask;
        const char* message;
        MessageIcon icon;
        // True when the refusal must come before the callback. Just the last case has it false,
        // because its cell is found only when the DEM's data are read.
        bool beforeHiding;
    };
    // "inf" and "nan" are texts that number parsers commonly accept, so they need refusing by
    // value. 1e39 is finite in double precision but beyond the largest single precision number,
    // about 3.4e38.
    const std::vector<Case> cases = {
        {"dem", "1", "missing", "Target file does not exist.", MessageIcon::Exclamation, true},
        {"dem", "one", "target", "Invalid value", MessageIcon::Exclamation, true},
        {"dem", "inf", "target", "Invalid value", MessageIcon::Exclamation, true},
        {"dem", "nan", "target", "Invalid value", MessageIcon::Exclamation, true},
        {"dem", "1e39", "target", "Invalid value", MessageIcon::Exclamation, true},
        {"dem", "1", "wide", "Input images do not have identical dimensions", MessageIcon::None,
         true},
        {"high", "1", "target", kRingReached, MessageIcon::Exclamation, false},
    };
    writeOldOutput();
    for (const Case& c : cases) {
        host.clear();
        DepitOptions o = depit("Elevation Above Target", c.value, c.mask);
        o.txtDEM = c.dem;
        int validated = 0;
        EXPECT_FALSE(runDepit(o, [&] { ++validated; })) << c.message;
        ASSERT_EQ(host.messages.size(), 1u) << c.message;
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].title, kTitleError);
        EXPECT_EQ(host.messages[0].icon, c.icon);
        EXPECT_EQ(validated, c.beforeHiding ? 0 : 1) << c.message;
        expectOldOutput();
    }
}

// ---- Relative landscape position ----

LandscapePositionOptions landscape(int mode, const std::string& second = "") {
    // The number is an index into kLandscapeModes. Mode 3 needs a watershed image and mode 4 a
    // channel image as the second name; modes 0 to 2 work from the DEM alone, so it may stay
    // blank.
    LandscapePositionOptions o;
    o.mode = kLandscapeModes[mode];
    o.demName = "dem";
    o.secondName = second;
    o.outputName = "out";
    return o;
}

TEST_F(VisibilityRuns, LandscapeChecksComeBeforeTheDialogHides) {
    writeDem("sheds", {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 3, 3}});
    writeDem("channels", {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 1, 1}}, 2.0);
    struct Case {
        int mode;
        std::function<void(LandscapePositionOptions&)> spoil;
        const char* message;
        const char* title;
    };
    const std::vector<Case> cases = {
        {0, [](auto& o) { o.demName = " "; },
         "It is necessary to enter an Input or Output image name.", kTitleErrorLowerHas},
        {2, [](auto& o) { o.outputName = ""; },
         "It is necessary to enter an Input or Output image name.", kTitleErrorLowerHas},
        {1, [](auto& o) { o.demName = "nothere"; }, "DEM file does not exist.", kTitleError},
        {3, [](auto& o) { o.secondName = "  "; },
         "It is necessary to enter a Watershed image name.", kTitleErrorLowerHas},
        {3, [](auto& o) { o.secondName = "nothere"; }, "Watershed file does not exist.",
         kTitleError},
        {4, [](auto& o) { o.secondName = ""; }, "It is necessary to enter a channel image name.",
         kTitleErrorLowerHas},
        {4, [](auto& o) { o.secondName = "nothere"; }, "Channel file does not exist.", kTitleError},
        {3, [](auto& o) { o.secondName = "small"; },
         "DEM and Watershed images must have same dimensions", kTitleError},
        {4, [](auto& o) { o.secondName = "small"; },
         "DEM and channel image must have same dimensions", kTitleError},
    };
    writeOldOutput();
    for (const Case& c : cases) {
        host.clear();
        // The second image is chosen to suit the mode, so that the fault put in by spoil is the
        // one that gets reported.
        LandscapePositionOptions o = landscape(c.mode, c.mode == 3 ? "sheds" : "channels");
        c.spoil(o);
        int validated = 0;
        EXPECT_FALSE(runLandscapePosition(o, [&] { ++validated; })) << c.message;
        ASSERT_EQ(host.messages.size(), 1u) << c.message;
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(validated, 0) << c.message;
        EXPECT_FALSE(statusShown()) << c.message;
        expectOldOutput();
    }
}

TEST_F(VisibilityRuns, LandscapeModesWriteTheWholeGridWithTheirPassTexts) {
    writeDem("dem", {{10, 15, 20}, {12, 14, 16}});
    writeDem("sheds", {{0, 0, 1}, {0, 0, 1}});
    writeDem("channels", {{0, 0, 0}, {0, 0, 0}});
    struct Case {
        int mode;
        const char* second;
        // Holds just the first texts expected after the general one, not the full list. For the
        // modes with many passes, the test pins pass 1 and leaves the rest open.
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {0, "", {"Running: Elevation Above Pit"}},
        {1, "", {"Running: Elevation relative to pits and peaks (Pass 1 of 6)"}},
        {2,
         "",
         {"Running: Elevation Relative to DEM Min and Max (Pass 1 of 2)",
          "Running: Elevation Relative to DEM Min and Max (Pass 2 of 2)"}},
        {3, "sheds", {"Running: Elevation Relative to Watershed Min and Max (Pass 1 of 3)"}},
        {4, "channels", {"Running: Elevation Relative to Channel and Divide (Pass 1 of 5)"}},
    };
    for (const Case& c : cases) {
        host.clear();
        LandscapePositionOptions o = landscape(c.mode, c.second);
        int validated = 0;
        ASSERT_TRUE(runLandscapePosition(o, [&] { ++validated; })) << c.mode;
        EXPECT_EQ(validated, 1);
        std::vector<std::string> texts;
        for (const auto& e : host.statusEvents)
            if (e.kind == RecordingHost::StatusEvent::Set) texts.push_back(e.text);
        // Stops the test before the indexing below could run past the end of the list.
        ASSERT_GE(texts.size(), 1 + c.texts.size());
        EXPECT_EQ(texts[0], "Running: Relative Landscape Position");
        for (std::size_t k = 0; k < c.texts.size(); ++k) EXPECT_EQ(texts[1 + k], c.texts[k]);
        EXPECT_FALSE(host.statusVisible());
        EXPECT_EQ(headerLines("out")[0].rfind("min:\t", 0), 0u) << c.mode;
    }
    // The DEM range of the last-but-two run, read back.
    LandscapePositionOptions range = landscape(2);
    // Modes 3 and 4 have since written over the same output, so mode 2 is run again to read its
    // result.
    ASSERT_TRUE(runLandscapePosition(range));
    const Rows out = readRows("out", 3);
    // The DEM spans 10 to 20, so its first row 10, 15, 20 becomes 0, 50 and 100 percent of that
    // range.
    EXPECT_EQ(out[0], (std::vector<float>{0, 50, 100}));
}

TEST_F(VisibilityRuns, LandscapeRefusalsOfTheDemAndTheChannelCellSizeWarning) {
    // Inverting -999999 gives 999999, the very value that marks the edge, which is why mode 1 must
    // refuse this DEM.
    writeDem("deep", {{-999999, 1}, {2, 3}});
    writeDem("high", {{999999, 1}, {2, 3}});
    writeDem("dem", {{4, 3}, {2, 1}});
    writeDem("channels", {{0, 0}, {0, 1}}, 2.0);
    host.clear();
    LandscapePositionOptions deep = landscape(1);
    deep.demName = "deep";
    EXPECT_FALSE(runLandscapePosition(deep));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "The DEM holds elevations of -999999 or less. This mode inverts the DEM and uses "
              "999999 to mark the edge of the grid, so it cannot process it.");
    // Absence proves that nothing was written only while no earlier run has succeeded. The one
    // successful run of this test therefore has to stay at the end.
    EXPECT_FALSE(exists("out.dep"));
    // These are the modes that put a border around the grid. Modes 2 and 3 have none, so 999999 is
    // not special to them and they are left out.
    for (const int mode : {0, 1, 4}) {
        host.clear();
        LandscapePositionOptions high = landscape(mode, "channels");
        high.demName = "high";
        EXPECT_FALSE(runLandscapePosition(high)) << mode;
        ASSERT_FALSE(host.messages.empty());
        // The last message is checked because the channel image's cell size of 2 differs from the
        // DEM's, and mode 4 can warn about that first.
        EXPECT_EQ(host.messages.back().text, kRingReached);
        EXPECT_FALSE(exists("out.dep"));
    }
    // Cells that are not finite: the pointer modes refuse them with the
    // ring's message, the range modes (which have no ring) as cells that
    // are no numbers; one -inf cell would make its whole basin NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    writeDem("holed", {{nan, 1}, {2, 3}});
    writeDem("sunk", {{4, -inf}, {2, 1}});
    writeDem("sheds", {{1, 1}, {1, 1}});
    for (const char* dem : {"holed", "sunk"})
        for (const int mode : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(std::string(dem) + " " + std::to_string(mode));
            host.clear();
            LandscapePositionOptions o = landscape(mode, mode == 3 ? "sheds" : "channels");
            o.demName = dem;
            EXPECT_FALSE(runLandscapePosition(o));
            ASSERT_FALSE(host.messages.empty());
            EXPECT_EQ(host.messages.back().text,
                      mode == 2 || mode == 3 ? kNotFinite : kRingReached);
            EXPECT_FALSE(exists("out.dep"));
        }
    host.clear();
    LandscapePositionOptions channels = landscape(4, "channels");
    int validated = 0;
    // The differing cell size brings a warning and not a refusal: the run goes on, returns true
    // and calls the callback once.
    ASSERT_TRUE(runLandscapePosition(channels, [&] { ++validated; }));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, kTitleWarning);
    EXPECT_EQ(host.messages[0].text,
              "The channel image's cell size differs from the DEM's; the "
              "DEM's cell size is used.");
    EXPECT_EQ(validated, 1);
}

}  // namespace
}  // namespace kuv
