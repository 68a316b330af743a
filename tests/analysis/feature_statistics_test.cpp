// Descriptive statistics per feature: the statistics and the text table on
// small fixtures, the nearest-rank percentile, the value counts, the image,
// the refusals, the dialog's run procedure, and the fast paths against plain
// transcriptions (a scan per ID, a dense value-count table).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "../conditioning/file_fixtures.h"
#include "analysis/feature_statistics.h"
#include "analysis/quick_sort.h"
#include "analysis/run_extract.h"
#include "raster/rounding.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// Checks per-feature statistics in two ways: through files, by writing a data grid and a feature
// grid, running the extraction and reading back the table and image, and in memory, by comparing
// the grid and sort routines with slow recomputations. The first fixture calls extractStats
// directly; the second inherits its files and goes through runExtract with dialog options. Both
// read messages, status and progress from a recording host, so a loop over cases has to clear it
// before the next case counts messages. The random tests use fixed seeds, so a failing round comes
// back on the same standard library.
const Rows kData = {{2, 4, 4, 4}, {5, 5, 7, 9}, {1, 2, 2, 3}};
// ID 2 is left out on purpose, so tables must jump from 1 to 3. Feature 1 holds 2, 4, 4, 4, 5, 5,
// 7, 9: total 40, mean 5, squared deviations 32. Feature 3 holds 1, 2, 2, 3: total 8, mean 2,
// squared deviations 2.
const Rows kFeatures = {{1, 1, 1, 1}, {1, 1, 1, 1}, {3, 3, 3, 3}};

class Extract : public ConditioningFiles {
  protected:
    // GoogleTest builds a new fixture for each test, so every test starts from these two grids and
    // may overwrite either one before it calls extract().
    Extract() {
        writeDem("data", kData);
        writeDem("features", kFeatures);
    }
    // The table and the image get the same base path, so they differ only in their endings:
    // stats.txt beside stats.dep with its data. The default background equals no cell of the
    // fixtures, so by default all cells count; a float holds -9999999 exactly, which the equality
    // test for background relies on.
    bool extract(const std::string& statType, bool image, bool text, float background = -9999999,
                 float percentile = 0.5f) {
        return extractStats(dir / "data.dep", dir / "features.dep", dir / "stats", dir / "stats",
                            statType, image, text, background, percentile);
    }
    std::string table() const { return readTextFile(dir / "stats.txt"); }
};

TEST_F(Extract, TheTextTableOfEveryStatisticByteForByte) {
    struct Case {
        const char* word;
        const char* text;
    };
    // The deviation divides by the count, not by the count less one: 32 / 8 = 4 gives 2.000 and 2
    // / 4 = 0.5 gives 0.707. Diversity, dominant value and percentile are printed without the
    // three fixed decimals of the others. The input word may vary in case, while the title is
    // always the same.
    const Case cases[] = {
        {"average", "Average\r\n\r\n1\t5.000\r\n3\t2.000\r\n"},
        {"Range", "Range\r\n\r\n1\t7.000\r\n3\t2.000\r\n"},
        {"MINIMUM", "Minimum\r\n\r\n1\t2.000\r\n3\t1.000\r\n"},
        {"maximum", "Maximum\r\n\r\n1\t9.000\r\n3\t3.000\r\n"},
        {"total", "Total\r\n\r\n1\t40.000\r\n3\t8.000\r\n"},
        {"sd", "Standard Deviation\r\n\r\n1\t2.000\r\n3\t0.707\r\n"},
        {"Sd", "Standard Deviation\r\n\r\n1\t2.000\r\n3\t0.707\r\n"},
        {"SD", "Standard Deviation\r\n\r\n1\t2.000\r\n3\t0.707\r\n"},
        {"diversity", "Diversity\r\n\r\n1\t5\r\n3\t3\r\n"},
        {"Dominant", "Dominant Value\r\n\r\n1\t4\r\n3\t2\r\n"},
        {"PERCENTILE", "50th Percentile\r\n\r\n1\t4\r\n3\t2\r\n"},
        {"all",
         "Statistics\r\n\r\nID\tMin.\tMax.\tAvg.\tRange\tTotal\tSt. Dev.\r\n\r\n"
         "1\t2.000\t9.000\t5.000\t7.000\t40.000\t2.000\r\n"
         "3\t1.000\t3.000\t2.000\t2.000\t8.000\t0.707\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(extract(c.word, false, true)) << c.word;
        EXPECT_EQ(table(), c.text) << c.word;
        // With the image switched off nothing of it may appear, not even its header.
        EXPECT_FALSE(exists("stats.dep")) << c.word;
        EXPECT_TRUE(host.messages.empty()) << c.word;
    }
}

TEST_F(Extract, TheImageCarriesEachFeaturesStatisticAndKeepsTheBackground) {
    // Feature 1 now covers 2, 4, 5, 5 and feature 3 covers 9, 1, 2, 2, 3. The maxima are therefore
    // 5 and 9, and the averages 16 / 4 = 4 and 17 / 5 = 3.4.
    writeDem("features", {{1, 1, 0, 0}, {1, 1, 0, 3}, {3, 3, 3, 3}});
    ASSERT_TRUE(extract("maximum", true, false, 0));
    EXPECT_FALSE(exists("stats.txt"));
    EXPECT_EQ(readRows("stats", 4), (Rows{{5, 5, 0, 0}, {5, 5, 0, 9}, {9, 9, 9, 9}}));
    const auto lines = headerLines("stats");
    // No feature has the maximum 0, so this minimum comes from the background cells: the header
    // range covers the whole image, background included.
    EXPECT_EQ(lines[0], "min:\t0");
    EXPECT_EQ(lines[1], "max:\t9");
    EXPECT_EQ(lines[8], "data type:\tfloat");
    // The same with the text table: both outputs share the base.
    ASSERT_TRUE(extract("average", true, true, 0));
    EXPECT_EQ(table(), "Average\r\n\r\n1\t4.000\r\n3\t3.400\r\n");
    EXPECT_EQ(readRows("stats", 4)[1], (std::vector<float>{4, 4, 0, 3.4f}));
}

TEST_F(Extract, FeatureIdsRoundHalfToEvenAndUnusedIdsGetNoLine) {
    // Rounding halves upward would give IDs 3 and 4 instead of 2 and 4. The gaps at 3, 5 and 6
    // must leave no line in the table.
    writeDem("features", {{2.5f, 2.5f, 2.5f, 2.5f}, {3.5f, 3.5f, 3.5f, 3.5f}, {7, 7, 7, 7}});
    ASSERT_TRUE(extract("total", false, true));
    EXPECT_EQ(table(), "Total\r\n\r\n2\t14.000\r\n4\t26.000\r\n7\t8.000\r\n");
}

TEST_F(Extract, ValuesBeyondNineHundredNinetyNineThousandCountLikeAnyOther) {
    // Feature 1 lies wholly above 999999 and feature 2 wholly below -999999, so a minimum or
    // maximum that started from such a limit instead of from a cell would show up here. The third
    // feature does the same for the ID, with 10000000 over six cells.
    writeDem("data", {{2e6f, 3e6f, 4e6f, 5e6f}, {-2e6f, -1e6f, 1, 1}, {1, 1, 1, 1}});
    writeDem("features", {{1, 1, 1, 1}, {2, 2, 1e7f, 1e7f}, {1e7f, 1e7f, 1e7f, 1e7f}});
    ASSERT_TRUE(extract("all", false, true));
    EXPECT_EQ(table(),
              "Statistics\r\n\r\nID\tMin.\tMax.\tAvg.\tRange\tTotal\tSt. Dev.\r\n\r\n"
              "1\t2000000.000\t5000000.000\t3500000.000\t3000000.000\t14000000.000\t"
              "1118033.989\r\n"
              "2\t-2000000.000\t-1000000.000\t-1500000.000\t1000000.000\t-3000000.000\t"
              "500000.000\r\n"
              "10000000\t1.000\t1.000\t1.000\t0.000\t6.000\t0.000\r\n");
}

TEST_F(Extract, TiesGiveTheSmallerDominantAndHalfValuesRoundForTheCounts) {
    // In feature 1 the values 5 and 3 occur twice each, and 3 wins although 5 comes first in the
    // grid. In feature 2 the halves round to even before counting: 2.5 becomes 2 and both 3.5
    // become 4, which leaves 2, 4, 4, 9 with three distinct values and 4 dominant.
    writeDem("data", {{5, 5, 3, 3}, {2.5f, 3.5f, 3.5f, 9}, {1, 1, 1, 1}});
    writeDem("features", {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}});
    ASSERT_TRUE(extract("dominant", false, true));
    EXPECT_EQ(table(), "Dominant Value\r\n\r\n1\t3\r\n2\t4\r\n3\t1\r\n");
    ASSERT_TRUE(extract("diversity", false, true));
    EXPECT_EQ(table(), "Diversity\r\n\r\n1\t2\r\n2\t3\r\n3\t1\r\n");
}

TEST_F(Extract, ThePercentileIsTheNearestRankValue) {
    struct Case {
        float fraction;
        std::int64_t n;
        std::int64_t rank;
    };
    // The rank is counted from 1 and is the fraction times the count, rounded up, but at least 1:
    // 0.25 of 10 is 2.5 and gives 3, while 0 of 5 still gives 1. The rows with 0.1 of 10 and 0.2
    // of 5 are delicate. Both floats lie slightly above their decimal value, so a product taken
    // exactly in double would exceed 1 and round up to 2; the expected rank is 1.
    const Case cases[] = {{0.5f, 5, 3},   {0.0f, 5, 1},   {1.0f, 5, 5},  {0.7f, 5, 4},
                          {0.25f, 10, 3}, {0.75f, 10, 8}, {0.1f, 10, 1}, {0.5f, 1, 1},
                          {0.2f, 5, 1},   {0.2001f, 5, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(percentileRank(c.fraction, c.n), c.rank) << c.fraction << " of " << c.n;

    writeDem("data", {{5, 1, 4, 2, 3}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}});
    writeDem("features", {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}});
    ASSERT_TRUE(extract("percentile", false, true, -9999999, 0.7f));
    // 70 percent of five values is rank 4, hence 4 and 0.4f. The long decimals are the float
    // itself widened to double and printed to 15 significant digits, so the percentile is a cell's
    // own value and is not rounded like an average.
    EXPECT_EQ(table(), "70th Percentile\r\n\r\n1\t4\r\n2\t0.400000005960464\r\n");
    ASSERT_TRUE(extract("percentile", false, true, -9999999, 0.0f));
    EXPECT_EQ(table(), "0th Percentile\r\n\r\n1\t1\r\n2\t0.100000001490116\r\n");
    // The progress after the last ID is 1, also for a single ID.
    writeDem("features", {{6, 6, 6, 6, 6}, {6, 6, 6, 6, 6}});
    // Drops the progress of the earlier runs, so that the last value read below belongs to the run
    // with the single ID.
    host.clear();
    ASSERT_TRUE(extract("percentile", false, true));
    EXPECT_EQ(host.progressValues.back(), 1.0f);
}

TEST_F(Extract, BackgroundCellsTakePartInNothing) {
    // Two of the four cells in the last row are background, so feature 3 totals 2 + 3 = 5 rather
    // than 8, and ID 0 gets no line although the value 0 would be a valid ID otherwise.
    writeDem("features", {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 3, 0, 3}});
    ASSERT_TRUE(extract("total", true, true, 0));
    EXPECT_EQ(table(), "Total\r\n\r\n1\t26.000\r\n3\t5.000\r\n");
    EXPECT_EQ(readRows("stats", 4)[2], (std::vector<float>{0, 5, 0, 5}));
}

TEST_F(Extract, AnAllBackgroundFeatureImageGivesTheTitleOnlyAndABackgroundImage) {
    // With no ID left the run still succeeds: the table ends after its title and blank line, and
    // the image is filled with the background value.
    writeDem("features", {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}});
    ASSERT_TRUE(extract("average", true, true, 9));
    EXPECT_EQ(table(), "Average\r\n\r\n");
    EXPECT_EQ(readRows("stats", 4), (Rows{{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}));
}

TEST_F(Extract, AnExistingTableIsReplaced) {
    // The old text is longer than the new table, so writing over it without truncating would leave
    // a tail behind.
    writeTextFile(dir / "stats.txt", "old old old old old old old old old old\r\n");
    ASSERT_TRUE(extract("minimum", false, true));
    EXPECT_EQ(table(), "Minimum\r\n\r\n1\t2.000\r\n3\t1.000\r\n");
}

TEST_F(Extract, RefusalsComeBeforeAnythingIsWritten) {
    writeDem("small", {{1, 2}, {3, 4}});
    writeDem("nodata", kData);
    // The header stays and only the data file goes, so the refusal has to come from looking for
    // the data, not merely for the header.
    fs::remove(dir / "nodata.kuv");
    struct Case {
        const char* word;
        const char* data;
        const char* features;
        const char* message;
        MessageIcon icon;
    };
    // The type word is matched strictly: sd, Sd and SD are accepted elsewhere in these tests, but
    // sD is not, and a trailing space is not trimmed. These two refusals carry no icon, unlike the
    // image ones.
    const Case cases[] = {
        {"sD", "data", "features", "Statistic type not recognized. Please check syntax.",
         MessageIcon::None},
        {"Average ", "data", "features", "Statistic type not recognized. Please check syntax.",
         MessageIcon::None},
        {"average", "nodata", "features", "Image file does not exist.", MessageIcon::Exclamation},
        {"average", "data", "small", "Rows and Columns do not match", MessageIcon::Exclamation},
        {"average", "data", "nodata", "Image file does not exist.", MessageIcon::Exclamation},
    };
    // Taken after the extra grids are in place, so that an equal listing later means the refused
    // call has added and removed no file.
    const std::vector<std::string> before = files();
    for (const Case& c : cases) {
        EXPECT_FALSE(extractStats(dir / (std::string(c.data) + ".dep"),
                                  dir / (std::string(c.features) + ".dep"), dir / "stats",
                                  dir / "stats", c.word, true, true, -9999999, 0.5f))
            << c.message;
        // Has to be an assertion that ends the test, because the next lines index the first
        // message.
        ASSERT_EQ(host.messages.size(), 1u) << c.message;
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(host.messages[0].icon, c.icon) << c.message;
        EXPECT_EQ(files(), before) << c.message;
        host.clear();
    }
}

TEST_F(Extract, StatusAndProgressPerRow) {
    ASSERT_TRUE(extract("average", true, true));
    ASSERT_FALSE(host.statusEvents.empty());
    EXPECT_EQ(host.statusEvents.front().text, "Running: Generate Statistics");
    EXPECT_EQ(host.statusEvents.back().kind, RecordingHost::StatusEvent::Clear);
    // Three passes over the rows: the IDs, the accumulators and the image.
    const std::vector<float> thirds = {1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    std::vector<float> expected;
    for (int pass = 0; pass < 3; ++pass)
        expected.insert(expected.end(), thirds.begin(), thirds.end());
    EXPECT_EQ(host.progressValues, expected);
}

// ---- the fast paths against plain transcriptions ----

// The percentile as a scan of the whole image per ID of the range, sorted
// in full, at the ruled rank.
std::map<std::int64_t, float> percentilesByScan(const BorderedGrid& data, const BorderedGrid& f,
                                                float background, float fraction) {
    // The start of lo = 0 and hi = -1 makes the loop over the IDs run zero times when every cell
    // is background, and the result is then an empty map.
    std::int64_t lo = 0, hi = -1;
    bool any = false;
    for (int r = 1; r <= f.rows(); ++r)
        for (int c = 1; c <= f.cols(); ++c) {
            // The raw value is compared before rounding. With background 2, a cell of 2.5 is
            // therefore not background, yet it rounds to ID 2 and counts there.
            if (f(c, r) == background) continue;
            const std::int64_t id = static_cast<std::int64_t>(nearestEven(f(c, r)));
            if (!any || id < lo) lo = id;
            if (!any || id > hi) hi = id;
            any = true;
        }
    std::map<std::int64_t, float> out;
    for (std::int64_t k = lo; k <= hi; ++k) {
        std::vector<float> list;
        for (int r = 1; r <= f.rows(); ++r)
            for (int c = 1; c <= f.cols(); ++c)
                if (f(c, r) != background && static_cast<std::int64_t>(nearestEven(f(c, r))) == k)
                    list.push_back(data(c, r));
        // An ID inside the range that no cell uses gets no entry, so the size of the map can be
        // compared with the number of collected IDs.
        if (list.empty()) continue;
        std::sort(list.begin(), list.end());
        // The rank counts from 1, hence the index one lower. percentileRank is the function under
        // test elsewhere, so this scan checks which values are gathered and selected, while the
        // rank formula rests on its own test with fixed numbers.
        out[k] = list[static_cast<std::size_t>(
            percentileRank(fraction, static_cast<std::int64_t>(list.size())) - 1)];
    }
    return out;
}

// Diversity and dominant value from the dense table of IDs × whole values.
std::map<std::int64_t, ValueSummary> summaryByTable(const BorderedGrid& data, const BorderedGrid& f,
                                                    float background) {
    // The limits of IDs and values must be known before the table can be sized, so the grid is
    // walked twice: once for the limits and once to count.
    std::int64_t idLo = 0, idHi = -1, vLo = 0, vHi = -1;
    bool any = false;
    for (int r = 1; r <= f.rows(); ++r)
        for (int c = 1; c <= f.cols(); ++c) {
            if (f(c, r) == background) continue;
            const auto id = static_cast<std::int64_t>(nearestEven(f(c, r)));
            const auto v = static_cast<std::int64_t>(nearestEven(data(c, r)));
            idLo = any ? std::min(idLo, id) : id;
            idHi = any ? std::max(idHi, id) : id;
            vLo = any ? std::min(vLo, v) : v;
            vHi = any ? std::max(vHi, v) : v;
            any = true;
        }
    // One row of the table per ID and one column per whole value. With IDs from -2 and values from
    // -8 to 7 the width is 16, and ID 1 with value -5 lands at (1 + 2) * 16 + (-5 + 8) = 51. When
    // every cell is background the width is 0 and the table is empty.
    const std::int64_t width = vHi - vLo + 1;
    std::vector<float> counts(static_cast<std::size_t>((idHi - idLo + 1) * width), 0.0f);
    for (int r = 1; r <= f.rows(); ++r)
        for (int c = 1; c <= f.cols(); ++c) {
            if (f(c, r) == background) continue;
            const auto id = static_cast<std::int64_t>(nearestEven(f(c, r)));
            const auto v = static_cast<std::int64_t>(nearestEven(data(c, r)));
            counts[static_cast<std::size_t>((id - idLo) * width + (v - vLo))] += 1.0f;
        }
    std::map<std::int64_t, ValueSummary> out;
    for (std::int64_t k = idLo; k <= idHi; ++k) {
        ValueSummary s;
        for (std::int64_t v = vLo; v <= vHi; ++v) {
            const float n = counts[static_cast<std::size_t>((k - idLo) * width + (v - vLo))];
            if (n <= 0) continue;
            s.diversity += 1;
            // Values are visited in ascending order and only a strictly larger count replaces the
            // best one, so a tie keeps the smaller value.
            if (n > s.bestCount) {
                s.bestCount = n;
                s.dominant = static_cast<float>(v);
            }
        }
        if (s.diversity > 0) out[k] = s;
    }
    return out;
}

TEST(FeatureStatisticsPaths, BucketsAgreeWithTheScanPerIdAndTheDenseTable) {
    std::mt19937 gen(11);
    for (int round = 0; round < 6; ++round) {
        // The grids grow from 23 by 17 to 58 by 32, and the upper end of the IDs grows with them.
        const int cols = 23 + round * 7, rows = 17 + round * 3;
        BorderedGrid data = BorderedGrid::withRing(cols, rows);
        BorderedGrid f = BorderedGrid::withRing(cols, rows);
        // Drawn as whole numbers and halved when stored, so the first round covers -2 to 4.5:
        // negative IDs, zero and halves that must round to even.
        std::uniform_int_distribution<int> ids(-4, 9 + round * 20);
        std::uniform_real_distribution<float> value(-30.0f, 30.0f);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                // Patches of equal IDs along the rows, a few half values.
                f(c, r) =
                    (c % 5 == 1 || r % 4 == 1) ? static_cast<float>(ids(gen)) * 0.5f : f(c - 1, r);
                // Odd rounds use small whole numbers, which produce many equal values and ties;
                // even rounds use fractions, which the percentile keeps and the value counts
                // round.
                data(c, r) = round % 2 ? std::nearbyint(value(gen) / 4.0f) : value(gen);
            }
        // Rounds 0 and 3 make 2 the background. Cells of 1.5 and 2.5 still round to ID 2, so that
        // ID can remain in use while cells holding exactly 2 are skipped.
        const float background = round % 3 == 0 ? 2.0f : -9999999.0f;
        const auto featureIds = FeatureIds::collect(f, background);
        ASSERT_TRUE(featureIds);
        // The same accumulators serve all six fractions below, so each call has to replace the
        // percentile left by the one before.
        auto acc = accumulateFeatures(data, f, *featureIds, background);
        for (float fraction : {0.0f, 0.1f, 0.5f, 0.7f, 0.99f, 1.0f}) {
            featurePercentiles(data, f, *featureIds, background, fraction, acc);
            const auto plain = percentilesByScan(data, f, background, fraction);
            // Equal sizes show that no unused ID was collected; the lookup by ID below would throw
            // if one were missing from the scan.
            ASSERT_EQ(plain.size(), featureIds->size());
            for (std::size_t k = 0; k < featureIds->size(); ++k)
                EXPECT_EQ(acc[k].percentileValue, plain.at(featureIds->id(k)))
                    << "round " << round << " fraction " << fraction;
        }
        FeatureValueSummary summary;
        featureValueTable(data, f, featureIds->minID(), featureIds->maxID(), summary, background);
        const auto table = summaryByTable(data, f, background);
        ASSERT_EQ(summary.ids.size(), table.size());
        for (const auto& [id, s] : table) {
            const ValueSummary* got = summary.find(id);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->diversity, s.diversity);
            EXPECT_EQ(got->bestCount, s.bestCount);
            EXPECT_EQ(got->dominant, s.dominant);
        }
    }
}

// The quick sort steps, recursive, as a reference for the sort's own path
// over lists with NaN and both zeros.
void referenceQuickSort(std::vector<float>& list, std::ptrdiff_t low, std::ptrdiff_t high) {
    if (high - low <= 0) return;
    float smallest = list[low], largest = list[low];
    for (std::ptrdiff_t i = low; i <= high; ++i) {
        if (list[i] < smallest) smallest = list[i];
        if (list[i] > largest) largest = list[i];
    }
    // A range of equal values is left untouched. As -0.0 equals 0.0, mixed zeros keep their order,
    // and in 3, NaN both limits stay 3 because every comparison with NaN is false, so that range
    // is left alone too.
    if (smallest == largest) return;
    // Without a swap, a smallest pivot would leave no smaller value to split off. The first value
    // strictly between the limits is preferred: 1, 3, 2, 1 becomes 2, 3, 1, 1. NaN differs from
    // both limits and so passes as such a value.
    if (list[low] == smallest) {
        std::ptrdiff_t k = -1;
        for (std::ptrdiff_t i = low + 1; i <= high; ++i)
            if (list[i] != smallest && list[i] != largest) {
                k = i;
                break;
            }
        // A value found only in the last place is not used; the first occurrence of the largest is
        // taken instead. In 1, 1, 3, 2 the 2 stands last, so the 3 moves forward and gives 3, 1,
        // 1, 2.
        if (k < 0 || k >= high) {
            k = -1;
            for (std::ptrdiff_t i = low + 1; i <= high; ++i)
                if (list[i] == largest) {
                    k = i;
                    break;
                }
        }
        if (k >= 0) std::swap(list[low], list[k]);
    }
    std::ptrdiff_t p = low;
    partitionList(list, low, high, p);
    referenceQuickSort(list, low, p - 1);
    referenceQuickSort(list, p + 1, high);
}

// Compares the bytes, because with == a NaN would differ from itself and the two zeros would pass
// as equal. The sizes are tested first, since this form of std::equal would otherwise read past a
// shorter second list.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) {
               return std::memcmp(&x, &y, sizeof x) == 0;
           });
}

TEST(FeatureStatisticsPaths, TheSortFollowsItsStepsAndStdSortWhereBothAgree) {
    std::mt19937 gen(5);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> pool = {3, 1, -0.0f, 0.0f, 2, 2, -5, nan, 7, 1, 0.0f};
    for (int round = 0; round < 200; ++round) {
        std::vector<float> list(1 + round % 17);
        // Odd rounds draw from all eleven values, even rounds from the first eight. NaN and both
        // zeros are among those eight, so they turn up in either kind of round. The lengths run
        // from 1 to 17.
        std::uniform_int_distribution<std::size_t> pick(0, pool.size() - (round % 2 ? 1 : 4));
        for (float& v : list) v = pool[pick(gen)];
        std::vector<float> ours = list, reference = list;
        quickSortValues(ours, 0, static_cast<std::ptrdiff_t>(ours.size()) - 1);
        referenceQuickSort(reference, 0, static_cast<std::ptrdiff_t>(reference.size()) - 1);
        EXPECT_TRUE(sameBits(ours, reference)) << "round " << round;
        // The untouched list is asked, not the sorted one. std::sort has undefined behaviour with
        // NaN among the values and promises no order between the two zeros, so it can serve as a
        // bitwise reference only for lists that plainSortable accepts.
        if (plainSortable(list, 0, static_cast<std::ptrdiff_t>(list.size()) - 1)) {
            std::vector<float> sorted = list;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_TRUE(sameBits(ours, sorted)) << "round " << round;
        }
    }
    // partitionValues: nothing left of the pivot larger, nothing right smaller.
    std::vector<float> list = {5, 9, 1, 5, 7, 3, 5};
    // Starts outside the list, so a call that did not set it would fail. The values 1 and 3 must
    // end up left of the pivot and 7 and 9 right of it, which leaves 2 to 4 as possible positions;
    // the equal fives may fall on either side.
    std::ptrdiff_t p = -1;
    partitionValues(list, 0, 6, p);
    EXPECT_EQ(list[static_cast<std::size_t>(p)], 5);
    for (std::ptrdiff_t i = 0; i < 7; ++i) EXPECT_TRUE(i < p ? list[i] <= 5 : list[i] >= 5) << i;
}

// ---- the dialog's run procedure ----

class ExtractRun : public Extract {
  protected:
    // Names are given without folder or ending. Left like this, a run writes the text table; a
    // test that needs the image sets chkImage, and one that needs another statistic sets that too.
    ExtractOptions ready() {
        ExtractOptions o;
        o.txtDEM = "data";
        o.txtDEM2 = "features";
        o.txtOutputImage = "stats";
        return o;
    }
};

TEST_F(ExtractRun, NineChecksInOrderAllBeforeTheDialogHides) {
    writeDem("small", {{1, 2}, {3, 4}});
    writeDem("nodata", kData);
    fs::remove(dir / "nodata.kuv");
    struct Case {
        void (*spoil)(ExtractOptions&);
        const char* message;
        const char* title;
    };
    // Each entry spoils one otherwise valid set of options. The second one empties two fields, and
    // only the complaint about the output name may appear, which fixes the order of these two
    // checks. The first shows that a name of blanks counts as empty. The titles differ in the
    // capital of "has" between empty fields and the other refusals.
    const Case cases[] = {
        {[](ExtractOptions& o) { o.txtOutputImage = " "; },
         "It is necessary to enter an Output File name.", "An Error has Occurred"},
        {[](ExtractOptions& o) {
             o.txtOutputImage = "";
             o.txtDEM = "";
         },
         "It is necessary to enter an Output File name.", "An Error has Occurred"},
        {[](ExtractOptions& o) { o.txtDEM2 = ""; }, "It is necessary to enter an Image name.",
         "An Error has Occurred"},
        {[](ExtractOptions& o) { o.txtDEM = "none"; }, "Image file does not exist.",
         "An Error Has Occurred"},
        {[](ExtractOptions& o) { o.txtDEM2 = "none"; }, "Image file does not exist.",
         "An Error Has Occurred"},
        {[](ExtractOptions& o) { o.txtBackground = "abc"; }, "Inappropriate background value.",
         "An Error Has Occurred"},
        {[](ExtractOptions& o) {
             o.statistic = ExtractStatistic::Percentile;
             o.txtPercentile = "half";
         },
         "Inappropriate percentile value.", "An Error Has Occurred"},
        {[](ExtractOptions& o) { o.txtDEM = "nodata"; }, "Image file does not exist.",
         "An Error Has Occurred"},
        {[](ExtractOptions& o) { o.txtDEM2 = "small"; }, "Rows and Columns do not match",
         "An Error Has Occurred"},
        {[](ExtractOptions& o) { o.txtDEM2 = "nodata"; }, "Image file does not exist.",
         "An Error Has Occurred"},
    };
    const std::vector<std::string> before = files();
    for (const Case& c : cases) {
        ExtractOptions o = ready();
        c.spoil(o);
        bool accepted = false;
        // The callback marks the point where the dialog would hide, so it must not be called when
        // the options are refused.
        EXPECT_FALSE(runExtract(o, [&] { accepted = true; })) << c.message;
        EXPECT_FALSE(accepted) << c.message;
        ASSERT_EQ(host.messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(files(), before);
        EXPECT_FALSE(host.statusVisible());
        host.clear();
    }
}

TEST_F(ExtractRun, ThePercentileIsClampedAndTheBaseDropsATypedEnding) {
    struct Case {
        const char* typed;
        const char* title;
    };
    // Values outside 0 to 100 are pulled to the nearer end instead of being refused, and blanks
    // around the number are ignored. The title shows a whole number, so 12.5 appears as 12th.
    const Case cases[] = {{"150", "100th Percentile"},
                          {"-5", "0th Percentile"},
                          {"50", "50th Percentile"},
                          {" 12.5 ", "12th Percentile"}};
    for (const Case& c : cases) {
        ExtractOptions o = ready();
        o.statistic = ExtractStatistic::Percentile;
        o.txtPercentile = c.typed;
        ASSERT_TRUE(runExtract(o));
        EXPECT_EQ(table().substr(0, table().find('\r')), c.title);
    }
    // The ending is dropped whatever its case, and a bare name is placed in the working folder. An
    // absolute path keeps its own folder, as the next check shows.
    for (const char* name : {"stats", "stats.dep", "stats.TXT", "stats.Dep"}) {
        EXPECT_EQ(extractOutputBase(name), dir / "stats") << name;
    }
    EXPECT_EQ(extractOutputBase("/elsewhere/s.txt"), fs::path("/elsewhere/s"));
    ExtractOptions o = ready();
    // The typed .txt must not decide what is written: it is removed first, and each output then
    // adds its own ending to the same base.
    o.txtOutputImage = "stats.txt";
    o.chkImage = true;
    ASSERT_TRUE(runExtract(o));
    EXPECT_TRUE(exists("stats.txt"));
    EXPECT_TRUE(exists("stats.dep"));
    EXPECT_FALSE(exists("stats.txt.txt"));
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(ExtractRun, AFailedProcedureIsReportedAndTheStatusCleared) {
    // A feature value that can be no ID.
    writeDem("features", {{1, 1, 1, 1}, {1, 1e30f, 1, 1}, {3, 3, 3, 3}});
    ExtractOptions o = ready();
    EXPECT_FALSE(runExtract(o));
    // The procedure reports first and runExtract adds its general message second, so the text
    // checked next is at index 1.
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text, "There was an unexpected error during the extract operation.");
    EXPECT_EQ(host.messages[1].icon, MessageIcon::None);
    EXPECT_FALSE(host.statusVisible());
    EXPECT_FALSE(exists("stats.txt"));
}

TEST_F(ExtractRun, AnOutputThatCannotBeWrittenIsRefusedBeforeAnythingIsWritten) {
    // The image's data file is a folder: no table is written without it.
    fs::create_directory(dir / "stats.kuv");
    ExtractOptions o = ready();
    o.chkImage = true;
    bool accepted = false;
    // Listed after the folder is made, because that folder is part of the state which must stay
    // unchanged.
    const std::vector<std::string> before = files();
    EXPECT_FALSE(runExtract(o, [&] { accepted = true; }));
    EXPECT_FALSE(accepted);
    // The message names the header path the user would recognise, although the obstacle is the
    // data file next to it.
    EXPECT_EQ(host.messageTexts(),
              std::vector<std::string>{"The image " + (dir / "stats.dep").string() +
                                       " could not be written."});
    EXPECT_EQ(files(), before);
    // The shared procedure refuses the same way, and writes no table.
    host.clear();
    EXPECT_FALSE(extractStats(dir / "data.dep", dir / "features.dep", dir / "stats", dir / "stats",
                              "average", true, true, -9999999.0f, 0.0f));
    EXPECT_EQ(host.messageTexts().size(), 1u);
    EXPECT_EQ(files(), before);
    // A table in a missing folder: no image.
    host.clear();
    // chkImage is still set, so both outputs would go to the missing folder; the single message
    // names the table.
    o.txtOutputImage = (dir / "no" / "stats").string();
    EXPECT_FALSE(runExtract(o));
    EXPECT_EQ(host.messageTexts(),
              std::vector<std::string>{"The file " + (dir / "no" / "stats.txt").string() +
                                       " could not be written."});
    EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace kuv::test
