// The random field's swap pass in blocks and in stages, its block draws, the
// feature IDs collected in strips and the accumulators and percentiles from
// one gathering, against their plain rules bit for bit: with 1, 2 and all
// threads, on odd sizes, 1 × N and N × 1, with NaN, -0, +0, 999999 and huge
// values among the cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <vector>

#include "analysis/feature_statistics.h"
#include "analysis/quick_sort.h"
#include "analysis/random_field.h"
#include "analysis/swap_draws.h"
#include "host/host.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"

namespace kuv::test {
namespace {

constexpr int kAllThreads = 0;
const int kThreadCounts[] = {1, 2, kAllThreads};

struct Shape {
    int cols, rows;
};

std::uint64_t bitsOf(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

bool sameBits(const BorderedGrid& a, const BorderedGrid& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Cells for a kind of field: ordinary values, or values with NaN, both
// zeros, 999999 and magnitudes near the largest single among them.
enum class Cells { Plain, Special };
float cellValue(Cells kind, std::mt19937& gen) {
    std::uniform_real_distribution<float> value(-500.0f, 500.0f);
    if (kind == Cells::Plain) return value(gen);
    switch (std::uniform_int_distribution<int>(0, 15)(gen)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return -0.0f;
        case 2:
            return 0.0f;
        case 3:
            return 999999.0f;
        case 4:
            return 3.0e38f;
        case 5:
            return -3.0e38f;
        default:
            return value(gen);
    }
}

// ---- The swap pass ----

// The pass as a plain loop drawing four numbers for each attempt in turn.
std::int64_t plainSwapPass(BorderedGrid& field, bool positive, std::mt19937& gen) {
    const int cols = field.cols(), rows = field.rows();
    const auto mean = [&](int c, int r) {
        return (static_cast<double>(field(c + 1, r)) + field(c, r + 1) + field(c - 1, r) +
                field(c, r - 1)) /
               4.0;
    };
    std::int64_t swaps = 0;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(cols) * rows; ++i) {
        const int c1 = static_cast<int>(nearestEven((cols - 1) * double(uniformSingle(gen))));
        const int r1 = static_cast<int>(nearestEven((rows - 1) * double(uniformSingle(gen))));
        const int c2 = static_cast<int>(nearestEven((cols - 1) * double(uniformSingle(gen))));
        const int r2 = static_cast<int>(nearestEven((rows - 1) * double(uniformSingle(gen))));
        const double s = field(c1, r1), t = field(c2, r2);
        const double ms = mean(c1, r1), mt = mean(c2, r2);
        const double a = std::fabs(s - ms) + std::fabs(t - mt);
        const double b = std::fabs(t - ms) + std::fabs(s - mt);
        if (positive ? a > b : a < b) {
            std::swap(field(c1, r1), field(c2, r2));
            ++swaps;
        }
    }
    return swaps;
}

BorderedGrid fieldOf(Shape s, Cells kind, std::uint32_t seed) {
    std::mt19937 gen(seed);
    BorderedGrid f = newRandomFieldGrid(s.cols, s.rows);
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.cols; ++c) f(c, r) = cellValue(kind, gen);
    return f;
}

// Shapes of one cell, one row, one column, sizes off the lane widths (the
// small ones take the rule's own loop), fields of a few blocks of attempts,
// each with the default stages and with stages of 5,003 attempts from 4,096
// cells, so that the later attempts of a stage meet cells that its earlier
// exchanges changed.
TEST(StatisticsSpeed, SwapPassesEqualThePlainLoopWithAnyThreadCount) {
    const Shape shapes[] = {{1, 1},    {1, 37},    {53, 1},   {7, 3},     {3, 90},
                            {129, 67}, {1, 20011}, {9001, 1}, {211, 173}, {601, 500}};
    std::uint32_t seed = 7;
    for (const Shape s : shapes)
        for (const Cells kind : {Cells::Plain, Cells::Special})
            for (const bool positive : {true, false}) {
                const BorderedGrid start = fieldOf(s, kind, seed++);
                BorderedGrid plain = start;
                std::mt19937 plainGen(seed);
                std::vector<std::int64_t> plainSwaps;
                for (int pass = 0; pass < 2; ++pass)
                    plainSwaps.push_back(plainSwapPass(plain, positive, plainGen));
                for (const bool smallStages : {false, true})
                    for (const int threads : kThreadCounts) {
                        std::optional<ScopedSwapStages> stages;
                        if (smallStages) stages.emplace(4096, 5003);
                        speed::ScopedThreadCount scoped(threads);
                        SCOPED_TRACE(
                            ::testing::Message()
                            << s.cols << " x " << s.rows << (positive ? " positive" : " negative")
                            << (kind == Cells::Special ? ", special cells" : "") << ", " << threads
                            << " threads" << (smallStages ? ", small stages" : ""));
                        BorderedGrid fast = start;
                        std::mt19937 gen(seed);
                        for (int pass = 0; pass < 2; ++pass)
                            EXPECT_EQ(swapPass(fast, positive, gen), plainSwaps[pass]) << pass;
                        EXPECT_TRUE(sameBits(fast, plain));
                        // The generator is left where the plain loop leaves it.
                        EXPECT_TRUE(gen == plainGen);
                    }
            }
}

// The whole enhancement, in stages with more than one thread: the passes
// made, the ratio reached and the field are the same whatever the thread
// count.
TEST(StatisticsSpeed, AutocorrelationOutcomesDoNotDependOnTheThreadCount) {
    for (const double degree : {60.0, -40.0}) {
        BorderedGrid start = newRandomFieldGrid(181, 97);
        std::mt19937 drawGen(21);
        drawUniformField(start, 0, 1, drawGen);
        std::optional<BorderedGrid> first;
        AutocorrelationOutcome firstOutcome;
        for (const int threads : kThreadCounts) {
            speed::ScopedThreadCount scoped(threads);
            ScopedSwapStages stages(4096, 5003);
            BorderedGrid field = start;
            std::mt19937 gen(5);
            const AutocorrelationOutcome out = enhanceAutocorrelation(field, degree, gen);
            EXPECT_TRUE(out.ran);
            if (!first) {
                first = field;
                firstOutcome = out;
                continue;
            }
            EXPECT_TRUE(sameBits(field, *first)) << degree << ", " << threads;
            EXPECT_EQ(out.passes, firstOutcome.passes);
            EXPECT_EQ(bitsOf(out.ratio), bitsOf(firstOutcome.ratio));
            EXPECT_EQ(out.reached, firstOutcome.reached);
        }
    }
}

// The block generator gives the generator's own numbers in any run of
// block sizes, from any position in its 624 words, and leaves it in the
// state the numbers drawn one by one leave.
TEST(StatisticsSpeed, TwisterBlocksGiveTheGeneratorsNumbers) {
    for (const int drawnBefore : {0, 1, 623, 624, 625, 1500}) {
        std::mt19937 gen(77), reference(77);
        for (int i = 0; i < drawnBefore; ++i) {
            gen();
            reference();
        }
        TwisterBlocks blocks;
        ASSERT_TRUE(blocks.load(gen));
        for (const std::size_t count : {1u, 7u, 623u, 624u, 1249u, 5000u, 0u, 3u}) {
            std::vector<std::uint32_t> got(count);
            blocks.next(got.data(), count);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(got[i], static_cast<std::uint32_t>(reference()))
                    << drawnBefore << " drawn, block of " << count << ", number " << i;
        }
        blocks.storeInto(gen);
        EXPECT_TRUE(gen == reference) << drawnBefore;
        EXPECT_EQ(gen(), reference());
    }
}

// The attempt cells as uniformSingle's draws rounded half to even, among
// them the draws 0 and 1 - 2^-24 and those that land on halves.
TEST(StatisticsSpeed, AttemptCellsAreTheDrawsRoundedHalfToEven) {
    const Shape shapes[] = {{1, 1}, {2, 1}, {1, 3}, {4, 5}, {4001, 3}, {65537, 17}};
    std::mt19937 gen(3);
    for (const Shape s : shapes) {
        const std::size_t attempts = 1003;
        std::vector<std::uint32_t> numbers(4 * attempts);
        for (std::uint32_t& n : numbers) n = static_cast<std::uint32_t>(gen());
        numbers[0] = 0;
        numbers[1] = 0xffffffffu;
        numbers[2] = 0x80000000u;  // u = 1/2: a half for every odd span
        numbers[3] = 0x40000000u;  // u = 1/4
        numbers[4] = 0xc0000000u;  // u = 3/4
        const std::ptrdiff_t width = s.cols + 2;
        std::vector<std::ptrdiff_t> cells(2 * attempts);
        swapAttemptCells(numbers.data(), attempts, s.cols - 1, s.rows - 1, width, cells.data());
        for (std::size_t i = 0; i < 2 * attempts; ++i) {
            const auto u = [&](std::size_t k) {
                return static_cast<double>(static_cast<float>(numbers[k] >> 8) *
                                           (1.0f / 16777216.0f));
            };
            const auto c = static_cast<std::ptrdiff_t>(nearestEven((s.cols - 1) * u(2 * i)));
            const auto r = static_cast<std::ptrdiff_t>(nearestEven((s.rows - 1) * u(2 * i + 1)));
            ASSERT_EQ(cells[i], r * width + c) << s.cols << " x " << s.rows << ", " << i;
        }
    }
}

// ---- Feature IDs, accumulators and percentiles ----

struct FeatureCase {
    BorderedGrid data, features;
};

// Features 0..40 (0 the background) in runs along the rows, or a different
// one in every cell; the data cells of the given kind.
FeatureCase featureCase(Shape s, Cells kind, bool runs, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> feature(0, 40);
    FeatureCase fc{BorderedGrid::withRing(s.cols, s.rows, 999999.0f),
                   BorderedGrid::withRing(s.cols, s.rows, 999999.0f)};
    for (int r = 1; r <= s.rows; ++r)
        for (int c = 1; c <= s.cols; ++c) {
            fc.data(c, r) = cellValue(kind, gen);
            fc.features(c, r) = runs && c > 1 && c % 6 != 0 ? fc.features(c - 1, r)
                                                            : static_cast<float>(feature(gen));
        }
    return fc;
}

const Shape kFeatureShapes[] = {{1, 1}, {1, 301}, {301, 1}, {7, 5}, {131, 67}, {257, 1031}};

// The accumulators added cell by cell in row-major order, and each
// feature's values sorted whole by the quick sort steps for the percentile.
std::vector<FeatureAccumulator> plainAccumulators(const FeatureCase& fc, const FeatureIds& ids,
                                                  float fraction) {
    std::vector<FeatureAccumulator> acc(ids.size());
    std::vector<std::vector<float>> values(ids.size());
    for (int r = 1; r <= fc.data.rows(); ++r)
        for (int c = 1; c <= fc.data.cols(); ++c) {
            if (fc.features(c, r) == 0.0f) continue;
            const std::size_t k = ids.indexOf(*featureId(fc.features(c, r)));
            const float v = fc.data(c, r);
            FeatureAccumulator& a = acc[k];
            const double d = v;
            if (!a.present) {
                a.minimum = a.maximum = d;
                a.present = true;
            } else {
                if (d < a.minimum) a.minimum = d;
                if (d > a.maximum) a.maximum = d;
            }
            a.total += d;
            a.count += 1.0;
            a.sumOfSquares += d * d;
            values[k].push_back(v);
        }
    for (std::size_t k = 0; k < ids.size(); ++k) {
        std::vector<float>& v = values[k];
        if (v.empty()) continue;
        const auto n = static_cast<std::ptrdiff_t>(v.size());
        quickSort(std::span<float>(v), 0, n - 1);
        acc[k].percentileValue = v[static_cast<std::size_t>(percentileRank(fraction, n) - 1)];
    }
    return acc;
}

void expectSameAccumulators(const std::vector<FeatureAccumulator>& got,
                            const std::vector<FeatureAccumulator>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
        const FeatureAccumulator &g = got[k], &w = want[k];
        ASSERT_EQ(g.present, w.present) << what << ", feature " << k;
        ASSERT_EQ(bitsOf(g.minimum), bitsOf(w.minimum)) << what << ", feature " << k;
        ASSERT_EQ(bitsOf(g.maximum), bitsOf(w.maximum)) << what << ", feature " << k;
        ASSERT_EQ(bitsOf(g.total), bitsOf(w.total)) << what << ", feature " << k;
        ASSERT_EQ(bitsOf(g.count), bitsOf(w.count)) << what << ", feature " << k;
        ASSERT_EQ(bitsOf(g.sumOfSquares), bitsOf(w.sumOfSquares)) << what << ", feature " << k;
        ASSERT_EQ(bitsOf(g.percentileValue), bitsOf(w.percentileValue))
            << what << ", feature " << k;
    }
}

TEST(StatisticsSpeed, AccumulatorsWithPercentilesEqualTheCellByCellRule) {
    std::uint32_t seed = 101;
    for (const Shape s : kFeatureShapes)
        for (const Cells kind : {Cells::Plain, Cells::Special})
            for (const bool runs : {true, false}) {
                const FeatureCase fc = featureCase(s, kind, runs, seed++);
                const auto ids = FeatureIds::collect(fc.features, 0.0f);
                ASSERT_TRUE(ids);
                for (const float fraction : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
                    const auto want = plainAccumulators(fc, *ids, fraction);
                    // The progress of the two steps one after the other.
                    std::vector<float> wantProgress;
                    const ProgressFn record = [&](float p) { wantProgress.push_back(p); };
                    auto stepwise = accumulateFeatures(fc.data, fc.features, *ids, 0.0f, record);
                    featurePercentiles(fc.data, fc.features, *ids, 0.0f, fraction, stepwise,
                                       record);
                    expectSameAccumulators(stepwise, want, "two steps");
                    for (const int threads : kThreadCounts) {
                        speed::ScopedThreadCount scoped(threads);
                        std::vector<float> progress;
                        const auto got = accumulateFeaturesWithPercentiles(
                            fc.data, fc.features, *ids, 0.0f, fraction,
                            [&](float p) { progress.push_back(p); });
                        SCOPED_TRACE(::testing::Message()
                                     << s.cols << " x " << s.rows << ", fraction " << fraction
                                     << ", " << threads << " threads"
                                     << (kind == Cells::Special ? ", special cells" : "")
                                     << (runs ? ", runs" : ""));
                        expectSameAccumulators(got, want, "one gathering");
                        EXPECT_EQ(progress, wantProgress);
                    }
                }
            }
}

// The IDs as a set of every non-background cell's ID.
std::vector<std::int64_t> plainIds(const BorderedGrid& features, float background) {
    std::set<std::int64_t> seen;
    for (int r = 1; r <= features.rows(); ++r)
        for (int c = 1; c <= features.cols(); ++c)
            if (features(c, r) != background) seen.insert(*featureId(features(c, r)));
    return {seen.begin(), seen.end()};
}

TEST(StatisticsSpeed, FeatureIdsCollectedInStripsAreEveryCellsId) {
    std::uint32_t seed = 301;
    for (const Shape s : kFeatureShapes)
        for (const bool runs : {true, false}) {
            FeatureCase fc = featureCase(s, Cells::Plain, runs, seed++);
            // Half values and wide IDs among them.
            fc.features(1, 1) = 2.5f;
            fc.features(s.cols, s.rows) = -1.0e12f;
            for (const float background : {0.0f, -9999999.0f}) {
                const std::vector<std::int64_t> want = plainIds(fc.features, background);
                for (const int threads : kThreadCounts) {
                    speed::ScopedThreadCount scoped(threads);
                    std::vector<float> progress;
                    const auto ids = FeatureIds::collect(fc.features, background,
                                                         [&](float p) { progress.push_back(p); });
                    ASSERT_TRUE(ids);
                    EXPECT_EQ(ids->ids(), want) << s.cols << " x " << s.rows << ", " << threads;
                    for (std::size_t k = 0; k < want.size(); ++k)
                        EXPECT_EQ(ids->indexOf(want[k]), k);
                    ASSERT_EQ(progress.size(), static_cast<std::size_t>(s.rows));
                    EXPECT_EQ(progress.back(), 1.0f);
                }
            }
        }
}

// A value without an ID (NaN, beyond the 64-bit whole numbers) gives no
// IDs, the rows before the first such row reported as a scan reports them.
TEST(StatisticsSpeed, AValueWithoutAnIdStopsTheCollectionAtItsRow) {
    const Shape s{37, 211};
    for (const int badRow : {1, 2, 100, 211})
        for (const float bad : {std::numeric_limits<float>::quiet_NaN(), 1.0e30f}) {
            FeatureCase fc = featureCase(s, Cells::Plain, true, 9);
            fc.features(5, badRow) = bad;
            fc.features(30, 150) = bad;  // a later one changes nothing
            for (const int threads : kThreadCounts) {
                speed::ScopedThreadCount scoped(threads);
                std::vector<float> progress;
                const auto ids =
                    FeatureIds::collect(fc.features, 0.0f, [&](float p) { progress.push_back(p); });
                EXPECT_FALSE(ids);
                const int reported = std::min(badRow, 150) - 1;
                ASSERT_EQ(progress.size(), static_cast<std::size_t>(reported)) << badRow;
                for (int r = 1; r <= reported; ++r)
                    EXPECT_EQ(progress[static_cast<std::size_t>(r - 1)],
                              static_cast<float>(r) / static_cast<float>(s.rows));
            }
        }
}

}  // namespace
}  // namespace kuv::test
