// The patch measures over blocks of rows against the column-by-column rule,
// bit for bit (the range with the sign of a zero bound, the smallest ID and
// every measure), and the same progress, with 1, 2 and all threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "analysis/pattern_analysis.h"
#include "raster/row_strips.h"

namespace kuv::test {
namespace {

// Checks measurePatterns against plainMeasures, a slow reference that keeps its counts in ordered
// maps and walks the grid cell by cell. The first test compares them on random grids of many
// shapes for each mode and thread count, the second on the sign of a zero minimum. Floats are
// compared through bitsOf, because == would take 0 and -0 as equal. The reference is computed once
// for each grid and mode, so all thread counts must meet the same result.
std::uint32_t bitsOf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The bounds start crossed over, so that the first value met replaces them. With no ID in the grid
// they keep these starting values, and the test expects the same from measurePatterns.
struct Plain {
    bool any = false;
    float minValue = 9999999.0f, maxValue = -9999999.0f;
    std::map<std::int64_t, float> measure;
};

// The rule: the value scan and the mode's pass over the columns.
Plain plainMeasures(const BorderedGrid& g, PatternMode mode, float res) {
    Plain p;
    std::map<std::int64_t, std::int64_t> present;
    // The scan's order: strips of 256 columns, each row by row (of equal
    // values the first met is kept, which decides the sign of a zero bound).
    for (int c0 = 1; c0 <= g.cols(); c0 += 256)
        for (int r = 1; r <= g.rows(); ++r)
            for (int c = c0; c <= std::min(g.cols(), c0 + 255); ++c) {
                const float x = g(c, r);
                const auto id = patternIdOf(x);
                if (!id) continue;
                // Later only the keys matter: they give an entry to IDs for which the mode counted
                // nothing.
                ++present[*id];
                p.any = true;
                if (x > p.maxValue) p.maxValue = x;
                if (x < p.minValue) p.minValue = x;
            }
    if (!p.any) return p;
    // Safe to dereference because any is set: minValue then comes from a cell that has an ID.
    const std::int64_t smallest = *patternIdOf(p.minValue);
    std::map<std::int64_t, std::int64_t> counts;
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> contacts;
    for (int c = 1; c <= g.cols(); ++c)
        for (int r = 1; r <= g.rows(); ++r) {
            const float x = g(c, r);
            const auto id = patternIdOf(x);
            if (mode == PatternMode::Area) {
                if (id) ++counts[*id];
                continue;
            }
            if (mode == PatternMode::Perimeter) {
                // Cells are compared by value, not by ID, and a NaN differs from everything. At
                // the rim the ring's 999999 is read, so an outer edge counts unless the cell
                // itself holds 999999.
                const std::int64_t edges = (g(c + 1, r) != x) + (g(c, r + 1) != x) +
                                           (g(c - 1, r) != x) + (g(c, r - 1) != x);
                if (edges != 0 && id) counts[*id] += edges;
                continue;
            }
            if (!id) continue;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    if (dr == 0 && dc == 0) continue;
                    const float y = g(c + dc, r + dr);
                    // Corners count as contacts too. The test for 999999 drops the ring as well as
                    // inner cells with that value.
                    if (y == 999999.0f || y == x) continue;
                    const auto other = patternIdOf(y);
                    if (other) ++contacts[{*id, *other}];
                }
        }
    if (mode == PatternMode::DominantNeighbour) {
        std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> best;  // count, id
        for (const auto& [key, n] : contacts) {
            auto& b = best[key.first];
            // The keys come in ascending order of neighbour ID, and only a larger count replaces
            // the best, so a tie stays with the smaller ID. Counts of 4 for ID 3 and 4 for ID 7
            // give 3.
            if (n > b.first) b = {n, key.second};
        }
        for (const auto& [id, b] : best) p.measure[id] = static_cast<float>(b.second);
    } else {
        // The product is formed in double and rounded to single once: 3 cells at a size of 30 give
        // 3 * 900 = 2700.
        const float unit = mode == PatternMode::Perimeter ? res : res * res;
        for (const auto& [id, n] : counts)
            p.measure[id] = static_cast<float>(static_cast<double>(n) * unit);
    }
    const float none = mode == PatternMode::DominantNeighbour ? static_cast<float>(smallest) : 0.0f;
    // try_emplace leaves measured IDs alone and fills in the others: a patch without contacts gets
    // the smallest ID, one without edges gets 0.
    for (const auto& [id, n] : present) p.measure.try_emplace(id, none);
    return p;
}

TEST(PatternBlocks, EqualTheColumnByColumnRule) {
    // The first 2 kinds are the two zeros, equal but with different bits; 4 adds 1 and 2.5; 11
    // takes the whole list, with 999999, NaN and a value beyond the 64-bit integers.
    const float palette[] = {0.0f,    -0.0f,     1.0f,
                             2.5f,    3.5f,      -4.0f,
                             7.0f,    999999.0f, std::numeric_limits<float>::quiet_NaN(),
                             1.0e19f, 12.0f};
    std::mt19937 gen(7109);
    // The shapes of 300 and 290 columns are wider than one strip of 256; the random ones below
    // stay within 80.
    std::vector<std::pair<int, int>> shapes = {{1, 1}, {1, 70}, {300, 1}, {9, 7}, {290, 130}};
    for (int k = 0; k < 15; ++k)
        shapes.emplace_back(1 + static_cast<int>(gen() % 80), 1 + static_cast<int>(gen() % 150));
    for (const auto& [cols, rows] : shapes)
        for (const int kinds : {2, 4, 11}) {
            BorderedGrid g = BorderedGrid::withRing(cols, rows, 999999.0f);
            const bool positive = gen() % 3 == 0;
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    // About two cells in three repeat their left neighbour, so that patches of
                    // several cells form.
                    float x = c > 1 && gen() % 3 ? g(c - 1, r) : palette[gen() % kinds];
                    // Makes about a third of the grids free of negative IDs. A -0 is not below
                    // zero and keeps its sign.
                    if (positive && x < 0.0f) x = -x;
                    g(c, r) = x;
                }
            for (const PatternMode mode :
                 {PatternMode::DominantNeighbour, PatternMode::Perimeter, PatternMode::Area}) {
                const Plain want = plainMeasures(g, mode, 30.0f);
                std::vector<float> firstProgress;
                for (const int threads : {1, 2, 0}) {
                    speed::ScopedThreadCount scope(threads);
                    std::vector<float> progress;
                    const PatternMeasures got =
                        measurePatterns(g, mode, 30.0f, [&](float f) { progress.push_back(f); });
                    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows) + " " +
                                 std::to_string(static_cast<int>(mode)) + " " +
                                 std::to_string(threads));
                    ASSERT_EQ(got.any, want.any);
                    EXPECT_EQ(bitsOf(got.minValue), bitsOf(want.minValue));
                    EXPECT_EQ(bitsOf(got.maxValue), bitsOf(want.maxValue));
                    ASSERT_EQ(got.measure.size(), want.measure.size());
                    // With equal sizes, finding each wanted ID is enough to show that the two sets
                    // of IDs are the same.
                    for (const auto& [id, value] : want.measure) {
                        ASSERT_EQ(got.measure.count(id), 1u) << id;
                        EXPECT_EQ(bitsOf(got.measure.at(id)), bitsOf(value)) << id;
                    }
                    // The run with one thread comes first in the list and sets the progress that
                    // the other runs must repeat.
                    if (threads == 1) firstProgress = progress;
                    EXPECT_EQ(progress, firstProgress);
                    // Two progress values for each column, or one if no cell has an ID: 300
                    // columns give 600 or 300.
                    EXPECT_EQ(progress.size(),
                              static_cast<std::size_t>(want.any ? 2 * cols : cols));
                }
            }
        }
}

// A zero of each sign where the row order and the scan's strips of 256
// columns meet different ones first: the bound is the strips' zero.
TEST(PatternBlocks, TheSignOfAZeroBoundFollowsTheScan) {
    for (const float first : {0.0f, -0.0f}) {
        BorderedGrid g = BorderedGrid::withRing(300, 2, 999999.0f);
        for (int c = 1; c <= 300; ++c) g(c, 1) = g(c, 2) = 5.0f;
        g(257, 1) = -first;  // first in row order
        g(1, 2) = first;     // first in the scan
        const Plain want = plainMeasures(g, PatternMode::Area, 1.0f);
        // Confirms that the reference itself picks the zero at (1, 2): strip one covers both rows
        // of columns 1 to 256 before column 257 is read.
        ASSERT_EQ(bitsOf(want.minValue), bitsOf(first));
        for (const int threads : {1, 2, 0}) {
            speed::ScopedThreadCount scope(threads);
            const PatternMeasures got = measurePatterns(g, PatternMode::Area, 1.0f);
            EXPECT_EQ(bitsOf(got.minValue), bitsOf(first)) << threads;
        }
    }
}

}  // namespace
}  // namespace kuv::test
