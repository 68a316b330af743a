// Hypsometric analysis: the classes, curve and integral, the report and the
// chart, and the run procedure's refusals with the recording host.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "hydrology/hypsometric_analysis.h"
#include "hydrology/run_hypsometric.h"
#include "raster/chart_drawing.h"
#include "raster/message_texts.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"

namespace kuv::test {
namespace {

using Lines = std::vector<std::string>;

// Splits on CRLF and keeps only pieces that end in one, so text after the last CRLF is dropped and
// empty lines between two breaks stay as empty strings. That keeps the indexes used below fixed.
Lines linesOf(const std::string& text) {
    Lines lines;
    for (std::size_t p = 0, q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
        lines.push_back(text.substr(p, q - p));
    return lines;
}

// Shared setup for the tests that go through runHypsometric: text reports arrive in rec, and chart
// drawings are caught in charts instead of being opened.
class Hypsometric : public ::testing::Test, public AnalysisFixture {
  protected:
    Hypsometric() {
        setChartOpener([this](const ChartDrawing& d) { charts.push_back(d); });
    }
    // The opener captures this, so it is taken away before the fixture dies; otherwise a later
    // chart would write through a dangling pointer.
    ~Hypsometric() override { setChartOpener({}); }

    // A run with text output (and the chart when asked); the report lines.
    Lines report(const Rows& dem, const Rows* mask = nullptr, const std::string& value = "",
                 double cellSize = 1.0, bool chart = false) {
        image("dem", dem, cellSize);
        HypsometricOptions o{"dem", chart, true, mask != nullptr, "", value};
        if (mask) {
            image("mask", *mask, cellSize);
            o.txtMask = "mask";
        }
        // One test may call report() several times, so what an earlier run recorded is dropped
        // first; the count of one report below then speaks for this run alone.
        rec.clear();
        charts.clear();
        EXPECT_TRUE(runHypsometric(o));
        EXPECT_EQ(rec.reports.size(), 1u);
        // ASSERT macros need a void function, so a missing report is noted by EXPECT and answered
        // with no lines. Callers check the size before they index.
        if (rec.reports.empty()) return {};
        EXPECT_EQ(rec.reports[0].title, "") << "the report window's default caption";
        return linesOf(rec.reports[0].text);
    }
    std::vector<ChartDrawing> charts;
};

TEST_F(Hypsometric, WithoutAMask) {
    const Lines l = report({{10, 20}, {30, 40}}, nullptr, "", 5.0);
    // Ten heading lines, then one line for each of the classes 0 to 100, so class k stands at l[10
    // + k].
    ASSERT_EQ(l.size(), 10u + 101u);
    // Four cells of 5 by 5 give the area of 100. The cells fall in classes 0, 33, 67 and 100. The
    // proportions of the 101 classes add up to 51; the trapezoids count the two end values (1.00
    // and 0.25) by half, so 51 - 0.625 = 50.375, shown as 50.38%.
    EXPECT_EQ(
        Lines(l.begin(), l.begin() + 10),
        (Lines{"Hypsometric Analysis", "", "Basin Number: 1", "Basin Relief: 30.0",
               "Basin Area: 100.0", "Hypsometric Integral: 50.38%", "",
               "Proportion of\tProportion of", "Basin Relief\tBasin Area", std::string(45, '-')}));
    EXPECT_EQ(l[10], "0.00\t\t1.00") << "the lowest cell in class 0";
    EXPECT_EQ(l[110], "1.00\t\t0.25") << "the highest cell in class 100";
    // l[43] is class 33, which still counts the cell of 20 and so has three of four cells at or
    // above it; from class 34 on only 30 and 40 are left.
    EXPECT_EQ(l[43], "0.33\t\t0.75");
    EXPECT_EQ(l[44], "0.34\t\t0.50") << "20 is at 0.33, 30 at 0.67";
}

TEST_F(Hypsometric, EqualClassesGiveHalfAndAHundredth) {
    // One cell in each of the 101 classes. The proportions add up to 51, less half of 1 and half
    // of 1/101, which gives 50.495 and prints as 50.50.
    Rows dem(1, std::vector<float>(101));
    for (int k = 0; k <= 100; ++k) dem[0][k] = static_cast<float>(k);
    const Lines l = report(dem);
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[5], "Hypsometric Integral: 50.50%");
}

TEST_F(Hypsometric, TheBasinOfAMask) {
    // Basin 3 is two cells apart; the rest of the DEM does not count.
    const Rows mask = {{3, 0, -2, 3}, {0, 0, 0, -2}};
    const Rows dem = {{100, 0, 999, 200}, {5, 5, 5, 7}};
    const Lines l = report(dem, &mask, "3", 2.0, true);
    // Only the 100 and the 200 lie under a 3 in the mask: relief 100, and two cells of 2 by 2 make
    // the area of 8. The 999 would show up in the relief if the mask were ignored.
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[2], "Basin Number: 3");
    EXPECT_EQ(l[3], "Basin Relief: 100.0") << "relief from the basin's own cells";
    EXPECT_EQ(l[4], "Basin Area: 8.0");
    EXPECT_EQ(charts.size(), 1u) << "report and chart in one run";
    EXPECT_EQ(report(dem, &mask, "-2")[2], "Basin Number: -2");
    // Cells that are not finite outside the basin take no part either.
    const float inf = std::numeric_limits<float>::infinity();
    const Rows holed = {{100, inf, std::nanf(""), 200}, {-inf, 5, 5, 7}};
    EXPECT_EQ(report(holed, &mask, "3"), report(dem, &mask, "3"));
}

// The passes as one scan of the rows states them, cell by cell.
basin::Hypsometry plainPasses(const LegacyGrid<float>& dem, const LegacyGrid<float>* mask,
                              double basinValue, float gridRes) {
    // The reference result for the comparison below, kept to one thread and plain loops. It relies
    // on the starting zMin and zMax of a new Hypsometry giving way to the first cell.
    basin::Hypsometry h;
    h.basinValue = basinValue;
    // Without a mask every cell belongs to the basin, whatever basinValue is.
    const auto in = [&](int r, int c) {
        return !mask || static_cast<double>((*mask)(r, c)) == basinValue;
    };
    for (int r = 1; r <= dem.rows(); ++r)
        for (int c = 1; c <= dem.cols(); ++c) {
            if (!in(r, c)) continue;
            const double z = dem(r, c);
            h.cells += 1.0;
            // The strict comparison keeps the first of equal lowest cells. As -0 and 0 compare
            // equal, the sign of zMin is that of the zero met first in row order.
            if (z < h.zMin) h.zMin = z;
            if (z > h.zMax) h.zMax = z;
        }
    h.area = h.cells * static_cast<double>(gridRes) * static_cast<double>(gridRes);
    // An empty or flat basin would divide by zero below, so it returns with cells, extremes and
    // area set but the classes and the integral untouched.
    if (h.cells == 0.0 || h.zMax == h.zMin) return h;
    for (int r = 1; r <= dem.rows(); ++r)
        for (int c = 1; c <= dem.cols(); ++c) {
            if (!in(r, c)) continue;
            const double rel = (static_cast<double>(dem(r, c)) - h.zMin) / (h.zMax - h.zMin);
            // The inner rounding finds the whole percent, the outer one repairs the trip through
            // the fraction: 29 / 100.0 * 100.0 gives slightly less than 29 in doubles, and the
            // cast to an index would cut it to 28.
            const double k = nearestEven(nearestEven(rel * 100.0) / 100.0 * 100.0);
            // A NaN fails both comparisons, so it is never cast to an index.
            if (k >= 0.0 && k <= 100.0) h.count[static_cast<std::size_t>(k)] += 1.0;
        }
    // Class 100 has nothing above it and starts the running sum; the loop must go downwards
    // because each class adds its own share to the one above.
    h.above[100] = h.count[100] / h.cells;
    for (int k = 99; k >= 0; --k) {
        h.above[k] = h.above[k + 1] + h.count[k] / h.cells;
        // One trapezoid between neighbouring classes, 0.01 of the relief wide; the sum becomes a
        // percentage after the loop.
        h.integral += (h.above[k + 1] + h.above[k]) / 2.0 * 0.01;
    }
    h.integral *= 100.0;
    return h;
}

// The passes over row strips with one thread, two and all against the
// plain scan, on a row, a column, a flat grid, a grid with -0 and 0 as its
// lowest cells, and random reliefs with and without a mask; the progress is
// every row's fraction in order, twice.
TEST(HypsometricPasses, OneTwoAndAllThreadsEqualThePlainScan) {
    // A fixed seed, so the generator yields the same sequence on every run.
    std::mt19937 gen(22104);
    std::uniform_real_distribution<float> z(-50.0f, 400.0f);
    std::uniform_int_distribution<int> basinOf(0, 3);
    struct Shape {
        const char* name;
        int rows, cols;
        bool flat, zeros;
    };
    for (const Shape& sh : std::vector<Shape>{{"one row", 1, 500, false, false},
                                              {"one column", 500, 1, false, false},
                                              {"flat", 60, 70, true, false},
                                              {"signed zeros", 80, 90, false, true},
                                              {"random", 300, 210, false, false}}) {
        LegacyGrid<float> dem(sh.rows, sh.cols, 0.0f), mask(sh.rows, sh.cols, -1.0f);
        for (int r = 1; r <= sh.rows; ++r)
            for (int c = 1; c <= sh.cols; ++c) {
                // Rounding to quarters gives values a float holds exactly and makes ties between
                // cells likely, also across rows.
                dem(r, c) = sh.flat ? 12.5f : std::round(z(gen) * 4.0f) / 4.0f;
                // Heights below zero are raised to 0 or -0 by turns like a chessboard, so both
                // zeros compete for the lowest cell in different rows.
                if (sh.zeros) dem(r, c) = std::max(dem(r, c), (r + c) % 2 ? 0.0f : -0.0f);
                mask(r, c) = static_cast<float>(basinOf(gen));
            }
        const LegacyGrid<float>* masks[2] = {nullptr, &mask};
        for (const LegacyGrid<float>* m : masks)
            for (const int threads : {1, 2, 0}) {
                // The thread count holds for this round of the loop only; 0 stands for all
                // threads.
                speed::ScopedThreadCount count(threads);
                std::vector<float> progress;
                // The callback appends without a lock, so the progress calls must not overlap even
                // when several threads work.
                const basin::Hypsometry fast = basin::hypsometricAnalysis(
                    dem, m, m ? 2.0 : 1.0, 2.5f, [&](float f) { progress.push_back(f); });
                const basin::Hypsometry plain = plainPasses(dem, m, m ? 2.0 : 1.0, 2.5f);
                const std::string what = std::string(sh.name) + (m ? ", mask" : "") + ", threads " +
                                         std::to_string(threads);
                EXPECT_EQ(basin::hypsometricReport(fast), basin::hypsometricReport(plain)) << what;
                EXPECT_EQ(fast.count, plain.count) << what;
                // EXPECT_EQ takes -0 and 0 as equal, so the sign is compared by itself. Strips
                // joined in the wrong order could report the other zero.
                EXPECT_EQ(std::signbit(fast.zMin), std::signbit(plain.zMin)) << what;
                EXPECT_EQ(fast.zMin, plain.zMin) << what;
                EXPECT_EQ(fast.zMax, plain.zMax) << what;
                std::vector<float> expected;
                // An empty or flat basin ends after the pass for the extremes, so its progress
                // runs through the rows once.
                const int passes = plain.cells == 0.0 || plain.zMax == plain.zMin ? 1 : 2;
                for (int p = 0; p < passes; ++p)
                    for (int r = 1; r <= sh.rows; ++r)
                        expected.push_back(static_cast<float>(r) / static_cast<float>(sh.rows));
                EXPECT_EQ(progress, expected) << what;
            }
    }
}

TEST_F(Hypsometric, TheChart) {
    const Lines l = report({{10, 20}, {30, 40}}, nullptr, "", 1.0, true);
    ASSERT_GE(l.size(), 6u);
    ASSERT_EQ(charts.size(), 1u);
    const ChartDrawing& d = charts[0];
    EXPECT_EQ(d.caption, "dem");
    EXPECT_EQ(d.widthTwips, 6000);
    EXPECT_EQ(d.heightTwips, 6000);
    EXPECT_EQ(d.scale.left, -0.25);
    EXPECT_EQ(d.scale.top, -0.25);
    EXPECT_EQ(d.scale.width, 1.5);
    EXPECT_EQ(d.scale.height, 1.5);
    // 2 axes, 12 + 12 ticks, 1 + 6 + 1 + 6 + 18 + 1 texts, 100 curve lines.
    ASSERT_EQ(d.items.size(), 2u + 24u + 33u + 100u);
    const auto* first = std::get_if<ChartDrawing::Line>(&d.items[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->y2, -0.1);
    const auto* integral = std::get_if<ChartDrawing::Text>(&d.items[26]);
    ASSERT_TRUE(integral);
    // The chart must show the integral with the same wording and rounding as the report line.
    EXPECT_EQ(integral->text, l[5]);
    EXPECT_EQ(integral->x, 0.1);
    std::string letters;
    // This axis title is drawn letter by letter, one text item each. std::get throws if an item is
    // not a text, which also fails the test.
    for (std::size_t i = 40; i < 58; ++i) letters += std::get<ChartDrawing::Text>(d.items[i]).text;
    EXPECT_EQ(letters, "ProportionofRelief");
    const auto& title = std::get<ChartDrawing::Text>(d.items[58]);
    EXPECT_EQ(title.text, "Hypsometric Analysis: dem");
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.fontSize, 10.0);
    EXPECT_FALSE(std::get<ChartDrawing::Text>(d.items[57]).bold);
    // The curve starts at the lowest class, the only one here with a proportion of 1.00; class 100
    // has 0.25. Its relief of 0.00 lies at y = 1.0, so y grows downwards.
    const auto& curve = std::get<ChartDrawing::Line>(d.items[59]);
    EXPECT_EQ(curve.colour.red, 255);
    EXPECT_EQ(curve.x1, 1.0);
    EXPECT_EQ(curve.y1, 1.0);
}

TEST_F(Hypsometric, Refusals) {
    image("dem", {{1, 2}});
    image("mask", {{1, 1}});
    image("wide", {{1, 1, 1}});
    image("flat", {{4, 4}});
    image("sizeless", {{1, 2}}, 0.0);  // north = south: "Basin Area: 0.0"
    // An infinite basin cell gave "Basin Relief: Infinity", a NaN one an
    // area of cells in no class.
    const float inf = std::numeric_limits<float>::infinity();
    image("high", {{1, inf}});
    image("sunk", {{-inf, 2}});
    image("holed", {{1, std::nanf(""), 3}});
    // The flag accepted tells whether the run called its callback before refusing. It stays false
    // for faults in the options, names, sizes or mask value, and is true for those that show only
    // in the cell values.
    struct Case {
        HypsometricOptions options;
        std::string message;
        std::string title;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {{" ", true, false, false, "", ""}, kNoDemOrOutputName, kTitleErrorLowerHas, false},
        {{"dem", false, false, false, "", ""}, "Please select an output type.", kTitleError, false},
        {{"nodem", true, false, false, "", ""}, kDemMissing, kTitleError, false},
        {{"dem", true, false, true, "mask", ""},
         "You must enter a value for the catchment in the mask file",
         kTitleError,
         false},
        {{"dem", true, false, true, "mask", "1x"}, "Invalid value", kTitleError, false},
        {{"dem", true, false, true, "nomask", "1"},
         "Mask file does not exist.",
         kTitleError,
         false},
        {{"dem", true, false, true, "wide", "1"}, kDimensionsDiffer, kTitleError, false},
        {{"dem", true, false, true, "mask", "nan"}, "Invalid value", kTitleError, false},
        {{"sizeless", true, false, false, "", ""}, kBadCellSize, kTitleError, false},
        {{"dem", true, true, true, "mask", "2"}, "The basin has no cells.", kTitleError, true},
        {{"flat", true, true, false, "", ""}, "The basin has no relief.", kTitleError, true},
        {{"high", true, true, false, "", ""}, kNotFinite, kTitleError, true},
        {{"sunk", true, true, false, "", ""}, kNotFinite, kTitleError, true},
        {{"holed", true, true, true, "wide", "1"}, kNotFinite, kTitleError, true},
    };
    for (const Case& c : cases) {
        rec.clear();
        charts.clear();
        HypsometricOptions o = c.options;
        bool accepted = false;
        EXPECT_FALSE(runHypsometric(o, [&] { accepted = true; })) << c.message;
        EXPECT_EQ(accepted, c.accepted) << c.message;
        // Exactly one message for each refusal; a second one would fail here too.
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{c.message});
        if (!rec.messages.empty()) {
            EXPECT_EQ(rec.messages[0].title, c.title);
        }
        EXPECT_TRUE(rec.reports.empty());
        EXPECT_TRUE(charts.empty());
        // The status display must be gone after a refusal, also when the run had already been
        // accepted.
        EXPECT_FALSE(rec.statusVisible());
    }
}

TEST_F(Hypsometric, AShortMaskIsNotRead) {
    image("dem", {{1, 2}});
    image("mask", {{1, 1}});
    // The file is cut after image() has written it, so the mask still exists and the run fails at
    // reading it, not with the message for a missing mask.
    std::filesystem::resize_file(wd / "mask.kuv", 4);
    HypsometricOptions o{"dem", true, true, true, "mask", "1"};
    EXPECT_FALSE(runHypsometric(o));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{kFileNotRead});
    // Both outputs were asked for, and neither may appear from a mask read only in part.
    EXPECT_TRUE(rec.reports.empty());
    EXPECT_TRUE(charts.empty());
}

}  // namespace
}  // namespace kuv::test
