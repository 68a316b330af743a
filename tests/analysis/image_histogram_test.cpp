// Image Histogram: the bin layout, the counts against the rule applied cell by
// cell, the chart, and the run's checks, messages and chart.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_fixture.h"
#include "analysis/image_histogram.h"
#include "analysis/run_histogram.h"
#include "raster/chart_drawing.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"

namespace kuv {
namespace {

// Checks the histogram in layers: histogramLayout turns a range and a bin size into a number of
// bins, histogramCounts fills them, histogramChart draws them, and runHistogram ties these steps
// to typed entries and messages. The counting tests use small grids with counts worked out by
// hand, then random grids against plainCounts, a direct loop over the cells. The HistogramRun
// fixture installs a chart opener that collects charts instead of showing them, and reads
// messages, status and progress from the recorder rec. A layout comes first in each path, since
// both the counts and the chart are built from it.
BorderedGrid gridOf(int cols, int rows, const std::vector<float>& values) {
    return test::gridFromValues(cols, rows, values);
}

// The counting rule as the tool states it, cell by cell, with the bin kept
// within the table.
std::vector<std::int32_t> plainCounts(const BorderedGrid& image, const BorderedGrid* mask,
                                      float maskValue, const HistogramLayout& l, bool cumulative) {
    // Needs a layout with at least one bin; a refused layout has numBins 0, and the clamp below
    // would then have no valid bin to point to.
    std::vector<std::int32_t> counts(static_cast<std::size_t>(l.numBins), 0);
    // Cells are addressed from 1, column first.
    for (int r = 1; r <= image.rows(); ++r)
        for (int c = 1; c <= image.cols(); ++c) {
            const float v = image(c, r);
            // Written as a negated "inside" test so that NaN, which fails both comparisons, is
            // skipped as well. Both ends of the range count as inside.
            if (!(v >= l.lowest && v <= l.highest)) continue;
            // Mask values are compared exactly, and without a mask each cell in range counts.
            if (mask && (*mask)(c, r) != maskValue) continue;
            // The steps stay separate and in float on purpose: divide, add 1, then floor. Adding 1
            // can round up to the next whole number, so flooring the quotient first, or working in
            // double, would put some cells in another bin than this rule does.
            const float q = std::fabs(v - l.lowest) / l.binSize;
            const float s = q + 1.0f;
            int k = static_cast<int>(std::floor(s));
            // Bins are numbered from 1. The upper limit catches a sum that was rounded past the
            // last bin, and k − 1 then stays within the vector.
            k = std::min(std::max(k, 1), l.numBins);
            ++counts[static_cast<std::size_t>(k - 1)];
        }
    // Turns the counts into running totals in place, from left to right: {4, 1, 1, 1, 1} becomes
    // {4, 5, 6, 7, 8}.
    if (cumulative)
        for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    return counts;
}

TEST(HistogramLayout, AnExactMultipleGetsOneBinMore) {
    const HistogramLayout a = histogramLayout(0, 100, 1);
    EXPECT_EQ(a.numBins, 101);
    EXPECT_EQ(a.upperEdge, 101.0f);
    // The number of bins is ⌊(highest − lowest) / bin⌋ + 1, here ⌊3.33⌋ + 1 = 4, and the upper
    // edge is 0 + 4 · 3 = 12. The extra bin gives the highest value a place when the range is an
    // exact multiple of the bin size.
    const HistogramLayout b = histogramLayout(0, 10, 3);
    EXPECT_EQ(b.numBins, 4);
    EXPECT_EQ(b.upperEdge, 12.0f);
    // The cap: a quotient of 1,000,000 would need 1,000,001 bins.
    EXPECT_EQ(histogramLayout(0, 999999.9f, 1).numBins, 1000000);
    // Zero bins is how a layout reports that it would pass the cap; callers must test for it
    // before counting.
    EXPECT_EQ(histogramLayout(0, 1000000, 1).numBins, 0);
    EXPECT_EQ(histogramLayout(0, 2000000, 1).numBins, 0);
    // The quotient of 2e30 is far beyond the range of int. It has to be compared with the cap
    // while still a floating-point number, because converting it first is undefined in C++.
    EXPECT_EQ(histogramLayout(-1e30f, 1e30f, 1).numBins, 0);
}

TEST(HistogramCounts, BinsFromTheLowestValueToTheHighest) {
    std::vector<float> v(101);
    std::iota(v.begin(), v.end(), 0.0f);
    const BorderedGrid g = gridOf(101, 1, v);
    const std::vector<std::int32_t> counts =
        histogramCounts(g, nullptr, 1, histogramLayout(0, 100, 1), false);
    ASSERT_EQ(counts.size(), 101u);
    // Every bin holds one value; the last, [100, 101), only the cells of 100.
    for (std::int32_t n : counts) EXPECT_EQ(n, 1);

    // Bin 3 over 0..10: 10 goes to bin 4; the lowest to bin 1; values
    // outside the range are skipped, whatever they hold.
    const BorderedGrid h = gridOf(4, 2, {0, 2.9f, 3, 10, -0.5f, 10.5f, 999999, 6});
    // 0 and 2.9 fall in [0, 3), 3 in [3, 6), 6 in [6, 9) and 10 in [9, 12). The values −0.5, 10.5
    // and 999999 are outside 0 to 10; 10.5 is left out although the last bin reaches to 12.
    EXPECT_EQ(histogramCounts(h, nullptr, 1, histogramLayout(0, 10, 3), false),
              (std::vector<std::int32_t>{2, 1, 1, 1}));
}

TEST(HistogramCounts, ATopValueWhoseBinWouldPassTheTableIsKeptInTheLast) {
    // |v − lowest| / bin + 1 rounds up to 524289 in single precision, one
    // past numBins = ⌊524287.96875⌋ + 1 = 524288.
    const float top = 524287.96875f;
    // Confirms the rounding before relying on it. The exact sum 524288.96875 lies halfway between
    // two floats, which are 0.0625 apart at this size, and the tie goes up to 524289.
    ASSERT_EQ(std::floor(top / 1.0f + 1.0f), 524289.0f);
    const HistogramLayout l = histogramLayout(0, top, 1);
    ASSERT_EQ(l.numBins, 524288);
    const BorderedGrid g = gridOf(3, 1, {top, 0, 524287.0f});
    const std::vector<std::int32_t> counts = histogramCounts(g, nullptr, 1, l, false);
    EXPECT_EQ(counts.front(), 1);
    // Both 524287 and the top value land in bin 524288. Without the limit, the top value would be
    // written one place past the end of the table.
    EXPECT_EQ(counts.back(), 2);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 3);
}

TEST(HistogramCounts, CumulativeCountsNeverFallAndEndAtTheCount) {
    const BorderedGrid g = gridOf(3, 3, {5, 1, 1, 7, 3, 9, 2, 2, 20});
    // The range 1 to 9 with bin 2 gives five bins holding 4, 1, 1, 1 and 1 cells before summing.
    // The 20 is out of range, so the totals end at 8, not at the nine cells of the grid.
    const std::vector<std::int32_t> counts =
        histogramCounts(g, nullptr, 1, histogramLayout(1, 9, 2), true);
    ASSERT_EQ(counts.size(), 5u);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_EQ(counts.back(), 8);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{4, 5, 6, 7, 8}));
}

TEST(HistogramCounts, OnlyCellsUnderTheMaskValue) {
    const BorderedGrid g = gridOf(3, 2, {1, 2, 3, 4, 5, 6});
    const BorderedGrid m = gridOf(3, 2, {1, 2, 2, 1, 2, 1});
    // The mask holds 2 over the values 2, 3 and 5, so only bins 2, 3 and 5 of the six are filled.
    EXPECT_EQ(histogramCounts(g, &m, 2, histogramLayout(1, 6, 1), false),
              (std::vector<std::int32_t>{0, 1, 1, 0, 1, 0}));
}

TEST(HistogramCounts, TheSplitCountsEqualTheRuleCellByCell) {
    std::mt19937 gen(49);
    std::uniform_real_distribution<float> value(-20.0f, 120.0f);
    std::uniform_int_distribution<int> pick(0, 19);
    // The widths run from a single column to 129 and include odd ones as well as 4 and 64, so that
    // row ends fall at different places if cells are handled in groups.
    for (const int cols : {1, 3, 4, 7, 64, 129}) {
        const int rows = 37;
        // Values from −20 to 120 overshoot the ranges below on both sides, so the range test is
        // exercised along with the binning.
        std::vector<float> v(static_cast<std::size_t>(cols * rows)), m(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            const int p = pick(gen);
            // Runs of one value, whole numbers on bin edges, no-data codes
            // and values that are no number among the rest.
            v[i] = p == 0   ? NAN
                   : p == 1 ? 999999.0f
                   : p < 6  ? 37.0f
                   : p < 9  ? static_cast<float>(pick(gen) * 5)
                            : value(gen);
            // Gives mask values 0, 1 and 2; about a third of the cells lie under the value 1 used
            // below.
            m[i] = static_cast<float>(pick(gen) % 3);
        }
        const BorderedGrid g = gridOf(cols, rows, v);
        const BorderedGrid mk = gridOf(cols, rows, m);
        // The layouts have 101, 150, 4 and 1 bins. The step 0.7 has no exact binary form, 10 to 20
        // leaves most values out, and a bin of 1000 puts the whole range in one bin.
        for (const HistogramLayout& l :
             {histogramLayout(0, 100, 1), histogramLayout(-5.5f, 99.25f, 0.7f),
              histogramLayout(10, 20, 3), histogramLayout(0, 100, 1000)}) {
            // The full vectors are compared, so a cell moved to a neighbouring bin is noticed even
            // when the total is right.
            for (bool cumulative : {false, true}) {
                EXPECT_EQ(histogramCounts(g, nullptr, 1, l, cumulative),
                          plainCounts(g, nullptr, 1, l, cumulative))
                    << cols << " " << l.binSize;
                EXPECT_EQ(histogramCounts(g, &mk, 1, l, cumulative),
                          plainCounts(g, &mk, 1, l, cumulative))
                    << cols << " " << l.binSize;
            }
        }
    }
}

// Keeps the order of the items, which lets the tests name a label by its position; get_if returns
// null for items of another kind.
std::vector<ChartDrawing::Text> textsOf(const ChartDrawing& d) {
    std::vector<ChartDrawing::Text> out;
    for (const ChartDrawing::Item& item : d.items)
        if (const auto* t = std::get_if<ChartDrawing::Text>(&item)) out.push_back(*t);
    return out;
}

TEST(HistogramChart, ScaleBarsAxesAndLabels) {
    const HistogramLayout l = histogramLayout(0, 100, 1);
    std::vector<std::int32_t> counts(101, 2);
    // One bin stands out, so the largest count is 12 and not the 2 of the others.
    counts[40] = 12;
    const ChartDrawing d = histogramChart(counts, l, 0, 1, "my dem");
    EXPECT_EQ(d.caption, "Image Histogram: my dem");
    EXPECT_EQ(d.widthTwips, 6000);
    EXPECT_EQ(d.heightTwips, 6000);
    // W = 101: the scale from lowest − 0.15 W over 1.2 W, and from
    // −maxBin / 9 over maxBin · 4 / 3.
    EXPECT_DOUBLE_EQ(d.scale.left, -0.15 * 101);
    EXPECT_DOUBLE_EQ(d.scale.width, 1.2 * 101);
    EXPECT_DOUBLE_EQ(d.scale.top, -12.0 / 9);
    // The y axis points down: counts grow from the base line at y = 12 towards 0. The scale runs
    // from −1.33 to 14.67 and leaves room under the base line for the labels at 12.24 and 13.32.
    EXPECT_DOUBLE_EQ(d.scale.height, 16.0);
    ASSERT_FALSE(d.items.empty());
    const auto* bars = std::get_if<ChartDrawing::Bars>(&d.items.front());
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->numBins, 101);
    EXPECT_EQ(bars->lowLimit, 0.0);
    EXPECT_EQ(bars->barInt, 1.0);
    EXPECT_EQ(bars->maxBin, 12.0);
    EXPECT_EQ(bars->counts, counts);
    // The order of items is part of the contract: the bars first, then the base line, then the
    // vertical axis.
    const auto* base = std::get_if<ChartDrawing::Line>(&d.items[1]);
    const auto* axis = std::get_if<ChartDrawing::Line>(&d.items[2]);
    ASSERT_TRUE(base && axis);
    EXPECT_EQ(base->x2, 101.0);
    EXPECT_EQ(base->y1, 12.0);
    EXPECT_EQ(axis->y2, 0.0);
    const std::vector<ChartDrawing::Text> t = textsOf(d);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].text, "0");
    EXPECT_DOUBLE_EQ(t[0].y, 1.02 * 12);
    EXPECT_EQ(t[1].text, "101");  // the upper edge
    // Shifted left by 5 % of the width, to 95.95, so that the label starts before the end of the
    // axis at 101.
    EXPECT_DOUBLE_EQ(t[1].x, 101 - 0.05 * 101);
    EXPECT_EQ(t[2].text, "0");
    EXPECT_EQ(t[3].text, "12");
    EXPECT_DOUBLE_EQ(t[3].x, -0.1 * 101);
    EXPECT_EQ(t[4].text, "Bin Size: 1   Number of Bins: 101");
    EXPECT_DOUBLE_EQ(t[4].y, 1.11 * 12);

    // (2.9 − 0.5) / 1.25 = 1.92 gives ⌊1.92⌋ + 1 = 2 bins. The label states the upper edge reached
    // by those bins, 3, and not the highest value entered, 2.9.
    const ChartDrawing e =
        histogramChart({3, 0, 1}, histogramLayout(0.5f, 2.9f, 1.25f), 0.5f, 1.25f, "x");
    EXPECT_EQ(textsOf(e)[1].text, "3");  // 0.5 + 1.25 × 2
    EXPECT_EQ(textsOf(e)[4].text, "Bin Size: 1.25   Number of Bins: 2");
}

// The run with the recording host, the charts it shows caught.
class HistogramRun : public test::AnalysisFixture, public ::testing::Test {
  protected:
    HistogramRun() {
        // The opener captures this fixture and outlives each single run, so the destructor has to
        // take it out again. Otherwise a later chart would be pushed into a destroyed object.
        setChartOpener([this](const ChartDrawing& d) { charts.push_back(d); });
        image("dem", {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 999999}});
        image("mask", {{1, 2, 1, 2}, {1, 2, 1, 2}, {2, 2, 2, 2}});
        image("small", {{1, 2}, {1, 2}});
    }
    ~HistogramRun() override { setChartOpener(nullptr); }

    // A set of entries that passes the checks; each test changes only what it is about. The
    // numbers are texts because the run parses them as typed.
    HistogramOptions options(const std::string& bin = "1.0", const std::string& lo = "0",
                             const std::string& hi = "10") {
        HistogramOptions o;
        o.imageName = "dem";
        o.binSizeText = bin;
        o.lowestText = lo;
        o.highestText = hi;
        return o;
    }
    bool run(HistogramOptions o) {
        accepted = false;
        return runHistogram(o, [this] { accepted = true; });
    }
    // Relies on the bars being the first item; std::get throws if they are not. The reference
    // points into d, so the chart must stay in place while the counts are in use.
    const std::vector<std::int32_t>& barsOf(const ChartDrawing& d) {
        return std::get<ChartDrawing::Bars>(d.items.front()).counts;
    }
    std::vector<ChartDrawing> charts;
    bool accepted = false;
};

TEST_F(HistogramRun, ChartsTheCountsWithItsStatusAndProgress) {
    ASSERT_TRUE(run(options("2", "0", "10")));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(rec.messages.empty());
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].caption, "Image Histogram: dem");
    // 999999 lies outside the range and is not counted.
    EXPECT_EQ(barsOf(charts[0]), (std::vector<std::int32_t>{2, 2, 2, 2, 2, 1}));
    EXPECT_EQ(statusTexts(), (std::vector<std::string>{"Running: Image Histogram (pre-processing)",
                                                       "Running: Image Histogram"}));
    EXPECT_FALSE(rec.statusVisible());
    EXPECT_EQ(rec.progressValues.size(), 3u);
    EXPECT_FALSE(rec.progressVisible());

    // With the mask value 2, cumulative, the name as typed in the caption.
    charts.clear();
    // The range 0 to 999999 with bin 1 needs exactly 1,000,000 bins, the most the cap allows, and
    // brings the cell of 999999 into the last one.
    HistogramOptions o = options("1", "0", "999999");
    o.imageName = (wd.path() / "dem").string();
    o.useMask = true;
    o.maskName = "mask";
    o.maskValueText = "2";
    o.cumulative = true;
    ASSERT_TRUE(run(o)) << ::testing::PrintToString(rec.messageTexts());
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].caption, "Image Histogram: " + o.imageName);
    // Under the mask value 2 lie 1, 3, 5, 7, 8, 9, 10 and 999999. The totals are therefore 0 at
    // bin 0, 1 after the value 1, 2 after 3, 7 once 10 has passed, and 8 at the end.
    const std::vector<std::int32_t>& c = barsOf(charts[0]);
    ASSERT_EQ(c.size(), 1000000u);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 1);
    EXPECT_EQ(c[3], 2);
    EXPECT_EQ(c[11], 7);
    EXPECT_EQ(c.back(), 8);  // 1, 3, 5, 7, 8, 9, 10 and 999999
}

TEST_F(HistogramRun, EntriesAreRefusedBeforeAnythingIsRead) {
    struct Case {
        const char* what;
        HistogramOptions o;
        const char* title;
        const char* text;
    };
    // Starts from entries that pass and changes one aspect, so the message seen can only come from
    // that change.
    const auto with = [this](auto change) {
        HistogramOptions o = options();
        change(o);
        return o;
    };
    // Covers the numbers, then the mask entries, then the files. A lone minus and "1.2.3" count as
    // no entry at all and get the same message as a blank box, and a range of 0 to 0 is refused
    // because the lowest value must be strictly less.
    const std::vector<Case> cases = {
        {"no name", with([](auto& o) { o.imageName = "  "; }), kTitleErrorLowerHas,
         "It is necessary to enter an image name."},
        {"no bin", with([](auto& o) { o.binSizeText = " "; }), kTitleErrorLowerHas,
         "It is necessary to enter the interval."},
        {"a lone minus", with([](auto& o) { o.lowestText = "-"; }), kTitleErrorLowerHas,
         "It is necessary to enter the interval."},
        {"two points", with([](auto& o) { o.highestText = "1.2.3"; }), kTitleErrorLowerHas,
         "It is necessary to enter the interval."},
        {"equal range", with([](auto& o) { o.highestText = "0"; }), kTitleOccured,
         "Lowest value must be less than the highest."},
        {"bin 0", with([](auto& o) { o.binSizeText = "0"; }), kTitleError,
         "The bin size must be greater than 0."},
        {"negative bin", with([](auto& o) { o.binSizeText = "-1"; }), kTitleError,
         "The bin size must be greater than 0."},
        {"2,000,000 bins", with([](auto& o) { o.highestText = "2000000"; }), kTitleError,
         "The bin size gives more than 1000000 bins; choose a larger bin size."},
        {"no mask name", with([](auto& o) { o.useMask = true, o.maskValueText = "1"; }),
         kTitleOccured, "Masking image not specified."},
        {"no mask value", with([](auto& o) { o.useMask = true, o.maskName = "mask"; }),
         kTitleOccured, "Masking value not specified."},
        {"mask value no number",
         with([](auto& o) { o.useMask = true, o.maskName = "mask", o.maskValueText = "x"; }),
         kTitleOccured, "Masking value not specified."},
        {"no image", with([](auto& o) { o.imageName = "nothing"; }), kTitleError,
         "Image does not exist."},
        {"a missing folder",
         with([this](auto& o) { o.imageName = (wd.path() / "no/dem").string(); }), kTitleError,
         "Image does not exist."},
        {"no mask image",
         with([](auto& o) { o.useMask = true, o.maskName = "nothing", o.maskValueText = "1"; }),
         kTitleError, "Masking image does not exist."},
        {"mask of another size",
         with([](auto& o) { o.useMask = true, o.maskName = "small", o.maskValueText = "1"; }),
         kTitleError, "Image and masking image must have the same dimensions."},
    };
    for (const Case& c : cases) {
        rec.clear();
        EXPECT_FALSE(run(c.o)) << c.what;
        EXPECT_FALSE(accepted) << c.what;
        // The lines below index messages[0], so a missing message has to end the test here.
        ASSERT_EQ(rec.messages.size(), 1u) << c.what;
        EXPECT_EQ(rec.messages[0].text, c.text) << c.what;
        EXPECT_EQ(rec.messages[0].title, c.title) << c.what;
        EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation) << c.what;
        EXPECT_TRUE(rec.statusEvents.empty()) << c.what;
    }
    // rec.clear() does not touch the charts, so this one check covers all the cases above.
    EXPECT_TRUE(charts.empty());
}

TEST_F(HistogramRun, NoCellCountedEndsWithItsMessageAndNoChart) {
    // Two ways to count nothing: a range that no cell falls in, and a mask value that no mask cell
    // holds. Both end in the same message, and only after the callback, since the cells must be
    // read to find out.
    for (bool masked : {false, true}) {
        rec.clear();
        HistogramOptions o = options("1", "20", "30");
        if (masked) {
            o = options("1", "0", "10");
            o.useMask = true;
            o.maskName = "mask";
            o.maskValueText = "3";
        }
        EXPECT_FALSE(run(o)) << masked;
        EXPECT_TRUE(accepted);
        EXPECT_EQ(rec.messageTexts(),
                  std::vector<std::string>{"Image does not contain any cells with Mask value."});
        EXPECT_FALSE(rec.statusVisible());
    }
    EXPECT_TRUE(charts.empty());
}

TEST_F(HistogramRun, AFailedReadStopsTheRun) {
    // A data file shorter than the header says is never counted as zeros.
    test::writeTextFile(wd / "dem.kuv", "abcd");
    EXPECT_FALSE(run(options()));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{kFileNotRead});
    EXPECT_TRUE(charts.empty());
    EXPECT_FALSE(rec.statusVisible());
}

TEST_F(HistogramRun, ThePresetTakesTheHeadersRange) {
    // The extremes are neither first nor last in reading order by accident of layout: −2.5 opens
    // the grid, while 12.25 sits in the second row.
    image("range", {{-2.5f, 3}, {12.25f, 0.1f}});
    const std::optional<HistogramRange> r = histogramRangePreset(path("range"));
    ASSERT_TRUE(r);
    // The preset returns texts, ready for the entry boxes, written without padding zeros.
    EXPECT_EQ(r->lowest, "-2.5");
    EXPECT_EQ(r->highest, "12.25");
    EXPECT_TRUE(rec.messages.empty());
    // A missing image yields no range and one message, so a caller has to test the result before
    // using it.
    EXPECT_FALSE(histogramRangePreset(path("nothing")));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"Image file does not exist."});
}

}  // namespace
}  // namespace kuv
