// Class areas: the classes, the report and the image of the same input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/class_areas.h"
#include "analysis/run_area.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

// Runs the area analysis on one input in its two modes, a text report or an output image, so that
// the tests can hold the two against each other. Both helpers write the input as "in" first,
// because runArea takes names and not grids.
class Area : public ::testing::Test, public AnalysisFixture {
  protected:
    // The report's lines after its heading.
    std::vector<std::string> reportLines(const Rows& input, bool meters = false,
                                         double cellSize = 1.0) {
        image("in", input, cellSize);
        // The third field picks the mode: false with an empty output name gives the report, true
        // with "out" gives the image in areaImage. The fourth switches from cells to square
        // meters.
        AreaOptions o{"in", "", false, meters};
        // A test calls this helper several times, and reports left from the previous call would
        // break the count of one below.
        rec.clear();
        EXPECT_TRUE(runArea(o));
        EXPECT_EQ(rec.reports.size(), 1u);
        if (rec.reports.empty()) return {};
        const std::string text = rec.reports[0].text;
        std::vector<std::string> lines;
        // Cuts at each line end and steps over its two characters. Text after the last line end
        // would be lost here, which is why the ending is checked next.
        for (std::size_t p = 0, q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
            lines.push_back(text.substr(p, q - p));
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        // The heading takes seven lines: title, blank, image, units, blank, column names and
        // dashes. A change to the heading that ReportHeading pins must change this number too, and
        // a shorter report would put the start past the end.
        return std::vector<std::string>(lines.begin() + 7, lines.end());
    }
    Rows areaImage(const Rows& input, bool meters = false, double cellSize = 1.0) {
        image("in", input, cellSize);
        AreaOptions o{"in", "out", true, meters};
        EXPECT_TRUE(runArea(o));
        return read("out");
    }
};

using Lines = std::vector<std::string>;

// A line holds the class ID, its area, the running sum and that sum as a percentage. In {1, 2, 5,
// 5} class 5 has area 2, running sum 4 and 4 of 4 cells, so 100.000; IDs 3 and 4 are empty and get
// no line.
TEST_F(Area, TheReportsClasses) {
    EXPECT_EQ(reportLines({{4, 4, 4}, {4, 4, 4}}), (Lines{"4\t6.000\t6.000\t100.000"}))
        << "one value";
    EXPECT_EQ(
        reportLines({{1, 2, 5, 5}}),
        (Lines{"1\t1.000\t1.000\t25.000", "2\t1.000\t2.000\t50.000", "5\t2.000\t4.000\t100.000"}))
        << "gaps";
    EXPECT_EQ(
        reportLines({{-2, -1, -1, 1}}),
        (Lines{"-2\t1.000\t1.000\t25.000", "-1\t2.000\t3.000\t75.000", "1\t1.000\t4.000\t100.000"}))
        << "negative values";
    // The halves all land on odd IDs, as rounding half to even gives when classes are counted from
    // 1 at the minimum: 0.5 is position 1.5, goes to 2 and so to ID 1; 1.5 is 2.5, goes to 2 as
    // well; 2.5 is 3.5, goes to 4 and so to ID 3.
    EXPECT_EQ(
        reportLines({{0, 0.5f, 1.5f, 2.5f, 3}}),
        (Lines{"0\t1.000\t1.000\t20.000", "1\t2.000\t3.000\t60.000", "3\t2.000\t5.000\t100.000"}))
        << "0.5 and 1.5 in ID 1, 2.5 in ID 3";
    EXPECT_EQ(reportLines({{0, 2.5f}}),
              (Lines{"0\t1.000\t1.000\t50.000", "3\t1.000\t2.000\t100.000"}))
        << "the top class of a range that rounds up";
    EXPECT_EQ(reportLines({{1, 1, 1e9f}}),
              (Lines{"1\t2.000\t2.000\t66.667", "1000000000\t1.000\t3.000\t100.000"}))
        << "a stray value is one more class";
    // A cell of size 2 covers 4 square meters, so two cells of value 3 make 8.
    EXPECT_EQ(reportLines({{3, 3, 7}}, true, 2.0),
              (Lines{"3\t8.000\t8.000\t66.667", "7\t4.000\t12.000\t100.000"}))
        << "square meters";
}

TEST_F(Area, ReportHeading) {
    image("in", {{1}});
    AreaOptions o{"in", "", false, true};
    ASSERT_TRUE(runArea(o));
    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_EQ(rec.reports[0].title, "");
    // The first "1\t" is the start of the line for class 1, so everything before it is the
    // heading.
    EXPECT_EQ(rec.reports[0].text.substr(0, rec.reports[0].text.find("1\t")),
              "AREA ANALYSIS\r\n\r\nImage:\t" + path("in").string() +
                  "\r\nUnits:\tsquare meters\r\n\r\nID\tArea\tCummulative\tPercentile\r\n" +
                  std::string(26, '-') + "\r\n");
    EXPECT_FALSE(exists("out"));
}

TEST_F(Area, TheImageAgreesWithTheReport) {
    const Rows input = {{1, 1, 5}, {0.5f, 5, 1e9f}};
    // Each cell takes the area of its class: the two 1s and the two 5s become 2, the lone 0.5 and
    // 1e9 become 1. With cell size 3 each count is multiplied by 9.
    EXPECT_EQ(areaImage(input), (Rows{{2, 2, 2}, {1, 2, 1}}));
    EXPECT_EQ(areaImage(input, true, 3.0), (Rows{{18, 18, 18}, {9, 18, 9}}));
    const std::string h = header("out");
    EXPECT_EQ(h.substr(0, h.find("north")), "min:\t9\r\nmax:\t18\r\n");
    // IDs start at the minimum, 0.5, and go up in steps of one, so the value 1 falls in 1.5 and
    // the value 5 in 5.5.
    EXPECT_EQ(reportLines(input),
              (Lines{"0.5\t1.000\t1.000\t16.667", "1.5\t2.000\t3.000\t50.000",
                     "5.5\t2.000\t5.000\t83.333", "999999999.5\t1.000\t6.000\t100.000"}));
}

TEST_F(Area, OutputMayNameTheInput) {
    image("in", {{2, 2, 3}});
    AreaOptions o{"in", "in", true, false};
    ASSERT_TRUE(runArea(o));
    // The two 2s become 2 and the single 3 becomes 1, which needs the input read before its files
    // are replaced.
    EXPECT_EQ(read("in"), (Rows{{2, 2, 1}}));
}

TEST_F(Area, Refusals) {
    image("in", {{1}});
    image("nodata", {{1}});
    std::filesystem::remove(wd / "nodata.kuv");
    struct Case {
        AreaOptions options;
        const char* message;
        const char* title;
    };
    // The wording differs by mode, "an image" for the image and "a image" for the report, and a
    // name of one blank is refused like an empty one.
    const Case cases[] = {
        {{"in", "", true, false},
         "It is necessary to enter an image or output name.",
         kTitleErrorLowerHas},
        {{"", "out", true, false},
         "It is necessary to enter an image or output name.",
         kTitleErrorLowerHas},
        {{" ", "", false, false},
         "It is necessary to enter a image or output name.",
         kTitleErrorLowerHas},
        {{"none", "out", true, false}, kDemMissing, kTitleError},
        {{"nodata", "out", true, false}, "Image file does not exist.", kTitleError},
    };
    for (const Case& c : cases) {
        rec.clear();
        AreaOptions o = c.options;
        bool accepted = false;
        // The callback marks that the options were accepted, so a refusal must come before it,
        // with no status left showing.
        EXPECT_FALSE(runArea(o, [&] { accepted = true; }));
        EXPECT_FALSE(accepted);
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(rec.messages[0].title, c.title);
        EXPECT_FALSE(rec.statusVisible());
        EXPECT_FALSE(exists("out"));
    }
}

// The range 0 to 1e9 spans 1,000,000,001 classes, yet four entries are held. Storage follows the
// classes that occur and not the span.
TEST(ClassAreas, AStrayValueCostsOneEntry) {
    const ClassAreas a = classAreas(gridFromRows({{0, 1, 999999, 1e9f}}));
    EXPECT_EQ(a.counts.size(), 4u);
    EXPECT_EQ(a.classes, 1000000001);
}

}  // namespace
}  // namespace kuv::test
