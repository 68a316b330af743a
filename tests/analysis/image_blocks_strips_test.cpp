// The image readers and writers that gather rows into blocks or read and
// scan them in strips, and the feature percentiles selected in strips,
// against their plain rules bit for bit: the data bytes, the header's
// minimum and maximum, the cells read and the percentiles, with 1, 2 and
// all threads, on odd sizes, 1 × N and N × 1, with NaN, -0 and 999999 cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "analysis/feature_statistics.h"
#include "analysis/quick_sort.h"
#include "host/recording_host.h"
#include "raster/image_io.h"
#include "raster/legacy_image_io.h"
#include "raster/number_text.h"
#include "raster/row_strips.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// Compares the strip and block code with straightforward loops that state the same rules one cell
// at a time. cellsFor makes the cells, writeImageFile puts them on disk as a template or an input,
// and the code under test then runs once per entry of kThreadCounts while a ScopedThreadCount is
// alive. Expected results are worked out before the thread loop or cell by cell beside it, so each
// thread count is held to the same answer. The image reading and writing tests also require that
// the host received no message.
constexpr int kAllThreads = 0;
const int kThreadCounts[] = {1, 2, kAllThreads};

struct Shape {
    int cols, rows;
};
// Odd sizes, one row, one column, and a row wider than a write block.
const Shape kShapes[] = {{1, 1}, {7, 5}, {131, 67}, {1, 301}, {301, 1}, {300001, 1}, {257, 1031}};

// Comparing bits tells -0 from +0, which == treats as equal, and lets a NaN match itself, which ==
// does not.
std::uint32_t bitsOf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Random cells with NaN, -0, +0, 999999 and infinite ones among them.
std::vector<float> cellsFor(Shape s, std::uint32_t seed) {
    // The seed comes from the caller, so a failing shape gets the same cells again on the next
    // run.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> value(-500.0f, 500.0f);
    // Cases 0 to 4 take one draw in twenty each, so about a quarter of the cells are special and
    // the rest lie between -500 and 500.
    std::uniform_int_distribution<int> pick(0, 19);
    std::vector<float> v(static_cast<std::size_t>(s.cols) * static_cast<std::size_t>(s.rows));
    for (float& x : v) {
        switch (pick(gen)) {
            case 0:
                x = std::numeric_limits<float>::quiet_NaN();
                break;
            case 1:
                x = -0.0f;
                break;
            case 2:
                x = 0.0f;
                break;
            case 3:
                x = 999999.0f;
                break;
            case 4:
                x = -std::numeric_limits<float>::infinity();
                break;
            default:
                x = value(gen);
        }
    }
    return v;
}

// The first two lines of a header (minimum and maximum).
std::string rangeLines(const fs::path& header) {
    const std::string text = readTextFile(header);
    // The second search starts past the first line end, and the cut keeps the second one. With
    // "min:     1\r\nmax:     2\r\n" the ends are found at 10 and 22, and 24 characters are
    // returned. The header must have at least two ended lines.
    std::size_t end = text.find("\r\n");
    end = text.find("\r\n", end + 2);
    return text.substr(0, end + 2);
}

// The host scope refers to rec, so rec has to be declared first: it is then built before the scope
// and destroyed after it. Each test gets its own fixture, and with it an empty message list and
// its own folder.
class ImageBlocksStrips : public ::testing::Test {
  protected:
    RecordingHost rec;
    ScopedHost scope{rec};
    TempDir dir;
};

// writeImage and writeImageRows: the data file is the rows in order, the
// header's range the finite cells' (a cell of -700 and one of 800 keep the
// range off zero, whose sign the writer's lanes settle).
TEST_F(ImageBlocksStrips, BlockWritersWriteTheRowsInOrder) {
    std::uint32_t seed = 1;
    for (const Shape s : kShapes) {
        std::vector<float> cells = cellsFor(s, seed++);
        // These two lie outside the random values, and 999999 cells can still raise the maximum.
        // In the 1 by 1 shape both assignments hit the same cell, so 800 is left as minimum and
        // maximum.
        cells[0] = -700.0f;
        cells[cells.size() - 1] = 800.0f;
        writeImageFile(dir / "template.dep", s.cols, s.rows, cells);
        // The ring occupies row and column 0 and the ones past the end, so the cells start at (1,
        // 1), column first. A ring cell written by mistake would shift the data and fail the
        // comparison.
        BorderedGrid g = BorderedGrid::withRing(s.cols, s.rows, 5.0f);
        for (int r = 1; r <= s.rows; ++r)
            for (int c = 1; c <= s.cols; ++c)
                g(c, r) = cells[static_cast<std::size_t>(r - 1) * s.cols + (c - 1)];
        // The first cell is finite by the assignment above, so it can start the range; NaN and
        // infinite cells are passed over below.
        float lo = cells[0], hi = cells[0];
        for (const float v : cells)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        const std::string range = "min:     " + formatHeaderSingle(lo) +
                                  "\r\nmax:     " + formatHeaderSingle(hi) + "\r\n";
        for (const int threads : kThreadCounts) {
            speed::ScopedThreadCount scoped(threads);
            // writeImage is handed its grid by move, while g is still needed for writeImageRows
            // and for the next thread count.
            BorderedGrid copy = g;
            fs::path out = dir / "block.dep";
            ASSERT_TRUE(
                writeImage(dir / "template.dep", std::move(copy), out, 1, s.rows, 1, s.cols));
            const std::vector<float> written = readDataFile(dir / "block.kuv");
            ASSERT_EQ(written.size(), cells.size());
            for (std::size_t i = 0; i < cells.size(); ++i)
                ASSERT_EQ(bitsOf(written[i]), bitsOf(cells[i])) << s.cols << " x " << s.rows;
            EXPECT_EQ(rangeLines(out), range);

            fs::path rowsOut = dir / "rows.dep";
            // The callback's rows count from 0 and the grid's from 1; the added 1 on the pointer
            // steps over the ring column.
            ASSERT_TRUE(writeImageRows(dir / "template.dep", rowsOut, s.rows, s.cols,
                                       [&](int r) { return g.rowPtr(r + 1) + 1; }));
            // The block file has just been checked cell by cell, so equal bytes are enough to
            // prove the row writer's data as well.
            EXPECT_EQ(readTextFile(dir / "rows.kuv"), readTextFile(dir / "block.kuv"));
            EXPECT_EQ(readTextFile(rowsOut), readTextFile(out));
        }
    }
    EXPECT_TRUE(rec.messages.empty());
}

// The legacy writer's rule, one cell after another: the first finite cell
// starts the range, a later one replaces it only when strictly smaller or
// larger (so the first of +0 and -0 is kept).
template <class T>
std::string plainLegacyRange(const LegacyGrid<T>& g) {
    bool any = false;
    T lo{}, hi{};
    for (int r = 1; r <= g.rows(); ++r)
        for (int c = 1; c <= g.cols(); ++c) {
            const T v = g(r, c);
            // Integer cells have no such test and all count, including the -5 that
            // checkLegacyWriter puts in place of NaN and infinity.
            if constexpr (std::is_floating_point_v<T>)
                if (!std::isfinite(v)) continue;
            if (!any) {
                lo = hi = v;
                any = true;
            } else {
                if (v < lo) lo = v;
                if (v > hi) hi = v;
            }
        }
    // Without a finite cell the range is written inverted, 9999999 to -9999999. Otherwise the
    // minimum's text depends on the element type, with up to 15 digits for double and int, while
    // the maximum is first converted to single for every type.
    const std::string minText = !any ? formatSingle(9999999.0f)
                                : std::is_same_v<T, float>
                                    ? formatHeaderSingle(static_cast<float>(lo))
                                    : formatGeneral(static_cast<double>(lo), 15);
    return "min:     " + minText +
           "\r\nmax:     " + formatHeaderSingle(any ? static_cast<float>(hi) : -9999999.0f) +
           "\r\n";
}

// Fills a grid of T from the cells, takes the expected range from plainLegacyRange, then writes
// and checks the image once per thread count. LegacyGrid is indexed row first, the other way round
// from BorderedGrid.
template <class T>
void checkLegacyWriter(const fs::path& folder, Shape s, const std::vector<float>& cells,
                       bool zerosOnly) {
    LegacyGrid<T> g(s.rows, s.cols, T{});
    for (int r = 1; r <= s.rows; ++r)
        for (int c = 1; c <= s.cols; ++c) {
            float v = cells[static_cast<std::size_t>(r - 1) * s.cols + (c - 1)];
            // Only zeros and cells left out: the sign of the range's zeros is
            // the first zero's.
            if (zerosOnly && std::isfinite(v)) v = std::signbit(v) ? -0.0f : 0.0f;
            // Converting NaN or an infinite value to int is undefined, hence the fixed -5. Finite
            // values lose their fraction toward zero, so -7.9 becomes -7.
            if constexpr (std::is_same_v<T, int>)
                g(r, c) = std::isfinite(v) ? static_cast<int>(v) : -5;
            else
                g(r, c) = static_cast<T>(v);
        }
    writeImageFile(folder / "template.dep", s.cols, s.rows, cells);
    const std::string range = plainLegacyRange(g);
    for (const int threads : kThreadCounts) {
        speed::ScopedThreadCount scoped(threads);
        fs::path out = folder / "legacy.dep";
        ASSERT_TRUE(writeLegacyImage(folder / "template.dep", g, out, 1, s.rows, 1, s.cols));
        const std::vector<float> written = readDataFile(folder / "legacy.kuv");
        ASSERT_EQ(written.size(), cells.size());
        // The data file holds singles whatever T is. The comparison is still exact, since the
        // doubles came from singles and the integers stay within 999999, which a single represents
        // exactly.
        for (int r = 1; r <= s.rows; ++r)
            for (int c = 1; c <= s.cols; ++c)
                ASSERT_EQ(bitsOf(written[static_cast<std::size_t>(r - 1) * s.cols + (c - 1)]),
                          bitsOf(static_cast<float>(g(r, c))));
        EXPECT_EQ(rangeLines(out), range) << s.cols << " x " << s.rows << ", " << threads;
    }
}

TEST_F(ImageBlocksStrips, LegacyWriterKeepsTheRangeOfTheWalkInCellOrder) {
    std::uint32_t seed = 11;
    for (const Shape s : kShapes) {
        // Leaves out the 300001 wide row, which the block writer test covers.
        if (s.cols > 100000) continue;
        const std::vector<float> cells = cellsFor(s, seed++);
        for (const bool zerosOnly : {false, true}) {
            checkLegacyWriter<float>(dir.path(), s, cells, zerosOnly);
            checkLegacyWriter<double>(dir.path(), s, cells, zerosOnly);
            checkLegacyWriter<int>(dir.path(), s, cells, zerosOnly);
        }
    }
    EXPECT_TRUE(rec.messages.empty());
}

// The legacy reader's rule: each value times the factor in double precision,
// converted to the element type (integers rounded half to even, clamped,
// NaN to 0; whole numbers kept as they are).
template <class T>
T plainElement(float v, double factor) {
    // The product is formed in double and rounded once to T; a product in single precision could
    // differ in the last bit.
    const double x = static_cast<double>(v) * factor;
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(x);
    } else {
        // NaN has to go first: it fails both limit comparisons below and would reach the cast,
        // which is undefined for it.
        if (std::isnan(x)) return 0;
        // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The limits are tested
        // before the cast because a value outside int's range cannot be converted: 3e9 becomes
        // 2147483647 and negative infinity becomes -2147483648.
        const double r = roundHalfEven(x);
        if (r <= -2147483648.0) return std::numeric_limits<int>::min();
        if (r >= 2147483647.0) return std::numeric_limits<int>::max();
        return static_cast<int>(r);
    }
}

// Floating values are compared by their bytes, so the sign of a zero counts and a NaN can match;
// integers need no more than ==.
template <class T>
bool sameElement(T a, T b) {
    if constexpr (std::is_same_v<T, float>)
        return bitsOf(a) == bitsOf(b);
    else if constexpr (std::is_same_v<T, double>)
        return std::memcmp(&a, &b, sizeof a) == 0;
    else
        return a == b;
}

template <class T>
void checkLegacyReader(const fs::path& header, Shape s, const std::vector<float>& cells) {
    for (const double factor : {1.0, kFeet}) {
        for (const int threads : kThreadCounts) {
            speed::ScopedThreadCount scoped(threads);
            // The grid starts out full of 3, so a cell the reader skips shows up as a mismatch
            // instead of passing as a plausible zero.
            LegacyGrid<T> g(s.rows, s.cols, T{3});
            ASSERT_TRUE(readLegacyImage(header, g, 999999.0, factor, s.rows, s.cols));
            // The loops run one past the cells on every side to take in the ring. It must hold
            // 999999 unscaled for either factor, whereas a 999999 cell inside the image is
            // multiplied like its neighbours.
            for (int r = 0; r <= s.rows + 1; ++r)
                for (int c = 0; c <= s.cols + 1; ++c) {
                    const bool ring = r == 0 || c == 0 || r == s.rows + 1 || c == s.cols + 1;
                    const T expected =
                        ring ? static_cast<T>(999999)
                             : plainElement<T>(
                                   cells[static_cast<std::size_t>(r - 1) * s.cols + (c - 1)],
                                   factor);
                    ASSERT_TRUE(sameElement(g(r, c), expected))
                        << s.cols << " x " << s.rows << " at " << r << ", " << c << ", " << threads
                        << " threads";
                }
        }
    }
}

TEST_F(ImageBlocksStrips, LegacyReaderReadsEveryRowInStrips) {
    std::uint32_t seed = 21;
    for (const Shape s : kShapes) {
        std::vector<float> cells = cellsFor(s, seed++);
        // Whole numbers, halves and values beyond int's range for the
        // integer grids.
        for (std::size_t i = 0; i < cells.size(); i += 7) cells[i] = std::round(cells[i]) + 0.5f;
        // Index 3 is not a multiple of 7, so this does not overwrite one of the halves; the
        // smallest shape has no such cell.
        if (cells.size() > 3) cells[3] = 3e9f;
        writeImageFile(dir / "in.dep", s.cols, s.rows, cells);
        checkLegacyReader<float>(dir / "in.dep", s, cells);
        checkLegacyReader<double>(dir / "in.dep", s, cells);
        checkLegacyReader<int>(dir / "in.dep", s, cells);
    }
    EXPECT_TRUE(rec.messages.empty());
}

// The percentile's rule: a feature's values in row order, sorted by the
// quick sort steps, the value at the percentile's rank.
std::vector<float> plainPercentiles(const BorderedGrid& data, const BorderedGrid& features,
                                    const FeatureIds& ids, float background, float fraction) {
    std::vector<std::vector<float>> values(ids.size());
    for (int r = 1; r <= data.rows(); ++r)
        for (int c = 1; c <= data.cols(); ++c) {
            // Background cells belong to no feature and are skipped before the lookup, which
            // dereferences the id and so needs a valid one for every other cell.
            if (features(c, r) == background) continue;
            values[ids.indexOf(*featureId(features(c, r)))].push_back(data(c, r));
        }
    // A feature without values keeps -1, the same start value the test gives its accumulators.
    std::vector<float> result(ids.size(), -1.0f);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        std::vector<float>& v = values[k];
        if (v.empty()) continue;
        const auto n = static_cast<std::ptrdiff_t>(v.size());
        // NaN cells have no consistent order, so std::sort may not be used on them, and where they
        // end up depends on the sorting steps and the input order. The values are therefore
        // gathered in row order and sorted by the project's own quickSort, whose bounds are both
        // inclusive.
        quickSort(std::span<float>(v), 0, n - 1);
        // The rank counts from 1, the vector from 0.
        result[k] = v[static_cast<std::size_t>(percentileRank(fraction, n) - 1)];
    }
    return result;
}

TEST_F(ImageBlocksStrips, PercentilesAndTheirImageInStripsMatchTheSortedFeatures) {
    std::uint32_t seed = 31;
    for (const Shape s : kShapes) {
        if (s.cols > 100000) continue;
        const std::vector<float> cells = cellsFor(s, seed);
        // One set of features serves all fractions and thread counts of a shape, so differing
        // results can't come from differing input.
        std::mt19937 gen(seed++);
        std::uniform_int_distribution<int> feature(0, 40);
        BorderedGrid data = BorderedGrid::withRing(s.cols, s.rows, 999999.0f);
        BorderedGrid features = BorderedGrid::withRing(s.cols, s.rows, 999999.0f);
        for (int r = 1; r <= s.rows; ++r)
            for (int c = 1; c <= s.cols; ++c) {
                data(c, r) = cells[static_cast<std::size_t>(r - 1) * s.cols + (c - 1)];
                features(c, r) = static_cast<float>(feature(gen));  // 0 is the background
            }
        const auto ids = FeatureIds::collect(features, 0.0f);
        ASSERT_TRUE(ids);
        for (const float fraction : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            const std::vector<float> expected =
                plainPercentiles(data, features, *ids, 0.0f, fraction);
            for (const int threads : kThreadCounts) {
                speed::ScopedThreadCount scoped(threads);
                // Fresh accumulators for each thread count keep a value left by the previous run
                // from hiding one that was not set.
                std::vector<FeatureAccumulator> acc(ids->size());
                for (FeatureAccumulator& a : acc) a.percentileValue = -1.0f;
                std::vector<float> progress;
                featurePercentiles(data, features, *ids, 0.0f, fraction, acc,
                                   [&](float p) { progress.push_back(p); });
                // Progress is reported once per feature, however many threads share the work.
                ASSERT_EQ(progress.size(), ids->size());
                EXPECT_EQ(progress.back(), 1.0f);
                for (std::size_t k = 0; k < ids->size(); ++k)
                    ASSERT_EQ(bitsOf(static_cast<float>(acc[k].percentileValue)),
                              bitsOf(expected[k]))
                        << s.cols << " x " << s.rows << ", feature " << k << ", " << threads;
                // The image: each cell its feature's percentile, the
                // background kept; the rows reported in order.
                progress.clear();
                const BorderedGrid image =
                    featureStatisticImage(features, *ids, 0.0f, FeatureStatistic::Percentile, acc,
                                          nullptr, [&](float p) { progress.push_back(p); });
                ASSERT_EQ(progress.size(), static_cast<std::size_t>(s.rows));
                for (int r = 1; r <= s.rows; ++r) {
                    // Row r reports exactly r / rows in single precision: with 5 rows the first
                    // report is 0.2 and the last 1.
                    EXPECT_EQ(progress[static_cast<std::size_t>(r - 1)],
                              static_cast<float>(r) / static_cast<float>(s.rows));
                    for (int c = 1; c <= s.cols; ++c) {
                        const float f = features(c, r);
                        // The accumulators were compared with the plain percentiles above, so they
                        // can serve as the expected values here.
                        const float want =
                            f == 0.0f ? 0.0f
                                      : static_cast<float>(
                                            acc[ids->indexOf(*featureId(f))].percentileValue);
                        ASSERT_EQ(bitsOf(image(c, r)), bitsOf(want)) << r << ", " << c;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kuv::test
