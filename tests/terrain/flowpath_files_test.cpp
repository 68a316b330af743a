// The flow-path and channel-link modes of the terrain-attribute dialog as
// files: each mode through runDepit, the refusals every one makes, the
// link modes' checks, results and reports, the drainage network file, and
// the distance to the outlet with its mask.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "raster/d8_pointer.h"
#include "raster/neighbours.h"
#include "raster/tool_input.h"
#include "support/grid_builders.h"
#include "terrain/channel_links.h"
#include "terrain/flowpath_attributes.h"
#include "terrain/run_depit.h"
#include "terrain/run_flowpath_attributes.h"
#include "vector/vector_file.h"

namespace kuv {
namespace {

using test::Rows;
namespace fs = std::filesystem;

// A plane falling 10 a cell to the east, four rows of five cells.
Rows eastPlane() {
    Rows rows;
    for (int r = 0; r < 4; ++r) rows.push_back({50, 40, 30, 20, 10});
    return rows;
}

// On the plane the water runs straight east in each row, so expected images can be given as one
// row and its count. The result has n equal rows, and n = 0 gives an empty image.
Rows repeated(const std::vector<float>& row, int n) {
    return Rows(static_cast<std::size_t>(n), row);
}

// gtest builds a fresh fixture for each TEST_F, so the constructor writes the plane anew for each
// test. Within one test the files and the recorded host events stay until the test removes or
// clears them.
class FlowpathFiles : public test::ConditioningFiles {
  protected:
    FlowpathFiles() { writeDem("dem", eastPlane()); }

    // File names go in without an extension. The run adds it, so the default result is looked up
    // as out.dep with out.kuv, or as out.vtr for the network mode.
    DepitOptions options(const std::string& mode, const std::string& out = "out") {
        DepitOptions o;
        o.txtDEM = "dem";
        o.txtOutput = out;
        o.Tag = mode;
        return o;
    }
    // Takes the options by non-const reference because runDepit records the final path in
    // writtenOutput. The counter is reset first, so validated speaks of the latest run alone, even
    // inside a loop over cases.
    bool run(DepitOptions& o) {
        validated = 0;
        return runDepit(o, [&] { ++validated; });
    }
    // Keeps the Set events in the order they came and drops the other kinds, so the expected lists
    // need not mention them.
    std::vector<std::string> statusTexts() const {
        std::vector<std::string> out;
        for (const auto& e : host.statusEvents)
            if (e.kind == RecordingHost::StatusEvent::Set) out.push_back(e.text);
        return out;
    }
    // Number of times the last run called the callback handed to runDepit. It stays 0 when a check
    // refuses the input before that point.
    int validated = 0;
};

// All the modes run on the same plane and write over the same output, so each image must be read
// before the next case starts.
TEST_F(FlowpathFiles, EveryModeWritesItsImage) {
    // An empty status list means that the texts are not compared for that mode, not that none are
    // expected.
    struct Case {
        const char* word;
        Rows expected;
        std::vector<std::string> status;
    };
    // The expected gradient is 5: atan(5) is 78.69 degrees, which rounds to 78.7 at one decimal.
    // Average Channel Slope expects atan(10) on this same plane, so the slopes of the two modes
    // are not interchangeable.
    const float slope = static_cast<float>(roundTo(std::atan(5.0) * 180.0 / 3.141592654, 1));
    // The west column holds the head of each row, with no inflow, and each later cell receives one
    // neighbour. With a cell size of 1 the lengths therefore run 0 to 4, and the mean upslope
    // elevation is the head's 50 all along the row.
    const std::vector<Case> cases = {
        {"flow path length",
         repeated({0, 1, 2, 3, 4}, 4),
         {"Running: flow path length", "Running: max upslope flowpath length (pre-processing)",
          "Running: max upslope flowpath length",
          "Running: max upslope flowpath length (writing file)"}},
        {"minimum flowpath length", repeated({0, 1, 2, 3, 4}, 4), {}},
        {"mean upslope flowpath length", repeated({0, 1, 2, 3, 4}, 4), {}},
        {"mean upslope elevation", repeated({50, 50, 50, 50, 50}, 4), {}},
        {"mean upslope slope",
         repeated({slope, slope, slope, slope, slope}, 4),
         {"Running: mean upslope slope", "Running: Mean Upslope Slope (pre-processing)",
          "Running: Mean Upslope Slope (Pass 1 of 2)",
          "Running: Mean Upslope Slope (Pass 2 of 2)"}},
        {"Edge Contamination",
         repeated({1, 1, 1, 1, 1}, 4),
         {"Running: Edge Contamination", "Running: Edge Contamination (pre-processing)",
          "Running: Edge Contamination", "Running: Edge Contamination (writing file)"}},
        {"Number of Inflowing Pixels", repeated({0, 1, 1, 1, 1}, 4), {}},
        {"Find Valley Pixels",
         repeated({0, 0, 0, 0, 0}, 4),
         {"Running: Find Valley Pixels", "Running: Find Valley Pixels (pre-processing)",
          "Running: Find Valley Pixels (pass 1 of 2)",
          "Running: Find Valley Pixels (pass 2 of 2)"}},
    };
    for (const Case& c : cases) {
        // The host goes on collecting over the whole test; without this the status texts of
        // earlier modes would be counted with this one's.
        host.clear();
        DepitOptions o = options(c.word);
        // A fatal assertion ends the whole test, not just this case, because the checks below
        // would read a missing or stale image.
        ASSERT_TRUE(run(o)) << c.word << ::testing::PrintToString(host.messageTexts());
        EXPECT_TRUE(host.messages.empty()) << c.word;
        EXPECT_EQ(readRows("out", 5), c.expected) << c.word;
        // The third header line must come over from the DEM unchanged, whichever mode wrote the
        // image.
        EXPECT_EQ(headerLines("out")[2], headerLines("dem")[2]) << c.word;
        // The whole-array results say "min:" and a TAB, the block results
        // "min:" and five blanks.
        const bool block = c.word == std::string("Number of Inflowing Pixels") ||
                           c.word == std::string("Find Valley Pixels");
        // Five characters take in the label and the first separator character, which is enough to
        // tell the tab from the blanks.
        EXPECT_EQ(headerLines("out")[0].substr(0, 5), block ? "min: " : "min:\t") << c.word;
        if (!c.status.empty()) {
            EXPECT_EQ(statusTexts(), c.status) << c.word;
        }
        EXPECT_FALSE(host.statusVisible());
    }
}

// The same DEM is run twice under different output names so that both images can be read
// afterwards. Only the direction of the change is checked: the same numbers taken as feet must
// give a gentler slope than as metres.
TEST_F(FlowpathFiles, TheMeanUpslopeSlopeTakesTheElevationUnits) {
    DepitOptions metres = options("mean upslope slope", "metres");
    DepitOptions feet = options("mean upslope slope", "feet");
    feet.unit = ElevationUnit::Feet;
    ASSERT_TRUE(run(metres));
    ASSERT_TRUE(run(feet));
    EXPECT_LT(readRows("feet", 5)[0][0], readRows("metres", 5)[0][0]);
}

TEST_F(FlowpathFiles, EveryModeRefusesADemItCannotUse) {
    // The value 999999 is the one the test grids use for the ring around the data, and here it
    // stands inside the DEM as an elevation.
    writeDem("ring", {{1, 999999}, {3, 4}});
    // The last argument is the cell size, and 0 is refused.
    writeDem("flat", {{1, 2}, {3, 4}}, 0.0);
    // Copies the header file alone. The DEM then seems to exist, but there is no nodata.kuv to
    // read the cells from.
    test::writeTextFile(dir / "nodata.dep", test::readTextFile(dir / "dem.dep"));
    // The last word is the mode that writes a vector file; the ones before it write images. That
    // is why both extensions are looked for after a refusal.
    const std::vector<std::string> words = {"flow path length",
                                            "minimum flowpath length",
                                            "mean upslope flowpath length",
                                            "mean upslope elevation",
                                            "mean upslope slope",
                                            "Edge Contamination",
                                            "Number of Inflowing Pixels",
                                            "Find Valley Pixels",
                                            "local drainage direction network"};
    struct Case {
        const char* dem;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"ring", kRingReached}, {"flat", kBadCellSize}, {"nodata", kFileNotRead}};
    for (const std::string& word : words) {
        for (const Case& c : cases) {
            host.clear();
            DepitOptions o = options(word);
            o.txtDEM = c.dem;
            EXPECT_FALSE(run(o)) << word << " " << c.dem;
            ASSERT_FALSE(host.messages.empty()) << word << " " << c.dem;
            // Only the first message is compared, so a run may add further messages after the one
            // that names the cause.
            EXPECT_EQ(host.messages[0].text, c.message) << word << " " << c.dem;
            // Nothing removes output between the cases, so a file left by one refusal would also
            // fail the cases that follow.
            EXPECT_FALSE(exists("out.dep")) << word;
            EXPECT_FALSE(exists("out.vtr")) << word;
        }
    }
}

// ---- The drainage network file ----

TEST_F(FlowpathFiles, TheNetworkFileHoldsTheHeaderAndOneLineAHead) {
    // The elevations rise to the east, so the flow goes west. The one head is the third cell, and
    // its line runs from the cell centre at x = 2.5 to the centre of the first cell at x = 0.5.
    writeDem("line", {{1, 2, 3}});
    test::writeTextFile(dir / "net.vtr", std::string(1000, 'x'));  // replaced, never appended to
    DepitOptions o = options("local drainage direction network", "net");
    o.txtDEM = "line";
    ASSERT_TRUE(run(o)) << ::testing::PrintToString(host.messageTexts());
    // The options carry back the path with the extension added, not the bare name that was typed.
    EXPECT_EQ(o.writtenOutput, dir / "net.vtr");
    VectorFileReader reader(dir / "net.vtr");
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.header().minValue, 0.0f);
    EXPECT_EQ(reader.header().maxValue, 1.0f);
    VectorFeatureRecord record;
    ASSERT_EQ(reader.next(record), VectorFileReader::Next::Record);
    EXPECT_EQ(record.value, 0.0f);
    // The line passes over the middle cell, yet it has two vertices, the start and the end: no
    // vertex is stored at x = 1.5.
    ASSERT_EQ(record.vertices.size(), 2u);
    EXPECT_EQ(record.vertices[0], (VectorVertex{2.5f, 0.5f}));
    EXPECT_EQ(record.vertices[1], (VectorVertex{0.5f, 0.5f}));
    EXPECT_EQ(reader.next(record), VectorFileReader::Next::End);
    // The sum is 64 bytes, of which the last 16 are two vertices of two singles each. Any
    // remainder of the 1000 bytes written beforehand would make the file longer.
    EXPECT_EQ(fs::file_size(dir / "net.vtr"), 40u + 8u + 16u);
    EXPECT_EQ(statusTexts(),
              (std::vector<std::string>{"Running: local drainage direction network",
                                        "Running: Local drain direction net (pre-processing)",
                                        "Running: Local drain direction net"}));
}

TEST_F(FlowpathFiles, ANetworkFileThatCannotBeWrittenLeavesNothing) {
    DepitOptions o =
        options("local drainage direction network", (dir / "no folder" / "net").string());
    EXPECT_FALSE(run(o));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "The vector file " + (dir / "no folder" / "net.vtr").string() +
                                         " could not be written.");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(host.messages[0].title, kTitleError);
    // The listing is compared as a whole, so a partly written or temporary file in the test folder
    // would show up here.
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv"}));
}

// ---- Channel links ----

class LinkFiles : public FlowpathFiles {
  protected:
    LinkFiles() {
        // Links 1 (two cells running east, then one step into link 3), 3
        // (one cell, code 0 at the foot of the plane) and background 0.
        writeDem("links", {{1, 1, 3, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
        // A valley along the third column, with its lowest cell, 30, in the first row under link
        // 3. The cell size is 2, so a length that ignored it would come out at half the expected
        // value.
        writeDem("dem2",
                 {{50, 40, 30, 35, 36},
                  {51, 41, 31, 36, 37},
                  {52, 42, 32, 37, 38},
                  {53, 43, 33, 38, 39}},
                 2.0);
    }
    // In the link modes txtStreamValue is the background: cells equal to it belong to no link. The
    // default "0" fits the link images that use 0 for the empty cells.
    DepitOptions linkOptions(const std::string& word, const std::string& value = "0") {
        DepitOptions o = options(word);
        o.txtMask = "links";
        o.txtStreamValue = value;
        return o;
    }
};

TEST_F(LinkFiles, LinkLengthsCountTheStepOutOfEachLink) {
    DepitOptions o = linkOptions("Channel Length");
    o.txtDEM = "dem2";
    ASSERT_TRUE(run(o)) << ::testing::PrintToString(host.messageTexts());
    // Link 1 runs east over (1,1) and (2,1) and steps into link 3 at (3,1),
    // the foot of the slope, which has no lower neighbour.
    const Rows out = readRows("out", 5);
    // Link 1 takes two steps of 2, from (1,1) to (2,1) and on into link 3, which makes 4. That
    // total is written to both of its cells, not a running distance. Link 3 has no step to take
    // and keeps 0, the same value as the background.
    EXPECT_EQ(out[0], (std::vector<float>{4, 4, 0, 0, 0}));
    EXPECT_EQ(out[1], (std::vector<float>{0, 0, 0, 0, 0}));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].title, "dem2.dep");
    // With close numbers the report runs through the whole range from lowest to highest. Link 2
    // occurs nowhere and still gets a line, with 0.00.
    EXPECT_EQ(host.reports[0].text, "\r\nLink Number\tChannel Length\r\n" + std::string(48, '-') +
                                        "\r\n1\t\t4.00\r\n2\t\t0.00\r\n3\t\t0.00\r\n");
}

TEST_F(LinkFiles, OneCellLinksGetTheStepOfTheirCode) {
    // Pointer codes straight from shaped DEMs are awkward; the grid function
    // takes them directly.
    PointerGrid p = PointerGrid::withRing(3, 2, d8::Ring);
    // The table is written as rows of columns, while the grids are addressed as (column, row); the
    // loop below swaps the two.
    const std::uint8_t codes[2][3] = {{d8::E, 0, d8::NE}, {d8::NE, 0, 0}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) p(c, r) = codes[r - 1][c - 1];
    // Link 1 points east into link 2, link 4 north-east into link 2, link 2
    // nowhere; link 5 points north-east onto the ring.
    BorderedGrid links = BorderedGrid::withRing(3, 2, 999999.0f);
    links(1, 1) = 1;
    links(2, 1) = 2;
    links(3, 1) = 5;
    links(1, 2) = 4;
    links(2, 2) = -1;
    links(3, 2) = -1;
    LinkSummary summary;
    // The background is -1 here, and the cell size of 10 makes a straight step 10 and a diagonal
    // one 14.1412.
    const BorderedGrid out = linkLengthGrid(p, links, -1.0, 10.0f, summary);
    EXPECT_EQ(out(1, 1), 10.0f);
    EXPECT_EQ(out(2, 1), 0.0f);
    // The comparison is exact, so the factor and the rounding to single after a double product
    // must both match. A slightly different value for the diagonal would fail even though the
    // report would still print 14.14.
    EXPECT_EQ(out(1, 2), static_cast<float>(1.41412 * 10.0));
    // The north-east step from (3,1) would land on (4,0), outside the data.
    EXPECT_EQ(out(3, 1), 0.0f) << "no step onto the ring";
    EXPECT_EQ(summary.minLink, 1.0);
    EXPECT_EQ(summary.maxLink, 5.0);
    // The summary holds the links that occur, 1, 2, 4 and 5. The report below fills the gap at 3
    // by itself and prints five lines.
    EXPECT_EQ(summary.value.size(), 4u);
    EXPECT_EQ(linkLengthReport(summary),
              "\r\nLink Number\tChannel Length\r\n" + std::string(48, '-') +
                  "\r\n1\t\t10.00\r\n2\t\t0.00\r\n3\t\t0.00\r\n4\t\t14.14\r\n5\t\t0.00\r\n");
}

TEST_F(LinkFiles, LinkSlopesAreTheMeansOfTheirCellsMaximumDownwardSlopes) {
    // Link 3 is moved to the east column, where no lower neighbour exists, so its mean slope is 0
    // while link 1 has the full slope of the plane.
    writeDem("links5", {{1, 1, 0, 0, 3}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
    DepitOptions o = linkOptions("Average Channel Slope");
    o.txtMask = "links5";
    ASSERT_TRUE(run(o)) << ::testing::PrintToString(host.messageTexts());
    // On the plane every cell falls 10 to the east (the east column is flat).
    const float s = static_cast<float>(roundTo(std::atan(10.0) * 180.0 / 3.141592654, 3));
    const Rows out = readRows("out", 5);
    EXPECT_EQ(out[0], (std::vector<float>{s, s, 0, 0, 0}));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].title, "dem.dep");
    // Unlike the length report, a number that occurs nowhere leaves its value blank here. That
    // keeps the absent link 2 apart from link 3, whose mean really is 0.000.
    EXPECT_EQ(host.reports[0].text,
              "Average Channel Slope Summary\r\n\r\nLink Number\tAvg Channel Slope (deg.)\r\n" +
                  std::string(53, '-') + "\r\n1\t\t84.289\r\n2\t\t\r\n3\t\t0.000\r\n");
    EXPECT_EQ(statusTexts(),
              (std::vector<std::string>{
                  "Running: Average Channel Slope", "Running: Channel slope (pre-processing)",
                  "Running: Average channel slope (Pass 1 of 4)",
                  "Running: Average channel slope (Pass 2 of 4)",
                  "Running: Average channel slope (Pass 3 of 4)",
                  "Running: Average channel slope (Pass 4 of 4)", "Running: Writing file"}));
}

TEST_F(LinkFiles, WithoutTheReportOnlyTheImageIsWritten) {
    DepitOptions o = linkOptions("Channel Length");
    // The report is on by default, as the tests that never set this flag show, so it has to be
    // switched off here.
    o.chkStats = false;
    ASSERT_TRUE(run(o));
    EXPECT_TRUE(host.reports.empty());
    EXPECT_TRUE(exists("out.kuv"));
}

TEST_F(LinkFiles, ALinkImageWithoutLinksIsRefusedAndWritesNothing) {
    // After the message nothing is written and the run fails, as for every
    // refusal (it wrote an image of zeros and reported success).
    writeDem("none", repeated({7, 7, 7, 7, 7}, 4));
    for (const char* word : {"Average Channel Slope", "Channel Length"}) {
        host.clear();
        DepitOptions o = linkOptions(word, "7");
        o.txtMask = "none";
        EXPECT_FALSE(run(o)) << word;
        ASSERT_FALSE(host.messages.empty()) << word;
        EXPECT_EQ(host.messages[0].text,
                  "The link image has no cell that differs from the background value.");
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        // Looks for both halves of the image, since a header without data or data without a header
        // would also be a remnant.
        EXPECT_FALSE(exists("out.dep") || exists("out.kuv")) << word;
        EXPECT_TRUE(host.reports.empty());
        EXPECT_FALSE(host.statusVisible());
    }
}

TEST_F(LinkFiles, TheLinkChecksRefuseBeforeTheDialogHides) {
    // Two by two cells against the five by four of the plane.
    writeDem("small", {{1, 2}, {3, 4}});
    struct Case {
        const char* what;
        const char* mask;
        const char* value;
        const char* message;
        MessageIcon icon;
    };
    // Each case spoils one input and leaves the others usable, so exactly one message must appear.
    // 1e39 parses as a double but exceeds the largest single, about 3.4e38. The size mismatch
    // alone comes without an icon.
    const std::vector<Case> cases = {
        {"a blank value", "links", "  ",
         "You must enter a value for the catchment in the mask file", MessageIcon::Exclamation},
        {"a value that is no number", "links", "1-", "Invalid value", MessageIcon::Exclamation},
        // As in the other stream modes: no finite single.
        {"a value that is not a number", "links", "NaN", "Invalid value", MessageIcon::Exclamation},
        {"a value beyond single precision", "links", "1e39", "Invalid value",
         MessageIcon::Exclamation},
        {"a missing link image", "nothere", "0", "Mask file does not exist.",
         MessageIcon::Exclamation},
        {"no link image", "", "0", "Mask file does not exist.", MessageIcon::Exclamation},
        {"a link image of another size", "small", "0",
         "Input images do not have identical dimensions", MessageIcon::None},
    };
    for (const char* word : {"Average Channel Slope", "Channel Length"}) {
        for (const Case& c : cases) {
            host.clear();
            DepitOptions o = linkOptions(word, c.value);
            o.txtMask = c.mask;
            EXPECT_FALSE(run(o)) << c.what;
            // The callback must not have run, which shows that these checks come before it and
            // that the user can still correct the entry.
            EXPECT_EQ(validated, 0) << c.what;
            ASSERT_EQ(host.messages.size(), 1u) << c.what;
            EXPECT_EQ(host.messages[0].text, c.message) << c.what;
            EXPECT_EQ(host.messages[0].icon, c.icon) << c.what;
            EXPECT_EQ(host.messages[0].title, kTitleError) << c.what;
            EXPECT_FALSE(exists("out.dep")) << c.what;
        }
    }
}

TEST_F(LinkFiles, TheLinkModesRefuseADemOrLinkImageTheyCannotUse) {
    writeDem("ring", {{1, 999999}, {3, 4}});
    writeDem("flat", {{1, 2}, {3, 4}}, 0.0);
    // A usable image of the same two by two size as the spoilt ones. It lets the size check pass,
    // so that the refusal comes from the content.
    writeDem("small", {{1, 2}, {3, 4}});
    test::writeTextFile(dir / "nodata.dep", test::readTextFile(dir / "small.dep"));
    struct Case {
        const char* dem;
        const char* links;
        const char* message;
    };
    // The last case turns the pair round: the DEM is good and the link image has no data file,
    // which must give the same message as a DEM without one.
    const std::vector<Case> cases = {{"ring", "small", kRingReached},
                                     {"flat", "small", kBadCellSize},
                                     {"nodata", "small", kFileNotRead},
                                     {"small", "nodata", kFileNotRead}};
    for (const char* word : {"Average Channel Slope", "Channel Length"}) {
        for (const Case& c : cases) {
            host.clear();
            DepitOptions o = linkOptions(word);
            o.txtDEM = c.dem;
            o.txtMask = c.links;
            EXPECT_FALSE(run(o)) << word << " " << c.dem;
            ASSERT_FALSE(host.messages.empty()) << word << " " << c.dem;
            EXPECT_EQ(host.messages[0].text, c.message) << word << " " << c.dem << " " << c.links;
            EXPECT_TRUE(host.reports.empty());
            EXPECT_FALSE(exists("out.dep")) << word;
        }
    }
}

TEST_F(LinkFiles, TheBackgroundIsComparedAsTypedWithTheStoredSingle) {
    // The typed 0.1 is compared as a double, while the stored cell is the nearest single, about
    // 0.1000000015. The two differ, so those cells do not count as background. Comparing in single
    // precision would make them background and lose link 0.
    writeDem("tenths", repeated({0.1f, 0.1f, 2, 0.1f, 0.1f}, 4));
    DepitOptions o = linkOptions("Channel Length", "0.1");
    o.txtMask = "tenths";
    ASSERT_TRUE(run(o));
    // Every cell is a link cell: the 0.1 cells form link 0.
    ASSERT_EQ(host.reports.size(), 1u);
    // The line break in front ties the number to the start of a line, so a number that merely ends
    // in 0 cannot match.
    EXPECT_NE(host.reports[0].text.find("\r\n0\t\t"), std::string::npos) << host.reports[0].text;
    EXPECT_NE(host.reports[0].text.find("\r\n2\t\t"), std::string::npos);
}

TEST_F(LinkFiles, AWideRangeOfLinkNumbersListsOnlyThoseThatOccur) {
    // Listing the whole range would take five million lines. The numbers in between are left out
    // here, unlike in the reports on close numbers.
    writeDem("wide", {{1, 1, 0, 0, 5000000}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}});
    DepitOptions o = linkOptions("Channel Length");
    o.txtMask = "wide";
    ASSERT_TRUE(run(o));
    ASSERT_EQ(host.reports.size(), 1u);
    // Link 1 has two steps of 1. The second goes into a background cell and counts all the same,
    // as a step into another link does. The far link lies in the east column and has no step.
    EXPECT_EQ(host.reports[0].text, "\r\nLink Number\tChannel Length\r\n" + std::string(48, '-') +
                                        "\r\n1\t\t2.00\r\n5000000\t\t0.00\r\n");
}

TEST_F(LinkFiles, AFarLinkNumberChangesNoOtherLinksValues) {
    // The same links once with numbers close together and once with one
    // more cell of a number far beyond them, which keeps the values of the
    // links per number rather than over the range; every other cell keeps
    // its value.
    std::mt19937 gen(3);
    for (int n = 0; n < 3; ++n) {
        // A different third argument in each round gives three terrains, and the fixed seed of the
        // generator repeats the same link numbers on each run.
        const BorderedGrid dem = test::roughDem(29, 21, 20 + n);
        PointerGrid p(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0);
        calcD8Pointer(dem, "", p, dem.rowLo(), dem.rowHi(), dem.colLo(), dem.colHi(), 1.0f);
        BorderedGrid links = BorderedGrid::withRing(29, 21, 999999.0f);
        // The number 0 is the background in the calls below, so links 1 to 6 lie scattered, with
        // gaps among them.
        std::uniform_int_distribution<int> number(0, 6);
        for (int r = 1; r <= 21; ++r)
            for (int c = 1; c <= 29; ++c) links(c, r) = static_cast<float>(number(gen));
        // The corner is background in the near image, so the far number adds a link there instead
        // of taking a cell away from one of the others.
        links(29, 21) = 0.0f;
        BorderedGrid far = links;
        // The number lies above 2147483647, the largest signed 32-bit integer, and is exact as a
        // single.
        far(29, 21) = 3.0e9f;
        // The cell slopes depend on the DEM alone, so both link images can share them.
        const BorderedGrid slopes = linkCellSlopeGrid(dem, 1.0f);
        LinkSummary near, wide;
        const BorderedGrid nearLength = linkLengthGrid(p, links, 0.0, 1.0f, near);
        const BorderedGrid wideLength = linkLengthGrid(p, far, 0.0, 1.0f, wide);
        const BorderedGrid nearSlope = averageLinkSlopeGrid(slopes, links, 0.0, near);
        const BorderedGrid wideSlope = averageLinkSlopeGrid(slopes, far, 0.0, wide);
        for (int r = 1; r <= 21; ++r)
            for (int c = 1; c <= 29; ++c) {
                // The corner is the one cell whose link differs between the two images. Its
                // neighbours are compared, so a step into it must count the same whether it is
                // background or the far link.
                if (c == 29 && r == 21) continue;
                EXPECT_EQ(nearLength(c, r), wideLength(c, r)) << c << "," << r;
                EXPECT_EQ(nearSlope(c, r), wideSlope(c, r)) << c << "," << r;
            }
        // The one extra entry is the far link itself, so its range has not filled the summary with
        // empty numbers.
        EXPECT_EQ(wide.value.size(), near.value.size() + 1);
    }
}

// ---- The distance to the outlet ----

TEST_F(FlowpathFiles, TheDistanceToTheOutletChecksItsMask) {
    writeDem("small", {{1, 2}, {3, 4}});
    // The boundary between the zones crosses the flow: water leaves zone 1 after the second
    // column.
    writeDem("zones", repeated({1, 1, 2, 2, 2}, 4));
    struct Case {
        const char* what;
        bool yes;
        const char* mask;
        const char* value;
        const char* message;  // nullptr: written
        Rows expected;
    };
    // Without a mask the distance runs to the east edge. With zones it ends at the last cell
    // inside the same zone, so row 1 1 2 2 2 gives 1 0 and 2 1 0. A stream value of 2 sets the
    // cells holding 2 to 0 and leaves zone 1 as it was. Unlike in the link modes, a blank value is
    // accepted.
    const std::vector<Case> cases = {
        {"no mask", false, "", "", nullptr, repeated({4, 3, 2, 1, 0}, 4)},
        {"zones", true, "zones", "", nullptr, repeated({1, 0, 2, 1, 0}, 4)},
        {"zones and a stream value", true, "zones", "2", nullptr, repeated({1, 0, 0, 0, 0}, 4)},
        {"a missing mask", true, "nothere", "", "Mask file does not exist.", {}},
        {"a value that is no number", true, "zones", "x", "Invalid value", {}},
        {"a mask of another size",
         true,
         "small",
         "",
         "Input images do not have identical dimensions",
         {}},
    };
    for (const Case& c : cases) {
        host.clear();
        // Earlier cases succeed and leave an image behind. It has to go, or the check that a
        // refusal writes no file would find the old one.
        fs::remove(dir / "out.dep");
        fs::remove(dir / "out.kuv");
        // The run is filled in by hand and handed straight to distToOutlet, not through runDepit.
        // The local name hides the fixture's run() inside this loop.
        DepitRun run;
        run.mode = "Distance to Outlet";
        run.optYes = c.yes;
        run.txtMask = c.mask;
        run.txtStreamValue = c.value;
        fs::path out = dir / "out.dep";
        const bool written = distToOutlet(dir / "dem.dep", out, run);
        if (!c.message) {
            EXPECT_TRUE(written) << c.what << ::testing::PrintToString(host.messageTexts());
            EXPECT_EQ(readRows("out", 5), c.expected) << c.what;
        } else {
            EXPECT_FALSE(written) << c.what;
            ASSERT_EQ(host.messages.size(), 1u) << c.what;
            EXPECT_EQ(host.messages[0].text, c.message) << c.what;
            EXPECT_FALSE(exists("out.dep")) << c.what;
        }
    }
}

}  // namespace
}  // namespace kuv
