// Overlay: the seven operations, division by zero, sizes, edges and names.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "analysis/run_overlay.h"
#include "transforms_fixture.h"

namespace kuv {
namespace {

using test::bitsOf;

// Runs the overlay on small images written by the fixture and compares cells, headers and messages
// with values worked out by hand. run() passes the names and the operation to runOverlay() and
// notes in `accepted` whether its callback was called, which separates a run that started from one
// refused at the checks. Results are read back from the files, while messages and status events
// come from the host, which is cleared between cases.
class Overlay : public test::TransformFiles {
  protected:
    Overlay() {
        // Both images have 3 columns and 2 rows but different edges, so a header taken from the
        // wrong image would be noticed. The cells include a zero in each image, an equal pair and
        // the inexact 0.1 and 0.2.
        image("a", 3, 2, {0, -2, 5, 1.5f, 0.1f, -7}, -7, 5, 40, 20, 130, 100);
        image("b", 3, 2, {3, -2, 2, 0, 0.2f, 4}, -2, 4, 10, 0, 3, 0);
    }
    bool run(const std::string& first, const std::string& second, const std::string& out,
             OverlayOperation op) {
        // Reset for each run, or an accepted run would hide a later refusal in the same test.
        accepted = false;
        OverlayOptions o{first, second, out, op};
        return runOverlay(o, [this] { accepted = true; });
    }
    bool accepted = false;
};

TEST_F(Overlay, TheSevenOperationsInDoubleRoundedToSingle) {
    using Op = OverlayOperation;
    // The sum is formed in double and rounded to single once, the same path the overlay has to
    // take for its bits to match.
    const float f01 = static_cast<float>(0.1f + static_cast<double>(0.2f));
    struct Case {
        Op op;
        std::vector<float> want;
    };
    // Division has a test of its own. In the last row only the first cell comes from b, since 0 is
    // the only zero in a; 1.5 covers the 0 beneath it.
    const Case cases[] = {
        {Op::Addition, {3, -4, 7, 1.5f, f01, -3}},
        {Op::Subtraction,
         {-3, 0, 3, 1.5f, static_cast<float>(0.1f - static_cast<double>(0.2f)), -11}},
        {Op::Multiplication,
         {0, 4, 10, 0, static_cast<float>(static_cast<double>(0.1f) * 0.2f), -28}},
        {Op::Minimum, {0, -2, 2, 0, 0.1f, -7}},
        {Op::Maximum, {3, -2, 5, 1.5f, 0.2f, 4}},
        {Op::FirstCoversSecond, {3, -2, 5, 1.5f, 0.1f, -7}},
    };
    for (const Case& c : cases) {
        host.clear();
        ASSERT_TRUE(run("a", "b", "out", c.op));
        EXPECT_TRUE(accepted);
        const std::vector<float> got = cells("out");
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(bitsOf(got[i]), bitsOf(c.want[i])) << static_cast<int>(c.op) << " " << i;
        EXPECT_TRUE(texts().empty());
        // The status line must have been shown during the run and be gone after it.
        EXPECT_EQ(host.statusEvents.front().text, "Running: Overlay");
        EXPECT_FALSE(host.statusVisible());
    }
    // The minimum at 15 digits of the double result, the maximum in single;
    // the first image's lines 3 to 8.
    ASSERT_TRUE(run("a", "b", "sum", Op::Addition));
    EXPECT_EQ(
        header("sum"),
        "min:     -4\r\nmax:     7\r\nnorth:\t40\r\nsouth:\t20\r\neast:\t130\r\nwest:\t100\r\n"
        "cols:\t3\r\nrows:\t2\r\ndata type:\tfloat\r\n");
    // One cell is both minimum and maximum here, so the header shows the two precisions side by
    // side: the double difference of 0.1f and 0.3f is -0.200000010430813 at 15 digits, but only
    // -0.2 as a single.
    image("c", 1, 1, {0.1f}, 0.1f, 0.1f);
    image("d", 1, 1, {0.3f}, 0.3f, 0.3f);
    ASSERT_TRUE(run("c", "d", "diff", Op::Subtraction));
    EXPECT_EQ(header("diff").substr(0, 44), "min:     -0.200000010430813\r\nmax:     -0.2\r\n");
}

TEST_F(Overlay, DivisionByZeroKeepsItsValuesAndWarns) {
    image("num", 4, 1, {1, -1, 0, 6}, -1, 6);
    image("den", 4, 1, {0, 0, 0, 3}, 0, 3);
    ASSERT_TRUE(run("num", "den", "q", OverlayOperation::Division));
    // 1/0 gives infinity, -1/0 minus infinity, 0/0 NaN and 6/3 gives 2. Three cells are therefore
    // counted in the warning, and 2 is both minimum and maximum.
    const std::vector<float> q = cells("q");
    EXPECT_EQ(q[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(q[1], -std::numeric_limits<float>::infinity());
    // NaN is unequal even to itself, so it needs isnan rather than a comparison.
    EXPECT_TRUE(std::isnan(q[2]));
    EXPECT_EQ(q[3], 2);
    EXPECT_EQ(header("q").substr(0, 26), "min:     2\r\nmax:     2\r\nno");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "Warning");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(host.messages[0].text,
              "The output holds 3 cells that are not finite numbers (division by zero); the "
              "header's minimum and maximum are those of the other cells.");
}

TEST_F(Overlay, RefusalsComeBeforeAnythingIsReadOrWritten) {
    // Two columns by three rows hold six cells, as a does with three by two, so a check on the
    // cell count alone would not refuse it.
    image("wide", 2, 3, {1, 2, 3, 4, 5, 6}, 1, 6);
    struct Case {
        const char *first, *second, *out, *text, *title;
    };
    // A name made of blanks counts as empty. The titles differ in one capital letter between the
    // blank names and the other refusals, and the comparison is exact.
    const Case cases[] = {
        {" ", "b", "o", "It is necessary to enter an Image or Output name.",
         "An Error has Occurred"},
        {"a", "", "o", "It is necessary to enter an Image or Output name.",
         "An Error has Occurred"},
        {"a", "b", "  ", "It is necessary to enter an Image or Output name.",
         "An Error has Occurred"},
        {"a", "missing", "o", "Image file does not exist.", "An Error Has Occurred"},
        {"missing", "b", "o", "Image file does not exist.", "An Error Has Occurred"},
        {"a", "wide", "o", "Rows and Columns do not match", "An Error Has Occurred"},
    };
    for (const Case& c : cases) {
        host.clear();
        EXPECT_FALSE(run(c.first, c.second, c.out, OverlayOperation::Addition)) << c.text;
        EXPECT_FALSE(accepted) << c.text;
        EXPECT_EQ(texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(host.messages[0].title, c.title);
        // No status event and no output header: the refusal comes before the run shows itself or
        // creates anything.
        EXPECT_TRUE(host.statusEvents.empty());
        EXPECT_FALSE(exists("o.dep"));
    }
}

TEST_F(Overlay, OutputsWithAFolderAndOverTheFirstInput) {
    // The folder is created first; the output name then carries its full path instead of a bare
    // name.
    std::filesystem::create_directory(dir / "sub");
    ASSERT_TRUE(run("a", "b", (dir / "sub" / "s").string(), OverlayOperation::Maximum));
    EXPECT_EQ(test::readDataFile(dir / "sub" / "s.kuv"),
              (std::vector<float>{3, -2, 5, 1.5f, 0.2f, 4}));
    // The first input is also the output, so its cells and header must have been used before they
    // are replaced: the first cell becomes 0 + 3 = 3 and north 40 is still there.
    ASSERT_TRUE(run("a", "b", "a", OverlayOperation::Addition));
    EXPECT_EQ(cells("a")[0], 3);
    EXPECT_NE(header("a").find("north:\t40\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kuv
