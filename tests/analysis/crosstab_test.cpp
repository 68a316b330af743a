// Cross tabulation: the tables and statistics sections byte for byte, the
// sparse table against the dense one, the pair codes, and the run's checks,
// files and refusals.

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "analysis/cross_tab_code.h"
#include "analysis/cross_tab_statistics.h"
#include "analysis/cross_tabulation.h"
#include "analysis/run_crosstab.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "support/bounded_call.h"
#include "transforms_fixture.h"

namespace kuv {
namespace {

using test::crlf;

// A grid of cols × 1 cells holding `values`.
BorderedGrid rowGrid(const std::vector<float>& values) {
    const int cols = static_cast<int>(values.size());
    BorderedGrid g = BorderedGrid::withRing(cols, 1, 999999.0f);
    for (int c = 1; c <= cols; ++c) g(c, 1) = values[static_cast<std::size_t>(c - 1)];
    return g;
}

// No mask is given, so the background of -999 leaves no cell out. Automatic storage lets
// crossTabulate choose between the dense and the sparse table; Dense and Sparse force one.
CrossTable tabulate(const std::vector<float>& first, const std::vector<float>& second,
                    CrossTableStorage storage = CrossTableStorage::Automatic) {
    return crossTabulate(rowGrid(first), rowGrid(second), nullptr, -999.0f, storage);
}

// Each row line holds the class, its counts under the second image's classes and its total. The
// proportions are counts over the four cells: 2 / 4 gives 0.5000 and 3 / 4 gives 0.7500.
const std::string kExampleTables =
    crlf({"\tImage Cross-Tabulation", "", "First Image:\ta (rows)", "Second Image:\tb (columns)",
          "", "Raw Values Cross-tabulation:", "\t1\t3\ttotal", "1\t2\t1\t3\t", "2\t0\t1\t1\t",
          "total\t2\t2\t4\t", "", "Proportional Cross-tabulation:", "\t1\t3\ttotal",
          "1\t0.5000\t0.2500\t0.7500\t", "2\t0.0000\t0.2500\t0.2500\t",
          "total\t0.5000\t0.5000\t1.0000\t", ""});

// The expected counts are 1.5 for both cells of row 1 and 0.5 for both of row 2, so chi-square is
// 2 × 0.25 / 1.5 + 2 × 0.25 / 0.5 = 1.3333. Phi is the root of 1.3333 / 4, and Crammer's V here
// divides by 4 × 2, with the smaller number of classes itself as the factor. Overall kappa sets
// the agreement of 2 / 4 against a chance of 3 × 2 / 16 = 0.375: 0.125 / 0.625 = 0.2.
const std::string kExampleStatistics =
    crlf({"Chi Square:\t1.3333", "df:\t\t1", "Phi:\t\t0.5774", "Crammer's V:\t0.4082",
          "Overall Kappa Index:\t0.2000", "",
          "Kappa Index by Category (First image as reference):", "1\t0.3333", "",
          "Kappa Index by Category (Second image as reference):", "1\t1.0000", ""});

TEST(CrossTable, TheExampleTablesAndStatisticsByteForByte) {
    // The pairs (1, 1), (1, 1), (1, 3) and (2, 3); class 2 of the second
    // image has no cell and no column.
    const CrossTable t = tabulate({1, 1, 1, 2}, {1, 1, 3, 3});
    EXPECT_EQ(crossTabTablesText(t, "a", "b", ""), kExampleTables);
    // Class 1's kappa divides 0.5 - 0.375 by its share less the chance: 0.125 / (0.75 - 0.375) =
    // 0.3333 with the first image as reference, 0.125 / (0.5 - 0.375) = 1 with the second. Classes
    // 2 and 3 lie in one image only and get no line.
    EXPECT_EQ(crossTabStatisticsText(t), kExampleStatistics);
    // A mask name adds its line after the second image's.
    const std::string masked = crossTabTablesText(t, "a", "b", "m");
    EXPECT_NE(masked.find("Second Image:\tb (columns)\r\nMask Image:\tm\r\n\r\nRaw"),
              std::string::npos);
    EXPECT_EQ(crossTabTablesText(t, "a", "b", "   "), kExampleTables);
}

TEST(CrossTable, IdenticalImagesAgreeCompletely) {
    struct Case {
        std::vector<float> values;
        std::string chi, df, phi, v;
        std::vector<std::string> classes;
    };
    // With equal images of N cells and k classes chi-square is N × (k - 1): 6 × 1, 6 × 2 and 7 ×
    // 2. Phi is then the root of k - 1 and V the root of (k - 1) / k, which stays below 1 even for
    // full agreement.
    const Case cases[] = {
        {{1, 2, 1, 2, 1, 2}, "6.0000", "1", "1.0000", "0.7071", {"1", "2"}},
        {{1, 2, 3, 1, 2, 3}, "12.0000", "4", "1.4142", "0.8165", {"1", "2", "3"}},
        {{-4, 0, 7, 7, 0, -4, 0}, "14.0000", "4", "1.4142", "0.8165", {"-4", "0", "7"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"Chi Square:\t" + c.chi,
                                          "df:\t\t" + c.df,
                                          "Phi:\t\t" + c.phi,
                                          "Crammer's V:\t" + c.v,
                                          "Overall Kappa Index:\t1.0000",
                                          "",
                                          "Kappa Index by Category (First image as reference):"};
        for (const auto& k : c.classes) lines.push_back(k + "\t1.0000");
        lines.push_back("");
        lines.push_back("Kappa Index by Category (Second image as reference):");
        for (const auto& k : c.classes) lines.push_back(k + "\t1.0000");
        lines.push_back("");
        std::string want;
        for (const auto& l : lines) want += l + "\r\n";
        EXPECT_EQ(crossTabStatisticsText(tabulate(c.values, c.values)), want) << c.chi;
    }
}

// A quotient with a zero divisor is written as "undefined": with one class in both images the
// chance agreement is 1, and kappa would divide by 1 - 1. Where the images differ in their number
// of classes, three against two here, the degrees of freedom are still 2 × 1, but the kappa part
// is left out.
TEST(CrossTable, DegenerateTablesWriteUndefined) {
    // Different numbers of classes: lines 1 to 4 only.
    EXPECT_EQ(crossTabStatisticsText(tabulate({1, 2, 3, 1}, {1, 2, 2, 1})),
              crlf({"Chi Square:\t4.0000", "df:\t\t2", "Phi:\t\t1.0000", "Crammer's V:\t0.7071"}));
    // One class in both: no chance agreement left to beat.
    EXPECT_EQ(crossTabStatisticsText(tabulate({5, 5, 5}, {5, 5, 5})),
              crlf({"Chi Square:\t0.0000", "df:\t\t0", "Phi:\t\t0.0000", "Crammer's V:\t0.0000",
                    "Overall Kappa Index:\tundefined", "",
                    "Kappa Index by Category (First image as reference):", "5\tundefined", "",
                    "Kappa Index by Category (Second image as reference):", "5\tundefined", ""}));
    // No counted cell: the headings alone, and no number divided by N.
    const BorderedGrid mask = rowGrid({3, 3});
    const CrossTable none = crossTabulate(rowGrid({1, 2}), rowGrid({1, 2}), &mask, 3.0f);
    EXPECT_EQ(none.total(), 0);
    EXPECT_EQ(crossTabTablesText(none, "a", "b", "m"),
              crlf({"\tImage Cross-Tabulation", "", "First Image:\ta (rows)",
                    "Second Image:\tb (columns)", "Mask Image:\tm", "",
                    "Raw Values Cross-tabulation:", "\ttotal", "",
                    "Proportional Cross-tabulation:", "\ttotal", ""}));
    // Without classes the degrees of freedom come out as (0 - 1) × (0 - 1) = 1, chi-square is an
    // empty sum of 0, and phi and V would divide by N = 0.
    EXPECT_EQ(crossTabStatisticsText(none),
              crlf({"Chi Square:\t0.0000", "df:\t\t1", "Phi:\t\tundefined",
                    "Crammer's V:\tundefined", "Overall Kappa Index:\tundefined", "",
                    "Kappa Index by Category (First image as reference):", "",
                    "Kappa Index by Category (Second image as reference):", ""}));
    // A class present in one image only adds to chi-square and has no
    // kappa line.
    const std::string oneSided = crossTabStatisticsText(tabulate({1, 2, 2}, {1, 3, 3}));
    // Both images have two classes here, so the kappa part is written although the classes differ:
    // it is their number that decides. Class 1 gives (1/3 - 1/9) / (1/3 - 1/9) = 1.
    EXPECT_NE(oneSided.find("reference):\r\n1\t1.0000\r\n\r\n"), std::string::npos) << oneSided;
    EXPECT_EQ(oneSided.find("\r\n2\t"), std::string::npos);
    EXPECT_EQ(oneSided.find("\r\n3\t"), std::string::npos);
}

TEST(CrossTable, ClassesRoundHalfToEvenAndComeFromTheCountedCells) {
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4 and -2.5 to -2, while 0.49 goes to 0. No
    // cell becomes 3, and asking for the count of an absent class gives 0.
    const CrossTable t = tabulate({2.5f, 3.5f, -2.5f, 0.49f}, {1, 1, 1, 1});
    EXPECT_EQ(t.rows(), (std::vector<std::int64_t>{-2, 0, 2, 4}));
    EXPECT_EQ(t.count(2, 1), 1);
    EXPECT_EQ(t.count(4, 1), 1);
    EXPECT_EQ(t.count(3, 1), 0);
    // Masked cells do not widen the range.
    const BorderedGrid mask = rowGrid({0, 1, 1});
    // The first cell's classes, a thousand million either way, are masked out. Had they entered
    // the range, it would be far wider than the one that goes to the sparse table further down.
    const CrossTable m = crossTabulate(rowGrid({-1e9f, 4, 5}), rowGrid({1e9f, 4, 5}), &mask, 0.0f);
    EXPECT_TRUE(m.dense());
    EXPECT_EQ(m.rows(), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(m.columns(), (std::vector<std::int64_t>{4, 5}));
}

// The sparse table gives the dense one's rows, columns, counts and texts.
void expectSameTables(const CrossTable& dense, const CrossTable& sparse) {
    // Storage is checked first, as two tables of the same kind would prove nothing about the
    // other. A failed ASSERT leaves this helper only; the calling test goes on with its next
    // comparison.
    ASSERT_TRUE(dense.dense());
    ASSERT_FALSE(sparse.dense());
    EXPECT_EQ(dense.rows(), sparse.rows());
    EXPECT_EQ(dense.columns(), sparse.columns());
    EXPECT_EQ(dense.rowTotals(), sparse.rowTotals());
    EXPECT_EQ(dense.columnTotals(), sparse.columnTotals());
    EXPECT_EQ(dense.total(), sparse.total());
    std::vector<std::int64_t> a, b;
    for (std::size_t r = 0; r < dense.rows().size(); ++r) {
        // rowCounts takes the position of a row in rows(), not its class, and fills the vector
        // with that row's counts; the two vectors are reused from row to row.
        dense.rowCounts(r, a);
        sparse.rowCounts(r, b);
        ASSERT_EQ(a, b) << r;
    }
    EXPECT_EQ(crossTabTablesText(dense, "a", "b", ""), crossTabTablesText(sparse, "a", "b", ""));
    EXPECT_EQ(crossTabStatisticsText(dense), crossTabStatisticsText(sparse));
}

TEST(CrossTable, SparseMatchesDenseOnContinuousImages) {
    // Two smooth surfaces with a little noise: hundreds of classes each,
    // most pairs never met.
    constexpr int kCols = 150, kRows = 120;
    BorderedGrid a = BorderedGrid::withRing(kCols, kRows, 999999.0f);
    BorderedGrid b = a, mask = a;
    std::mt19937 gen(5u);
    std::uniform_real_distribution<float> noise(-3.0f, 3.0f);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) {
            a(c, r) = 250.0f * std::sin(c * 0.03f) + 2.0f * r + noise(gen);
            b(c, r) = 0.5f * a(c, r) + 40.0f * std::cos(r * 0.05f) + noise(gen);
            // The mask is 1 where the column or the row is a multiple of 7 and 0 elsewhere. A
            // background of 1 therefore counts 129 × 103 = 13,287 of the 18,000 cells, and a
            // background of 0 the other 4,713.
            mask(c, r) = static_cast<float>((c * r) % 7 == 0);
        }
    expectSameTables(crossTabulate(a, b, nullptr, -999.0f, CrossTableStorage::Dense),
                     crossTabulate(a, b, nullptr, -999.0f, CrossTableStorage::Sparse));
    expectSameTables(crossTabulate(a, b, &mask, 1.0f, CrossTableStorage::Dense),
                     crossTabulate(a, b, &mask, 1.0f, CrossTableStorage::Sparse));
    // Classes beyond ±2^23, where the dense table's offsets are formed in
    // double precision.
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) {
            // Near 3.0e7 neighbouring floats lie 2 apart and near 9.0e6 they lie 1 apart, so the
            // shifted cells are whole numbers, and the first image's are even ones. The span of
            // classes stays in the hundreds, which keeps the forced dense table small.
            a(c, r) += 3.0e7f;
            b(c, r) -= 9.0e6f;
        }
    expectSameTables(crossTabulate(a, b, &mask, 0.0f, CrossTableStorage::Dense),
                     crossTabulate(a, b, &mask, 0.0f, CrossTableStorage::Sparse));
    // Classes far apart are too many for a dense table: counted sparsely.
    const CrossTable wide = tabulate({0, 1e7f, 1e7f, -3e6f}, {0, 1e7f, 1e7f, 5});
    // The span from -3,000,000 to 10,000,000 against 0 to 10,000,000 would take some 1.3 × 10^14
    // counts, while only three different pairs occur.
    EXPECT_FALSE(wide.dense());
    EXPECT_EQ(wide.rows(), (std::vector<std::int64_t>{-3000000, 0, 10000000}));
    EXPECT_EQ(wide.columns(), (std::vector<std::int64_t>{0, 5, 10000000}));
    EXPECT_EQ(wide.count(10000000, 10000000), 2);
    EXPECT_EQ(wide.count(-3000000, 5), 1);
    EXPECT_EQ(wide.count(0, 5), 0);
}

TEST(CrossTable, CodeRowsAreThePairCodes) {
    std::mt19937 gen(9u);
    std::uniform_int_distribution<int> firstClass(-500, 500), secondClass(0, 999);
    std::vector<float> first(2000), second(2000), mask(2000), out(2000);
    for (std::size_t k = 0; k < first.size(); ++k) {
        // Every third first class gets a half added, so the row function has to round as
        // crossTabClass does: 2.5 must count as class 2.
        first[k] = static_cast<float>(firstClass(gen)) + (k % 3 == 0 ? 0.5f : 0.0f);
        second[k] = static_cast<float>(secondClass(gen));
        mask[k] = static_cast<float>(k % 5);
    }
    // One digit is too few for second classes up to 999 and four are more than they need; the row
    // only has to agree with crossTabPairCode, not to keep the pairs apart. The largest code, 500
    // with 999 at four digits, is 5,000,999 and still exact in single precision.
    for (int digits : {1, 3, 4}) {
        crossTabCodeRow(first.data(), second.data(), mask.data(), 0.0f, digits, out.data(),
                        out.size());
        for (std::size_t k = 0; k < out.size(); ++k) {
            const float want = mask[k] == 0.0f ? 0.0f
                                               : crossTabPairCode(crossTabClass(first[k]),
                                                                  crossTabClass(second[k]), digits);
            ASSERT_EQ(out[k], want) << k;
        }
    }
}

// Runs the whole tool on files. The images a and b hold the four pairs of the example, so a full
// run must give the example's texts, and accepted records whether the run called back.
class CrossTabRun : public test::TransformFiles {
  protected:
    CrossTabRun() {
        image("a", 4, 1, {1, 1, 1, 2}, 1, 2);
        image("b", 4, 1, {1, 1, 3, 3}, 1, 3);
    }
    bool run(CrossTabOptions o) {
        // Cleared for each run, since one test may run several times and a refused run must not
        // inherit the true of an earlier one.
        accepted = false;
        return runCrossTabulation(o, [this] { accepted = true; });
    }
    static CrossTabOptions options(const std::string& text = "tab") {
        CrossTabOptions o;
        o.firstName = "a";
        o.secondName = "b";
        o.textFileName = text;
        return o;
    }
    std::string text(const std::string& name = "tab.txt") const {
        return test::readTextFile(dir / name);
    }
    bool accepted = false;
};

TEST_F(CrossTabRun, WritesBothSectionsIntoTheTextFile) {
    ASSERT_TRUE(run(options()));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(text(), kExampleTables + kExampleStatistics);
    EXPECT_EQ(host.statusEvents.front().text, "Running: Cross Tabulation");
    EXPECT_FALSE(host.statusVisible());
    // Each image is a .dep header with a .kuv data file, so the run has added tab.txt alone and
    // left no temporary file behind.
    EXPECT_EQ(files(), (std::set<std::string>{"a.dep", "a.kuv", "b.dep", "b.kuv", "tab.txt"}));

    // Only the statistics, under a name that already ends in ".txt".
    CrossTabOptions o = options("stats.txt");
    o.tables = false;
    ASSERT_TRUE(run(o));
    EXPECT_EQ(text("stats.txt"), kExampleStatistics);
    // Only the tables, into a folder typed with the name.
    std::filesystem::create_directory(dir / "sub");
    o = options((dir / "sub" / "t").string());
    o.statistics = false;
    ASSERT_TRUE(run(o));
    EXPECT_EQ(text("sub/t.txt"), kExampleTables);
}

TEST_F(CrossTabRun, WithoutSectionsOrImageNothingIsWritten) {
    CrossTabOptions o = options("");
    o.tables = o.statistics = false;
    ASSERT_TRUE(run(o));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(files().size(), 4u);
}

TEST_F(CrossTabRun, TheClassRangeComesFromTheDataNotTheHeader) {
    // Headers that claim 0..1 over classes 5 to 7 and -2.
    image("c", 3, 1, {5, 7, 6.5f}, 0, 1);
    image("d", 3, 1, {-2, 5, -2}, 0, 1);
    CrossTabOptions o = options();
    o.firstName = "c";
    o.secondName = "d";
    o.statistics = false;
    ASSERT_TRUE(run(o));
    const std::string t = text();
    // 6.5 goes to the even 6, so the rows are 5, 6 and 7, and the columns are -2 and 5 although
    // the headers claim otherwise.
    EXPECT_NE(t.find("\t-2\t5\ttotal\r\n5\t1\t0\t1\t\r\n6\t1\t0\t1\t\r\n7\t0\t1\t1\t\r\n"),
              std::string::npos)
        << t;
}

TEST_F(CrossTabRun, MaskLeavesCellsOutAndTheirCodesTakeTheBackground) {
    image("c", 5, 1, {3, 1, 11, 1, -3}, -3, 11);
    image("d", 5, 1, {12, 12, 2, 2, 2}, 2, 12);
    image("m", 5, 1, {1, 1, 1, 1, 1});
    CrossTabOptions o = options();
    o.firstName = "c";
    o.secondName = "d";
    o.outputName = "codes";
    o.tables = o.statistics = false;
    // Second classes up to 12 take two digits: no two pairs share a code.
    ASSERT_TRUE(run(o));
    // Each code is the first class × 100 plus the second, with the first class's sign on the
    // whole: -3 with 2 gives -(300 + 2) = -302.
    EXPECT_EQ(cells("codes"), (std::vector<float>{312, 112, 1102, 102, -302}));
    EXPECT_EQ(header("codes").substr(0, 30), "min:     -302\r\nmax:     1102\r\n");
    EXPECT_EQ(header("codes").substr(30), header("c").substr(header("c").find("north")));

    image("m", 5, 1, {1, 4, 1, 1, 4});
    o.maskName = "m";
    // The blanks around the 4 are ignored. Cells 2 and 5 of the mask match it, which leaves the
    // pairs 3 with 12, 11 with 2 and 1 with 2; as 12 is still counted, the codes keep two digits.
    o.backgroundText = " 4 ";
    o.tables = true;
    ASSERT_TRUE(run(o));
    EXPECT_EQ(cells("codes"), (std::vector<float>{312, 4, 1102, 102, 4}));
    EXPECT_NE(text().find("Mask Image:\tm\r\n"), std::string::npos);
    EXPECT_NE(text().find("\t2\t12\ttotal\r\n1\t1\t0\t1\t\r\n3\t0\t1\t1\t\r\n11\t1\t0\t1\t\r\n"),
              std::string::npos)
        << text();

    // One-digit second classes give the joined text.
    image("e", 2, 1, {3, 12}, 3, 12);
    image("f", 2, 1, {2, 0}, 0, 2);
    o = options();
    o.firstName = "e";
    o.secondName = "f";
    o.outputName = "codes";
    ASSERT_TRUE(run(o));
    EXPECT_EQ(cells("codes"), (std::vector<float>{32, 120}));
}

TEST_F(CrossTabRun, PairsThatCannotBeCodedAreRefusedBeforeAnythingIsWritten) {
    // Earlier outputs of the same names stand ready, so that a refusal which had already written
    // to either file would show.
    test::writeTextFile(dir / "tab.txt", "old text");
    image("codes", 1, 1, {7});
    const std::string oldCodes = header("codes");
    const struct {
        std::vector<float> first, second;
    } cases[] = {
        {{3, 1}, {-2, 4}},        // a negative second class
        {{20000, 1}, {1000, 4}},  // 20,001,000 is beyond single precision's whole numbers
    };
    for (const auto& c : cases) {
        host.clear();
        image("c", 2, 1, c.first, -1, 1);
        image("d", 2, 1, c.second, -1, 1);
        CrossTabOptions o = options();
        o.firstName = "c";
        o.secondName = "d";
        o.outputName = "codes";
        EXPECT_FALSE(run(o));
        EXPECT_EQ(texts(), (std::vector<std::string>{
                               "The class pairs of these images cannot be coded in an image; "
                               "leave the output image name blank to write the tables only."}));
        EXPECT_EQ(host.messages.front().title, kTitleError);
        EXPECT_EQ(text(), "old text");
        EXPECT_EQ(header("codes"), oldCodes);
        EXPECT_EQ(cells("codes"), std::vector<float>{7});
        EXPECT_FALSE(host.statusVisible());
        // Without the image the same classes are tabulated.
        o.outputName = "";
        // Another name keeps "old text" in tab.txt for the next round's check.
        o.textFileName = "other";
        host.clear();
        EXPECT_TRUE(run(o));
        EXPECT_TRUE(texts().empty());
    }
}

TEST_F(CrossTabRun, RefusalsComeBeforeAnythingIsReadOrWritten) {
    test::writeTextFile(dir / "tab.txt", "old text");
    image("small", 2, 1, {1, 2});
    image("m", 4, 1, {0, 0, 0, 0});
    struct Case {
        std::function<void(CrossTabOptions&)> spoil;
        const char* message;
        const char* title;
        bool icon;
    };
    const Case cases[] = {
        {[](CrossTabOptions& o) { o.firstName = "  "; },
         "It is necessary to enter a DEM or Output name.", kTitleErrorLowerHas, true},
        {[](CrossTabOptions& o) { o.secondName = ""; },
         "It is necessary to enter a DEM or Output name.", kTitleErrorLowerHas, true},
        {[](CrossTabOptions& o) {
             o.tables = false;
             o.textFileName = " ";
         },
         "It is necessary to enter an output text file name.", kTitleErrorLowerHas, true},
        {[](CrossTabOptions& o) { o.firstName = "missing"; }, "Image does not exist.", kTitleError,
         true},
        {[](CrossTabOptions& o) { o.secondName = "nofolder/b"; }, "Image does not exist.",
         kTitleError, true},
        {[](CrossTabOptions& o) { o.secondName = "small"; }, "Images must have same dimensions.",
         kTitleError, false},
        {[](CrossTabOptions& o) { o.maskName = "missing"; }, "Mask image does not exist.",
         kTitleError, true},
        {[](CrossTabOptions& o) { o.maskName = "small"; }, "Images must have same dimensions.",
         kTitleError, false},
        {[](CrossTabOptions& o) {
             o.maskName = "m";
             o.backgroundText = "abc";
         },
         "Invalid background value.", kTitleError, true},
        {[](CrossTabOptions& o) {
             o.maskName = "m";
             o.backgroundText = "nan";
         },
         "Invalid background value.", kTitleError, true},
        {[](CrossTabOptions& o) {
             o.maskName = "m";
             // 1e39 reads as a number but exceeds the largest single, about 3.4 × 10^38.
             o.backgroundText = "1e39";
         },
         "Invalid background value.", kTitleError, true},
    };
    for (const Case& c : cases) {
        host.clear();
        CrossTabOptions o = options();
        o.outputName = "codes";
        // Each case spoils one requirement in options that would otherwise run, so the message
        // must be the one for that requirement.
        c.spoil(o);
        EXPECT_FALSE(run(o)) << c.message;
        EXPECT_FALSE(accepted) << c.message;
        ASSERT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(host.messages.front().title, c.title);
        EXPECT_EQ(host.messages.front().icon == MessageIcon::Exclamation, c.icon) << c.message;
        EXPECT_EQ(text(), "old text");
        EXPECT_FALSE(exists("codes.dep"));
        EXPECT_TRUE(host.statusEvents.empty());
    }
    // A blank background box with a mask means 0: the mask of zeros leaves
    // every cell out.
    host.clear();
    CrossTabOptions o = options();
    o.maskName = "m";
    o.tables = false;
    ASSERT_TRUE(run(o));
    // With no cell counted chi-square is 0; the tables are off, so the file starts with that line,
    // and 24 bytes reach up to the tab after "df:".
    EXPECT_EQ(text().substr(0, 24), "Chi Square:\t0.0000\r\ndf:\t");
}

TEST_F(CrossTabRun, AnOutputNameTooLongForItsKeptCopyIsRefusedAtOnce) {
    // Over an earlier output the run keeps it as ".NAME_XXXXXX.keep", 13 bytes
    // longer than NAME: one byte more than the folder takes is refused before
    // anything is written (this once spun for good), one byte less works.
    const long limit = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    // pathconf gives -1 where there is no limit, and the name below needs a positive length.
    ASSERT_GT(limit, 20);
    for (const long length : {limit - 12, limit - 13}) {
        SCOPED_TRACE(length);
        host.clear();
        // The length includes the extension .dep, hence the 4 taken off. Where names may have 255
        // bytes, 243 + 13 = 256 is refused and 242 + 13 = 255 fits.
        const std::string name(static_cast<std::size_t>(length) - 4, 'n');
        image(name, 4, 1, {0, 0, 0, 0});  // the earlier output
        // Taken after the earlier output is written, so a kept copy or partial file left by the
        // refused run would show.
        const std::set<std::string> before = files();
        CrossTabOptions o = options();
        o.outputName = name;
        const bool refused = length + 13 > limit;
        EXPECT_EQ(test::withinBound("runCrossTabulation", [&] { return run(o); }), !refused);
        if (refused) {
            EXPECT_EQ(texts(),
                      std::vector<std::string>{imageNameTooLongText(dir / (name + ".dep"))});
            EXPECT_EQ(files(), before);
            EXPECT_EQ(cells(name), std::vector<float>(4, 0.0f));
        } else {
            EXPECT_TRUE(texts().empty());
            EXPECT_EQ(cells(name), (std::vector<float>{11, 11, 13, 23}));
        }
    }
}

TEST_F(CrossTabRun, FailuresAfterTheChecksAreReported) {
    // A text file that cannot be written is refused before anything is
    // written: no pair-code image is left without its tables.
    CrossTabOptions o = options((dir / "nofolder" / "tab").string());
    o.outputName = "codes";
    EXPECT_FALSE(run(o));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(texts(),
              std::vector<std::string>{"The file " + (dir / "nofolder" / "tab.txt").string() +
                                       " could not be written."});
    EXPECT_FALSE(exists("codes.dep"));
    EXPECT_FALSE(exists("codes.kuv"));
    EXPECT_FALSE(host.statusVisible());
    // A data file too short to be read: nothing written.
    host.clear();
    // Five bytes replace the data of four cells while the header of b is untouched, so the failure
    // comes from the reading and not from the checks on names and dimensions.
    test::writeTextFile(dir / "b.kuv", "short");
    o = options();
    o.outputName = "codes";
    EXPECT_FALSE(run(o));
    EXPECT_EQ(texts(), std::vector<std::string>{"File not read."});
    EXPECT_FALSE(exists("tab.txt"));
    EXPECT_FALSE(exists("codes.dep"));
    // A counted cell that is not a number has no class; masked out it is
    // passed over.
    host.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    image("c", 4, 1, {1, nan, 1, 2}, 1, 2);
    image("b", 4, 1, {1, 1, 3, 3}, 1, 3);
    o = options();
    o.firstName = "c";
    EXPECT_FALSE(run(o));
    EXPECT_EQ(texts(),
              std::vector<std::string>{
                  "The images hold cells that are not numbers, are infinite or are too "
                  "large to be a class; mask them out to cross-tabulate the other cells."});
    EXPECT_FALSE(exists("tab.txt"));
    host.clear();
    // The blank background text means 0, so the mask drops the cell that is not a number. The
    // pairs left are 1 with 1, 1 with 3 and 2 with 3: chi-square is 3 × (1/2 + 1/4 + 1/2 - 1) =
    // 0.75.
    image("m", 4, 1, {1, 0, 1, 1});
    o.maskName = "m";
    o.tables = false;
    ASSERT_TRUE(run(o));
    EXPECT_EQ(text().substr(0, 20), "Chi Square:\t0.7500\r\n");
}

}  // namespace
}  // namespace kuv
