// The region labelling by runs against the labelling by pairs and a
// breadth-first flood, bit for bit, on random grids of every shape, with
// 1, 2 and all threads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "raster/group_image.h"
#include "raster/row_strips.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

// Connected regions by a breadth-first flood from each unlabelled cell in
// scan order.
std::vector<float> floodLabels(const BorderedGrid& v, bool diagonals) {
    // Grid cells count from 1 because a ring surrounds them, while the label vector holds the
    // interior alone and counts from 0. Hence the (r - 1) * cols + (c - 1) below.
    const int cols = v.cols(), rows = v.rows();
    // Labels start at 0, so -1 can mark a cell that has none yet.
    std::vector<float> label(static_cast<std::size_t>(cols) * rows, -1.0f);
    float next = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // A region is numbered when the scan meets its first cell, row by row from the left.
            // The labellings under test must give the same numbers, not just the same partition.
            if (label[(r - 1) * cols + (c - 1)] >= 0) continue;
            std::deque<std::pair<int, int>> queue{{c, r}};
            label[(r - 1) * cols + (c - 1)] = next;
            while (!queue.empty()) {
                const auto [x, y] = queue.front();
                queue.pop_front();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || (!diagonals && dx != 0 && dy != 0)) continue;
                        const int nx = x + dx, ny = y + dy;
                        // The ring takes no part, so two edge regions with the ring's value are
                        // not joined through it.
                        if (nx < 1 || ny < 1 || nx > cols || ny > rows) continue;
                        float& l = label[(ny - 1) * cols + (nx - 1)];
                        // NaN differs from itself, so a NaN cell stays a region of its own even
                        // beside another NaN. Zero and -0 compare equal and join.
                        if (l >= 0 || v(nx, ny) != v(x, y)) continue;
                        // The label is set on entry to the queue and not on leaving it, so a cell
                        // cannot be queued twice.
                        l = label[(y - 1) * cols + (x - 1)];
                        queue.emplace_back(nx, ny);
                    }
            }
            ++next;
        }
    return label;
}

// Bytes of the whole grid, ring included, so that -0 and 0 differ.
std::vector<std::uint32_t> bits(const BorderedGrid& g) {
    std::vector<std::uint32_t> out(g.size());
    std::memcpy(out.data(), g.data(), g.size() * sizeof(float));
    return out;
}

// A grid of a few values drawn from a palette with NaN, ±0, 999999 and
// huge values; `blobs` makes long runs, otherwise most runs are short.
BorderedGrid randomValues(std::mt19937& gen, int cols, int rows, bool blobs) {
    const float palette[] = {0.0f,
                             -0.0f,
                             1.0f,
                             999999.0f,
                             std::numeric_limits<float>::quiet_NaN(),
                             3.4e38f,
                             -3.4e38f,
                             std::numeric_limits<float>::infinity(),
                             2.5f};
    // Gives 2 to 9 kinds, and 9 is the size of the palette, so the two must change together. The
    // draw takes the first entries: with 2 kinds a grid holds just 0 and -0 and is a single
    // region.
    const unsigned kinds = 2 + gen() % 8;
    BorderedGrid v = BorderedGrid::withRing(cols, rows, 999999.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            // Seven times in eight the cell copies its left neighbour, otherwise two times in
            // three the one above. The tests on blobs, c and r come before gen(), so no number is
            // drawn when they fail; reordering them changes every later grid.
            if (blobs && c > 1 && gen() % 8 != 0)
                v(c, r) = v(c - 1, r);
            else if (blobs && r > 1 && gen() % 3 != 0)
                v(c, r) = v(c, r - 1);
            else
                v(c, r) = palette[gen() % kinds];
        }
    return v;
}

TEST(ClumpRuns, EqualThePairsAndTheFloodOnRandomGrids) {
    // A fixed seed makes a failure repeatable. One generator feeds the shapes and the grids, so an
    // added draw shifts whatever follows it.
    std::mt19937 gen(71);
    struct Shape {
        int cols, rows;
    };
    std::vector<Shape> shapes = {{1, 1}, {1, 37}, {53, 1}, {7, 7}, {17, 64}, {33, 129}, {250, 90}};
    for (int k = 0; k < 60; ++k)
        shapes.push_back({1 + static_cast<int>(gen() % 70), 1 + static_cast<int>(gen() % 140)});
    for (const Shape& s : shapes)
        for (const bool blobs : {false, true}) {
            const BorderedGrid v = randomValues(gen, s.cols, s.rows, blobs);
            for (const bool diagonals : {false, true}) {
                BorderedGrid plain = BorderedGrid::withRing(s.cols, s.rows);
                // The labelling by pairs is the reference for the runs, and it is first checked
                // against the flood itself. The flood knows no ring, so that check covers the
                // interior alone.
                const std::int64_t k = labelRegionsByPairs(v, plain, diagonals, false, s.cols,
                                                           s.rows, "Running: Clump");
                ASSERT_EQ(interior(plain), floodLabels(v, diagonals))
                    << s.cols << "x" << s.rows << " " << diagonals;
                for (const int threads : {1, 2, 0}) {
                    speed::ScopedThreadCount scope(threads);
                    // The ring starts at 5 here but at the default in the reference. Since the
                    // comparison below includes the ring, labelRegions must set it and may not
                    // rely on what the caller left there.
                    BorderedGrid runs = BorderedGrid::withRing(s.cols, s.rows, 5.0f);
                    std::vector<std::string> captions;
                    StepHooks hooks;
                    // Three captions in pass order are expected at each thread count, so the
                    // strips may not report on their own.
                    hooks.caption = [&](const std::string& c) { captions.push_back(c); };
                    EXPECT_EQ(labelRegions(v, runs, diagonals, false, s.cols, s.rows,
                                           "Running: Clump", hooks),
                              k);
                    ASSERT_EQ(bits(runs), bits(plain))
                        << s.cols << "x" << s.rows << " " << diagonals << " " << threads;
                    EXPECT_EQ(captions, (std::vector<std::string>{"Running: Clump (Pass 1 of 3)",
                                                                  "Running: Clump (Pass 2 of 3)",
                                                                  "Running: Clump (Pass 3 of 3)"}));
                }
            }
        }
}

// Long regions that wind across many strips: a spiral of one value and
// stripes joined only at alternate ends, so that rows far apart meet.
TEST(ClumpRuns, RegionsThatCrossEveryStrip) {
    for (const int n : {40, 97, 300}) {
        BorderedGrid v = BorderedGrid::withRing(n, n, 999999.0f);
        for (int r = 1; r <= n; ++r)
            for (int c = 1; c <= n; ++c) {
                // Even rows are walls of 1 with one gap, at the right end when the row divides by
                // 4 and at the left end otherwise. The 2s thus form one corridor: row 1 meets row
                // 3 through column 1, and row 3 meets row 5 through column n. For n = 40 that is
                // one corridor and 20 separate walls, 21 regions, and the corridor's label has to
                // carry through the whole height.
                const bool wall = r % 2 == 0 && (r % 4 == 0 ? c != n : c != 1);
                v(c, r) = wall ? 1.0f : 2.0f;
            }
        for (const bool diagonals : {false, true}) {
            BorderedGrid plain = BorderedGrid::withRing(n, n);
            const std::int64_t k = labelRegionsByPairs(v, plain, diagonals, false, n, n, "");
            for (const int threads : {1, 2, 0}) {
                speed::ScopedThreadCount scope(threads);
                BorderedGrid runs = BorderedGrid::withRing(n, n);
                EXPECT_EQ(labelRegions(v, runs, diagonals, false, n, n, ""), k);
                // Comparing with one, two and all threads shows that the place where the grid is
                // cut does not alter the numbering.
                ASSERT_EQ(bits(runs), bits(plain)) << n << " " << diagonals << " " << threads;
            }
        }
    }
}

}  // namespace
}  // namespace kuv::test
