// Random fields: the two distributions, the normal table and its search,
// the swap passes against a plain loop, their targets and limits, the
// procedure's status texts and warnings, and the dialog's run procedure.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../conditioning/file_fixtures.h"
#include "analysis/random_field.h"
#include "analysis/run_random.h"
#include "raster/rounding.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// Tests the random field generator from its parts up to the dialog procedure. The fixture seeds
// the host's generator and writes a base grid of 6 by 5 cells; generate() makes a field of the
// base's size, and field() reads the data back. Tests that compare two fields seed again before
// the second one, since each run draws on from where the last one stopped. Others call the table,
// the swap pass and the target functions directly, and RandomRun adds the checks made before the
// generator is called.
class RandomField : public ConditioningFiles {
  protected:
    RandomField() {
        host.seedRandom(1234);
        writeBase(6, 5);
    }
    void writeBase(int cols, int rows) {
        writeDem("base", Rows(static_cast<std::size_t>(rows),
                              std::vector<float>(static_cast<std::size_t>(cols), 3.0f)));
    }
    // v1 and v2 are the two bounds for "uniform", and the mean and standard deviation for
    // "normal". A degree of 0 asks for no autocorrelation.
    bool generate(const std::string& distribution, float v1, float v2, double degree = 0) {
        fs::path out = dir / "field.dep";
        return generateRandomField(dir / "base.dep", out, distribution, v1, v2, degree);
    }
    std::vector<float> field() const { return readDataFile(dir / "field.kuv"); }
    std::vector<std::string> statusTexts() const {
        std::vector<std::string> texts;
        // Clear events carry no text of interest here, so only the texts shown remain, in order.
        for (const auto& e : host.statusEvents)
            if (e.kind != RecordingHost::StatusEvent::Clear) texts.push_back(e.text);
        return texts;
    }
};

TEST_F(RandomField, UniformValuesLieInTheBoundsWhicheverWayTheyAreGiven) {
    ASSERT_TRUE(generate("uniform", 0, 1));
    const std::vector<float> a = field();
    ASSERT_EQ(a.size(), 30u);
    for (float v : a) EXPECT_TRUE(v >= 0.0f && v < 1.0f) << v;
    // More than 25 different values in 30 cells rules out a constant or a repeated draw, yet
    // allows a chance match.
    EXPECT_GT(std::set<float>(a.begin(), a.end()).size(), 25u);
    // With the same seed the draws are the same, so swapped bounds must give the identical field,
    // not just one in the same range.
    host.seedRandom(1234);
    ASSERT_TRUE(generate("uniform", 1, 0));
    EXPECT_EQ(field(), a);
    // Bounds of equal value are accepted and give a constant field without a message.
    ASSERT_TRUE(generate("uniform", 2.5f, 2.5f));
    EXPECT_EQ(field(), std::vector<float>(30, 2.5f));
    const auto lines = headerLines("field");
    EXPECT_EQ(lines[0], "min:     2.5");
    EXPECT_EQ(lines[6], headerLines("base")[6]);
    EXPECT_EQ(lines[8], "data type:\tfloat");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(RandomField, NormalValuesAreTableValuesBelowTheLastRow) {
    NormalTable table;
    ASSERT_TRUE(makeNormalTable(0, 1, table));
    // Rows run from 1 to 500 and cover four standard deviations to each side of the mean.
    EXPECT_EQ(table.x[1], -4.0f);
    EXPECT_NEAR(table.x[500], 4.0f, 1e-4);
    EXPECT_EQ(table.p[1], 0.00003f);
    // A draw u in [0, 1) becomes u * 0.99994 + 0.00003, so the table's probabilities run from
    // 0.00003 to 0.99997.
    EXPECT_EQ(table.p[500], static_cast<float>(0.99994 + 0.00003));
    writeBase(40, 30);
    ASSERT_TRUE(generate("normal", 0, 1));
    // The end iterator is exclusive, so the set holds rows 1 to 499. As u stays below 1, the last
    // row is not expected in a field.
    const std::set<float> lattice(table.x.begin() + 1, table.x.begin() + 500);
    double sum = 0;
    for (float v : field()) {
        ASSERT_TRUE(lattice.count(v)) << v;
        EXPECT_NE(v, table.x[500]);
        sum += v;
    }
    // For 1200 values the mean has a standard error of about 1 / sqrt(1200) = 0.029, so 0.15
    // leaves ample room.
    EXPECT_NEAR(sum / 1200.0, 0.0, 0.15);
    // No density to tabulate.
    fs::remove(dir / "field.dep");
    // The files of the run above must go first, or the check below could not tell whether the
    // refused run wrote one.
    fs::remove(dir / "field.kuv");
    EXPECT_FALSE(generate("normal", 5, 0));
    EXPECT_FALSE(exists("field.dep"));
}

TEST_F(RandomField, TheBinarySearchFindsTheRowTheScanFinds) {
    // The third pair has a negative standard deviation, for which the table must still build and
    // search correctly.
    for (const auto& [mean, sd] : {std::pair{0.0f, 1.0f}, {10.0f, 2.5f}, {-3.0f, -1.0f}}) {
        NormalTable t;
        ASSERT_TRUE(makeNormalTable(mean, sd, t));
        // Every lattice value of the generator, and the p values themselves.
        std::vector<double> draws;
        // Draws are multiples of 1 / 2^24. A step of 997 tests about 16800 of them, and the
        // largest one, just below 1, is added after the loop.
        for (std::uint32_t k = 0; k < (1u << 24); k += 997) draws.push_back(k / 16777216.0);
        draws.push_back((16777215) / 16777216.0);
        // Undoes the shift, so that these draws land on or right beside a table probability, where
        // a wrong choice between < and <= would show.
        for (int i = 1; i <= 500; ++i) draws.push_back((t.p[i] - 0.00003) / 0.99994);
        for (double u : draws) {
            const double shifted = static_cast<double>(static_cast<float>(u)) * 0.99994 + 0.00003;
            // The scan of the decile's rows from its first row on.
            const int k = normalDecile(shifted);
            int j = t.first[k];
            while (static_cast<double>(t.p[j]) < shifted) ++j;
            // Three ways must agree: the search, a scan from the decile's first row and a scan
            // from row 1. The last shows that the decile's start does not skip a matching row.
            ASSERT_EQ(normalTableRow(t, shifted), j) << u;
            int fromOne = 1;
            while (static_cast<double>(t.p[fromOne]) < shifted) ++fromOne;
            ASSERT_EQ(j, fromOne) << u;
            // Even u = 0 passes row 1: it gives 0.00003 in double, while row 1 holds the single
            // nearest to it, which is slightly smaller.
            ASSERT_GE(j, 2);
        }
    }
}

TEST(RandomFieldTargets, DegreesGiveTheirEffectiveDegreeAndTarget) {
    const std::pair<double, double> cases[] = {
        {100, 0.025}, {50, 0.5125}, {-100, 0.58}, {-50, 0.79}};
    for (const auto& [degree, target] : cases) {
        EXPECT_TRUE(autocorrelationRequested(degree));
        // These targets fit 1 - 0.975 * degree / 100 for positive degrees and 1 - 0.42 * |degree|
        // / 100 for negative ones: 50 gives 0.5125 and -50 gives 0.79.
        EXPECT_NEAR(autocorrelationTarget(degree).target, target, 1e-12) << degree;
        EXPECT_EQ(autocorrelationTarget(degree).positive, degree > 0);
    }
    for (double degree : {5.0, -5.0, 0.0, 4.9}) EXPECT_FALSE(autocorrelationRequested(degree));
}

// The swap pass as a plain loop drawing in the order the attempts take them.
void plainSwapPass(BorderedGrid& field, bool positive, std::mt19937& gen) {
    const int cols = field.cols(), rows = field.rows();
    // Mean of the four edge neighbours. Cells at the rim read the ring's zeros, which pull their
    // mean towards 0.
    const auto mean = [&](int c, int r) {
        return (static_cast<double>(field(c + 1, r)) + field(c, r + 1) + field(c - 1, r) +
                field(c, r - 1)) /
               4.0;
    };
    // One pass makes as many attempts as the grid has cells; a cell may be picked several times or
    // not at all.
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(cols) * rows; ++i) {
        // The four draws must come in the order column, row, column, row. Another order would pick
        // other cells from the same seed. (cols - 1) * u rounds to a column from 0 to cols - 1.
        const int c1 = static_cast<int>(nearestEven((cols - 1) * double(uniformSingle(gen))));
        const int r1 = static_cast<int>(nearestEven((rows - 1) * double(uniformSingle(gen))));
        const int c2 = static_cast<int>(nearestEven((cols - 1) * double(uniformSingle(gen))));
        const int r2 = static_cast<int>(nearestEven((rows - 1) * double(uniformSingle(gen))));
        const double s = field(c1, r1), t = field(c2, r2);
        const double ms = mean(c1, r1), mt = mean(c2, r2);
        // a is how far both cells are from their neighbours' means now, b how far they would be
        // after the swap. With s = 9, ms = 2, t = 1, mt = 8, a is 14 and b is 2, so a positive
        // pass swaps. The means are not worked out again for cells that touch each other.
        const double a = std::fabs(s - ms) + std::fabs(t - mt);
        const double b = std::fabs(t - ms) + std::fabs(s - mt);
        // The comparison is strict, so a swap that changes nothing in the sum is left out, as when
        // both picks are the same cell.
        if (positive ? a > b : a < b) std::swap(field(c1, r1), field(c2, r2));
    }
}

TEST(RandomFieldSwaps, ThePassEqualsThePlainLoopAndKeepsTheValues) {
    // The shapes include narrow grids: with one column, cols - 1 is 0 and each pick falls in
    // column 0.
    for (const auto& [cols, rows] : {std::pair{40, 40}, {7, 3}, {3, 90}, {1, 5}}) {
        for (bool positive : {true, false}) {
            std::mt19937 gen(99);
            BorderedGrid a = newRandomFieldGrid(cols, rows);
            drawUniformField(a, 0, 10, gen);
            BorderedGrid b = a;
            // Each side has its own generator with the same seed, so that neither takes draws from
            // the other.
            std::mt19937 genA(5), genB(5);
            for (int pass = 0; pass < 3; ++pass) {
                swapPass(a, positive, genA);
                plainSwapPass(b, positive, genB);
            }
            ASSERT_EQ(a.size(), b.size());
            EXPECT_TRUE(std::equal(a.data(), a.data() + a.size(), b.data()))
                << cols << "x" << rows << (positive ? " positive" : " negative");
            // An equal next draw shows that both passes used up the same number of draws, not only
            // that the fields match.
            EXPECT_EQ(genA(), genB());
            // The ring stays 0.
            for (int c = -1; c <= cols; ++c) EXPECT_EQ(a(c, -1), 0.0f);
        }
    }
}

TEST_F(RandomField, SwapsMoveTheValuesWithoutChangingThem) {
    writeBase(30, 25);
    ASSERT_TRUE(generate("uniform", 0, 1));
    std::vector<float> plain = field();
    for (double degree : {60.0, -60.0}) {
        // Repeats the draws of the plain field, so that any difference comes from the swaps alone.
        host.seedRandom(1234);
        host.clear();
        ASSERT_TRUE(generate("uniform", 0, 1, degree)) << degree;
        std::vector<float> swapped = field();
        EXPECT_NE(swapped, plain);
        // Once sorted, both fields must match exactly: swapping may move values but not alter,
        // lose or repeat one.
        std::sort(swapped.begin(), swapped.end());
        std::vector<float> sorted = plain;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(swapped, sorted) << degree;
        EXPECT_EQ(statusTexts(),
                  (std::vector<std::string>{"Running: generate a random field",
                                            "Enhancing spatial autocorrelation",
                                            "Running: generate a random field (writing file)"}));
        EXPECT_TRUE(host.messages.empty()) << degree;
        // The last progress is the ratio's way to the target, at 1 or beyond.
        EXPECT_GE(host.progressValues.back(), 1.0f);
    }
}

TEST_F(RandomField, DegreesFromMinusFiveToFiveSwapNothing) {
    ASSERT_TRUE(generate("uniform", 0, 1));
    const std::vector<float> plain = field();
    for (double degree : {5.0, -5.0}) {
        host.seedRandom(1234);
        host.clear();
        ASSERT_TRUE(generate("uniform", 0, 1, degree));
        EXPECT_EQ(field(), plain);
        // The missing "Enhancing" text shows that the swap stage was not entered, not merely that
        // it changed nothing.
        EXPECT_EQ(statusTexts(),
                  (std::vector<std::string>{"Running: generate a random field",
                                            "Running: generate a random field (writing file)"}));
    }
}

TEST_F(RandomField, AStalledFieldIsWrittenWithAWarning) {
    writeBase(40, 40);
    // The target of 0.58 for degree -100 is out of reach on this field, yet the call succeeds and
    // warns once.
    ASSERT_TRUE(generate("uniform", 0, 1, -100));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "Warning");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    const std::string& text = host.messages[0].text;
    // rfind with position 0 tests for a prefix. The digits of the ratio and the number of passes
    // are left open, as only the wording around them is fixed.
    EXPECT_EQ(text.rfind("The autocorrelation target was not reached: the ratio is 0.", 0), 0u)
        << text;
    EXPECT_NE(text.find(" passes (target 0.58). The field was written as it stands."),
              std::string::npos)
        << text;
    EXPECT_TRUE(exists("field.dep"));

    BorderedGrid f = newRandomFieldGrid(40, 40);
    std::mt19937 gen(3);
    drawUniformField(f, 0, 1, gen);
    const AutocorrelationOutcome out = enhanceAutocorrelation(f, -100, gen);
    EXPECT_TRUE(out.ran);
    EXPECT_FALSE(out.reached);
    // The ratio falls towards the target from above, so a stalled run ends with it still larger.
    EXPECT_GT(out.ratio, out.target);
    EXPECT_LE(out.passes, kMaxSwapPasses);
}

TEST_F(RandomField, FieldsWithoutInteriorOrSpreadAreWrittenWithoutSwaps) {
    // With two rows each cell lies on the rim, so the swaps are skipped with a warning, but all 80
    // values are written.
    writeBase(40, 2);
    ASSERT_TRUE(generate("uniform", 0, 1, 80));
    ASSERT_EQ(host.messageTexts(),
              std::vector<std::string>{"The field is too small for spatial autocorrelation (it "
                                       "needs at least 3 rows and 3 columns); it was written "
                                       "without it."});
    EXPECT_EQ(host.messages[0].title, "Warning");
    EXPECT_EQ(field().size(), 80u);
    host.clear();
    writeBase(6, 5);
    // Equal bounds leave nothing to swap. This field is large enough, so it is written without a
    // warning.
    ASSERT_TRUE(generate("uniform", 4, 4, 80));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(field(), std::vector<float>(30, 4.0f));
}

TEST_F(RandomField, AnUnknownDistributionWritesNothing) {
    for (const char* word : {"Normal", "Uniform", "gauss"}) {
        EXPECT_FALSE(generate(word, 0, 1)) << word;
        EXPECT_FALSE(exists("field.dep")) << word;
        // The word is matched with its case and refused before the first status text is shown.
        EXPECT_TRUE(host.statusEvents.empty()) << word;
    }
}

TEST_F(RandomField, ValuesThatWouldLeaveSinglePrecisionAreRefusedAndNothingIsWritten) {
    // The calculator's RANDOM calls the procedure directly.
    const struct {
        const char* distribution;
        // The largest single is about 3.4e38. The first range is 6e38 wide, and a normal table
        // reaches four deviations out: 4 * 1e38 = 4e38 is too far, as is -3.3e38 - 4e37 = -3.7e38.
        float v1, v2;
        const char* message;
    } refused[] = {
        {"uniform", -3e38f, 3e38f, kRandomRangeTooWide},
        {"uniform", 3.4e38f, -1e38f, kRandomRangeTooWide},
        {"normal", 0.0f, 1e38f, kRandomSpreadTooWide},
        {"normal", -3.3e38f, -1e37f, kRandomSpreadTooWide},
    };
    for (const auto& c : refused) {
        host.clear();
        EXPECT_FALSE(generate(c.distribution, c.v1, c.v2)) << c.v1 << " " << c.v2;
        EXPECT_EQ(host.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(exists("field.dep"));
    }
    // The widest ranges that fit give finite cells.
    host.clear();
    // This width of 3.4e38 just fits, and so do four deviations of 8e37 in the run below, 3.2e38.
    ASSERT_TRUE(generate("uniform", -1.7e38f, 1.7e38f));
    for (const float v : field()) EXPECT_TRUE(std::isfinite(v)) << v;
    ASSERT_TRUE(generate("normal", 0.0f, 8e37f));
    for (const float v : field()) EXPECT_TRUE(std::isfinite(v)) << v;
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(RandomField, TheNormalRunShowsItsPreProcessing) {
    ASSERT_TRUE(generate("normal", 3, 2));
    // The pre-processing text belongs to the normal distribution; the first text then returns
    // before the file is written.
    EXPECT_EQ(statusTexts(),
              (std::vector<std::string>{"Running: generate a random field",
                                        "Running: generate a random field (pre-processing)",
                                        "Running: generate a random field",
                                        "Running: generate a random field (writing file)"}));
    EXPECT_FALSE(host.statusVisible());
    EXPECT_EQ(host.progressValues.back(), 1.0f);
}

class RandomRun : public RandomField {
  protected:
    // Sets the two names and leaves the rest at their defaults, which make a valid run. Each case
    // below therefore fails through what it spoils.
    RandomOptions ready() {
        RandomOptions o;
        o.txtDEM = "base";
        o.txtOutput = "field";
        return o;
    }
};

TEST_F(RandomRun, ChecksInOrderBeforeAnythingIsWritten) {
    struct Case {
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*spoil)(RandomOptions&);
        const char* message;
    };
    const Case cases[] = {
        {[](RandomOptions& o) { o.txtMinValue = " "; }, "Min or Max Value Not Specified."},
        {[](RandomOptions& o) {
             // Two faults at once: the message must be the one about the values, which shows that
             // they are checked before the base image.
             o.txtMaxValue = "";
             o.txtDEM = "";
         },
         "Min or Max Value Not Specified."},
        {[](RandomOptions& o) { o.txtMaxValue = "one"; }, "Inappropriate Min or Max Value."},
        {[](RandomOptions& o) { o.txtMinValue = "nan"; }, "Inappropriate Min or Max Value."},
        {[](RandomOptions& o) { o.txtMaxValue = "1e39"; }, "Inappropriate Min or Max Value."},
        // Bounds that are singles, but a width that is not.
        {[](RandomOptions& o) {
             o.txtMinValue = "-3e38";
             o.txtMaxValue = "3e38";
         },
         kRandomRangeTooWide},
        {[](RandomOptions& o) {
             o.txtMinValue = "3e38";
             o.txtMaxValue = "-3e38";
         },
         kRandomRangeTooWide},
        {[](RandomOptions& o) {
             o.optNormal = true;
             o.txtMinValue = "0";
             o.txtMaxValue = "1e38";
         },
         kRandomSpreadTooWide},
        {[](RandomOptions& o) {
             o.optNormal = true;
             // The mean and deviation are singles, but 3e38 + 4 * 2e37 = 3.8e38 is not.
             o.txtMinValue = "3e38";
             o.txtMaxValue = "2e37";
         },
         kRandomSpreadTooWide},
        {[](RandomOptions& o) { o.txtOutput = " "; }, "Output image name not specified."},
        {[](RandomOptions& o) { o.txtDEM = "none"; }, "Image file does not exist."},
        {[](RandomOptions& o) { o.txtDEM = "missing/base"; }, "Image file does not exist."},
    };
    // The directory listing is compared after each refusal, so a file left behind under any name
    // is noticed.
    const std::vector<std::string> before = files();
    for (const Case& c : cases) {
        RandomOptions o = ready();
        c.spoil(o);
        // The callback belongs to an accepted run, so a refused one must return without calling
        // it.
        bool accepted = false;
        EXPECT_FALSE(runRandom(o, [&] { accepted = true; })) << c.message;
        EXPECT_FALSE(accepted);
        ASSERT_EQ(host.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(files(), before);
        host.clear();
    }
}

TEST_F(RandomRun, TheOutputNameResolvesAndAFailureIsReported) {
    RandomOptions o = ready();
    o.txtOutput = "field.dep";
    ASSERT_TRUE(runRandom(o));
    EXPECT_TRUE(exists("field.dep"));
    EXPECT_FALSE(exists("field.dep.dep"));
    // A deviation of 0 passes the dialog's checks and fails only in the generator, so the message
    // is the general one, without an icon.
    o.optNormal = true;
    o.txtMaxValue = "0";
    EXPECT_FALSE(runRandom(o));
    // Exactly one message also shows that the successful run before it reported nothing.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Random field generation failed");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_FALSE(host.statusVisible());
}

}  // namespace
}  // namespace kuv::test
