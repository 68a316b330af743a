// Moving-window filters: the window, the ten kernels on small fixtures,
// the shared sort against its steps, the engine's keywords and shapes and
// the run procedure's refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/filter_kernels.h"
#include "analysis/filter_oracles.h"
#include "analysis/quick_sort.h"
#include "analysis/run_filter.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

using Kernel = BorderedGrid (*)(const BorderedGrid&, const FilterWindow&, const FilterProgress&);

Rows filtered(Kernel k, const Rows& input, int size, bool square = true) {
    // Default arguments do not carry over to a call through a function pointer, so the empty
    // progress is passed by hand.
    const BorderedGrid out = k(gridFromRows(input), makeFilterWindow(size, square), {});
    Rows result;
    // Runs over the output's own bounds and shifts to indices from 0: grid cell (c, r) becomes
    // result[r - 1][c - 1], so the expectations read row first.
    for (int r = out.rowLo(); r <= out.rowHi(); ++r) {
        std::vector<float> row;
        for (int c = out.colLo(); c <= out.colHi(); ++c) row.push_back(out(c, r));
        result.push_back(row);
    }
    return result;
}

// Unqualified names are the library's kernels; the oracles need the plain prefix. The tests pick
// expected values by comparing these pointers.
const Kernel kAll[] = {meanFilter,       numZeroValues,       highPass,     minFilter,
                       maxFilter,        modeFilter,          medianFilter, diversityFilter,
                       percentileFilter, gaussianWindowFilter};

TEST(FilterWindow, HalfWidthsAndCounts) {
    // The values are (s - 1) / 2 with a half rounded to the even neighbour: size 4 gives 1.5 and
    // so 2, size 6 gives 2.5 and so 2 as well. Even sizes thus share the window of an odd one, and
    // size 2 shrinks to the single cell.
    const int h[] = {0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5};
    for (int s = 1; s <= 11; ++s) EXPECT_EQ(filterHalfWidth(s), h[s - 1]) << s;
    // The circular counts are the cells at most h from the centre: for size 3 the centre and its
    // four side neighbours, for size 5 the 13 cells with i * i + j * j up to 4.
    const std::pair<int, int> circles[] = {{3, 5}, {5, 13}, {7, 29}, {9, 49}, {11, 81}};
    for (const auto& [size, count] : circles) {
        EXPECT_EQ(makeFilterWindow(size, false).windowCount, count) << size;
        EXPECT_EQ(makeFilterWindow(size, true).windowCount, size * size) << size;
    }
    // Pins the order of the offsets, since float sums and modal ties depend on it: the column
    // offset is the outer one and the row offset runs inside it.
    const FilterWindow w = makeFilterWindow(3, true);
    EXPECT_EQ(w.offsets.front(), (std::pair<int, int>{-1, -1}));
    EXPECT_EQ(w.offsets[1], (std::pair<int, int>{-1, 0})) << "rows inner, north to south";
}

TEST(FilterKernels, EdgesUseTheCellsOnTheGrid) {
    const Rows corner = {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // The divisor is the number of cells on the grid. At the corner one of 4 cells is non-zero,
    // which gives 0.25; dividing by the full 9 would give 0.11.
    EXPECT_EQ(filtered(numZeroValues, corner, 3)[0][0], 0.25f) << "4 cells at a corner";
    EXPECT_EQ(filtered(numZeroValues, corner, 3)[0][1], static_cast<float>(1.0 / 6.0))
        << "6 at an edge";
    // The circular window keeps the corner itself, its east and its south neighbour, so the share
    // is 1 of 3.
    EXPECT_EQ(filtered(numZeroValues, corner, 3, false)[0][0], static_cast<float>(1.0 / 3.0))
        << "3, circular";
    EXPECT_EQ(filtered(meanFilter, corner, 3)[0][0], 0.25f);
    // The centre 1 is the least of the four cells and only it is not above itself: 100 * 1 / 4.
    EXPECT_EQ(filtered(percentileFilter, {{1, 5}, {5, 5}}, 3)[0][0], 25.0f);
}

TEST(FilterKernels, OneCellAndSizeOne) {
    for (const Kernel k : kAll) {
        // Size 1 has a half width of 0, which leaves the Gaussian without a spread to weight by.
        if (k == gaussianWindowFilter) continue;
        // With one cell, a size 3 window loses its eight neighbours and holds just the centre. The
        // mean and the order statistics return 7, the high pass 7 - 7, and the percentile 100
        // because the centre counts itself.
        EXPECT_EQ(filtered(k, {{7}}, 3), (Rows{{k == numZeroValues      ? 1.0f
                                                : k == highPass         ? 0.0f
                                                : k == diversityFilter  ? 1.0f
                                                : k == percentileFilter ? 100.0f
                                                                        : 7.0f}}));
        const Rows input = {{1, 2, 3}, {4, 5, 6}};
        // Reaches the single-cell window the other way, through the size instead of the edge, so
        // the same expectations hold. No input is 0, which makes the non-zero share 1 everywhere.
        const Rows out = filtered(k, input, 1);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                const float v = input[r][c];
                const float expected = k == numZeroValues      ? 1.0f
                                       : k == highPass         ? 0.0f
                                       : k == diversityFilter  ? 1.0f
                                       : k == percentileFilter ? 100.0f
                                                               : v;
                EXPECT_EQ(out[r][c], expected);
            }
    }
}

TEST(FilterKernels, MeanMinimumMaximumHighPass) {
    // A constant image has to stay constant up to its edges, where fewer cells are summed; a
    // divisor that ignored the edge would show here.
    const Rows hundred(4, std::vector<float>(4, 100.0f));
    EXPECT_EQ(filtered(meanFilter, hundred, 3), hundred);
    EXPECT_EQ(filtered(minFilter, hundred, 5), hundred);
    EXPECT_EQ(filtered(maxFilter, hundred, 3, false), hundred);
    EXPECT_EQ(filtered(highPass, hundred, 3), Rows(4, std::vector<float>(4, 0.0f)));
    EXPECT_EQ(filtered(numZeroValues, Rows(3, std::vector<float>(3, 0.0f)), 3),
              Rows(3, std::vector<float>(3, 0.0f)));
    // Negative values count as non-zero: the test is for difference from 0, not for being above
    // it.
    EXPECT_EQ(filtered(numZeroValues, Rows(3, std::vector<float>(3, -2.0f)), 3),
              Rows(3, std::vector<float>(3, 1.0f)));
    // The results stop at the kernels' start values. Neither 100000000 nor 9999999 is below the
    // minimum's start of 9999999, and neither cell of the next line is above the maximum's
    // -999999.
    EXPECT_EQ(filtered(minFilter, {{1e8f, 9999999.0f}}, 3), (Rows{{9999999.0f, 9999999.0f}}));
    EXPECT_EQ(filtered(maxFilter, {{-2e6f, -5e6f}}, 3), (Rows{{-999999.0f, -999999.0f}}));
    // The circular size 3 ignores the diagonals.
    const Rows diagonals = {{9, 0, 9}, {0, 1, 0}, {9, 0, 9}};
    // In the circular window the centre sees four zeros and its own 1, so the maximum is 1 and the
    // mean 1 / 5; a diagonal 9 taken in by mistake would change both.
    EXPECT_EQ(filtered(maxFilter, diagonals, 3, false)[1][1], 1.0f);
    EXPECT_EQ(filtered(meanFilter, diagonals, 3, false)[1][1], 0.2f);
    // The mean is 9 / 9 = 1, and the centre less the mean is 8.
    EXPECT_EQ(filtered(highPass, {{0, 0, 0}, {0, 9, 0}, {0, 0, 0}}, 3)[1][1], 8.0f);
}

TEST(FilterKernels, ModalMedianDiversityPercentile) {
    // 5 and 7 three times each, a 5 met first (west column first).
    EXPECT_EQ(filtered(modeFilter, {{5, 7, 7}, {1, 7, 5}, {2, 3, 5}}, 3)[1][1], 5.0f);
    // Nine different values: none occurs twice, so the centre stays.
    EXPECT_EQ(filtered(modeFilter, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 3)[1][1], 5.0f);
    // The square window would hold five 4s, but the circular one sees 2, 2, 1, 4 and 3, so 2 wins
    // with two cells.
    EXPECT_EQ(filtered(modeFilter, {{4, 2, 4}, {2, 1, 3}, {4, 4, 4}}, 3, false)[1][1], 2.0f);
    // The corner window holds 1, 10, 2 and 20; for an even count the middle two, 2 and 10, are
    // averaged to 6.
    EXPECT_EQ(filtered(medianFilter, {{1, 10, 0}, {2, 20, 0}, {0, 0, 0}}, 3)[0][0], 6.0f);
    EXPECT_EQ(filtered(medianFilter, {{9, 1, 8}, {2, 7, 3}, {6, 4, 5}}, 3)[1][1], 5.0f);
    EXPECT_EQ(filtered(diversityFilter, Rows(3, std::vector<float>(3, 4.0f)), 3),
              Rows(3, std::vector<float>(3, 1.0f)));
    // From the middle column the window covers both rows whole: 1, 2, 2, 1, 2, 3 has three
    // distinct values.
    EXPECT_EQ(filtered(diversityFilter, {{1, 2, 2}, {1, 2, 3}}, 3)[0][1], 3.0f);
    // The centre 1 is below its eight neighbours, so it alone is counted.
    EXPECT_EQ(filtered(percentileFilter, {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}}, 3)[1][1],
              static_cast<float>(100.0 * (1.0 / 9.0)));
    // Ties count as not above the centre, so a constant image gives 100 and not 0.
    EXPECT_EQ(filtered(percentileFilter, Rows(2, std::vector<float>(2, 3.0f)), 3),
              Rows(2, std::vector<float>(2, 100.0f)));
    // Values of any magnitude: two equal below −999999 and a greater one.
    const Rows low = {{-3e6f, -3e6f, -2e6f}};
    EXPECT_EQ(filtered(medianFilter, low, 3)[0][1], -3e6f);
    EXPECT_EQ(filtered(diversityFilter, low, 3)[0][1], 2.0f);
}

TEST(FilterKernels, Gaussian) {
    Rows spot(7, std::vector<float>(7, 0.0f));
    // A single 1 among zeros makes the output show the weights themselves: a cell's result is the
    // share its window gives to the spot. The windows around the cells checked below lie wholly on
    // the grid, so their totals are the same.
    spot[3][3] = 1;
    const Rows three = filtered(gaussianWindowFilter, spot, 3);
    // For size 3, h is 1 and a weight is proportional to exp(-4 * d * d): exp(-4) for the four
    // sides and exp(-8) for the four diagonals.
    const double e4 = std::exp(-4.0), e8 = std::exp(-8.0);
    EXPECT_NEAR(three[3][3], 1.0 / (1 + 4 * e4 + 4 * e8), 1e-6);
    EXPECT_NEAR(three[3][3], 0.930575, 1e-6);
    EXPECT_NEAR(three[2][3], three[3][3] * e4, 1e-7);
    EXPECT_NEAR(three[2][2], three[3][3] * e8, 1e-8);
    const Rows five = filtered(gaussianWindowFilter, spot, 5);
    // For size 5, h is 2 and the weight is proportional to exp(-d * d), which splits into a factor
    // for the column and one for the row. The total is therefore the square of the one-line sum 1
    // + 2 * exp(-1) + 2 * exp(-4), about 1.7724.
    EXPECT_NEAR(five[3][3], 1.0 / std::pow(1 + 2 * std::exp(-1.0) + 2 * e4, 2), 1e-6);
    EXPECT_NEAR(five[3][3], 0.318333, 1e-6);
    std::mt19937 gen(3);
    Rows random(6, std::vector<float>(9));
    for (auto& row : random)
        for (float& v : row) v = static_cast<float>(gen() % 1000) / 7.0f;
    // This kernel goes by the half width alone, so the shape must make no difference, edges
    // included.
    EXPECT_EQ(filtered(gaussianWindowFilter, random, 5, false),
              filtered(gaussianWindowFilter, random, 5, true));
}

// Every kernel against its one-cell-at-a-time form on random images: few
// values with many ties, continuous values, and a few NaN and −0 cells.
TEST(FilterKernels, EqualTheOneCellFrameBitForBit) {
    const std::pair<Kernel, Kernel> pairs[] = {
        {meanFilter, plain::meanFilter},
        {numZeroValues, plain::numZeroValues},
        {highPass, plain::highPass},
        {minFilter, plain::minFilter},
        {maxFilter, plain::maxFilter},
        {modeFilter, plain::modeFilter},
        {medianFilter, plain::medianFilter},
        {diversityFilter, plain::diversityFilter},
        {percentileFilter, plain::percentileFilter},
        {gaussianWindowFilter, plain::gaussianWindowFilter},
    };
    // A fixed seed repeats the same images on each run, so a failure can be reproduced.
    std::mt19937 gen(4646);
    // Compares bit patterns because float equality would fail on equal NaN results and would let
    // -0 pass for +0.
    const auto bits = [](const BorderedGrid& g) {
        std::vector<unsigned> b;
        for (std::size_t k = 0; k < g.size(); ++k)
            b.push_back(std::bit_cast<unsigned>(g.data()[k]));
        return b;
    };
    for (int round = 0; round < 9; ++round) {
        const int kind = round % 3;
        // Grids of 3 to 14 columns and 1 to 10 rows: size 11 reaches 5 cells to each side, so many
        // windows hang over several edges at once.
        const int cols = 3 + static_cast<int>(gen() % 12), rows = 1 + static_cast<int>(gen() % 10);
        // The oracles keep to 1..cols and 1..rows, so the 999999 around the image must not reach a
        // result of the fast forms either.
        BorderedGrid in = BorderedGrid::withRing(cols, rows, 999999.0f);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const unsigned u = gen();
                // Kind 0 draws from just 0 to 3, which makes many ties for the modal, diversity
                // and percentile kernels; the other kinds draw from 100000 values.
                in(c, r) =
                    kind == 0 ? static_cast<float>(u % 4) : static_cast<float>(u % 100000) / 37.0f;
                // In kind 2 about one cell in eleven is replaced, an odd draw giving NaN and an
                // even one -0.
                if (kind == 2 && u % 11 == 0)
                    in(c, r) = u % 2 ? std::numeric_limits<float>::quiet_NaN() : -0.0f;
            }
        for (const int size : {1, 2, 3, 4, 5, 7, 11})
            for (const bool square : {true, false}) {
                const FilterWindow w = makeFilterWindow(size, square);
                for (const auto& [fast, oracle] : pairs) {
                    // With h = 0 the Gaussian's sigma is 0 and its weight is 0 / 0, so there is
                    // nothing to compare.
                    if (fast == gaussianWindowFilter && w.h == 0) continue;
                    ASSERT_EQ(bits(fast(in, w, {})), bits(oracle(in, w, {})))
                        << "kind " << kind << " size " << size << " square " << square;
                }
            }
    }
}

float nanValue() {
    return std::numeric_limits<float>::quiet_NaN();
}

// The pivot rule's steps as written, recursive.
void sortOracle(std::vector<float>& l, int low, int high) {
    if (high - low <= 0) return;
    // Finds the least and the greatest value of the range. NaN fails both comparisons and is
    // passed over, except in the first place, where it becomes both s and g and the pivot step
    // below is skipped.
    float s = l[low], g = l[low];
    for (int k = low + 1; k <= high; ++k) {
        if (l[k] < s) s = l[k];
        if (l[k] > g) g = l[k];
    }
    // Equal extremes mean nothing is left to order in this range.
    if (s == g) return;
    // The first element serves as the pivot. If it is the least value it would split off nothing
    // below it, so another is swapped in: the first one strictly between the extremes, as 1, 2, 3
    // becomes 2, 1, 3.
    if (l[low] == s) {
        int k = -1;
        for (int q = low + 1; q <= high; ++q)
            if (l[q] != s && l[q] != g) {
                k = q;
                break;
            }
        // A between value found only in the last place is passed over for the first greatest one:
        // 1, 3, 2 becomes 3, 1, 2. The greatest differs from the least, which stands first, so the
        // search finds it and k is valid for the swap.
        if (k < 0 || k >= high) {
            k = -1;
            for (int q = low + 1; q <= high; ++q)
                if (l[q] == g) {
                    k = q;
                    break;
                }
        }
        std::swap(l[low], l[k]);
    }
    std::ptrdiff_t p = low;
    partitionList(l, low, high, p);
    // Position p is left out on both sides, which counts on partitionList leaving the pivot there
    // in its final place.
    sortOracle(l, low, p - 1);
    sortOracle(l, p + 1, high);
}

std::vector<unsigned> bitsOf(const std::vector<float>& v) {
    std::vector<unsigned> b;
    for (float x : v) b.push_back(std::bit_cast<unsigned>(x));
    return b;
}

TEST(QuickSort, AscendingAndTheStepsWhereTheyMatter) {
    std::mt19937 gen(46);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + static_cast<int>(gen() % 40);
        // The values to sort sit at 1..n; positions 0 and n + 1 lie outside the range and must
        // come back unchanged.
        std::vector<float> list(static_cast<std::size_t>(n) + 2);
        // Six possible values from -2 to 3, so most lists contain repeats.
        for (float& v : list) v = static_cast<float>(gen() % 6) - 2.0f;
        const bool special = round % 2 == 1;
        // Odd rounds write a NaN, a -0 and a +0 at random places in 1..n; a later one may
        // overwrite an earlier one, and with n = 1 just the +0 remains.
        if (special)
            for (int k = 0; k < 3; ++k)
                list[1 + gen() % n] = (k == 0) ? nanValue() : (k == 1 ? -0.0f : 0.0f);
        std::vector<float> sorted = list, oracle = list;
        quickSort(sorted, 1, n);
        EXPECT_EQ(std::bit_cast<unsigned>(sorted[0]), std::bit_cast<unsigned>(list[0]));
        EXPECT_EQ(std::bit_cast<unsigned>(sorted[n + 1]), std::bit_cast<unsigned>(list[n + 1]));
        if (special) {
            // std::sort cannot serve here: NaN breaks the ordering it requires, and it may leave
            // -0 and +0 in either order. The recursive steps define the expected arrangement
            // instead.
            sortOracle(oracle, 1, n);
            EXPECT_EQ(bitsOf(sorted), bitsOf(oracle)) << round;
        } else {
            // Without NaN and -0, equal values have equal bits, so there is one correct ascending
            // result.
            std::sort(oracle.begin() + 1, oracle.begin() + n + 1);
            EXPECT_EQ(bitsOf(sorted), bitsOf(oracle)) << round;
            // Checks the oracle too, on the rounds where a plain ascending order exists.
            sortOracle(list, 1, n);
            EXPECT_EQ(bitsOf(list), bitsOf(oracle)) << "the steps sort too";
        }
    }
    // Ascending input is lopsided for this pivot rule: the first pivot is the second smallest
    // value, so one element is split from 999998. Whole numbers up to 1000000 are exact in a
    // float, and the 0 at position 0 lets the whole list be checked.
    std::vector<float> big(1000001);
    for (int k = 0; k <= 1000000; ++k) big[k] = static_cast<float>(k);
    quickSort(big, 1, 1000000);
    EXPECT_TRUE(std::is_sorted(big.begin(), big.end()));
}

class FilterFiles : public ::testing::Test, public AnalysisFixture {};

TEST_F(FilterFiles, KeywordsAndShapes) {
    image("in", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    const char* accepted[] = {"mean",
                              "Mean",
                              "MEAN",
                              "nonzero fraction",
                              "Nonzero Fraction",
                              "NONZERO FRACTION",
                              "non zero fraction",
                              "minimum",
                              "Minimum",
                              "MINIMUM",
                              "maximum",
                              "Maximum",
                              "MAXIMUM",
                              "highpass",
                              "Highpass",
                              "HIGHPASS",
                              "high pass",
                              "modal",
                              "Modal",
                              "MODAL",
                              "median",
                              "Median",
                              "MEDIAN",
                              "diversity",
                              "Diversity",
                              "DIVERSITY",
                              "percentile",
                              "Percentile",
                              "PERCENTILE",
                              "gaussian",
                              "Gaussian",
                              "GAUSSIAN"};
    for (const char* type : accepted) {
        rec.clear();
        std::filesystem::path out = path("out");
        EXPECT_TRUE(filterImage(path("in"), out, type, 3, "square")) << type;
        EXPECT_TRUE(rec.messages.empty()) << type;
        EXPECT_FALSE(rec.statusVisible());
    }
    // The output of the last accepted run stands as the reference: a refused keyword must leave
    // the file byte for byte as it was.
    const std::string before = bytes("out");
    // Other mixtures of case are refused, as is a hyphen where a blank is accepted.
    for (const char* type : {"mEan", "high-pass"}) {
        rec.clear();
        std::filesystem::path out = path("out");
        EXPECT_FALSE(filterImage(path("in"), out, type, 3, "square"));
        EXPECT_EQ(rec.messageTexts(),
                  std::vector<std::string>{"Filter type not recognized. Please check syntax."});
        EXPECT_EQ(bytes("out"), before);
    }
    // Only the three square texts give the square window.
    std::filesystem::path out = path("out");
    // The centre of the square window sees the 9 in the corner; the circular one reaches no
    // further than 8, which tells the two shapes apart below.
    ASSERT_TRUE(filterImage(path("in"), out, "maximum", 3, "SQUARE"));
    EXPECT_EQ(read("out")[1][1], 9.0f);
    const std::string h = header("out");
    // The header carries the extremes of the output, not of the input: the least maximum is 5, at
    // the corner that sees 1, 2, 4 and 5.
    EXPECT_EQ(h.substr(0, h.find("north")), "min:\t5\r\nmax:\t9\r\n");
    // A text that is not recognised gives the circular window and no refusal, even when it is
    // empty or has a trailing blank.
    for (const char* shape : {"Circular", "", "square "}) {
        ASSERT_TRUE(filterImage(path("in"), out, "maximum", 3, shape));
        EXPECT_EQ(read("out")[1][1], 8.0f) << shape;
    }
    // The output may name the input.
    std::filesystem::path same = path("in");
    // Works only if the input has been read before the output is written over it; the centre then
    // holds 1 where 5 stood.
    ASSERT_TRUE(filterImage(path("in"), same, "minimum", 3, "square"));
    EXPECT_EQ(read("in")[1][1], 1.0f);
    EXPECT_NE(header("in").find("north:"), std::string::npos);
}

// The input's header rewritten while a filter runs (a row fewer, another
// north) leaves the output with the header the input was read with.
TEST_F(FilterFiles, TheOutputTakesTheHeaderTheInputWasReadWith) {
    for (const char* type : {"mean", "median", "gaussian"}) {
        SCOPED_TRACE(type);
        rec.clear();
        image("in", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
        // Has to exist before the run starts and stay alive through it, since it makes its change
        // while the filter is at work.
        const test::HeaderChangedMidRun change(rec, path("in"));
        std::filesystem::path out = path("out");
        EXPECT_TRUE(filterImage(path("in"), out, type, 3, "square"));
        // Without this check the test would also pass if the header had not been rewritten at all.
        EXPECT_TRUE(change.done());
        // The first two lines hold the output's own min and max, so the comparison starts at the
        // third.
        EXPECT_EQ(test::linesThreeToEight(out), change.linesBefore());
    }
}

TEST_F(FilterFiles, TheRunsRefusals) {
    image("in", {{1, 2, 3}, {4, 5, 6}});
    image("short", {{1, 2}});
    // The header claims 3 by 3 cells over data for two, so the file exists but cannot be read in
    // full.
    test::writeHeaderFile(path("short"), 3, 3);
    // An existing output with known bytes shows whether a refused run touched it.
    image("out", {{42}});
    const std::string before = bytes("out");
    struct Case {
        FilterOptions options;
        std::string message;
    };
    // The input has 3 columns and 2 rows, and the expected limit is 7, which is 2 * 3 + 1. The
    // Gaussian refuses sizes 1 and 2 because both have a half width of 0.
    const Case cases[] = {
        {{"in", "out", "abc", true, FilterKind::Mean}, kWindowSizeNoNumber},
        {{"in", "out", "", true, FilterKind::Mean}, kWindowSizeNoNumber},
        {{"in", "out", "0", true, FilterKind::Mean}, windowSizeRange(7)},
        {{"in", "out", "-3", true, FilterKind::Mean}, windowSizeRange(7)},
        {{"in", "out", "8", true, FilterKind::Mean}, windowSizeRange(7)},
        {{"in", "out", "2", true, FilterKind::Gaussian}, kGaussianTooSmall},
        {{"in", "out", "1", false, FilterKind::Gaussian}, kGaussianTooSmall},
        {{"", "out", "3", true, FilterKind::Mean}, kNoDemOrOutputName},
        {{"none", "out", "3", true, FilterKind::Mean}, kDemMissing},
    };
    for (const Case& c : cases) {
        rec.clear();
        FilterOptions o = c.options;
        bool accepted = false;
        // The callback marks the point where the options are accepted. A refusal has to come
        // before it, with one message and the output unchanged.
        EXPECT_FALSE(runFilter(o, [&] { accepted = true; })) << c.message;
        EXPECT_FALSE(accepted) << c.message;
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytes("out"), before);
    }
    // After the dialog hides: the engine's message, then the dialog's.
    const std::string failed = "The filter failed to operate as expected.";
    rec.clear();
    // These options are valid in themselves, so the failure comes later, from reading the data,
    // and two messages are expected in this order.
    FilterOptions shortData{"short", "out", "3", true, FilterKind::Mean};
    EXPECT_FALSE(runFilter(shortData));
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{kFileNotRead, failed}));
    EXPECT_EQ(bytes("out"), before);
    rec.clear();
    // The output's folder does not exist. Just the last message is compared, so the test leaves
    // open what is reported before it.
    FilterOptions unwritable{"in", "missing/out", "3", true, FilterKind::Mean};
    EXPECT_FALSE(runFilter(unwritable));
    EXPECT_EQ(rec.messageTexts().back(), failed);
    // Sizes pass as typed: 4 is the window of 5; 2.5 rounds to 2.
    for (const char* size : {"4", "5", "2.5"}) {
        FilterOptions o{"in", std::string("s") + size, size, true, FilterKind::Mean};
        EXPECT_TRUE(runFilter(o)) << size;
    }
    // Sizes 4 and 5 both have a half width of 2 and must give equal images.
    EXPECT_EQ(read("s4"), read("s5"));
    // Size 2 has a half width of 0, so the mean is taken over the cell alone and returns the
    // input.
    EXPECT_EQ(read("s2.5"), (Rows{{1, 2, 3}, {4, 5, 6}}));
}

}  // namespace
}  // namespace kuv::test
