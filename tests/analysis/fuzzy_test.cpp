// Fuzzy membership and fuzzy combination.

#include <cmath>

#include <gtest/gtest.h>

#include "analysis/fuzzy_combination.h"
#include "analysis/run_fuzzy_combination.h"
#include "analysis/run_fuzzy_membership.h"
#include "support/failing_outputs.h"
#include "transforms_fixture.h"

namespace kuv {
namespace {

using test::bitsOf;

// The grade as the method gives it, written out once more: differences and
// quotient in single precision, the square and the rest in double.
float plainGrade(float z, FuzzyModel m, float b1, float d1, float b2, float d2) {
    // The lower zone is tested first, so where both zones overlap under the two-sided model this
    // branch returns before the upper one is looked at. The comparison is strict: at z = b1 + d1
    // the grade is 1, and with a width of 0 the division is reached only for z below b1.
    if (m != FuzzyModel::Upper && z < b1 + d1) {
        // The boundary itself is where q is -1: with b1 = 10 and d1 = 5, z = 10 gives (10 - 10 -
        // 5) / 5 = -1 and a grade of 1 / 2, and z = 5 gives -2 and 1 / 5. Keep q a float and the
        // casts on its square, because the sweep below compares bits and a different precision can
        // change the last one.
        const float q = (z - b1 - d1) / d1;
        return static_cast<float>(1.0 / (1.0 + static_cast<double>(q) * static_cast<double>(q)));
    }
    if (m != FuzzyModel::Lower && z > b2 - d2) {
        // Mirrors the lower zone with the sign turned: with b2 = 30 and d2 = 5, z = 30 gives q = 1
        // and 0.5, z = 35 gives q = 2 and 0.2.
        const float q = (z - b2 + d2) / d2;
        return static_cast<float>(1.0 / (1.0 + static_cast<double>(q) * static_cast<double>(q)));
    }
    return 1.0f;
}

// Hand-worked landmarks come first and pin the formula itself; the sweep at the end then compares
// fuzzyGrade with plainGrade bit for bit, which pins the mix of float and double.
TEST(FuzzyGrade, LandmarksCrispBoundariesAndTheMixedPrecision) {
    using M = FuzzyModel;
    EXPECT_EQ(fuzzyGrade(15, M::Lower, 10, 5, 0, 0), 1.0f);
    EXPECT_EQ(fuzzyGrade(99, M::Lower, 10, 5, 0, 0), 1.0f);
    EXPECT_EQ(fuzzyGrade(10, M::Lower, 10, 5, 0, 0), 0.5f);
    EXPECT_EQ(fuzzyGrade(5, M::Lower, 10, 5, 0, 0), 0.2f);
    EXPECT_EQ(fuzzyGrade(20, M::Both, 10, 5, 30, 5), 1.0f);
    EXPECT_EQ(fuzzyGrade(30, M::Both, 10, 5, 30, 5), 0.5f);
    EXPECT_EQ(fuzzyGrade(35, M::Both, 10, 5, 30, 5), 0.2f);
    // A width of 0 makes a crisp step through floating-point division: 9.99 gives q = -0.01 / 0,
    // which is minus infinity, so the grade is 1 / (1 + infinity) = 0. The boundary value 10 is
    // not below 10 and keeps grade 1.
    EXPECT_EQ(fuzzyGrade(9.99f, M::Lower, 10, 0, 0, 0), 0.0f);
    EXPECT_EQ(fuzzyGrade(10, M::Lower, 10, 0, 0, 0), 1.0f);
    EXPECT_EQ(fuzzyGrade(0.01f, M::Upper, 0, 0, 0, 0), 0.0f);
    EXPECT_EQ(fuzzyGrade(0, M::Upper, 0, 0, 0, 0), 1.0f);
    // 999999 gets no special treatment in the grade: q is about 200000.8, its square about 4e10,
    // and the grade about 2.5e-11.
    EXPECT_LT(fuzzyGrade(999999, M::Upper, 0, 5, 0, 5), 1e-9f);
    // Overlapping zones: the lower formula decides.
    EXPECT_EQ(fuzzyGrade(11, M::Both, 10, 5, 12, 5), plainGrade(11, M::Lower, 10, 5, 12, 5));
    // The values run from -54.8 to 54.8. They cross the lower zone, which ends at 3.3 + 7.1 =
    // 10.4, the flat part, and the upper zone, which starts at 21.7 - 2.9 = 18.8.
    for (int i = -400; i <= 400; ++i) {
        const float z = i * 0.137f;
        for (const M m : {M::Both, M::Lower, M::Upper})
            ASSERT_EQ(bitsOf(fuzzyGrade(z, m, 3.3f, 7.1f, 21.7f, 2.9f)),
                      bitsOf(plainGrade(z, m, 3.3f, 7.1f, 21.7f, 2.9f)))
                << z;
    }
}

// Runs the membership tool on images in the fixture's folder and records whether the acceptance
// callback fired, so a test can tell a refusal made before acceptance from one made after it.
class FuzzyRun : public test::TransformFiles {
  protected:
    // The flag is cleared first, since one test calls this several times. The options arrive by
    // value, so whatever the run does to them does not reach the caller's copy.
    bool run(FuzzyMembershipOptions o) {
        accepted = false;
        return runFuzzyMembership(o, [this] { accepted = true; });
    }
    // Sets up the lower model only. The upper boundary and width keep their defaults, so a test
    // that needs them has to build its own options.
    static FuzzyMembershipOptions lower(const char* b1, const char* d1) {
        FuzzyMembershipOptions o;
        o.inputName = "dem";
        o.outputName = "grade";
        o.model = FuzzyModel::Lower;
        o.b1Text = b1;
        o.d1Text = d1;
        return o;
    }
    bool accepted = false;
};

// The cells 15, 10 and 5 with boundary 10 and width 5 fall on the landmarks 1, 0.5 and 0.2. The
// output's range comes from these grades, while its edges are those of the input.
TEST_F(FuzzyRun, GradesProbabilitiesAndPercentagesInBlockMode) {
    image("dem", 3, 1, {15, 10, 5}, 5, 15, 30, 29, 103, 100);
    ASSERT_TRUE(run(lower("10", "5")));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(cells("grade"), (std::vector<float>{1, 0.5f, 0.2f}));
    EXPECT_EQ(
        header("grade"),
        "min:     0.2\r\nmax:     1\r\nnorth:\t30\r\nsouth:\t29\r\neast:\t103\r\nwest:\t100\r\n"
        "cols:\t3\r\nrows:\t1\r\ndata type:\tfloat\r\n");
    EXPECT_EQ(host.statusEvents.front().text, "Running: Fuzzy Membership");
    EXPECT_FALSE(host.statusVisible());
    FuzzyMembershipOptions pc = lower("10", "-5");  // a negative width is made positive
    pc.percentages = true;
    ASSERT_TRUE(run(pc));
    EXPECT_EQ(cells("grade"), (std::vector<float>{100, 50, 20}));
    // Sets no model, so this block relies on the default being the two-sided one. With both
    // boundaries at 5 and both widths 0, only a cell equal to 5 gets grade 1; 15 and 10 lie above
    // the upper boundary and get 0.
    FuzzyMembershipOptions both;
    both.inputName = "dem";
    both.outputName = "g2";
    both.b1Text = "5";
    both.d1Text = "0";
    both.b2Text = "5";
    both.d2Text = "0";  // b1 = b2 accepted
    ASSERT_TRUE(run(both));
    EXPECT_EQ(cells("g2"), (std::vector<float>{0, 0, 1}));
    FuzzyMembershipOptions upper;
    upper.inputName = "dem";
    upper.outputName = "g3";
    upper.model = FuzzyModel::Upper;
    upper.b1Text = "x";  // not read under the upper model
    upper.b2Text = "0";  // 0 is a boundary like any other
    upper.d2Text = "10";
    ASSERT_TRUE(run(upper));
    // The cell 5 gives q = (5 - 0 + 10) / 10 = 1.5 and a grade of 1 / 3.25, about 0.308.
    EXPECT_EQ(cells("g3")[2], plainGrade(5, FuzzyModel::Upper, 0, 0, 0, 10));
    EXPECT_TRUE(texts().empty());
}

// Each case spoils one entry and keeps those its model needs otherwise valid, so the message can
// be traced to that entry. 1e39 is a proper number in double but lies beyond the largest float,
// about 3.4e38, and the last case has b1 = 3 above b2 = 2, where equal boundaries would pass.
TEST_F(FuzzyRun, Refusals) {
    image("dem", 1, 1, {1}, 1, 1);
    struct Case {
        FuzzyModel model;
        const char *in, *out, *b1, *d1, *b2, *d2, *text;
    };
    const Case cases[] = {
        {FuzzyModel::Lower, " ", "o", "1", "1", "", "",
         "It is necessary to enter an Input or Output image name."},
        {FuzzyModel::Lower, "dem", "", "1", "1", "", "",
         "It is necessary to enter an Input or Output image name."},
        {FuzzyModel::Lower, "nothere", "o", "1", "1", "", "", "DEM file does not exist."},
        {FuzzyModel::Lower, "dem", "o", "", "1", "", "", "Invalid boundary condition."},
        {FuzzyModel::Lower, "dem", "o", "-", "1", "", "", "Invalid boundary condition."},
        {FuzzyModel::Lower, "dem", "o", "1", "1.2.3", "", "", "Invalid boundary condition."},
        {FuzzyModel::Upper, "dem", "o", "", "", "2", " ", "Invalid boundary condition."},
        {FuzzyModel::Both, "dem", "o", "1", "1", "a", "1", "Invalid boundary condition."},
        // Boundaries and widths that are no finite single.
        {FuzzyModel::Lower, "dem", "o", "1", "nan", "", "", "Invalid boundary condition."},
        {FuzzyModel::Lower, "dem", "o", "1", "inf", "", "", "Invalid boundary condition."},
        {FuzzyModel::Lower, "dem", "o", "1e39", "1", "", "", "Invalid boundary condition."},
        {FuzzyModel::Upper, "dem", "o", "", "", "-Infinity", "1", "Invalid boundary condition."},
        {FuzzyModel::Both, "dem", "o", "1", "1", "2", "NaN", "Invalid boundary condition."},
        {FuzzyModel::Both, "dem", "o", "3", "1", "2", "1",
         "Lower boundary value must be less than upper boundary value."},
    };
    for (const Case& c : cases) {
        // The recorded messages pile up in the host, so without clearing them the comparison with
        // a one-entry list would fail from the second case on.
        host.clear();
        FuzzyMembershipOptions o{c.in, c.out, c.model, false, c.b1, c.d1, c.b2, c.d2};
        EXPECT_FALSE(run(o)) << c.text;
        EXPECT_FALSE(accepted);
        EXPECT_EQ(texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        // The two titles differ in the capital of "Has". Testing two letters separates "It is
        // necessary" from "Invalid", which share the first.
        EXPECT_EQ(host.messages[0].title, c.text[0] == 'I' && c.text[1] == 't'
                                              ? "An Error has Occurred"
                                              : "An Error Has Occurred");
        EXPECT_FALSE(exists("o.dep"));
    }
}

// Highest value and image number build up in two grids over successive calls. Cell 1 sees 0.2,
// 0.7, 0.7 and goes to image 2, cell 2 is a three-way tie and stays with image 1, and 999999 in
// cell 3 wins like any large number. Images must be passed in rising order for ties to fall to the
// lowest number.
TEST(FuzzyCombine, HighestValueAndTiesToTheLowestNumber) {
    BorderedGrid one = BorderedGrid::withRing(3, 1), two = BorderedGrid::withRing(3, 1),
                 three = BorderedGrid::withRing(3, 1);
    const float v1[] = {0.2f, 0.5f, 999999}, v2[] = {0.7f, 0.5f, 1}, v3[] = {0.7f, 0.5f, 2};
    for (int c = 0; c < 3; ++c) {
        one(c + 1, 1) = v1[c];
        two(c + 1, 1) = v2[c];
        three(c + 1, 1) = v3[c];
    }
    BorderedGrid highest(1, 3, 1, 1), assigned(1, 3, 1, 1);
    combineFuzzyImage(one, 1, highest, assigned);
    combineFuzzyImage(two, 2, highest, assigned);
    combineFuzzyImage(three, 3, highest, assigned);
    EXPECT_EQ(std::vector<float>(highest.data(), highest.data() + 3),
              (std::vector<float>{0.7f, 0.5f, 999999}));
    EXPECT_EQ(std::vector<float>(assigned.data(), assigned.data() + 3),
              (std::vector<float>{2, 1, 1}));
}

// Provides three numbered images of the same size whose north edges are 10, 20 and 30, so the
// north line of an output tells which image its edges came from.
class FuzzyCombineRun : public test::TransformFiles {
  protected:
    FuzzyCombineRun() {
        image("fuzzy1", 2, 1, {0.2f, 0.9f}, 0.2f, 0.9f, 10, 9, 2, 0);
        image("fuzzy2", 2, 1, {0.7f, 0.1f}, 0.1f, 0.7f, 20, 19, 2, 0);
        image("fuzzy3", 2, 1, {0.7f, 0.95f}, 0.7f, 0.95f, 30, 29, 2, 0);
    }
    // The run reads the images named prefix plus 1 to n, and the outputs take the same prefix.
    bool run(const std::string& prefix, int n) {
        accepted = false;
        FuzzyCombinationOptions o{prefix, n};
        return runFuzzyCombination(o, [this] { accepted = true; });
    }
    bool accepted = false;
};

// Cell 1 ties at 0.7 between images 2 and 3 and goes to 2; cell 2 has 0.9, 0.1 and 0.95 and goes
// to 3. With two images cell 2 falls back to image 1, and the north edge becomes 20.
TEST_F(FuzzyCombineRun, TwoOutputsWithTheLastImagesEdges) {
    ASSERT_TRUE(run("fuzzy", 3));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(cells("fuzzy highest fuzzy value"), (std::vector<float>{0.7f, 0.95f}));
    EXPECT_EQ(cells("fuzzy assigned value"), (std::vector<float>{2, 3}));
    EXPECT_EQ(header("fuzzy assigned value"),
              "min:\t2\r\nmax:\t3\r\nnorth:\t30\r\nsouth:\t29\r\neast:\t2\r\nwest:\t0\r\n"
              "cols:\t2\r\nrows:\t1\r\ndata type:\tfloat\r\n");
    std::vector<std::string> status;
    for (const auto& e : host.statusEvents)
        if (e.kind == RecordingHost::StatusEvent::Set) status.push_back(e.text);
    EXPECT_EQ(status, (std::vector<std::string>{"Running: Fuzzy Combination",
                                                "Running: Fuzzy Combination (Pass 1 of 3)",
                                                "Running: Fuzzy Combination (Pass 2 of 3)",
                                                "Running: Fuzzy Combination (Pass 3 of 3)"}));
    EXPECT_FALSE(host.statusVisible());
    // Two images only: image 3 is not read.
    ASSERT_TRUE(run("fuzzy", 2));
    EXPECT_EQ(cells("fuzzy assigned value"), (std::vector<float>{2, 1}));
    EXPECT_NE(header("fuzzy assigned value").find("north:\t20"), std::string::npos);
}

// The highest value and the assigned image of an earlier run stay as they
// were when the second fails.
TEST_F(FuzzyCombineRun, ARunWhoseSecondImageFailsLeavesTheEarlierImages) {
    // Starting from two images makes the later three-image run differ in both outputs: in cell 2
    // the highest value goes from 0.9 to 0.95 and the assigned number from 1 to 3. The closing
    // list of changed names would also show a leftover temporary.
    ASSERT_TRUE(run("fuzzy", 2));
    const auto earlier = test::folderContents(dir.path());
    EXPECT_EQ(test::failEachOutputInTurn(dir.path(), [&] { return run("fuzzy", 3); }), 2);
    EXPECT_EQ(
        test::changedFiles(earlier, test::folderContents(dir.path())),
        (std::vector<std::string>{
            "fuzzy assigned value.dep (changed)", "fuzzy assigned value.kuv (changed)",
            "fuzzy highest fuzzy value.dep (changed)", "fuzzy highest fuzzy value.kuv (changed)"}));
}

TEST_F(FuzzyCombineRun, RefusalsBeforeAnythingIsReadAndAPrefixWithAFolder) {
    const auto before = files();
    EXPECT_FALSE(run("fuzzy", 4));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(texts(), std::vector<std::string>{"Image " + (dir / "fuzzy4.dep").string() +
                                                "does not exist."});
    EXPECT_EQ(files(), before);
    host.clear();
    // One column by two rows holds as many cells as the other images' two by one, so a check of
    // the cell count alone would let it through.
    image("fuzzy4", 1, 2, {1, 2}, 1, 2);
    EXPECT_FALSE(run("fuzzy", 4));
    EXPECT_EQ(texts(),
              std::vector<std::string>{"Images must have the same number of rows and columns."});
    host.clear();
    EXPECT_FALSE(run("  ", 2));
    EXPECT_EQ(texts(), std::vector<std::string>{"It is necessary to enter a prefix."});
    EXPECT_EQ(host.messages[0].title, "An Error has Occurred");

    std::filesystem::create_directory(dir / "sub");
    image("sub/g1", 1, 1, {1}, 1, 1);
    image("sub/g2", 1, 1, {2}, 2, 2);
    host.clear();
    // The prefix is a full path here, and the outputs must land beside the numbered inputs in that
    // folder. Image 2 wins with 2 over 1.
    ASSERT_TRUE(run((dir / "sub" / "g").string(), 2));
    EXPECT_TRUE(exists("sub/g highest fuzzy value.dep"));
    EXPECT_EQ(cells("sub/g assigned value"), (std::vector<float>{2}));
}

}  // namespace
}  // namespace kuv
