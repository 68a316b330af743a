// Contrast stretch: the three methods on small images with the header range
// set as each case needs, the failures that write nothing, the status
// texts, and the dialog's run procedure's checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <vector>

#include "../conditioning/file_fixtures.h"
#include "analysis/contrast_stretch.h"
#include "analysis/run_stretch.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// Tests write the input with writeRow, run stretch, then read the result with output. The names
// "in" and "out" are fixed, so a second stretch in one test replaces the first result.
class Stretch : public ConditioningFiles {
  protected:
    // A one-row image with the header range lo..hi.
    void writeRow(const std::vector<float>& values, float lo, float hi) {
        writeDem("in", {values});
        // The header range is taken from lo and hi and not from the cells, so the two can
        // disagree. The tests with cells beyond the range, or with a range of one value, depend on
        // this.
        writeHeaderFile(dir / "in.dep", static_cast<int>(values.size()), 1, 1, 0,
                        static_cast<double>(values.size()), 0, lo, hi);
    }
    // The maximum comes before the minimum, in the order contrastStretch takes them:
    // stretch("linear", 255, 0) maps onto 0..255. s is the percentage cut from each end.
    bool stretch(const std::string& method, float maxValue, float minValue, float s = 1.0f,
                 bool includeZeros = true) {
        fs::path out = dir / "out.dep";
        return contrastStretch(dir / "in.dep", out, method, maxValue, minValue, s, includeZeros);
    }
    std::vector<float> output(int cols) { return readRows("out", cols)[0]; }
};

TEST_F(Stretch, LinearMapsTheHeaderRangeAndExtrapolatesBeyondIt) {
    writeRow({0, 50, 100, 120}, 0, 100);
    ASSERT_TRUE(stretch("linear", 255, 0));
    // 120 lies at 1.2 of the header range and isn't clipped: 1.2 * 255 = 306.
    EXPECT_EQ(output(4), (std::vector<float>{0, 127.5f, 255, 306}));
    // Maximum below minimum: the header minimum maps to minValue.
    ASSERT_TRUE(stretch("linear", 0, 255));
    // The same factor on a falling range: 255 + 1.2 * (0 - 255) = -51.
    EXPECT_EQ(output(4), (std::vector<float>{255, 127.5f, 0, -51}));
    // Equal output bounds are no error for the linear method: the factor becomes 0 and every cell
    // takes the one value.
    ASSERT_TRUE(stretch("linear", 7, 7));
    EXPECT_EQ(output(4), (std::vector<float>{7, 7, 7, 7}));
    const auto lines = headerLines("out");
    EXPECT_EQ(lines[0], "min:     7");
    EXPECT_EQ(lines[8], "data type:\tfloat");
}

TEST_F(Stretch, SaturationCutsTheTailsOfTheThousandBinDistribution) {
    writeRow({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 9);
    // Ten percent of ten cells is one cell, so the low cut-off falls at 0, and 90 percent is
    // reached at 8. The value 1 then becomes 1/8 of 100 = 12.5, and 9 is held to 100 like 8.
    ASSERT_TRUE(stretch("linear saturation", 100, 0, 10));
    EXPECT_EQ(output(10),
              (std::vector<float>{0, 12.5f, 25, 37.5f, 50, 62.5f, 75, 87.5f, 100, 100}));

    // Three extra zeros left out: the cumulation starts at bin 1.
    BorderedGrid in = gridFromRows({{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
    BorderedGrid out = BorderedGrid::withRing(13, 1);
    SaturationBins bins;
    // The percentages are taken of the nine cells that aren't zero: 1 makes 11.1 percent and sets
    // the low bin, 1/9 of the way up the thousand. 8 makes 88.9 percent, just short of 90, so the
    // high bin is that of 9. Of all 13 cells, 1 would make only 7.7 percent.
    ASSERT_TRUE(saturationStretch(in, out, {0, 9, 0, 100}, 10, false, {}, &bins));
    EXPECT_EQ(bins.lowBin, 111);
    EXPECT_EQ(bins.highBin, 999);
    const std::vector<float> got = interior(out);
    // Zeros left out of the count are still written, at the lower output bound. Cell 4 holds 1,
    // the low cut-off itself, and so gets the same value.
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[4], 0);
    EXPECT_EQ(got[12], 100);

    // Zeros counted like any value when the header minimum is not 0.
    in = gridFromRows({{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
    // The call still asks for zeros to be left out, but the header range starts at -1. Zero lies a
    // tenth of the way up -1..9, hence bin 100, and its four cells are 30.8 percent of 13, past
    // the 10 asked for.
    ASSERT_TRUE(saturationStretch(in, out, {-1, 9, 0, 100}, 10, false, {}, &bins));
    EXPECT_EQ(bins.lowBin, 100);

    // s = 0: lowBin the first bin, highBin the first later bin at 100 %.
    in = gridFromRows({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}});
    // The full 100 percent is reached only once the cell 9 is counted, and that one sits in the
    // last bin.
    ASSERT_TRUE(saturationStretch(in, out, {0, 9, 0, 100}, 0, true, {}, &bins));
    EXPECT_EQ(bins.lowBin, 0);
    EXPECT_EQ(bins.highBin, 999);
}

TEST_F(Stretch, SaturationOutsideZeroToFiftyIsRefusedWithNothingWritten) {
    writeRow({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 9);
    // 50 itself is refused because both cut-offs would fall at the same percentage, while 0, as
    // used above, is valid.
    for (float s : {50.0f, 60.0f, -1.0f, 150.0f}) {
        EXPECT_FALSE(stretch("linear saturation", 100, 0, s)) << s;
        EXPECT_FALSE(exists("out.dep")) << s;
    }
}

TEST_F(Stretch, HistogramEqualisesOntoTheWholeLevels) {
    writeRow({0, 1, 2, 3}, 0, 3);
    ASSERT_TRUE(stretch("histo", 4, 0));
    // Four cells share five levels, so one level, here 1, stays unused. The smallest value goes to
    // the lower bound and the largest to the upper.
    EXPECT_EQ(output(4), (std::vector<float>{0, 2, 3, 4}));
    ASSERT_TRUE(stretch("histo", 14, 10));
    // The same spacing moved up by 10, so the levels depend on the width of the output range and
    // not on where it starts.
    EXPECT_EQ(output(4), (std::vector<float>{10, 12, 13, 14}));
}

TEST_F(Stretch, FailuresWriteNothing) {
    struct Case {
        const char* what;
        std::vector<float> values;
        float lo, hi;
        const char* method;
        float maxValue, minValue;
    };
    // The bounds 0 and 16777216 make 16777217 levels, one above the limit. A cell of 9 under a
    // header range of 0..3 has no bin to go to. Method words are compared exactly, so a capital
    // letter or a longer word isn't recognised.
    const Case cases[] = {
        {"histo, equal bounds", {0, 1, 2, 3}, 0, 3, "histo", 4, 4},
        {"histo, falling bounds", {0, 1, 2, 3}, 0, 3, "histo", 0, 4},
        {"histo, fractional bounds", {0, 1, 2, 3}, 0, 3, "histo", 4.5f, 0},
        {"histo, too many levels", {0, 1, 2, 3}, 0, 3, "histo", 16777216, 0},
        {"histo, cells outside the header range", {0, 1, 2, 9}, 0, 3, "histo", 4, 0},
        {"saturation, cells outside the header range",
         {0, 1, 2, 9},
         0,
         3,
         "linear saturation",
         4,
         0},
        {"other capitals", {0, 1, 2, 3}, 0, 3, "Linear", 255, 0},
        {"unknown word", {0, 1, 2, 3}, 0, 3, "Histogram", 255, 0},
    };
    for (const Case& c : cases) {
        writeRow(c.values, c.lo, c.hi);
        EXPECT_FALSE(stretch(c.method, c.maxValue, c.minValue)) << c.what;
        EXPECT_FALSE(exists("out.dep")) << c.what;
        EXPECT_FALSE(exists("out.kuv")) << c.what;
        // These failures are silent: the return value alone tells the caller. The recorded
        // messages aren't cleared between cases, so a single one would fail the cases after it as
        // well.
        EXPECT_TRUE(host.messages.empty()) << c.what;
    }
}

TEST_F(Stretch, AnImageWithoutSpreadIsRefusedWithTheReason) {
    // A header range of one value (a constant image, or one of one cell)
    // has nothing to stretch, whichever the method.
    for (const char* method : {"linear", "linear saturation", "histo"}) {
        // The second set of values is a single cell, the smallest image that can have no spread.
        for (const std::vector<float>& values : {std::vector<float>{5, 5, 5, 5}, {5}}) {
            host.clear();
            writeRow(values, 5, 5);
            EXPECT_FALSE(stretch(method, 255, 0)) << method;
            EXPECT_FALSE(exists("out.dep")) << method;
            EXPECT_FALSE(exists("out.kuv")) << method;
            // Asserted, not just expected, because the next lines read the first message and there
            // must be one.
            ASSERT_EQ(host.messageTexts(), std::vector<std::string>{kNoSpread}) << method;
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
            EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        }
    }
}

// A NaN or infinite cell is refused with the reason the cell-by-cell tools
// give, whichever the method, as Convert to Z-Scores refuses it: a linear
// stretch would carry it into the output, the others could not place it in
// a bin. It comes before the test of the header range.
TEST_F(Stretch, CellsThatAreNotFiniteAreRefusedWithTheReason) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<float> values;
        float lo, hi;
    };
    // All header ranges here are finite, so the cells themselves must be examined. The last case
    // qualifies for both refusals, as its range is 5..5; getting only kNotFinite shows which test
    // runs first.
    const Case cases[] = {
        {"one NaN", {0, nan, 2, 3}, 0, 3},
        {"one +inf", {0, 1, inf, 3}, 0, 3},
        {"one -inf", {-inf, 1, 2, 3}, 0, 3},
        {"NaN among equal cells", {5, 5, nan, 5}, 5, 5},
    };
    for (const char* method : {"linear", "linear saturation", "histo"}) {
        for (const Case& c : cases) {
            host.clear();
            writeRow(c.values, c.lo, c.hi);
            EXPECT_FALSE(stretch(method, 255, 0)) << method << ", " << c.what;
            EXPECT_FALSE(exists("out.dep")) << method << ", " << c.what;
            EXPECT_FALSE(exists("out.kuv")) << method << ", " << c.what;
            ASSERT_EQ(host.messageTexts(), std::vector<std::string>{kNotFinite})
                << method << ", " << c.what;
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
            EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        }
    }
}

TEST_F(Stretch, StatusTextsAndProgressPerColumn) {
    writeRow({0, 1, 2, 3}, 0, 3);
    ASSERT_TRUE(stretch("linear", 255, 0));
    ASSERT_EQ(host.statusEvents.size(), 3u);
    EXPECT_EQ(host.statusEvents[0].text, "Running: Contrast Stretch");
    EXPECT_EQ(host.statusEvents[1].text, "Writing File");
    EXPECT_EQ(host.statusEvents[2].kind, RecordingHost::StatusEvent::Clear);
    // One report after each of the four columns, as the share of columns done.
    EXPECT_EQ(host.progressValues, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    // Empties the recorded progress so that the count below belongs to the histogram run alone.
    host.clear();
    ASSERT_TRUE(stretch("histo", 4, 0));
    // The linear stage, the counts and the levels: three runs over the columns.
    EXPECT_EQ(host.progressValues.size(), 12u);
}

TEST_F(Stretch, StripsGiveTheColumnOrdersCells) {
    // A grid wider than one strip of columns, with cells outside the range.
    std::mt19937 gen(7);
    BorderedGrid in = randomDem(gen, 150, 9, 3.0f);
    const StretchRange range{-5, 20, 10, 250};
    BorderedGrid out = BorderedGrid::withRing(150, 9);
    ASSERT_TRUE(linearStretch(in, out, range));
    // The expected value follows the float operations in a set order, quotient first, because the
    // comparison is exact and a rearranged formula could differ in the last bit. For example 7.5
    // lies halfway up -5..20 and gives 10 + 240 * 0.5 = 130.
    const float inRange = range.inMax - range.inMin;
    for (int c = 1; c <= 150; ++c)
        for (int r = 1; r <= 9; ++r)
            ASSERT_EQ(out(c, r), range.minValue + (range.maxValue - range.minValue) *
                                                      ((in(c, r) - range.inMin) / inRange));
}

class StretchRun : public Stretch {
  protected:
    // Only the names are filled in; method, bounds and saturation keep their defaults, so a case
    // changes just what it is about.
    StretchOptions ready() {
        StretchOptions o;
        o.txtRed = "in";
        o.txtOutput = "out";
        return o;
    }
};

TEST_F(StretchRun, ChecksInOrderBeforeAnythingIsWritten) {
    writeRow({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 9);
    struct Case {
        // A plain function pointer is enough because the lambdas below capture nothing; adding a
        // capture would stop them converting.
        void (*spoil)(StretchOptions&);
        const char* message;
    };
    // Each case starts from valid options, so the message points to the one check that failed. A
    // minimum of 255 equals the default maximum and is refused here, although contrastStretch
    // itself accepts equal bounds for the linear method.
    const Case cases[] = {
        {[](StretchOptions& o) { o.txtRed = " "; }, "Input image missing."},
        {[](StretchOptions& o) { o.txtOutput = ""; }, "Output image name not specified."},
        {[](StretchOptions& o) { o.txtRed = "none"; }, "File does not exist."},
        {[](StretchOptions& o) { o.txtMax = " "; }, "Min or Max value not specified."},
        {[](StretchOptions& o) { o.txtMin = "low"; }, "Inappropriate Min or Max value."},
        {[](StretchOptions& o) { o.txtMin = "255"; }, "Min value must be less than Max value."},
        {[](StretchOptions& o) { o.txtSaturation = "x"; }, "Inappropriate saturation value."},
        {[](StretchOptions& o) { o.txtSaturation = "50"; },
         "Saturation percent must be 0 or more and less than 50."},
        {[](StretchOptions& o) {
             // 25.5 is a proper number above the minimum, so it passes the general checks on the
             // bounds and fails only the rule for whole levels.
             o.method = StretchOption::Histogram;
             o.txtMax = "25.5";
         },
         "For a histogram equalization the Min and Max values must be whole numbers."},
        {[](StretchOptions& o) {
             // From 0 to 16777216 there are 16777217 levels, one more than allowed.
             o.method = StretchOption::Histogram;
             o.txtMax = "16777216";
         },
         "The histogram equalization can use at most 16,777,216 levels."},
    };
    for (const Case& c : cases) {
        StretchOptions o = ready();
        c.spoil(o);
        bool accepted = false;
        EXPECT_FALSE(runStretch(o, [&] { accepted = true; })) << c.message;
        EXPECT_FALSE(accepted) << c.message;
        ASSERT_EQ(host.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        EXPECT_FALSE(exists("out.dep")) << c.message;
        host.clear();
    }
    StretchOptions o = ready();
    o.txtRed = "none";
    runStretch(o);
    // The run sets this in the options it was given, besides showing the message.
    EXPECT_TRUE(o.inputMissing);
}

TEST_F(StretchRun, TheDefaultsRunASaturationStretchOntoZeroTo255) {
    writeRow({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 9);
    StretchOptions o = ready();
    bool accepted = false;
    ASSERT_TRUE(runStretch(o, [&] { accepted = true; }));
    EXPECT_TRUE(accepted);
    const std::vector<float> got = output(10);
    EXPECT_EQ(got.front(), 0);
    EXPECT_EQ(got.back(), 255);
    EXPECT_FALSE(host.statusVisible());
    // A saturation box that is no number is passed as 0 by the other methods.
    o.method = StretchOption::Linear;
    o.txtSaturation = "x";
    ASSERT_TRUE(runStretch(o));
    // The value 1 of 0..9 becomes 255 / 9, the plain linear result with no tails cut.
    EXPECT_EQ(output(10)[1], 255.0f / 9.0f);
}

TEST_F(StretchRun, AFailedStretchIsReportedUnderTheProgramsTitle) {
    // The header range of one value: the procedure's reason, then the
    // dialog's own message.
    writeRow({1, 2, 3}, 4, 4);
    StretchOptions o = ready();
    o.method = StretchOption::Linear;
    EXPECT_FALSE(runStretch(o));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, kNoSpread);
    EXPECT_EQ(host.messages[1].text, "An error has occurred");
    EXPECT_EQ(host.messages[1].title, "KUV");
    EXPECT_EQ(host.messages[1].icon, MessageIcon::None);
    EXPECT_FALSE(host.statusVisible());
    EXPECT_FALSE(exists("out.dep"));
    // A cell that is not finite: the same two messages with its reason.
    host.clear();
    // The header range 1..3 has spread, which leaves the NaN as the only ground for refusal.
    writeRow({1, std::numeric_limits<float>::quiet_NaN(), 3}, 1, 3);
    EXPECT_FALSE(runStretch(o));
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kNotFinite, "An error has occurred"}));
    EXPECT_FALSE(exists("out.dep"));
}

}  // namespace
}  // namespace kuv::test
