// The fill tool's run procedure, fillDepressions on files, and the worker.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/flat_increment.h"
#include "conditioning/run_breaching.h"
#include "conditioning/run_fill.h"
#include "conditioning/run_fill_worker.h"
#include "conditioning/run_flat_drainage.h"
#include "conditioning/run_impact_reduction.h"
#include "file_fixtures.h"
#include "raster/message_texts.h"

namespace kuv {
namespace {

using test::Rows;

// The lowest edge cell is the 7 in the third row. Every inner cell is below it and connected to
// it, so all six end at 7. The minimum therefore goes from 1 to 7 while the maximum stays 9, which
// the header checks below rely on.
const Rows kBowl = {{9, 9, 9, 9, 9}, {9, 1, 2, 1, 9}, {9, 3, 1, 2, 7}, {9, 9, 9, 9, 9}};
const Rows kBowlFilled = {{9, 9, 9, 9, 9}, {9, 7, 7, 7, 9}, {9, 7, 7, 7, 7}, {9, 9, 9, 9, 9}};

// Fixture for the runs on files: the base class supplies the folder, the recording host and the
// helpers that write and read DEM pairs, and the two methods here shorten a run with the usual
// options.
class FillRun : public test::ConditioningFiles {
  protected:
    // Flats are left unfixed so that filled cells come out at the exact spill level, without
    // increments. Tests that need increments set fixFlats themselves.
    FillOptions options(const std::string& dem, const std::string& out) {
        FillOptions o;
        o.demName = dem;
        o.outputName = out;
        o.fixFlats = false;
        return o;
    }
    // Passes the callback on, so a test can count how often a run was accepted: once for a good
    // run, not at all for a refused one.
    bool run(FillOptions o, const std::function<void()>& onAccepted = {}) {
        return runFill(o, onAccepted);
    }
};

TEST(FlatIncrement, BandsOfTheHeaderMaximum) {
    // Each band includes its lower limit: 99 gives 0.0001 but 98 gives 0.00001, and 99999 gives
    // 0.1 but 99998 gives 0.01. At 999999 the result is still 0.1, and a negative maximum falls
    // into the smallest band.
    const std::vector<std::pair<float, float>> table = {
        {2e6f, 1.0f},      {999999.0f, 0.1f}, {500000.0f, 0.1f}, {99999.0f, 0.1f},
        {99998.0f, 0.01f}, {9999.0f, 0.01f},  {9998.0f, 0.001f}, {999.0f, 0.001f},
        {998.0f, 0.0001f}, {99.0f, 0.0001f},  {98.0f, 0.00001f}, {-5.0f, 0.00001f}};
    for (auto [max, eps] : table) EXPECT_EQ(flatIncrementForMax(max), eps) << max;
    // The suggestion is text and is twice the increment of the same band: a maximum of 9999 has
    // the increment 0.01 and suggests "0.02".
    const std::vector<std::pair<float, std::string>> suggestions = {
        {2e6f, "2"},       {999999.0f, "0.2"}, {99999.0f, "0.2"}, {9999.0f, "0.02"},
        {999.0f, "0.002"}, {500.0f, "0.0002"}, {50.0f, "0.00002"}};
    for (auto [max, text] : suggestions) EXPECT_EQ(flatIncrementSuggestionForMax(max), text) << max;
}

struct RefusalCase {
    std::string dem;
    std::string out;
    const char* message;
    const char* title;
};

TEST_F(FillRun, RefusesEmptyNamesAndAMissingDemBeforeAnythingHappens) {
    writeDem("dem", kBowl);
    // An output name of blanks counts as empty, while a leading blank in a DEM name is part of the
    // name and leads to a file that isn't there. The two titles differ in the case of "has", and
    // both spellings are compared exactly.
    const std::vector<RefusalCase> cases = {
        {"", "out", "It is necessary to enter a DEM or Output name.", "An Error has Occurred"},
        {"dem", "   ", "It is necessary to enter a DEM or Output name.", "An Error has Occurred"},
        {"nothere", "out", "DEM file does not exist.", "An Error Has Occurred"},
        {" dem", "out", "DEM file does not exist.", "An Error Has Occurred"},  // blanks are kept
        {(dir.path() / "dem").string(), "", "It is necessary to enter a DEM or Output name.",
         "An Error has Occurred"}};
    for (const auto& rc : cases) {
        host.clear();
        int validated = 0;
        EXPECT_FALSE(run(options(rc.dem, rc.out), [&] { ++validated; }));
        ASSERT_EQ(host.messages.size(), 1u) << rc.dem;
        EXPECT_EQ(host.messages[0].text, rc.message);
        EXPECT_EQ(host.messages[0].title, rc.title);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(validated, 0);
        EXPECT_FALSE(statusShown());
    }
    // Only the input pair may exist after all the refusals, so none of them left an output or a
    // scratch file.
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv"}));
}

TEST_F(FillRun, FillsABareNameIntoTheWorkingDirectory) {
    writeDem("dem", kBowl, 10.0);
    int validated = 0;
    ASSERT_TRUE(run(options("dem", "filled"), [&] { ++validated; }));
    EXPECT_EQ(validated, 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(readRows("filled", 5), kBowlFilled);
    const auto lines = headerLines("filled");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "min:     7");
    EXPECT_EQ(lines[1], "max:     9");
    const auto input = headerLines("dem");
    for (int i = 2; i < 8; ++i) EXPECT_EQ(lines[i], input[i]);
    EXPECT_EQ(lines[8], "data type:\tfloat");
    ASSERT_FALSE(host.statusEvents.empty());
    EXPECT_EQ(host.statusEvents.front().kind, RecordingHost::StatusEvent::Set);
    EXPECT_EQ(host.statusEvents.front().text, "Running: Fill Depressions (pre-processing)");
    EXPECT_EQ(host.statusEvents[1].text, "Running: Fill Depressions (pass: 1)");
    // The last event is the Clear that removes the status, so the final text is the one before it.
    EXPECT_EQ(host.statusEvents[host.statusEvents.size() - 2].text,
              "Running: Fill Depressions (writing file)");
    EXPECT_EQ(host.statusEvents.back().kind, RecordingHost::StatusEvent::Clear);
}

// The DEM's header rewritten while a tool runs (a row fewer, another
// north) leaves the output with the header the DEM was read with: its lines
// 3 to 8 are those of the header as read, not of the file at the write.
TEST_F(FillRun, ADemHeaderChangedDuringTheRunLeavesTheOutputWithTheHeaderAsRead) {
    const struct {
        const char* tool;
        std::function<bool()> run;
    } tools[] = {
        {"fill", [&] { return run(options("dem", "out")); }},
        {"fill to spill levels",
         [&] {
             FillOptions o = options("dem", "out");
             o.method = FillMethod::JensonDomingue;
             return runFill(o);
         }},
        {"breaching",
         [&] {
             BreachingOptions o{"dem", "out"};
             o.fixFlats = false;
             return runBreaching(o);
         }},
        {"breaching, flats fixed",
         [&] {
             // fixFlats keeps its default here, unlike in the entry above.
             BreachingOptions o{"dem", "out"};
             return runBreaching(o);
         }},
        {"impact reduction",
         [&] {
             ImpactReductionOptions o{"dem", "out"};
             return runImpactReduction(o);
         }},
        {"flat drainage",
         [&] {
             FlatDrainageOptions o{"dem", "out", ""};
             return runFlatDrainage(o);
         }},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        host.clear();
        // Rewritten for each tool, because the previous round left the DEM with the changed
        // header.
        writeDem("dem", kBowl, 10.0);
        const test::HeaderChangedMidRun change(host, imagePath("dem"));
        EXPECT_TRUE(t.run());
        EXPECT_TRUE(change.done());
        EXPECT_EQ(test::linesThreeToEight(imagePath("out")), change.linesBefore());
    }
}

TEST_F(FillRun, AFullPathIsUsedWhereItPointsAndGetsItsExtension) {
    writeDem("dem", kBowl);
    std::filesystem::create_directory(dir / "sub");
    // The DEM is given with its extension and the output without one, and the output still becomes
    // a .dep and .kuv pair in the folder named.
    ASSERT_TRUE(
        run(options((dir.path() / "dem.dep").string(), (dir.path() / "sub" / "f").string())));
    EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "f.dep"));
    EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "f.kuv"));
}

TEST_F(FillRun, UnitsConvertTheElevationsWritten) {
    writeDem("dem", {{10, 10, 10}, {10, 2, 10}, {10, 10, 10}});
    FillOptions o = options("dem", "out");
    o.unit = ElevationUnit::Feet;
    ASSERT_TRUE(runFill(o));
    // The pit of 2 fills to 10, and 10 times 0.305 is 3.05. The product is formed in double and
    // then narrowed to float, since the rows are compared exactly.
    const float ten = static_cast<float>(10.0 * 0.305);
    EXPECT_EQ(readRows("out", 3), (Rows{{ten, ten, ten}, {ten, ten, ten}, {ten, ten, ten}}));
}

TEST_F(FillRun, AnOutputNamingTheInputReplacesItWithTheFilledDem) {
    writeDem("dem", kBowl);
    for (FillMethod method : {FillMethod::PlanchonDarboux, FillMethod::JensonDomingue}) {
        // Each round replaces the input with the filled DEM, so the second method needs the
        // unfilled bowl written again; otherwise it would have nothing to fill.
        writeDem("dem", kBowl);
        FillOptions o = options("dem", "dem");
        o.method = method;
        ASSERT_TRUE(runFill(o));
        EXPECT_EQ(readRows("dem", 5), kBowlFilled);
        EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv"}));
    }
}

TEST_F(FillRun, AFailedReadWritesNothingAndKeepsAnExistingOutput) {
    writeDem("old", {{1, 2}, {3, 4}});
    // Shorter than rows × cols, or longer (a header that understates the
    // columns would shear the result) by a row, a cell or a byte.
    for (std::uintmax_t size : {4 * 7, 4 * 20 + 4 * 5, 4 * 20 + 4, 4 * 20 + 1}) {
        writeDem("dem", kBowl);
        // The bowl has 20 cells of 4 bytes, so 80 bytes is the only matching length. The sizes
        // tried are 28, 100, 84 and 81.
        std::filesystem::resize_file(dir / "dem.kuv", size);
        for (FillMethod method : {FillMethod::PlanchonDarboux, FillMethod::JensonDomingue}) {
            host.clear();
            FillOptions o = options("dem", "old");
            o.method = method;
            EXPECT_FALSE(runFill(o)) << size;
            EXPECT_EQ(host.messageTexts(),
                      (std::vector<std::string>{"File not read.", "Filling operation failed."}));
            EXPECT_EQ(host.messages[1].icon, MessageIcon::None);
            // The earlier output must still hold its own values, so a failed read may not truncate
            // or replace it.
            EXPECT_EQ(readRows("old", 2), (Rows{{1, 2}, {3, 4}}));
            EXPECT_EQ(files(),
                      (std::vector<std::string>{"dem.dep", "dem.kuv", "old.dep", "old.kuv"}));
            EXPECT_FALSE(host.statusVisible());
        }
    }
}

TEST_F(FillRun, AnOutputEndingInDepInAnyCaseLeavesOneConsistentPair) {
    // "dem.DEP" names the input dem.dep, whose data file is dem.kuv: it is
    // replaced as a pair, never as a new header over the input's data.
    struct Case {
        const char* output;
        const char* written;
        std::vector<std::string> files;
    };
    // The extension is recognised in any case and written in lower case, while the case of the
    // base name is kept. "Dem.Dep" therefore makes a second pair beside "dem", which presumes a
    // file system that tells the two names apart.
    const Case cases[] = {
        {"dem.DEP", "dem", {"dem.dep", "dem.kuv"}},
        {"Dem.Dep", "Dem", {"Dem.dep", "Dem.kuv", "dem.dep", "dem.kuv"}},
        {"dem.dep", "dem", {"dem.dep", "dem.kuv"}},
    };
    for (FillMethod method : {FillMethod::PlanchonDarboux, FillMethod::JensonDomingue}) {
        for (const Case& c : cases) {
            // Clears the pairs of the previous case, so the listing below shows only what this run
            // left.
            for (const std::string& f : files()) std::filesystem::remove(dir / f);
            host.clear();
            writeDem("dem", kBowl);
            FillOptions o = options("dem", c.output);
            o.method = method;
            ASSERT_TRUE(runFill(o)) << c.output;
            EXPECT_EQ(files(), c.files) << c.output;
            EXPECT_EQ(readRows(c.written, 5), kBowlFilled) << c.output;
            const std::vector<std::string> header = headerLines(c.written);
            ASSERT_FALSE(header.empty()) << c.output;
            EXPECT_EQ(header[0], "min:     7") << c.output;
            // With another base name the input is a separate pair and must keep its unfilled
            // values.
            if (std::string(c.written) != "dem") {
                EXPECT_EQ(readRows("dem", 5), kBowl);
            }
            EXPECT_TRUE(host.messages.empty()) << c.output;
        }
    }
}

TEST_F(FillRun, AnUnwritableOutputIsReportedAsAFailure) {
    writeDem("dem", kBowl);
    std::filesystem::create_directory(dir / "taken.dep");  // a folder where the header would go
    for (const std::string& out :
         std::vector<std::string>{"taken", (dir.path() / "missing" / "out").string()}) {
        host.clear();
        EXPECT_FALSE(run(options("dem", out)));
        // At least one message about the cause comes before the closing one; only the closing text
        // is fixed here.
        ASSERT_GE(host.messages.size(), 2u);
        EXPECT_EQ(host.messages.back().text, "Filling operation failed.");
        EXPECT_FALSE(host.statusVisible());
    }
    // No taken.kuv may remain: data without a header would be half a pair. The taken.dep listed is
    // the folder made above.
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv", "taken.dep"}));
}

TEST_F(FillRun, TheIncrementComesFromTheStoredMaximumBeforeTheUnitMultiplier) {
    // Centimetres: the stored maximum 150000 selects 0.1, although the
    // elevations in metres stay below 9999.
    const std::vector<float> cm = {900, 900, 900, 900, 900, 500, 100, 100,
                                   100, 900, 900, 900, 900, 900, 900};
    // The header is written by hand so that its maximum can be 150000 while the largest cell is
    // 900. Converted to metres first, that maximum would be 1500 and select 0.001, so the result
    // shows which value was used.
    test::writeHeaderFile(dir / "dem.dep", 5, 3, 3, 0, 5, 0, 100, 150000);
    test::writeTextFile(dir / "dem.kuv",
                        std::string(reinterpret_cast<const char*>(cm.data()), cm.size() * 4));
    FillOptions o = options("dem", "out");
    o.unit = ElevationUnit::Centimeters;
    o.fixFlats = true;
    ASSERT_TRUE(runFill(o));
    const float e = 0.1f;
    // The middle row 500, 100, 100, 100, 900 becomes 5, 1, 1, 1, 9 in metres and then fills from
    // the outlet as 5, about 5.1, 5.2 and 5.3, and 9.
    EXPECT_EQ(readRows("out", 5)[1],
              (std::vector<float>{5, 5 + e, 5 + (e + e), 5 + ((e + e) + e), 9}));
}

TEST_F(FillRun, AHeaderMaximumOf999999TakesTheIncrementBelowIt) {
    const std::vector<float> v = {9, 9, 9, 9, 5, 1, 1, 9, 9, 9, 9, 9};
    test::writeHeaderFile(dir / "dem.dep", 4, 3, 3, 0, 4, 0, 1, 999999);
    test::writeTextFile(dir / "dem.kuv",
                        std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4));
    std::filesystem::path out = dir / "out.dep";
    ASSERT_TRUE(fillDepressions(dir / "dem.dep", out, 1.0, true));
    // The second row 5, 1, 1, 9 rises to 5, about 5.1 and 5.2, and 9. An increment of 1.0 would
    // have given 6 and 7.
    const float e = 0.1f;
    EXPECT_EQ(readRows("out", 4)[1], (std::vector<float>{5, 5 + e, 5 + (e + e), 9}));
}

TEST_F(FillRun, BothMethodsRefuseCellsTheRingCannotBoundAndAHeaderWithoutCellSize) {
    // A NaN cell would leave the water surface over it at +infinity; a cell
    // at 999999 meets the ring the filling tools read as the DEM's edge.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float cell;
        double cellSize;
        const char* message;
    };
    // The last case puts back the value 1 that the bowl already has at this place, so the cell
    // size is the only reason to refuse.
    const std::vector<Case> cases = {
        {"a NaN cell", nan, 1.0, kRingReached},
        {"a cell at 999999", 999999.0f, 1.0, kRingReached},
        {"a cell above it", 2e6f, 1.0, kRingReached},
        {"a -inf cell", -inf, 1.0, kRingReached},
        {"a +inf cell", inf, 1.0, kRingReached},
        {"cell size 0", 1.0f, 0.0, kBadCellSize},
    };
    for (const FillMethod method : {FillMethod::PlanchonDarboux, FillMethod::JensonDomingue}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            host.clear();
            Rows dem = kBowl;
            dem[2][2] = c.cell;
            writeDem("dem", dem, c.cellSize);
            FillOptions o = options("dem", "out");
            o.method = method;
            EXPECT_FALSE(run(o));
            // The run procedure reports the cause and then the general failure. A direct call of
            // fillDepressions, further down, reports the cause alone.
            EXPECT_EQ(host.messageTexts(),
                      (std::vector<std::string>{c.message, "Filling operation failed."}));
            EXPECT_FALSE(exists("out.dep"));
            EXPECT_FALSE(exists("out.kuv"));
        }
    }
    // The function the calculator's DEPFILL calls refuses on its own.
    host.clear();
    Rows dem = kBowl;
    dem[1][1] = nan;
    writeDem("dem", dem);
    std::filesystem::path out = dir / "out.dep";
    EXPECT_FALSE(fillDepressions(dir / "dem.dep", out, 1.0, true));
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kRingReached}));
    EXPECT_FALSE(exists("out.dep"));
}

// --- the worker ------------------------------------------------------------------

TEST_F(FillRun, TheWorkerHandsBackTheFilledGridAndLeavesNoScratchFile) {
    writeDem("dem", kBowl);
    writeDem("tmpFill", {{1}});  // a user's own image of the scratch name
    BorderedGrid filled;
    // The path of out.dep only tells the worker where to work: the result comes back in the grid,
    // and no out.dep appears in the listing below.
    ASSERT_TRUE(runFillWorker("dem", false, filled, dir / "out.dep"));
    ASSERT_EQ(filled.cols(), 5);
    ASSERT_EQ(filled.rows(), 4);
    // The grid counts cells from 1 because of its ring, while the rows of the table count from 0.
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c) EXPECT_EQ(filled(c, r), kBowlFilled[r - 1][c - 1]);
    EXPECT_EQ(filled(0, 0), 999999.0f);
    EXPECT_EQ(files(),
              (std::vector<std::string>{"dem.dep", "dem.kuv", "tmpFill.dep", "tmpFill.kuv"}));
    EXPECT_EQ(readRows("tmpFill", 1), (Rows{{1}}));
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(FillRun, TheWorkerReportsFailureAndLeavesNoScratchFile) {
    // Starts as a 2 by 2 grid, so finding it empty afterwards proves that a failed run clears what
    // the caller passed in.
    BorderedGrid filled = BorderedGrid::withRing(2, 2);
    EXPECT_FALSE(runFillWorker("nothere", false, filled, dir / "out.dep"));
    EXPECT_TRUE(filled.empty());
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{"DEM file does not exist."}));

    writeDem("dem", kBowl);
    // The DEM now exists but holds 8 of its 80 bytes, so the worker fails while reading instead of
    // at the check for the file.
    std::filesystem::resize_file(dir / "dem.kuv", 8);
    host.clear();
    EXPECT_FALSE(runFillWorker("dem", true, filled, dir / "out.dep"));
    EXPECT_TRUE(filled.empty());
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv"}));
}

TEST_F(FillRun, TheWorkersScratchGoesBesideTheOutputNotIntoTheWorkingFolder) {
    // A working folder that cannot be written (here: one that is gone)
    // does not stop a worker whose caller writes into another folder.
    writeDem("dem", kBowl);
    std::filesystem::create_directory(dir / "elsewhere");
    // Set after the files are written. The DEM is then passed with its full path, because a bare
    // name is looked up in the working folder.
    host.setWorkingDirectory(dir / "gone");
    BorderedGrid filled;
    ASSERT_TRUE(
        runFillWorker((dir / "dem.dep").string(), false, filled, dir / "elsewhere" / "out.dep"))
        << host.messageTexts().front();
    EXPECT_EQ(filled(2, 2), kBowlFilled[1][1]);
    // Empty means both that the scratch files were removed and that no output was written.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace kuv
