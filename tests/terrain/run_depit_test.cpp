// The run procedure of the generic terrain-attribute dialog: its refusals,
// the mode table's lookup, the rows' own checks, the resolved paths of image
// and vector rows, what a refused or failed run leaves, and the file
// procedures of the built rows on small images.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "hydrology/stream_network_analysis.h"
#include "raster/image_io.h"
#include "raster/tool_input.h"
#include "support/failing_outputs.h"
#include "terrain/run_depit.h"

namespace kuv {
namespace {

using test::Rows;
namespace fs = std::filesystem;

// Replaces a row's procedure for the test's scope and records its calls.
class RecordedRow {
  public:
    // The word must name a row of the table, because row_ is used right after the search. The
    // replacement captures this, so the object has to stay in place until the run has ended.
    RecordedRow(const std::string& word, bool result = true) {
        for (DepitModeRow& row : depitModeTable()) {
            if (word == row.word) {
                row_ = &row;
                break;
            }
        }
        saved_ = row_->procedure;
        row_->procedure = [this, result](const fs::path& in, fs::path& out, DepitRun& run) {
            inputs.push_back(in);
            outputs.push_back(out);
            // The run state is copied, so a test can inspect it after runDepit has returned.
            runs.push_back(run);
            return result;
        };
    }
    // Putting the procedure back matters because the table is shared: without it, later cases and
    // tests would call a lambda whose object is gone.
    ~RecordedRow() { row_->procedure = saved_; }
    std::vector<fs::path> inputs, outputs;
    std::vector<DepitRun> runs;

  private:
    DepitModeRow* row_ = nullptr;
    DepitProcedure saved_;
};

class DepitRunTest : public test::ConditioningFiles {
  protected:
    // The centre cell, 1, is a pit whose lowest neighbour is the 4 on the top edge, so depitting
    // raises it to 4.
    DepitRunTest() { writeDem("dem", {{5, 4, 6}, {7, 1, 8}, {9, 5, 6}}); }

    // Tag selects the mode. The other controls keep their defaults unless a test sets them.
    DepitOptions options(const std::string& mode, const std::string& out = "out") {
        DepitOptions o;
        o.txtDEM = "dem";
        o.txtOutput = out;
        o.Tag = mode;
        return o;
    }
    // Counts how often the run calls back to close the dialog. The count starts again on each run,
    // so 0 means the run was refused while the dialog was still open.
    bool run(DepitOptions& o) {
        validated = 0;
        return runDepit(o, [&] { ++validated; });
    }
    int validated = 0;
};

TEST_F(DepitRunTest, BlankNamesAndAMissingInputAreRefusedBeforeAnything) {
    struct Case {
        const char* dem;
        const char* out;
        const char* message;
        const char* title;
    };
    // Names made only of spaces count as blank, but a leading space is not stripped from a real
    // name: " dem" is looked up as it stands and reported missing.
    const std::vector<Case> cases = {
        {"", "out", kNoDemOrOutputName, kTitleErrorLowerHas},
        {"dem", "", kNoDemOrOutputName, kTitleErrorLowerHas},
        {"  ", "out", kNoDemOrOutputName, kTitleErrorLowerHas},
        {"dem", "   ", kNoDemOrOutputName, kTitleErrorLowerHas},
        {"nothere", "out", kDemMissing, kTitleError},
        {" dem", "out", kDemMissing, kTitleError},
    };
    for (const Case& c : cases) {
        host.clear();
        DepitOptions o = options("Depit DEM");
        o.txtDEM = c.dem;
        o.txtOutput = c.out;
        EXPECT_FALSE(run(o));
        ASSERT_EQ(host.messages.size(), 1u) << c.dem << "|" << c.out;
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(validated, 0);
        // A refusal at this stage comes before the "Running:" status, so no status event at all
        // may be recorded.
        EXPECT_TRUE(host.statusEvents.empty());
        EXPECT_FALSE(exists("out.dep"));
    }
}

TEST_F(DepitRunTest, AWordWithoutABuiltRowRunsNothing) {
    // "depit dem" differs from a real row only in case, which shows that the lookup is
    // case-sensitive.
    for (const std::string word : {"no such mode", "", "depit dem"}) {
        host.clear();
        DepitOptions o = options(word);
        EXPECT_FALSE(run(o)) << word;
        EXPECT_EQ(validated, 1) << "the dialog closes";
        ASSERT_FALSE(host.statusEvents.empty());
        // The status text appears even though no row is found, so the run also has to take it down
        // again, which the next check covers.
        EXPECT_EQ(host.statusEvents.front().text, "Running: " + word);
        EXPECT_FALSE(host.statusVisible());
        EXPECT_TRUE(host.messages.empty()) << word;
        EXPECT_FALSE(exists("out.dep"));
    }
}

TEST_F(DepitRunTest, TheModeTableHasEveryWordOnceInItsOrder) {
    // The table is held by reference because the loop below compares row addresses; a copy would
    // have addresses of its own.
    const std::vector<DepitModeRow>& table = depitModeTable();
    ASSERT_EQ(table.size(), 36u);
    EXPECT_STREQ(table.front().word, "group");
    EXPECT_STREQ(table.back().word, "Depit DEM");
    const std::vector<std::string> built = {"group",
                                            "Split RGB",
                                            "maximum downward slope",
                                            "composite relief model",
                                            "landClass",
                                            "difference from mean elevation",
                                            "standard deviation of elevation",
                                            "Round Values",
                                            "remove peaks",
                                            "Number of downslope neighbours",
                                            "Number of upslope neighbours",
                                            "Find depressions",
                                            "Depth In Sink",
                                            "Average Downslope Elevation Change",
                                            "Maximum Downslope Elevation Change",
                                            "stream mag",
                                            "stream order",
                                            "Channel Link Classification",
                                            "Stream Link Index",
                                            "Distance to Outlet",
                                            "Edge Contamination",
                                            "Find Valley Pixels",
                                            "flow path length",
                                            "minimum flowpath length",
                                            "mean upslope flowpath length",
                                            "mean upslope elevation",
                                            "mean upslope slope",
                                            "local drainage direction network",
                                            "Number of Inflowing Pixels",
                                            "Visibility Index",
                                            "Elevation Above Target",
                                            "Convert to Z-Scores",
                                            "Average Channel Slope",
                                            "Channel Length",
                                            "Create TIN",
                                            "Depit DEM"};
    for (const DepitModeRow& row : table) {
        const bool expected = std::find(built.begin(), built.end(), row.word) != built.end();
        EXPECT_EQ(isDepitModeBuilt(row.word), expected) << row.word;
        // The lookup yields one address for a word, so if two rows shared a word, at least one of
        // them would fail this comparison.
        EXPECT_EQ(findDepitMode(row.word), &row) << "each word once";
    }
}

TEST_F(DepitRunTest, ImageAndVectorRowsResolveTheirNames) {
    // The file has to exist, because a missing input is refused before the row's procedure is
    // called.
    test::writeTextFile(dir / "lines.vtr", "vector");
    struct Case {
        const char* word;
        const char* dem;
        const char* out;
        fs::path input;
        fs::path output;
    };
    // The extension comes from the row: .dep for images, .vtr for vectors, and a row may read one
    // kind and write the other. An extension already typed is neither doubled nor changed in case,
    // as "out.DEP" shows.
    const std::vector<Case> cases = {
        {"Round Values", "dem", "out", dir / "dem.dep", dir / "out.dep"},
        {"Round Values", "dem.dep", "out.DEP", dir / "dem.dep", dir / "out.DEP"},
        {"local drainage direction network", "dem", "net", dir / "dem.dep", dir / "net.vtr"},
        {"Create TIN", "lines", "tin", dir / "lines.vtr", dir / "tin.vtr"},
    };
    for (const Case& c : cases) {
        RecordedRow row(c.word);
        DepitOptions o = options(c.word, c.out);
        o.txtDEM = c.dem;
        EXPECT_TRUE(run(o)) << c.word;
        ASSERT_EQ(row.inputs.size(), 1u) << c.word;
        EXPECT_EQ(row.inputs[0], c.input);
        EXPECT_EQ(row.outputs[0], c.output);
        EXPECT_EQ(depitMode, c.word) << "mirrored for status texts";
    }
}

TEST_F(DepitRunTest, TheRunStateHoldsTheHeaderAndTheControls) {
    RecordedRow row("landClass");
    DepitOptions o = options("landClass");
    // These three settings are given explicit values so that the checks below can follow them from
    // the dialog's controls into the run state.
    o.unit = ElevationUnit::Feet;
    o.txtMask = "mask";
    o.chkStats = false;
    EXPECT_TRUE(run(o));
    ASSERT_EQ(row.runs.size(), 1u);
    const DepitRun& r = row.runs[0];
    // The columns and rows come from the 3 by 3 "dem" image that the fixture wrote.
    EXPECT_EQ(r.columns, 3);
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(r.conversionFactor, 0.305f);
    EXPECT_EQ(r.mode, "landClass");
    EXPECT_EQ(r.txtMask, "mask");
    EXPECT_FALSE(r.chkStats);
    // The minimum is also published in the shared hdrMin, which must agree with the header held by
    // the run.
    EXPECT_EQ(hdrMin, r.header.min);
}

TEST_F(DepitRunTest, TheStreamRowsCheckTheirBoxesBeforeTheDialogHides) {
    struct Case {
        const char* word;
        const char* value;
        const char* mask;
        bool yes;
        const char* message;  // nullptr: the procedure runs
        float passedValue;
    };
    // The value must be a number that fits in a float: -1e40 is out of range, while 3.4e38 lies
    // just below the float maximum of about 3.403e38. Distance to Outlet is looser than the
    // others. With Yes, a blank value becomes -99999; with No, the box is not tested at all, so
    // "x" passes and the value is 0. It also accepts a blank mask name.
    const std::vector<Case> cases = {
        {"stream mag", "", "streams", true, "It is necessary to enter a stream value.", 0},
        {"stream order", "-", "streams", true, "Invalid value", 0},
        {"stream mag", "-1e40", "streams", true, "Invalid value", 0},
        {"Stream Link Index", "3.4e38", "streams", true, nullptr, 3.4e38f},
        {"Channel Link Classification", "1", "", true, "It is necessary to enter a stream image.",
         0},
        {"Stream Link Index", "1.5", "streams", true, nullptr, 1.5f},
        {"Distance to Outlet", "x.", "", true, "Invalid value", 0},
        {"Distance to Outlet", "", "", true, nullptr, -99999.0f},
        {"Distance to Outlet", "x", "", false, nullptr, 0},
    };
    for (const Case& c : cases) {
        host.clear();
        // The recorder takes the place of the real procedure, so no stream image is needed and a
        // case passes or fails on the entry checks alone.
        RecordedRow row(c.word);
        DepitOptions o = options(c.word);
        o.txtStreamValue = c.value;
        o.txtMask = c.mask;
        o.optYes = c.yes;
        const bool ran = run(o);
        if (c.message) {
            EXPECT_FALSE(ran) << c.word;
            ASSERT_EQ(host.messages.size(), 1u) << c.word;
            EXPECT_EQ(host.messages[0].text, c.message);
            EXPECT_EQ(host.messages[0].title, kTitleError);
            // The entries are tested before the callback that closes the dialog, so the user can
            // still correct them.
            EXPECT_EQ(validated, 0) << "the dialog stays as it was";
            EXPECT_TRUE(row.runs.empty());
        } else {
            EXPECT_TRUE(ran) << c.word;
            ASSERT_EQ(row.runs.size(), 1u) << c.word;
            EXPECT_EQ(row.runs[0].streamValue, c.passedValue) << c.word;
            // Only Distance to Outlet turns the Yes option into useMask; the other stream rows
            // leave it false even though Yes is set in their cases.
            EXPECT_EQ(row.runs[0].useMask, c.yes && std::string(c.word) == "Distance to Outlet");
        }
    }
}

// A north and a west branch meet and run south to a pit; an east branch
// joins the trunk lower down, so below it the magnitude (3) differs from
// the order (2). Every other cell stands at 100; cells below 50 are streams.
Rows networkDem() {
    Rows d(8, std::vector<float>(6, 100.0f));
    d[0][3] = 30;
    d[1][3] = 29;
    d[2][3] = 28;
    d[3][0] = 30;
    d[3][1] = 29;
    d[3][2] = 28;
    d[3][3] = 20;
    d[4][3] = 19;
    d[5][3] = 18;
    d[5][4] = 25;
    d[5][5] = 26;
    // The lowest cell of the grid, where the water of all three branches ends up. The tests read
    // this cell to tell magnitude from order.
    d[6][3] = 10;
    return d;
}
// Marks the channel cells with 1 and the rest with 0, so the same image serves as stream image and
// as target mask, with 1 as the value to look for.
Rows streamsOf(const Rows& dem) {
    Rows s = dem;
    for (auto& row : s)
        for (float& v : row) v = v < 50.0f ? 1.0f : 0.0f;
    return s;
}

// Each stream row gives the network procedure the input, the stream (or
// mask) image, the value, the statistics tick and the units as the boxes
// hold them: its image and reports equal those of the direct call.
TEST_F(DepitRunTest, TheStreamRowsRunTheNetworkProceduresWithTheBoxes) {
    writeDem("net", networkDem(), 10.0);
    writeDem("str", streamsOf(networkDem()), 10.0);
    const fs::path dem = dir / "net.dep", str = dir / "str.dep";
    using Direct = std::function<bool(fs::path&)>;
    struct Case {
        const char* word;
        const char* value;
        bool stats;
        bool yes;
        ElevationUnit unit;
        Direct direct;
        // A negative number means the cell is not checked. The two upper branches of order 1 make
        // a trunk of order 2, and the east branch of order 1 leaves it at 2, while the magnitude
        // adds up to 1 + 1 + 1 = 3.
        float trunkBelowEast;  // the cell below the east branch's mouth
    };
    // The direct call must receive the same float factor as the run derives from the unit, or the
    // images and reports could differ in their last digits.
    const float ft = static_cast<float>(conversionFactorFor(ElevationUnit::Feet));
    // The lambdas capture the paths and the factor by reference, so these must outlive the table.
    // Note that downslopeFlowLength takes the output before the mask, unlike the stream
    // procedures. With target value 1 the trunk cell is itself a target, hence distance 0. In the
    // last case No is chosen, so the typed 7 and the mask name are dropped in favour of an empty
    // path and 0.
    const std::vector<Case> cases = {
        {"stream order", "1", true, true, ElevationUnit::Meters,
         [&](fs::path& o) { return streamOrder(dem, str, o, 1.0f, true, 1.0f); }, 2},
        {"stream order", "1", false, true, ElevationUnit::Feet,
         [&](fs::path& o) { return streamOrder(dem, str, o, 1.0f, false, ft); }, 2},
        {"stream mag", "1", true, true, ElevationUnit::Meters,
         [&](fs::path& o) { return streamMagnitude(dem, str, o, 1.0f, true, 1.0f); }, 3},
        {"Channel Link Classification", "1.0", true, true, ElevationUnit::Meters,
         [&](fs::path& o) { return streamLinkClass(dem, str, o, 1.0f, true, 1.0f); }, -1},
        {"Channel Link Classification", "1", false, true, ElevationUnit::Meters,
         [&](fs::path& o) { return streamLinkClass(dem, str, o, 1.0f, false, 1.0f); }, -1},
        {"Stream Link Index", "1", true, true, ElevationUnit::Meters,
         [&](fs::path& o) { return streamLinkIndex(dem, str, o, 1.0f, 1.0f); }, -1},
        {"Distance to Outlet", "1", true, true, ElevationUnit::Meters,
         [&](fs::path& o) { return downslopeFlowLength(dem, o, str, 1.0f, true, 1.0f); }, 0},
        {"Distance to Outlet", "", true, true, ElevationUnit::Meters,
         [&](fs::path& o) { return downslopeFlowLength(dem, o, str, 1.0f, true, -99999.0f); }, -1},
        {"Distance to Outlet", "7", true, false, ElevationUnit::Meters,
         [&](fs::path& o) { return downslopeFlowLength(dem, o, {}, 1.0f, false, 0.0f); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " value " + c.value + (c.yes ? " yes" : " no"));
        host.clear();
        fs::path direct = dir / "direct.dep";
        ASSERT_TRUE(c.direct(direct));
        // A copy is needed, because the clear below empties the host's reports before the run
        // through the dialog.
        const std::vector<RecordingHost::Report> directReports = host.reports;
        const Rows want = readRows("direct", 6);

        host.clear();
        DepitOptions o = options(c.word);
        o.txtDEM = "net";
        o.txtMask = "str";
        o.txtStreamValue = c.value;
        o.chkStats = c.stats;
        o.optYes = c.yes;
        o.unit = c.unit;
        ASSERT_TRUE(run(o)) << ::testing::PrintToString(host.messageTexts());
        // A successful run hands back the full path it wrote, with the extension added to "out".
        EXPECT_EQ(o.writtenOutput, dir / "out.dep");
        EXPECT_TRUE(host.messages.empty());
        EXPECT_FALSE(host.statusVisible());
        const Rows got = readRows("out", 6);
        EXPECT_EQ(got, want);
        if (c.trunkBelowEast >= 0) {
            EXPECT_EQ(got[6][3], c.trunkBelowEast);
        }
        // The counts must match before the loop may index both lists with the same i.
        ASSERT_EQ(host.reports.size(), directReports.size());
        for (std::size_t i = 0; i < directReports.size(); ++i) {
            EXPECT_EQ(host.reports[i].title, directReports[i].title);
            EXPECT_EQ(host.reports[i].text, directReports[i].text);
        }
        // The tick alone does not bring a report: Stream Link Index and Distance to Outlet show
        // none even with it set.
        const bool reported = c.stats && std::string(c.word) != "Stream Link Index" &&
                              std::string(c.word) != "Distance to Outlet";
        EXPECT_EQ(host.reports.size(), reported ? 1u : 0u);
    }
}

// Every entry wrong at first; each run mends the entry whose message it
// showed, so the messages come in the order the run tests the entries.
TEST_F(DepitRunTest, TheStreamRowsTestTheirEntriesInOrder) {
    writeDem("net", networkDem(), 10.0);
    const std::string valueBlank = "It is necessary to enter a stream value.";
    const std::string imageBlank = "It is necessary to enter a stream image.";
    const std::string indexing = "An error has occurred during the stream indexing procedure";
    for (const char* word :
         {"stream mag", "stream order", "Channel Link Classification", "Stream Link Index"}) {
        SCOPED_TRACE(word);
        DepitOptions o = options(word, "");
        o.txtDEM = "nothere";
        o.txtStreamValue = "";
        o.txtMask = "";
        std::vector<std::string> shown;
        // Five runs are each followed by one repair: output name, DEM, blank value, invalid value,
        // blank image. The last repair names an image that does not exist, so the sixth run passes
        // every entry test and fails inside the procedure. The lambdas change o itself, so the
        // repairs add up from run to run.
        const std::vector<std::function<void()>> mends = {
            [&] { o.txtOutput = "out"; },    [&] { o.txtDEM = "net"; },
            [&] { o.txtStreamValue = "x"; }, [&] { o.txtStreamValue = "1"; },
            [&] { o.txtMask = "nothere"; },
        };
        for (const auto& mend : mends) {
            host.clear();
            EXPECT_FALSE(run(o));
            // A run that shows nothing is recorded as an empty string, which then fails the
            // comparison; calling back() on an empty list would be undefined.
            shown.push_back(host.messageTexts().empty() ? "" : host.messageTexts().back());
            mend();
        }
        host.clear();
        EXPECT_FALSE(run(o));
        // The procedure's own message comes first, so the row's message is the last one.
        shown.push_back(host.messageTexts().back());
        EXPECT_EQ(shown, (std::vector<std::string>{kNoDemOrOutputName, kDemMissing, valueBlank,
                                                   "Invalid value", imageBlank, indexing}));
        EXPECT_FALSE(exists("out.dep"));
    }
    // Row 12 with Yes: a blank value means no target and the mask box is not
    // tested for blankness, so the run reaches the procedure.
    DepitOptions o = options("Distance to Outlet");
    o.txtDEM = "net";
    // 1e99 is a well-formed number but beyond the range of float, so it is refused while the
    // dialog is still open.
    o.txtStreamValue = "1e99";
    EXPECT_FALSE(run(o));
    EXPECT_EQ(host.messageTexts().back(), "Invalid value");
    EXPECT_EQ(validated, 0);
    host.clear();
    o.txtStreamValue = "";
    EXPECT_FALSE(run(o));
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{
                  "Mask file not found",
                  "An error has occurred during the downslope flowpath length procedure"}));
    EXPECT_FALSE(exists("out.dep"));
}

// A procedure that fails shows its own message, then the row's.
TEST_F(DepitRunTest, AFailedStreamProcedureShowsBothMessagesAndWritesNothing) {
    writeDem("net", networkDem(), 10.0);
    // Its 3 by 3 cells cannot match the network's 8 rows and 6 columns, which brings out the size
    // messages.
    writeDem("small", Rows(3, std::vector<float>(3, 1.0f)), 10.0);
    struct Case {
        const char* word;
        const char* mask;
        const char* first;
        const char* second;
    };
    constexpr const char* kStreamMissing = "Stream file does not exist.";
    constexpr const char* kSizeMismatch = "Rows and cols do not match.";
    constexpr const char* kIndexing = "An error has occurred during the stream indexing procedure";
    const std::vector<Case> cases = {
        {"stream order", "nothere", kStreamMissing, kIndexing},
        {"stream mag", "small", kSizeMismatch, kIndexing},
        {"Channel Link Classification", "nothere", kStreamMissing, kIndexing},
        {"Stream Link Index", "small", kSizeMismatch, kIndexing},
        {"Distance to Outlet", "nothere", "Mask file not found",
         "An error has occurred during the downslope flowpath length procedure"},
        {"Distance to Outlet", "small", "Input images do not have identical dimensions",
         "An error has occurred during the downslope flowpath length procedure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.mask);
        host.clear();
        DepitOptions o = options(c.word);
        o.txtDEM = "net";
        o.txtMask = c.mask;
        o.txtStreamValue = "1";
        EXPECT_FALSE(run(o));
        // The entries are all filled in, so the dialog has already closed by the time the
        // procedure finds the fault.
        EXPECT_EQ(validated, 1);
        EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{c.first, c.second}));
        EXPECT_EQ(host.messages.back().icon, MessageIcon::None);
        EXPECT_FALSE(exists("out.dep"));
        // The written path stays empty after a failure, so a caller cannot mistake the requested
        // name for a finished image.
        EXPECT_TRUE(o.writtenOutput.empty());
        EXPECT_FALSE(host.statusVisible());
    }
}

TEST_F(DepitRunTest, AFailedProcedureShowsItsRowsMessageAndTheStatusIsCleared) {
    // The recorder returns false without showing a message of its own, so the single message
    // expected below must come from the row.
    RecordedRow row("maximum downward slope", false);
    DepitOptions o = options("maximum downward slope");
    EXPECT_FALSE(run(o));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "An error has occurred with the maximum downward slope calculation.");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(host.messages[0].title, "");
    EXPECT_EQ(validated, 1);
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(DepitRunTest, AnExistingOutputSurvivesARefusedOrFailedRun) {
    // A single cell holding 42 is easy to recognise: if either run touched the output, the final
    // read would show it.
    writeDem("out", {{42}});
    DepitOptions refused = options("stream mag");
    {
        RecordedRow row("stream mag");
        EXPECT_FALSE(run(refused));
    }
    // A data file that cannot be read fails the mode.
    writeDem("short", {{1, 2}, {3, 4}});
    // Cuts the data to 4 bytes while the header still declares 2 by 2 cells, so the run gets past
    // the checks on names and fails when it reads.
    fs::resize_file(dir / "short.kuv", 4);
    DepitOptions failed = options("Round Values");
    failed.txtDEM = "short";
    EXPECT_FALSE(run(failed));
    EXPECT_EQ(host.messageTexts().back(), kFileNotRead);
    EXPECT_EQ(readRows("out", 1), (Rows{{42}}));
}

// A mode with several images (Split RGB's three bands) whose later image
// fails leaves the images of an earlier run as they were.
TEST_F(DepitRunTest, AModeWhoseLaterImageFailsLeavesTheEarlierImages) {
    writeDem("rgb", {{5649426, 65280}, {16711680, 255}});
    DepitOptions o = options("Split RGB");
    o.txtDEM = "rgb";
    ASSERT_TRUE(run(o));
    // The input is rewritten before the snapshot is taken, so it does not appear among the changed
    // files, and the new values make the three bands differ from those of the earlier run.
    writeDem("rgb", {{1, 2}, {3, 4}});
    const auto earlier = test::folderContents(dir.path());
    // The count of 3 matches the three band images, each of which has its turn at failing.
    EXPECT_EQ(test::failEachOutputInTurn(dir.path(), [&] { return run(o); }), 3);
    EXPECT_EQ(test::changedFiles(earlier, test::folderContents(dir.path())),
              (std::vector<std::string>{"out_blue.dep (changed)", "out_blue.kuv (changed)",
                                        "out_green.dep (changed)", "out_green.kuv (changed)",
                                        "out_red.dep (changed)", "out_red.kuv (changed)"}));
}

// Input and output are the same pair of files, so the source has to be fully used before its
// replacement takes effect. The pit of 1 comes back as 4 and the other cells are unchanged.
TEST_F(DepitRunTest, AnOutputMayNameTheInput) {
    DepitOptions o = options("Depit DEM", "dem");
    EXPECT_TRUE(run(o));
    EXPECT_EQ(readRows("dem", 3), (Rows{{5, 4, 6}, {7, 4, 8}, {9, 5, 6}}));
    EXPECT_EQ(o.writtenOutput, dir / "dem.dep");
}

TEST_F(DepitRunTest, TheBuiltRowsWriteTheirImages) {
    struct Case {
        const char* word;
        Rows dem;
        Rows expected;
    };
    // Rounding takes halves to the even number: 0.5 gives 0 and 1.5 gives 2. A peak of 9 drops to
    // its highest neighbour, 3. In {1, 2}, {3, 5} the 5 falls by 4, 3 and 2, so its average is 3
    // and its maximum 4. For the values 0, 0, 0, 4 the mean is 1 and the squared deviations add up
    // to 12; divided by n - 1 = 3 this gives 4, hence a standard deviation of 2.
    const std::vector<Case> cases = {
        {"Depit DEM", {{5, 4, 6}, {7, 1, 8}, {9, 5, 6}}, {{5, 4, 6}, {7, 4, 8}, {9, 5, 6}}},
        {"Round Values", {{0.5f, 1.5f, 2.49f}}, {{0, 2, 2}}},
        {"remove peaks", {{1, 2, 3}, {1, 9, 3}, {1, 2, 3}}, {{1, 2, 3}, {1, 3, 3}, {1, 2, 3}}},
        {"Number of downslope neighbours", {{1, 2}, {3, 4}}, {{0, 1}, {2, 3}}},
        {"Number of upslope neighbours", {{1, 2}, {3, 4}}, {{3, 2}, {1, 0}}},
        {"Average Downslope Elevation Change", {{1, 2}, {3, 5}}, {{0, 1}, {1.5f, 3}}},
        {"Maximum Downslope Elevation Change", {{1, 2}, {3, 5}}, {{0, 1}, {2, 4}}},
        {"difference from mean elevation", {{0, 0}, {0, 4}}, {{-1, -1}, {-1, 3}}},
        {"standard deviation of elevation", {{0, 0}, {0, 4}}, {{2, 2}, {2, 2}}},
        {"composite relief model", {{4, 4}, {4, 4}}, {{32.5f, 32.5f}, {32.5f, 32.5f}}},
        {"Find depressions", {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}}, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
        {"Depth In Sink", {{5, 5, 5}, {5, 3, 5}, {5, 5, 5}}, {{0, 0, 0}, {0, 2, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        host.clear();
        // Each case overwrites the same input, and the output of the previous case is overwritten
        // in turn, so the order of the cases does not matter.
        writeDem("in", c.dem);
        DepitOptions o = options(c.word);
        o.txtDEM = "in";
        EXPECT_TRUE(run(o)) << c.word << ": " << ::testing::PrintToString(host.messageTexts());
        EXPECT_EQ(readRows("out", static_cast<int>(c.dem[0].size())), c.expected) << c.word;
        // The sink rows fill the DEM by way of a scratch image; nothing with its name may remain
        // in the folder after a run.
        for (const std::string& f : files()) EXPECT_EQ(f.find("tmpFill"), std::string::npos) << f;
    }
}

TEST_F(DepitRunTest, DepressionsWithAFlatBottom) {
    // The hollow spills through the inner 4, which touches the 4 in the corner diagonally. The
    // water level is therefore 4: the cells at 2 are 2 deep, the cell at 3 is 1 deep, and the
    // inner 4 is not part of the depression.
    writeDem("in", {{9, 9, 9, 9, 9}, {9, 2, 2, 3, 9}, {9, 2, 2, 4, 9}, {9, 9, 9, 9, 4}});
    DepitOptions o = options("Depth In Sink", "depth");
    o.txtDEM = "in";
    ASSERT_TRUE(run(o));
    EXPECT_EQ(readRows("depth", 5),
              (Rows{{0, 0, 0, 0, 0}, {0, 2, 2, 1, 0}, {0, 2, 2, 0, 0}, {0, 0, 0, 0, 0}}));
    EXPECT_EQ(headerLines("depth")[0], "min:     0");
    DepitOptions find = options("Find depressions", "found");
    find.txtDEM = "in";
    ASSERT_TRUE(run(find));
    EXPECT_EQ(readRows("found", 5),
              (Rows{{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 1, 0, 0}, {0, 0, 0, 0, 0}}));
    // The two rows write this header line differently, with spaces for the depths and with a tab
    // for the mask, and both forms are pinned here.
    EXPECT_EQ(headerLines("found")[0], "min:\t0");
}

// The mask's pair holds the very bytes the whole-array writer gives for the
// same mask as a ring-less array: header lines included, for masks with and
// without depressions.
TEST_F(DepitRunTest, TheDepressionMaskIsWrittenAsTheWholeArrayWriterWritesIt) {
    // The first grid has a depression, the second is a plain slope without one, and the third is a
    // single cell, the smallest possible image.
    const std::vector<Rows> dems = {
        {{9, 9, 9, 9, 9}, {9, 2, 2, 3, 9}, {9, 2, 2, 4, 9}, {9, 9, 9, 9, 4}},
        {{1, 2, 3}, {4, 5, 6}},
        {{7}},
    };
    const auto bytes = [&](const std::string& file) {
        // Binary mode keeps line endings as they are on disk, so a difference in them is not
        // hidden by text translation.
        std::ifstream f(dir / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    for (const Rows& rows : dems) {
        writeDem("in", rows);
        DepitOptions find = options("Find depressions", "found");
        find.txtDEM = "in";
        ASSERT_TRUE(run(find));
        const int cols = static_cast<int>(rows[0].size()), n = static_cast<int>(rows.size());
        const Rows mask = readRows("found", cols);
        // The array counts from 1 and is addressed by column then row, while Rows counts from 0
        // and is addressed by row then column, hence the swapped and shifted indices in the copy
        // below.
        BorderedGrid array(1, cols, 1, n);
        for (int r = 1; r <= n; ++r)
            for (int c = 1; c <= cols; ++c) array(c, r) = mask[r - 1][c - 1];
        fs::path expected = dir / "expected.dep";
        ASSERT_TRUE(writeImageWhole(dir / "in.dep", array, expected, 1, n, 1, cols));
        EXPECT_EQ(bytes("found.dep"), bytes("expected.dep"));
        EXPECT_EQ(bytes("found.kuv"), bytes("expected.kuv"));
    }
}

TEST_F(DepitRunTest, AFailedFillWritesNothingAndLeavesNoScratchImage) {
    writeDem("in", {{5, 5}, {5, 1}});
    // With only 4 bytes of data left for a 2 by 2 grid, the filling fails on its input, which is
    // the moment when a scratch image could be left behind.
    fs::resize_file(dir / "in.kuv", 4);
    DepitOptions o = options("Find depressions");
    o.txtDEM = "in";
    EXPECT_FALSE(run(o));
    EXPECT_FALSE(exists("out.dep"));
    for (const std::string& f : files()) EXPECT_EQ(f.find("tmpFill"), std::string::npos) << f;
}

TEST_F(DepitRunTest, TheCompositeHeaderDeclaresOneToThirtyThree) {
    writeDem("in", {{1, 2, 3}, {4, 5, 6}});
    DepitOptions o = options("composite relief model");
    o.txtDEM = "in";
    ASSERT_TRUE(run(o));
    const std::vector<std::string> lines = headerLines("out");
    // Line index 8 is read below, so the test must stop here if the header is shorter.
    ASSERT_GE(lines.size(), 9u);
    // The header states the fixed range of the model and not the smallest and largest cell found:
    // a level surface, for example, is 32.5 throughout.
    EXPECT_EQ(lines[0], "min:     1");
    EXPECT_EQ(lines[1], "max:     33");
    EXPECT_EQ(lines[8], "data type:\tfloat");
    for (const std::string& f : files()) EXPECT_EQ(f.find("dep2"), std::string::npos) << f;
}

TEST_F(DepitRunTest, RingReliantRowsRefuseADemReachingTheRing) {
    for (const char* word : {"composite relief model", "landClass",
                             "Number of downslope neighbours", "Average Downslope Elevation Change",
                             "Maximum Downslope Elevation Change", "maximum downward slope"}) {
        host.clear();
        // A data cell of 999999 equals the marker of the ring around the grid, so a pass that
        // relies on the marker would take it for outside ground. These rows must refuse such an
        // image and write nothing.
        writeDem("in", {{1, 999999}, {3, 4}});
        DepitOptions o = options(word);
        o.txtDEM = "in";
        EXPECT_FALSE(run(o)) << word;
        EXPECT_FALSE(exists("out.dep")) << word;
    }
}

TEST_F(DepitRunTest, TheLandformKeyGoesToTheSharedTextWindowOnEveryRun) {
    writeDem("in", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 10.0);
    // The second run must send the key again. If the text were shown only once, the list below
    // would hold one entry instead of two.
    for (int k = 0; k < 2; ++k) {
        DepitOptions o = options("landClass");
        o.txtDEM = "in";
        ASSERT_TRUE(run(o));
    }
    ASSERT_EQ(host.sharedTexts.size(), 2u);
    for (const auto& t : host.sharedTexts) {
        EXPECT_EQ(t.text, landformKeyText());
        EXPECT_EQ(t.widthTwips, 4995);
        EXPECT_EQ(t.heightTwips, 4430);
    }
    // The first and last columns take half the difference: level, not backslope.
    EXPECT_EQ(readRows("out", 3), (Rows{{7, 5, 7}, {7, 5, 7}, {7, 5, 7}}));
}

TEST_F(DepitRunTest, ACellSizeOfZeroIsRefusedByTheShadingAndTheClasses) {
    // The last argument is the cell size. Gradients divide by it, so zero has to be caught before
    // any cell is computed.
    writeDem("in", {{1, 2}, {3, 4}}, 0.0);
    for (const char* word : {"composite relief model", "landClass"}) {
        host.clear();
        DepitOptions o = options(word);
        o.txtDEM = "in";
        EXPECT_FALSE(run(o)) << word;
        // The first message is tested, since the row may add its own general failure message after
        // the one that names the cause.
        EXPECT_EQ(host.messageTexts().front(), kBadCellSize) << word;
    }
}

}  // namespace
}  // namespace kuv
