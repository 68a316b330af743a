// The contrast stretches and the z-scores over strips of rows against their
// rules written cell by cell in column order, bit for bit, with 1, 2 and all
// threads, on random grids of every shape; the progress is the same column
// by column sequence.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "analysis/contrast_stretch.h"
#include "analysis/zscore_transform.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"

namespace kuv::test {
namespace {

// Checks the strip versions of the stretches and of the z-scores by running the same grid through
// a plain reference loop and through the library call, then comparing the raw bits of the results.
// Bits rather than floats are compared because a NaN differs from itself and 0.0 equals -0.0.
// Shapes and cell values come from one seeded generator per test, so the order of the draws
// decides the data. The references run once outside the thread loop or on fresh copies, since
// saturation, equalisation and z-scores change their input in place.
std::vector<std::uint32_t> bits(const BorderedGrid& g) {
    std::vector<std::uint32_t> out(g.size());
    std::memcpy(out.data(), g.data(), g.size() * sizeof(float));
    return out;
}

struct Shape {
    int cols, rows;
};

// The fixed shapes cover a single cell, a single column and a single row. The random ones have
// sides of 1 to 90, and drawing them advances the generator that later fills the grids.
std::vector<Shape> shapes(std::mt19937& gen) {
    std::vector<Shape> s = {{1, 1}, {1, 41}, {37, 1}, {7, 9}, {17, 33}, {130, 67}};
    for (int k = 0; k < 20; ++k)
        s.push_back({1 + static_cast<int>(gen() % 90), 1 + static_cast<int>(gen() % 90)});
    return s;
}

// Values in lo..hi, with some of the special values mixed in when `special`.
BorderedGrid randomGrid(std::mt19937& gen, Shape s, float lo, float hi, bool special) {
    const float extra[] = {0.0f,    -0.0f,   999999.0f, std::numeric_limits<float>::quiet_NaN(),
                           3.0e38f, -3.0e38f};
    // Cells are addressed from 1, with the ring around them holding 999999. With `special` off the
    // && stops before gen() is called, so no draws are spent on choosing extras; with it on, about
    // one cell in ten takes one.
    std::uniform_real_distribution<float> value(lo, hi);
    BorderedGrid g = BorderedGrid::withRing(s.cols, s.rows, 999999.0f);
    for (int r = 1; r <= s.rows; ++r)
        for (int c = 1; c <= s.cols; ++c)
            g(c, r) = special && gen() % 10 == 0 ? extra[gen() % 6] : value(gen);
    return g;
}

// One value per column and pass, restarting with each pass: 4 columns and 2 passes give 0.25, 0.5,
// 0.75, 1, 0.25, 0.5, 0.75, 1. The division is done in float because the recorded values are
// compared exactly.
std::vector<float> columnProgress(int cols, int passes) {
    std::vector<float> p;
    for (int k = 0; k < passes; ++k)
        for (int c = 1; c <= cols; ++c)
            p.push_back(static_cast<float>(c) / static_cast<float>(cols));
    return p;
}

// The rules, column by column.
std::int64_t indexIn(float value, double first, std::int64_t last) {
    const double k = nearestEven(static_cast<double>(value)) - first;
    // The negated test also catches NaN, for which k >= 0.0 is false. Both limits are checked
    // before the cast because converting a double such as 3.0e38 to a 64-bit integer is undefined.
    if (!(k >= 0.0) || k > static_cast<double>(last)) return -1;
    return static_cast<std::int64_t>(k);
}

// The arithmetic stays in float and in this order, as another grouping could round differently and
// break the comparison of bits. With 0..250 stretched to 0..255, a cell of 125 gives 0.5 and then
// 127.5.
void plainLinear(const BorderedGrid& in, BorderedGrid& out, const StretchRange& range) {
    const float inRange = range.inMax - range.inMin, outRange = range.maxValue - range.minValue;
    for (int c = 1; c <= in.cols(); ++c)
        for (int r = 1; r <= in.rows(); ++r)
            out(c, r) = range.minValue + outRange * ((in(c, r) - range.inMin) / inRange);
}

bool plainSaturation(BorderedGrid& in, BorderedGrid& out, const StretchRange& range, float s,
                     bool includeZeros) {
    // The input is rescaled to 0..999 in full before anything is counted, so a later refusal still
    // leaves it scaled. With a range of 0..250, a cell of 100 becomes about 399.6 and falls in bin
    // 400.
    const float inRange = range.inMax - range.inMin;
    for (int c = 1; c <= in.cols(); ++c)
        for (int r = 1; r <= in.rows(); ++r)
            in(c, r) = 999.0f * ((in(c, r) - range.inMin) / inRange);
    std::vector<std::int64_t> frequency(1000, 0);
    std::int64_t above = 0;
    for (int c = 1; c <= in.cols(); ++c)
        for (int r = 1; r <= in.rows(); ++r) {
            const std::int64_t bin = indexIn(in(c, r), 0.0, 999);
            // Returning here leaves `out` untouched, because it is written only after both limits
            // are known.
            if (bin < 0) return false;
            ++frequency[bin];
            above += in(c, r) > 0.0f;
        }
    // Zeros are left out only if the range starts at 0, since only then does a scaled 0 stand for
    // an input 0. The total then comes from the cells above 0 and the sum starts at bin 1. A grid
    // of zeros alone gives a total of 0 and is refused before the division.
    const bool exclude = !includeZeros && range.inMin == 0.0f;
    const std::int64_t count = exclude ? above : std::int64_t{in.cols()} * in.rows();
    if (count <= 0) return false;
    int low = 0, high = 0;
    bool lowSet = false, highSet = false;
    std::int64_t cumulative = 0;
    for (int i = exclude ? 1 : 0; i <= 999; ++i) {
        cumulative += frequency[i];
        const float pc = static_cast<float>(
            100.0 * (static_cast<double>(cumulative) / static_cast<double>(count)));
        // One bin cannot set both limits because of the else. For a single cell in bin 400 with s
        // = 2, low becomes 400 and high becomes 401, where the share is still 100 percent.
        if (!lowSet && pc >= s) {
            low = i;
            lowSet = true;
        } else if (!highSet && pc >= 100.0f - s) {
            high = i;
            highSet = true;
        }
    }
    // Equal limits would make the divisor high - low zero below.
    if (high == low) return false;
    const float outRange = range.maxValue - range.minValue;
    for (int c = 1; c <= in.cols(); ++c)
        for (int r = 1; r <= in.rows(); ++r) {
            // Cells beyond a limit are clamped to it, so they take the end of the output range:
            // the single cell of 399.6 is raised to low = 400 and written as minValue.
            float v = in(c, r);
            if (v < static_cast<float>(low)) v = static_cast<float>(low);
            if (v > static_cast<float>(high)) v = static_cast<float>(high);
            out(c, r) = range.minValue +
                        outRange * ((v - static_cast<float>(low)) / static_cast<float>(high - low));
        }
    return true;
}

bool plainEqualise(BorderedGrid& out, float minValue, float maxValue) {
    if (!equalisationBoundsUsable(minValue, maxValue)) return false;
    const double first = minValue;
    const std::int64_t last = static_cast<std::int64_t>(static_cast<double>(maxValue) - first);
    // The number of cells each output level would hold if they were spread evenly: 8 cells over
    // 0..4 give 2.
    const double share = static_cast<double>(std::int64_t{out.cols()} * out.rows()) /
                         (static_cast<double>(maxValue) - first);
    std::vector<std::int64_t> count(last + 1, 0);
    for (int c = 1; c <= out.cols(); ++c)
        for (int r = 1; r <= out.rows(); ++r) {
            const std::int64_t k = indexIn(out(c, r), first, last);
            // Counting finishes before the grid is rewritten, so a refusal here leaves it as it
            // was.
            if (k < 0) return false;
            ++count[k];
        }
    for (std::size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
    std::vector<float> level(count.size());
    double steps = 0.0, threshold = share;
    // Turns the running counts into output levels. With a share of 2 and running counts 3, 4, 6,
    // 6, 8 from first = 0, the levels are 1, 2, 3, 3, 4. The empty fourth level adds no step, as
    // its count only equals the threshold of 6.
    for (std::size_t i = 0; i < count.size(); ++i) {
        const double cumulative = static_cast<double>(count[i]);
        if (cumulative >= threshold) {
            steps += std::ceil((cumulative - threshold) / share);
            threshold = steps * share;
        }
        level[i] = static_cast<float>(first + steps);
    }
    // The index needs no check here because the counting loop has already returned for a cell
    // without one.
    for (int c = 1; c <= out.cols(); ++c)
        for (int r = 1; r <= out.rows(); ++r) out(c, r) = level[indexIn(out(c, r), first, last)];
    return true;
}

// The subtraction and division run in double and are rounded to float once at the end; doing
// either in float could change the last bits.
void plainZScores(BorderedGrid& g, const ZScoreStatistics& s) {
    for (int c = 1; c <= g.cols(); ++c)
        for (int r = 1; r <= g.rows(); ++r)
            g(c, r) = static_cast<float>((static_cast<double>(g(c, r)) - s.mean) /
                                         static_cast<double>(s.sd));
}

TEST(StretchStrips, EqualTheColumnByColumnRules) {
    std::mt19937 gen(7101);
    for (const Shape s : shapes(gen))
        for (const bool special : {false, true}) {
            const BorderedGrid input = randomGrid(gen, s, 0.0f, 250.0f, special);
            const StretchRange range{0.0f, 250.0f, 0.0f, 255.0f};
            // Linear.
            BorderedGrid expected = BorderedGrid::withRing(s.cols, s.rows, -1.0f);
            plainLinear(input, expected, range);
            // Saturation (without the special values: they fall outside the bins).
            const BorderedGrid clean = randomGrid(gen, s, 0.0f, 250.0f, false);
            // Equalisation of the linear stretch of the clean grid.
            BorderedGrid eqExpected = BorderedGrid::withRing(s.cols, s.rows, -1.0f);
            plainLinear(clean, eqExpected, range);
            // The copy has to be taken before the next line, which equalises eqExpected in place.
            BorderedGrid eqInput = eqExpected;
            const bool eqDone = plainEqualise(eqExpected, 0.0f, 255.0f);
            for (const int threads : {1, 2, 0}) {
                speed::ScopedThreadCount scope(threads);
                std::vector<float> progress;
                const ProgressFn record = [&](float f) { progress.push_back(f); };
                BorderedGrid out = BorderedGrid::withRing(s.cols, s.rows, -1.0f);
                ASSERT_TRUE(linearStretch(input, out, range, record));
                ASSERT_EQ(bits(out), bits(expected)) << s.cols << "x" << s.rows << " " << threads;
                EXPECT_EQ(progress, columnProgress(s.cols, 1));

                BorderedGrid out2 = BorderedGrid::withRing(s.cols, s.rows, -1.0f);
                BorderedGrid in3 = clean;
                BorderedGrid plainIn = clean;
                BorderedGrid plainOut = BorderedGrid::withRing(s.cols, s.rows, -1.0f);
                for (const bool zeros : {false, true}) {
                    in3 = clean;
                    plainIn = clean;
                    // Both outputs are reset so that cells written with the other zero setting
                    // cannot hide a difference.
                    out2.fill(-1.0f);
                    plainOut.fill(-1.0f);
                    const bool want = plainSaturation(plainIn, plainOut, range, 2.0f, zeros);
                    EXPECT_EQ(saturationStretch(in3, out2, range, 2.0f, zeros), want);
                    ASSERT_EQ(bits(in3), bits(plainIn));
                    ASSERT_EQ(bits(out2), bits(plainOut)) << s.cols << "x" << s.rows;
                }

                BorderedGrid eq = eqInput;
                progress.clear();
                EXPECT_EQ(equaliseHistogram(eq, 0.0f, 255.0f, record), eqDone);
                ASSERT_EQ(bits(eq), bits(eqExpected)) << s.cols << "x" << s.rows << " " << threads;
                // A refused run is expected to report one sweep over the columns, a finished one
                // two.
                EXPECT_EQ(progress, columnProgress(s.cols, eqDone ? 2 : 1));
            }
        }
}

// Cells outside the bins or levels: the same refusal, and the saturation's
// input scaled in full as the rule leaves it.
TEST(StretchStrips, CellsOutsideTheBinsAreRefusedAlike) {
    std::mt19937 gen(7102);
    for (const Shape s : shapes(gen)) {
        BorderedGrid input = randomGrid(gen, s, 0.0f, 250.0f, false);
        // The middle cell exists even in a grid one cell wide or high. Its 900 scales to about
        // 3596 in the saturation and lies above 255 in the equalisation, so both refuse it.
        input((s.cols + 1) / 2, (s.rows + 1) / 2) = 900.0f;
        const StretchRange range{0.0f, 250.0f, 0.0f, 255.0f};
        BorderedGrid plainIn = input;
        BorderedGrid plainOut = BorderedGrid::withRing(s.cols, s.rows, -1.0f);
        ASSERT_FALSE(plainSaturation(plainIn, plainOut, range, 2.0f, true));
        BorderedGrid eqPlain = input;
        const bool eqWant = plainEqualise(eqPlain, 0.0f, 255.0f);
        for (const int threads : {1, 2, 0}) {
            speed::ScopedThreadCount scope(threads);
            BorderedGrid in = input;
            BorderedGrid out = BorderedGrid::withRing(s.cols, s.rows, -1.0f);
            EXPECT_FALSE(saturationStretch(in, out, range, 2.0f, true));
            EXPECT_EQ(bits(in), bits(plainIn));
            EXPECT_EQ(bits(out), bits(plainOut));
            BorderedGrid eq = input;
            EXPECT_EQ(equaliseHistogram(eq, 0.0f, 255.0f), eqWant);
            EXPECT_EQ(bits(eq), bits(eqPlain));
        }
    }
}

TEST(ZScoreStrips, EqualTheColumnByColumnRule) {
    std::mt19937 gen(7103);
    for (const Shape s : shapes(gen))
        for (const bool special : {false, true}) {
            const BorderedGrid input = randomGrid(gen, s, -500.0f, 2500.0f, special);
            // Fixed statistics keep the transform's check independent of how statistics are
            // computed. With them a cell of 1007.25 becomes 2.
            const ZScoreStatistics stats{812.25, 97.5f};
            BorderedGrid expected = input;
            plainZScores(expected, stats);
            // Holds the result of the first pass, with 1 thread, as the reference for the later
            // passes; it must therefore live outside the thread loop, and 1 must come first in the
            // list.
            std::optional<ZScoreStatistics> once;
            for (const int threads : {1, 2, 0}) {
                speed::ScopedThreadCount scope(threads);
                std::vector<float> progress;
                BorderedGrid g = input;
                applyZScores(g, stats, [&](float f) { progress.push_back(f); });
                ASSERT_EQ(bits(g), bits(expected)) << s.cols << "x" << s.rows << " " << threads;
                EXPECT_EQ(progress, columnProgress(s.cols, 1));
                const auto st = zScoreStatistics(input);
                if (threads == 1) once = st;
                ASSERT_EQ(st.has_value(), once.has_value());
                if (st) {
                    // Comparing memory demands the same bits, so a sum added up in another order
                    // would show, and equal NaNs would pass.
                    EXPECT_EQ(std::memcmp(&st->mean, &once->mean, sizeof(double)), 0);
                    EXPECT_EQ(std::memcmp(&st->sd, &once->sd, sizeof(float)), 0);
                }
            }
        }
}

}  // namespace
}  // namespace kuv::test
