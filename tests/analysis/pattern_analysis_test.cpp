// Patch analysis: the Part's cases, the wide ID range, image and text
// switches, and the Polygon Analysis run procedure's checks.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/pattern_analysis.h"
#include "analysis/run_pattern_analysis.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

using Lines = std::vector<std::string>;

// Tests that write a small grid, run the patch analysis on it and compare four things: the report
// text, the output raster, the messages and the status texts. Most cases go through report(),
// which saves the grid as "in", runs one mode with both outputs on and hands back the lines below
// the heading. The raster stays behind as "out", so a read("out") after it sees the mode run last.
// The recorder rec is shared by all runs of a test and is cleared between them.
class Patterns : public ::testing::Test, public AnalysisFixture {
  protected:
    // The report's data lines (from line 6) and the image of one mode.
    Lines report(const Rows& input, const char* mode, double cellSize = 1.0) {
        image("in", input, cellSize);
        // Tests call this several times, and the count of one report below holds only if the
        // earlier runs are forgotten.
        rec.clear();
        std::filesystem::path out = path("out");
        EXPECT_TRUE(patternAnalysis(path("in"), out, mode, true, true));
        EXPECT_EQ(rec.reports.size(), 1u);
        if (rec.reports.empty()) return {};
        Lines lines;
        const std::string& text = rec.reports[0].text;
        // Text after the last CR LF is dropped, so a data line counts only when it is properly
        // ended.
        for (std::size_t p = 0, q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
            lines.push_back(text.substr(p, q - p));
        // The five skipped lines are the title, a blank line, the image path, the column heads and
        // the dashes.
        return Lines(lines.begin() + 5, lines.end());
    }
};

TEST_F(Patterns, OneCell) {
    // Four edges of length 3 give 12 and one cell of 3 by 3 gives 9. With no neighbour at all, the
    // dominant neighbour falls back to the smallest ID, here 5 itself.
    EXPECT_EQ(report({{5}}, "perimeter", 3.0), Lines{"5\t12"});
    EXPECT_EQ(read("out"), (Rows{{12}}));
    EXPECT_EQ(report({{5}}, "area", 3.0), Lines{"5\t9"});
    EXPECT_EQ(report({{5}}, "dominant neighbour", 3.0), Lines{"5\t5"});
}

TEST_F(Patterns, AbsentIdsAreListed) {
    // ID 3 lies in the range but in no cell: it measures 0, and its neighbour is the smallest ID,
    // 1. ID 2 touches 1 and 4 once each, and the tie goes to 1.
    const Rows input = {{1, 1, 2, 4}};
    EXPECT_EQ(report(input, "perimeter"), (Lines{"1\t6", "2\t4", "3\t0", "4\t4"}));
    EXPECT_EQ(report(input, "area"), (Lines{"1\t2", "2\t1", "3\t0", "4\t1"}));
    EXPECT_EQ(report(input, "dominant neighbour"), (Lines{"1\t2", "2\t1", "3\t1", "4\t2"}));
    EXPECT_EQ(read("out"), (Rows{{2, 2, 1, 2}}));
}

TEST_F(Patterns, TheCentreOfAThreeByThree) {
    const Rows input = {{1, 1, 1}, {1, 2, 1}, {1, 1, 1}};
    // The outer patch has 12 edges on the rim and 4 around the centre, so 16 * 10 = 160; the
    // centre has 4 * 10 = 40.
    EXPECT_EQ(report(input, "perimeter", 10.0), (Lines{"1\t160", "2\t40"}));
    EXPECT_EQ(read("out"), (Rows{{160, 160, 160}, {160, 40, 160}, {160, 160, 160}}));
    EXPECT_EQ(report(input, "dominant neighbour"), (Lines{"1\t2", "2\t1"}));
}

TEST_F(Patterns, ContactsAndTies) {
    // 1 and 2 touch only at a corner: one contact each way, no perimeter.
    EXPECT_EQ(report({{1, 3}, {3, 2}}, "dominant neighbour"), (Lines{"1\t3", "2\t3", "3\t1"}));
    // 5 touches 3 and 7 equally: 3 wins.
    EXPECT_EQ(report({{3, 5, 7}}, "dominant neighbour"),
              (Lines{"3\t5", "4\t3", "5\t3", "6\t3", "7\t5"}));
    // Negative IDs.
    EXPECT_EQ(report({{-2, -2, -1}}, "area", 2.0), (Lines{"-2\t8", "-1\t4"}));
    // A cell of 999999 is never counted as a contact.
    EXPECT_EQ(report({{1, 999999, 2}}, "dominant neighbour").front(), "1\t1");
}

TEST_F(Patterns, TheHeadings) {
    const struct {
        const char* mode;
        std::string head;
    } cases[] = {
        {"dominant neighbour",
         "PERIMETER ANALYSIS\r\n\r\nImage:\t%\r\nID\tNeighbour with the "
         "longest shared boundary\r\n" +
             std::string(50, '-')},
        {"perimeter",
         "PERIMETER ANALYSIS\r\n\r\nImage:\t%\r\nID\tPerimeter\r\n" + std::string(26, '-')},
        {"area", "AREA ANALYSIS\r\n\r\nImage:\t%\r\nID\tArea (m^2)\r\n" + std::string(50, '-')},
    };
    for (const auto& c : cases) {
        report({{1}}, c.mode);
        std::string head = c.head;
        // The path depends on the test's directory, so the % is filled in at run time and the
        // whole text can be compared exactly.
        head.replace(head.find('%'), 1, path("in").string());
        // One cell of ID 1 with size 1 is its own dominant neighbour, has perimeter 4 and area 1;
        // the first letter of the mode picks the value.
        EXPECT_EQ(rec.reports[0].text, head + "\r\n1\t" +
                                           (c.mode[0] == 'd'   ? "1"
                                            : c.mode[0] == 'p' ? "4"
                                                               : "1") +
                                           "\r\n");
        EXPECT_EQ(rec.reports[0].title, "");
    }
}

TEST_F(Patterns, AWideRangeListsTheIdsThatOccur) {
    // Listing the absent IDs here would take about two million lines, so the report leaves them
    // out, unlike for a narrow range.
    const Rows input = {{1, 1, 2000001}};
    EXPECT_EQ(report(input, "area"), (Lines{"1\t2", "2000001\t1"}));
    EXPECT_EQ(read("out"), (Rows{{2, 2, 1}}));
}

TEST_F(Patterns, ValuesThatAreNoNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN cell differs from both neighbours, so each 1 keeps four edges, 8 in all. It gets no
    // report line and a 0 in the raster.
    EXPECT_EQ(report({{1, nan, 1}}, "perimeter"), (Lines{"1\t8"}));
    EXPECT_EQ(read("out"), (Rows{{8, 0, 8}}));
}

TEST_F(Patterns, StatusAndSwitches) {
    image("in", {{1, 2}});
    // An output that already exists shows both a stray write and a stray delete as changed bytes.
    image("out", {{42}});
    const std::string before = bytes("out");
    std::filesystem::path out = path("out");
    ASSERT_TRUE(patternAnalysis(path("in"), out, "area", false, true));
    EXPECT_EQ(bytes("out"), before) << "image off: nothing written, nothing deleted";
    EXPECT_EQ(statusTexts(),
              (std::vector<std::string>{"Running: Pattern Analysis", "Writing File"}));
    EXPECT_FALSE(rec.statusVisible());

    rec.clear();
    EXPECT_FALSE(patternAnalysis(path("none"), out, "area", true, false));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"Input file not found"});
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::None);

    rec.clear();
    // Mode words are matched with their case, so "Area" is refused and the old output stays.
    EXPECT_FALSE(patternAnalysis(path("in"), out, "Area", true, false));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"The analysis mode is not recognised."});
    EXPECT_EQ(bytes("out"), before);

    rec.clear();
    // Input and output may be the same file: the result replaces the grid, 4 edges for each cell.
    std::filesystem::path same = path("in");
    ASSERT_TRUE(patternAnalysis(path("in"), same, "perimeter", true, false));
    EXPECT_EQ(read("in"), (Rows{{4, 4}}));
}

TEST_F(Patterns, RunChecksInOrder) {
    image("in", {{1, 2}});
    image("flat", {{1, 2}}, 0.0);  // north = south: no cell size
    struct Case {
        PatternAnalysisOptions options;
        const char* message;
        bool ok;
    };
    // Each row passes the checks that the rows above it fail. With both outputs off the missing
    // output name is not reported, as a name is needed only for an image.
    const Case cases[] = {
        {{" ", "out", PolygonMeasure::Area, true, false}, "Input image not specified.", false},
        {{"in", "", PolygonMeasure::Area, true, false}, "Output image name not specified.", false},
        {{"in", "", PolygonMeasure::Area, false, false},
         "You must select either an image or text output type.",
         false},
        {{"none", "", PolygonMeasure::Area, false, true}, "File does not exist.", false},
        {{"in", "", PolygonMeasure::Area, false, true}, nullptr, true},
        {{"in", "out", PolygonMeasure::DominantNeighbour, true, false}, nullptr, true},
        // Areas and perimeters need a cell size; dominant neighbours do not.
        {{"flat", "", PolygonMeasure::Area, false, true}, kBadCellSize, false},
        {{"flat", "o2", PolygonMeasure::Perimeter, true, false}, kBadCellSize, false},
        {{"flat", "o3", PolygonMeasure::DominantNeighbour, true, false}, nullptr, true},
    };
    for (const Case& c : cases) {
        rec.clear();
        // The run reports back through inputMissing, so it gets a copy and the table stays as
        // written.
        PatternAnalysisOptions o = c.options;
        EXPECT_EQ(runPatternAnalysis(o), c.ok);
        EXPECT_EQ(rec.messageTexts(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(o.inputMissing, c.options.txtInput == "none");
    }
    // From the accepted dominant neighbour run: 1 and 2 are each other's only contact.
    EXPECT_EQ(read("out"), (Rows{{2, 1}}));
    EXPECT_FALSE(exists("o2"));
    // The procedure the calculator's AREA and PERIMETER call refuses on its own.
    for (const char* mode : {"area", "perimeter"}) {
        rec.clear();
        std::filesystem::path out = path("o4");
        EXPECT_FALSE(patternAnalysis(path("flat"), out, mode, true, true)) << mode;
        EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{kBadCellSize})) << mode;
        EXPECT_TRUE(rec.reports.empty());
        EXPECT_FALSE(exists("o4"));
    }
}

}  // namespace
}  // namespace kuv::test
