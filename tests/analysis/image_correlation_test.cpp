// Image Correlation: r in double against a long-double reference, the pairs
// that enter, the t statistic and its sentence, the report byte for byte, and
// the run's checks and messages.

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_fixture.h"
#include "analysis/image_correlation.h"
#include "analysis/run_correlation.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"

namespace kuv {
namespace {

// Pins the correlation from bare grids up to the complete tool run. The first tests pass small or
// seeded random grids to pearsonCorrelation and compare r with known values or with referenceR;
// the report tests feed chosen n and r straight to correlationReport and pick out single lines by
// number. The CorrelationRun fixture then drives runCorrelation with named images and typed
// options, and reads the outcome from the recorder rec and from a flag set by the run's callback.
// Expected reports of a run are built with correlationReport itself, so the wording is fixed by
// the report tests alone.
BorderedGrid gridOf(int cols, int rows, const std::vector<float>& values) {
    return test::gridFromValues(cols, rows, values);
}

// The textbook formula over every pair, in long double, two passes.
long double referenceR(const std::vector<float>& x, const std::vector<float>& y) {
    // The means must be final before the second pass, which sums products of deviations.
    // Subtracting the mean first keeps the terms small, near 10² instead of 3000² for elevations
    // around 3000. Both vectors need the same nonzero length and neither may be constant, or the
    // quotient becomes 0 / 0.
    long double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
    mx /= x.size();
    my /= y.size();
    long double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// Compares with EXPECT_EQ, not EXPECT_NEAR, because the report treats |r| = 1 as a case of its
// own. The 257 × 33 grid repeats the check on values whose sums do round; negating a float is
// exact, so the mirrored image must give −1 with no tolerance either.
TEST(PearsonCorrelation, IdenticalImagesGiveOneExactly) {
    const BorderedGrid a = gridOf(3, 1, {1, 2, 3});
    const CorrelationResult r = pearsonCorrelation(a, a, std::nullopt, std::nullopt);
    EXPECT_TRUE(r.defined);
    EXPECT_EQ(r.n, 3);
    EXPECT_EQ(r.r, 1.0);
    std::mt19937 gen(5);
    std::normal_distribution<float> d(3000.0f, 10.0f);
    std::vector<float> v(257 * 33);
    for (float& x : v) x = d(gen);
    const BorderedGrid b = gridOf(257, 33, v);
    EXPECT_EQ(pearsonCorrelation(b, b, std::nullopt, std::nullopt).r, 1.0);
    std::vector<float> neg(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) neg[i] = -v[i];
    EXPECT_EQ(pearsonCorrelation(b, gridOf(257, 33, neg), std::nullopt, std::nullopt).r, -1.0);
}

TEST(PearsonCorrelation, ADemFarFromZeroLosesNothingToCancellation) {
    // 1000 × 1000 cells at 3000 m ± 10 m, the second image the first plus
    // noise: single-precision sums of squares give negative variances here.
    std::mt19937 gen(1234);
    std::normal_distribution<float> dem(3000.0f, 10.0f), noise(0.0f, 5.0f);
    const int n = 1000;
    std::vector<float> x(static_cast<std::size_t>(n) * n), y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = dem(gen);
        y[i] = x[i] + noise(gen);
    }
    // A control on the data, not on the code under test. The running sum of squares nears 9e12,
    // where neighbouring floats lie 524288 or more apart, while the true sum of squared deviations
    // is only about 1e6 · 10² = 1e8. If the generated values ever stopped showing the loss, the
    // assertion would say so before r is compared.
    float sx = 0, sxx = 0;
    for (float v : x) sx += v, sxx += v * v;
    ASSERT_LT(sxx - sx * sx / static_cast<float>(x.size()), 0.0f) << "the fixture shows the fault";
    const CorrelationResult r =
        pearsonCorrelation(gridOf(n, n, x), gridOf(n, n, y), std::nullopt, std::nullopt);
    ASSERT_TRUE(r.defined);
    EXPECT_EQ(r.n, static_cast<std::int64_t>(n) * n);
    const long double want = referenceR(x, y);
    EXPECT_NEAR(r.r, static_cast<double>(want), 1e-12);
    // A second check that does not depend on referenceR: the noise is independent of the
    // elevations, so r should be near 10 / √(10² + 5²) = 0.894.
    EXPECT_NEAR(r.r, 0.894, 0.001);
}

TEST(PearsonCorrelation, WhichPairsEnter) {
    // A background in one image only leaves the whole pair out.
    const BorderedGrid a = gridOf(5, 1, {1, 2, 3, -9, 5});
    const BorderedGrid b = gridOf(5, 1, {2, 4, 7, 100, 10});
    // The fourth pair goes as a whole: −9 is the background of the first image, and the 100
    // opposite it must not reach the second image's sums. The reference is therefore taken over
    // the four remaining pairs.
    const CorrelationResult withBg = pearsonCorrelation(a, b, -9.0f, std::nullopt);
    EXPECT_EQ(withBg.n, 4);
    EXPECT_NEAR(withBg.r, static_cast<double>(referenceR({1, 2, 3, 5}, {2, 4, 7, 10})), 1e-15);
    // Without a background, 0-valued cells stay in.
    const BorderedGrid z = gridOf(4, 1, {0, 0, 1, 2});
    const BorderedGrid w = gridOf(4, 1, {1, 0, 0, 3});
    EXPECT_EQ(pearsonCorrelation(z, w, std::nullopt, std::nullopt).n, 4);
    // Each background belongs to its own image. With 0 for the first only, the pairs (1, 0) and
    // (2, 3) stay; with 0 for both, (1, 0) goes too and one pair is left.
    EXPECT_EQ(pearsonCorrelation(z, w, 0.0f, std::nullopt).n, 2);
    EXPECT_EQ(pearsonCorrelation(z, w, 0.0f, 0.0f).n, 1);
    // A cell that is no number in either image has no place in the sums.
    const BorderedGrid q = gridOf(4, 1, {1, NAN, 2, 3});
    // A single NaN added to a running sum would turn r into NaN, so its pair has to be dropped
    // before summing, even with no background given.
    const CorrelationResult nan = pearsonCorrelation(q, w, std::nullopt, std::nullopt);
    EXPECT_EQ(nan.n, 3);
    EXPECT_TRUE(std::isfinite(nan.r));
}

TEST(PearsonCorrelation, UndefinedWithoutPairsOrWithAConstantImage) {
    const BorderedGrid a = gridOf(3, 1, {1, 2, 3});
    const BorderedGrid c = gridOf(3, 1, {4, 4, 4});
    // A constant image has no variance, so r would be divided by zero. Both argument orders are
    // tried because either image alone can cause it.
    EXPECT_FALSE(pearsonCorrelation(a, c, std::nullopt, std::nullopt).defined);
    EXPECT_FALSE(pearsonCorrelation(c, a, std::nullopt, std::nullopt).defined);
    // A two-class image whose other class is the background is constant.
    const BorderedGrid two = gridOf(3, 1, {0, 1, 1});
    EXPECT_FALSE(pearsonCorrelation(two, a, 0.0f, std::nullopt).defined);
    // Dropping the 1s leaves (2, 2) and (3, 3): two pairs that differ are already enough for a
    // defined r.
    const CorrelationResult pair = pearsonCorrelation(a, a, 1.0f, 1.0f);
    EXPECT_EQ(pair.n, 2);
    EXPECT_TRUE(pair.defined);
    // A large image constant at a value no power of two divides is still
    // found constant, over many blocks of rows.
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(0, 1);
    // 3000.1 has no exact binary form, so a mean taken from rounded sums can miss it slightly.
    // Deviations that should be zero would then be tiny but nonzero, and r would be a quotient of
    // rounding errors reported as defined.
    std::vector<float> flat(1500 * 700, 3000.1f), noise(flat.size());
    for (float& v : noise) v = u(gen);
    EXPECT_FALSE(pearsonCorrelation(gridOf(1500, 700, flat), gridOf(1500, 700, noise), std::nullopt,
                                    std::nullopt)
                     .defined);
    EXPECT_FALSE(pearsonCorrelation(gridOf(1500, 700, noise), gridOf(1500, 700, flat), std::nullopt,
                                    std::nullopt)
                     .defined);
    // Every cell is background, so no pair enters at all.
    const BorderedGrid none = gridOf(3, 1, {7, 7, 7});
    EXPECT_FALSE(pearsonCorrelation(none, a, 7.0f, std::nullopt).defined);
}

std::string reportOf(std::int64_t n, double r) {
    return correlationReport({n, r, true}, "a", "b");
}
// Numbers lines from 1 and steps over number − 1 CR LF pairs, two characters each. The last line
// has no CR LF after it, hence the npos branch. The search result is not checked, so number must
// not exceed the number of lines.
std::string line(const std::string& report, int number) {
    std::size_t start = 0;
    for (int i = 1; i < number; ++i) start = report.find("\r\n", start) + 2;
    const std::size_t end = report.find("\r\n", start);
    return report.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(CorrelationReport, TheFifteenLines) {
    // The tests below address this layout by number: 6 is the coefficient, 10 the t statistic, 11
    // the degrees of freedom, 15 the sentence. At r = 1 the formula for t divides by zero, and
    // 9999.00 is printed in its place. The critical value stays 1.96 even at 1 degree of freedom.
    EXPECT_EQ(correlationReport({3, 1.0, true}, "dem one", "C:x"),
              "\t\tPearson's Correlation Co-efficient Test\r\n"
              "\r\n"
              "First Image:\t\t\tdem one\r\n"
              "Second Image:\t\t\tC:x\r\n"
              "\r\n"
              "Pearson's Correlation Co-efficient:\t1.000\r\n"
              "\r\n"
              "Test for Significance\r\n"
              "-----------------------------------------------------------------\r\n"
              "t-Statistic:\t\t\t9999.00\r\n"
              "Degrees of Freedom:\t\t1\r\n"
              "Alpha:\t\t\t\t0.05\r\n"
              "Critical Value:\t\t\t1.96\r\n"
              "\r\n"
              "The t-statistic is beyond +/- critical value. Therefore, the correlation "
              "co-efficient is significant.");
}

TEST(CorrelationReport, TheTStatisticAndItsSentence) {
    const std::string beyond =
        "The t-statistic is beyond +/- critical value. Therefore, the correlation co-efficient "
        "is significant.";
    const std::string within =
        "The t-statistic is within +/- crical value. Therefore, the correlation co-efficient is "
        "not significant.";
    // df 100: r = 1.96 / √(100 + 1.96²) gives t = 1.96, not beyond it.
    const double r196 = 1.96 / std::sqrt(100 + 1.96 * 1.96);
    EXPECT_EQ(line(reportOf(102, r196), 10), "t-Statistic:\t\t\t1.96");
    EXPECT_EQ(line(reportOf(102, r196), 15), within);
    EXPECT_EQ(line(reportOf(102, -r196), 10), "t-Statistic:\t\t\t-1.96");
    EXPECT_EQ(line(reportOf(102, -r196), 15), within);
    // 1.9649 rounds to 1.96 and is not significant either; 1.965 rounds up.
    const double r19649 = 1.9649 / std::sqrt(100 + 1.9649 * 1.9649);
    // Unrounded, 1.9649 is already past 1.96. The sentence therefore follows t as printed, and the
    // two lines of the report cannot contradict each other.
    EXPECT_EQ(line(reportOf(102, r19649), 15), within);
    // Stays clear of the tie at 1.965, where the last bit of r would decide which way t rounds.
    const double r1966 = 1.966 / std::sqrt(100 + 1.966 * 1.966);
    EXPECT_EQ(line(reportOf(102, r1966), 10), "t-Statistic:\t\t\t1.97");
    EXPECT_EQ(line(reportOf(102, r1966), 15), beyond);
    EXPECT_EQ(line(reportOf(102, r1966), 11), "Degrees of Freedom:\t\t100");
    // r to three decimals, halves to even; −1 gives 9999 as 1 does.
    EXPECT_EQ(line(reportOf(50, 0.12345), 6), "Pearson's Correlation Co-efficient:\t0.123");
    EXPECT_EQ(line(reportOf(50, -0.5), 6), "Pearson's Correlation Co-efficient:\t-0.500");
    EXPECT_EQ(line(reportOf(50, -1.0), 10), "t-Statistic:\t\t\t9999.00");
    EXPECT_EQ(line(reportOf(50, -1.0), 15), beyond);
}

TEST(CorrelationReport, TwoPairsLeaveTheTStatisticUndefined) {
    // With n = 2 the degrees of freedom are 0, and r · √(0 / 0.75) would come out as 0, which
    // reads like a tested and insignificant result. The report has to say undefined instead.
    const std::string report = reportOf(2, 0.5);
    EXPECT_EQ(line(report, 10), "t-Statistic:\t\t\tundefined");
    EXPECT_EQ(line(report, 11), "Degrees of Freedom:\t\t0");
    EXPECT_EQ(line(report, 15),
              "The t-statistic is undefined for fewer than three pairs of cells; the "
              "significance cannot be tested.");
    // The report ends with its sentence, with no line break after it, in this variant too.
    EXPECT_EQ(report.substr(report.size() - 1), ".");
    // |r| = 1 is tested whatever the number of pairs.
    EXPECT_EQ(line(reportOf(2, 1.0), 10), "t-Statistic:\t\t\t9999.00");
}

// Sets up images that each serve one outcome: "one" and "two" are equal and give r = 1, "flat" is
// constant, "wide" has another size, and "zeros" and "other" hold zeros in different cells, so a
// background changes which pairs enter.
class CorrelationRun : public test::AnalysisFixture, public ::testing::Test {
  protected:
    CorrelationRun() {
        image("one", {{1, 2, 3}});
        image("two", {{1, 2, 3}});
        image("flat", {{4, 4, 4}});
        image("wide", {{1, 2, 3, 4}});
        image("zeros", {{0, 5, 0}, {1, 2, 7}});
        image("other", {{0, 1, 9}, {3, 2, 6}});
    }
    bool run(CorrelationOptions o) {
        // Reset on each call, so a test that runs the tool several times sees only the latest
        // outcome. The callback fires once the entries have passed their checks, which does not
        // yet mean that the run succeeds.
        accepted = false;
        return runCorrelation(o, [this] { accepted = true; });
    }
    bool accepted = false;
};

TEST_F(CorrelationRun, ShowsTheReportInANewReportWindow) {
    // The options are the two image names, then the background of each. A box holding only a space
    // counts as blank, like an empty one.
    ASSERT_TRUE(run({"one", "two", "", " "}));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(rec.messages.empty());
    // ASSERT rather than EXPECT, since the lines below index reports[0].
    ASSERT_EQ(rec.reports.size(), 1u);
    EXPECT_EQ(rec.reports[0].title, "");  // the report window's own caption
    EXPECT_EQ(rec.reports[0].size.widthTwips, 0);
    EXPECT_EQ(rec.reports[0].size.heightTwips, 0);
    EXPECT_EQ(rec.reports[0].text, correlationReport({3, 1.0, true}, "one", "two"));
    EXPECT_EQ(statusTexts(), std::vector<std::string>{"Running: Image Correlation"});
    EXPECT_FALSE(rec.statusVisible());
    EXPECT_FALSE(rec.progressValues.empty());
    EXPECT_FALSE(rec.progressVisible());
    // The status is cleared before the report appears.
    EXPECT_EQ(rec.statusEvents.back().kind, RecordingHost::StatusEvent::Clear);
}

TEST_F(CorrelationRun, BackgroundBoxes) {
    // Blank boxes leave the zeros in: all six pairs.
    ASSERT_TRUE(run({"zeros", "other", "", ""}));
    // The cells of the two images, row by row. The report shows r to three decimals and t to two,
    // so last-bit differences between referenceR and the run do not reach the text.
    const std::vector<float> x = {0, 5, 0, 1, 2, 7}, y = {0, 1, 9, 3, 2, 6};
    EXPECT_EQ(
        rec.reports.back().text,
        correlationReport({6, static_cast<double>(referenceR(x, y)), true}, "zeros", "other"));
    // A background of 0 in the first image leaves out the pairs at its zeros.
    ASSERT_TRUE(run({"zeros", "other", " 0 ", ""}));
    // The nonzero cells of "zeros" are 5, 1, 2 and 7, and 1, 3, 2 and 6 lie opposite them in
    // "other". Four pairs leave 4 − 2 = 2 degrees of freedom.
    const CorrelationResult r = pearsonCorrelation(
        gridOf(4, 1, {5, 1, 2, 7}), gridOf(4, 1, {1, 3, 2, 6}), std::nullopt, std::nullopt);
    EXPECT_EQ(rec.reports.back().text, correlationReport(r, "zeros", "other"));
    EXPECT_EQ(line(rec.reports.back().text, 11), "Degrees of Freedom:\t\t2");
}

TEST_F(CorrelationRun, EntriesAreRefusedBeforeAnythingIsRead) {
    struct Case {
        CorrelationOptions o;
        const char* title;
        const char* text;
        MessageIcon icon;
    };
    // Blank names, missing images, unequal sizes and unreadable backgrounds each have their own
    // message. A decimal comma is refused, and so are "inf" and "nan", which many number parsers
    // would accept although no useful background comes of them. Only the size message carries no
    // icon.
    const std::vector<Case> cases = {
        {{" ", "two", "", ""}, kTitleErrorLowerHas, kNoDemOrOutputName, MessageIcon::Exclamation},
        {{"one", "", "", ""}, kTitleErrorLowerHas, kNoDemOrOutputName, MessageIcon::Exclamation},
        {{"nothing", "two", "", ""},
         kTitleError,
         "Image does not exist.",
         MessageIcon::Exclamation},
        {{"one", (wd.path() / "no" / "two").string(), "", ""},
         kTitleError,
         "Image does not exist.",
         MessageIcon::Exclamation},
        {{"one", "wide", "", ""},
         kTitleError,
         "Images must have same dimensions.",
         MessageIcon::None},
        {{"one", "two", "abc", ""}, kTitleError, kInvalidBackground, MessageIcon::Exclamation},
        {{"one", "two", "", "1,5"}, kTitleError, kInvalidBackground, MessageIcon::Exclamation},
        {{"one", "two", "inf", ""}, kTitleError, kInvalidBackground, MessageIcon::Exclamation},
        {{"one", "two", "", "nan"}, kTitleError, kInvalidBackground, MessageIcon::Exclamation},
    };
    for (const Case& c : cases) {
        // Without clearing, messages from earlier cases would add up and break the count of one.
        rec.clear();
        EXPECT_FALSE(run(c.o)) << c.text;
        EXPECT_FALSE(accepted) << c.text;
        ASSERT_EQ(rec.messages.size(), 1u) << c.text;
        EXPECT_EQ(rec.messages[0].text, c.text);
        EXPECT_EQ(rec.messages[0].title, c.title);
        EXPECT_EQ(rec.messages[0].icon, c.icon) << c.text;
        EXPECT_TRUE(rec.statusEvents.empty());
        EXPECT_TRUE(rec.reports.empty());
    }
    // A header without its data file.
    std::filesystem::remove(wd / "two.kuv");
    rec.clear();
    EXPECT_FALSE(run({"one", "two", "", ""}));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"Image file does not exist."});
}

TEST_F(CorrelationRun, AConstantImageEndsWithItsMessageAndNoReport) {
    EXPECT_FALSE(run({"one", "flat", "", ""}));
    // That an image is constant shows only once its cells are read. The entries have therefore
    // been accepted by then, and the run fails afterwards, with its status cleared as on success.
    EXPECT_TRUE(accepted);
    EXPECT_EQ(rec.messageTexts(),
              std::vector<std::string>{"Images must not contain binary or categorical classes."});
    EXPECT_EQ(rec.messages[0].title, kTitleError);
    EXPECT_TRUE(rec.reports.empty());
    EXPECT_FALSE(rec.statusVisible());
}

}  // namespace
}  // namespace kuv
