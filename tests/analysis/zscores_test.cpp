// Convert to Z-Scores: the procedure on small images (values, refusals,
// status texts and progress) and the terrain-attribute dialog's mode row
// that runs it.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "../conditioning/file_fixtures.h"
#include "analysis/run_zscores.h"
#include "analysis/zscore_transform.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"
#include "terrain/run_depit.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// The tests share one output name: run() reads `input`.dep from the working directory and aims at
// z.dep, so a result, or the lack of one, is looked for under z.
class ZScores : public ConditioningFiles {
  protected:
    // `output` is set here before the conversion and handed back, so a test can compare it
    // afterwards and see whether the name it asked for was kept.
    bool run(const std::string& input, fs::path& output) {
        output = dir / "z.dep";
        return convertToZScores(dir / (input + ".dep"), output);
    }
};

TEST_F(ZScores, ScoresUseTheMeanAndTheSampleStandardDeviation) {
    struct Case {
        Rows in;
        Rows out;
    };
    // In the second case the mean is -6.5 and the sd 19.0919, so 13.5 / 19.0919 = 0.7071. In the
    // third the mean is 2 and the squared deviations sum to 48, giving sd 4 and scores of -0.5 and
    // 1.5.
    const Case cases[] = {
        {{{1, 2}, {3, 4}}, {{-1.161895f, -0.3872983f}, {0.3872983f, 1.161895f}}},
        {{{7, -20}}, {{0.70710677f, -0.70710677f}}},
        {{{0, 0}, {0, 8}}, {{-0.5f, -0.5f}, {-0.5f, 1.5f}}},
    };
    // The cases overwrite the same pairs, so a run must also replace the result of the case before
    // it, here a 2 × 2 image by a 1 × 2 one.
    for (const Case& c : cases) {
        writeDem("in", c.in);
        fs::path out;
        ASSERT_TRUE(run("in", out));
        EXPECT_EQ(out, dir / "z.dep");
        const Rows got = readRows("z", static_cast<int>(c.in[0].size()));
        ASSERT_EQ(got.size(), c.out.size());
        for (std::size_t r = 0; r < got.size(); ++r)
            for (std::size_t k = 0; k < got[r].size(); ++k)
                EXPECT_FLOAT_EQ(got[r][k], c.out[r][k]) << r << "," << k;
        const auto lines = headerLines("z");
        // ASSERT and not EXPECT, since the next line indexes the ninth header line.
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines[8], "data type:\tfloat");
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(ZScores, TheTwoByTwoScoresAreTheSingleNearestTheExactOnes) {
    writeDem("in", {{1, 2}, {3, 4}});
    fs::path out;
    ASSERT_TRUE(run("in", out));
    // sd = sqrt(5/3) rounded to single; each score (v - 2.5) / sd in double.
    const double sd = static_cast<float>(std::sqrt(5.0 / 3.0));
    // EXPECT_EQ on purpose: EXPECT_FLOAT_EQ accepts a neighbour up to four units in the last place
    // away. The sd is rounded to single first, then widened again, and the quotient is rounded
    // once more; another order of rounding may change the last bit.
    const Rows got = readRows("z", 2);
    EXPECT_EQ(got[0][0], static_cast<float>(-1.5 / sd));
    EXPECT_EQ(got[0][1], static_cast<float>(-0.5 / sd));
    EXPECT_EQ(got[1][1], static_cast<float>(1.5 / sd));
}

// No spread of values, or a NaN or infinite cell (which would make the
// mean and every score NaN, and is refused with the reason the
// cell-by-cell tools give rather than taken for no spread): the reason
// alone, and nothing is written. A failed read writes nothing either.
TEST_F(ZScores, NoSpreadCellsThatAreNotFiniteOrAFailedReadWriteNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Rows in;
        const char* reason;  // which the dialog's mode and the calculator show too
    };
    // The last two cases would also count as having no spread (equal cells, or one cell); they fix
    // that the non-finite reason wins when both apply.
    const Case cases[] = {
        {"one cell", {{5}}, kNoSpread},
        {"constant", {{3, 3, 3}, {3, 3, 3}}, kNoSpread},
        {"one NaN", {{1, 2}, {nan, 4}}, kNotFinite},
        {"one +inf", {{1, inf}, {3, 4}}, kNotFinite},
        {"one -inf", {{-inf, 2}, {3, 4}}, kNotFinite},
        {"NaN among equal cells", {{3, 3}, {3, nan}}, kNotFinite},
        {"a single NaN cell", {{nan}}, kNotFinite},
    };
    for (const Case& c : cases) {
        // Messages pile up in the host across the loop; without clearing, the single-message check
        // would fail from the second case on.
        host.clear();
        writeDem("in", c.in);
        fs::path out;
        EXPECT_FALSE(run("in", out)) << c.what;
        EXPECT_FALSE(exists("z.dep")) << c.what;
        EXPECT_FALSE(exists("z.kuv")) << c.what;
        ASSERT_EQ(host.messageTexts(), std::vector<std::string>{c.reason}) << c.what;
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
    }
    host.clear();
    // A data file shorter than the header says.
    writeDem("in", {{1, 2}, {3, 4}});
    // Four bytes hold one single, while the 2 × 2 header promises sixteen bytes.
    writeTextFile(dir / "in.kuv", "abcd");
    fs::path out;
    EXPECT_FALSE(run("in", out));
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"File not read."});
    EXPECT_FALSE(exists("z.dep"));
}

// The terrain-attribute mode gives the non-finite reason, then its own
// message.
TEST_F(ZScores, TheTerrainModeGivesTheNonFiniteReasonFirst) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    writeDem("in", {{1, 2}, {nan, 4}});
    // The tag selects the mode, and the names are given bare, without folder or extension, as they
    // would stand in the dialog's boxes.
    DepitOptions o;
    o.Tag = "Convert to Z-Scores";
    o.txtDEM = "in";
    o.txtOutput = "z";
    host.clear();
    EXPECT_FALSE(runDepit(o));
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{kNotFinite,
                                        "An error has occurred during the z-score procedure"}));
    EXPECT_FALSE(exists("z.dep"));
}

TEST_F(ZScores, AMissingInputIsReportedWithoutAnIcon) {
    fs::path out = dir / "z.dep";
    EXPECT_FALSE(convertToZScores(dir / "none.dep", out));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Input file not found");
    EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    // No status event means that the refusal comes before the first pass is announced.
    EXPECT_TRUE(host.statusEvents.empty());
}

TEST_F(ZScores, TwoPassesEachWithItsStatusAndProgressThenTheWritingText) {
    writeDem("in", {{1, 2, 3}, {4, 5, 7}});
    fs::path out;
    ASSERT_TRUE(run("in", out));
    std::vector<std::string> texts;
    for (const auto& e : host.statusEvents) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Running: Convert to Z-Scores (Pass 1 of 2)",
                                               "Running: Convert to Z-Scores (Pass 2 of 2)",
                                               "Running: writing file"}));
    // Left for the caller to clear.
    EXPECT_EQ(host.statusText(), "Running: writing file");
    // Progress is told once per column and not per row: three columns give 1/3, 2/3 and 1, and the
    // second pass starts again from 1/3.
    const std::vector<float> third = {1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    std::vector<float> twice = third;
    twice.insert(twice.end(), third.begin(), third.end());
    EXPECT_EQ(host.progressValues, twice);
}

// Floating-point sums depend on the order of the additions, so the reference here adds column by
// column, rows inside, and is compared exactly.
TEST(ZScoreStatistics, TheStripsSumInTheColumnByColumnOrder) {
    std::mt19937 gen(21);
    // All sizes have more than one cell, as the variance below divides by n - 1.
    for (const auto& [cols, rows] : {std::pair{150, 37}, {64, 5}, {65, 1}, {1, 300}}) {
        BorderedGrid grid = randomDem(gen, cols, rows, 0.01f);
        double sum = 0.0, squares = 0.0;
        for (int c = 1; c <= cols; ++c)
            for (int r = 1; r <= rows; ++r) {
                const double v = grid(c, r);
                sum += v;
                squares += v * v;
            }
        const double n = static_cast<double>(cols) * rows;
        const double mean = sum / n;
        // The same form has to be kept as in the procedure: summing squared deviations is equal on
        // paper but may differ in the last bits. For 1 to 4 it gives (30 - 4 × 6.25) / 3 = 5 / 3.
        const double variance = (squares - n * (mean * mean)) / (n - 1.0);
        std::vector<float> progress;
        const auto stats = zScoreStatistics(grid, [&](float f) { progress.push_back(f); });
        ASSERT_TRUE(stats);
        EXPECT_EQ(stats->mean, mean) << cols << "x" << rows;
        EXPECT_EQ(stats->sd, static_cast<float>(std::sqrt(variance)));
        ASSERT_EQ(progress.size(), static_cast<std::size_t>(cols));
        EXPECT_EQ(progress.back(), 1.0f);
    }
}

// The first pass tells whether every cell is finite: the largest singles
// of either sign keep the sums finite, one NaN or infinity does not.
TEST(ZScoreStatistics, TheSumsTellWhetherEveryCellIsFinite) {
    const float big = std::numeric_limits<float>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float first, last;  // the grid's first and last cells
        bool finite;
    };
    // The largest single squared is about 1.2e77, and 60000 of them about 7e81, far below the
    // double limit of 1.8e308. Opposite infinities add up to NaN, so they cannot cancel out into a
    // finite sum.
    const Case cases[] = {
        {"the largest singles", big, -big, true},
        {"NaN", nan, 1, false},
        {"+inf", 1, inf, false},
        {"-inf", -inf, 1, false},
        {"both infinities", inf, -inf, false},
    };
    for (const Case& c : cases) {
        // 300 × 200 cells, all at the largest single but the two.
        BorderedGrid grid = BorderedGrid::withRing(300, 200);
        for (int r = 1; r <= 200; ++r)
            for (int col = 1; col <= 300; ++col) grid(col, r) = (r + col) % 2 ? big : -big;
        // The odd values go into the two opposite corners, so a sum that skipped either end of the
        // grid would show.
        grid(1, 1) = c.first;
        grid(300, 200) = c.last;
        // Starts as the opposite of the expected answer, so a flag that is never written fails the
        // check.
        bool finite = !c.finite;
        // An empty progress callback must be accepted; the returned statistics are not looked at
        // here, just the flag.
        zScoreStatistics(grid, {}, &finite);
        EXPECT_EQ(finite, c.finite) << c.what;
    }
}

TEST_F(ZScores, TheTerrainAttributeModeRunsTheProcedure) {
    EXPECT_TRUE(isDepitModeBuilt("Convert to Z-Scores"));
    writeDem("in", {{1, 2}, {3, 4}});
    DepitOptions o;
    o.Tag = "Convert to Z-Scores";
    o.txtDEM = "in";
    o.txtOutput = "z";
    ASSERT_TRUE(runDepit(o));
    EXPECT_FLOAT_EQ(readRows("z", 2)[1][1], 1.161895f);
    // The procedure leaves its last status text standing; the mode that calls it has to clear it,
    // on success as here and on failure as below.
    EXPECT_FALSE(host.statusVisible());

    writeDem("flat", {{2, 2}, {2, 2}});
    o.txtDEM = "flat";
    // A new output name, since z.dep from the first run is still there and would spoil the check
    // that nothing was written.
    o.txtOutput = "z2";
    host.clear();
    EXPECT_FALSE(runDepit(o));
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{kNoSpread,
                                        "An error has occurred during the z-score procedure"}));
    EXPECT_FALSE(exists("z2.dep"));
    EXPECT_FALSE(host.statusVisible());
}

}  // namespace
}  // namespace kuv::test
