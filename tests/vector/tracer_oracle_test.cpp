// The corner tracer against a plain transcription of the cell-marking ring
// tracer it replaces, on images where the cell marks lose nothing, and the
// contour lines' side invariant on random DEMs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "vector/corner_tracer.h"
#include "vector/run_contours.h"
#include "vector/run_polygons.h"

namespace kuv {
namespace {

struct Ring {
    float value;
    std::vector<VectorVertex> vertices;
    bool operator==(const Ring&) const = default;
};

// The ring tracer that marks cells: a cell starts a ring from the first of
// its east, south, west and north neighbours that differs, and every cell of
// the ring's value at a visited corner is marked.
std::vector<Ring> cellMarkRings(const BorderedGrid& g, float background) {
    const int cols = g.cols(), rows = g.rows();
    Grid<short> visited(0, cols + 1, 0, rows + 1, 0);
    std::vector<Ring> rings;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const float z = g(c, r);
            if (visited(c, r) == 1 || z == background) continue;
            auto in = [&](double x, double y) {
                const int cc = static_cast<int>(x + 0.5), rr = static_cast<int>(y + 0.5);
                if (cc < 1 || rr < 1 || cc > cols || rr > rows) return false;
                return g(cc, rr) == z;
            };
            double x1, y1, x2, y2;
            int dir;
            if (g(c + 1, r) != z || c == cols) {
                x1 = c + 0.5, y1 = r - 0.5, x2 = c + 0.5, y2 = r + 0.5, dir = 1;
            } else if (g(c, r + 1) != z || r == rows) {
                x1 = c - 0.5, y1 = r + 0.5, x2 = c + 0.5, y2 = r + 0.5, dir = 4;
            } else if (g(c - 1, r) != z || c == 1) {
                x1 = c - 0.5, y1 = r - 0.5, x2 = c - 0.5, y2 = r + 0.5, dir = 1;
            } else if (g(c, r - 1) != z || r == 1) {
                x1 = c - 0.5, y1 = r - 0.5, x2 = c + 0.5, y2 = r - 0.5, dir = 4;
            } else {
                continue;
            }
            visited(c, r) = 1;
            std::vector<VectorVertex> ring{{float(x1), float(y1)}, {float(x2), float(y2)}};
            double x = x2, y = y2;
            while (ring.size() <= 75000) {
                const bool nw = in(x - 0.5, y - 0.5), ne = in(x + 0.5, y - 0.5);
                const bool sw = in(x - 0.5, y + 0.5), se = in(x + 0.5, y + 0.5);
                auto mark = [&](bool isIn, double cx, double cy) {
                    if (isIn) visited(int(cx + 0.5), int(cy + 0.5)) = 1;
                };
                mark(nw, x - 0.5, y - 0.5), mark(ne, x + 0.5, y - 0.5);
                mark(sw, x - 0.5, y + 0.5), mark(se, x + 0.5, y + 0.5);
                int next = 0;
                if (ne && sw && !nw && !se)
                    next = dir == 1 ? 4 : dir == 2 ? 3 : dir == 3 ? 2 : 1;
                else if (nw && se && !ne && !sw)
                    next = dir == 1 ? 2 : dir == 2 ? 1 : dir == 3 ? 4 : 3;
                else if (dir != 1 && nw != ne)
                    next = 3;
                else if (dir != 2 && ne != se)
                    next = 4;
                else if (dir != 3 && se != sw)
                    next = 1;
                else if (dir != 4 && sw != nw)
                    next = 2;
                dir = next;
                x += dir == 4 ? 1 : dir == 2 ? -1 : 0;
                y += dir == 1 ? 1 : dir == 3 ? -1 : 0;
                ring.push_back({float(x), float(y)});
                if (x == x1 && y == y1) break;
            }
            if (ring.size() > 4) thinLine(ring);
            rings.push_back({z, ring});
        }
    return rings;
}

// An image of blocks of at least 2 x 2 cells with random values, where no
// two blocks of one value meet only at a corner.
BorderedGrid blockImage(std::mt19937& gen, int& cols, int& rows) {
    std::vector<int> colCuts{0}, rowCuts{0};
    const int nc = 1 + static_cast<int>(gen() % 5), nr = 1 + static_cast<int>(gen() % 5);
    for (int k = 0; k < nc; ++k)
        colCuts.push_back(colCuts.back() + 2 + static_cast<int>(gen() % 3));
    for (int k = 0; k < nr; ++k)
        rowCuts.push_back(rowCuts.back() + 2 + static_cast<int>(gen() % 3));
    cols = colCuts.back(), rows = rowCuts.back();
    std::vector<std::vector<int>> value(nr, std::vector<int>(nc));
    for (int br = 0; br < nr; ++br)
        for (int bc = 0; bc < nc; ++bc) {
            for (int tries = 0; tries < 50; ++tries) {
                value[br][bc] = static_cast<int>(gen() % 3);
                // A diagonal block of the same value needs a shared block.
                auto diagonalOnly = [&](int dr, int dc) {
                    const int rr = br + dr, cc = bc + dc;
                    if (rr < 0 || cc < 0 || cc >= nc) return false;
                    return value[rr][cc] == value[br][bc] && value[br][cc] != value[br][bc] &&
                           value[rr][bc] != value[br][bc];
                };
                if (br == 0 || (!diagonalOnly(-1, -1) && !diagonalOnly(-1, 1))) break;
            }
        }
    BorderedGrid g = BorderedGrid::withRing(cols, rows, 999999.0f);
    for (int br = 0; br < nr; ++br)
        for (int bc = 0; bc < nc; ++bc)
            for (int r = rowCuts[br] + 1; r <= rowCuts[br + 1]; ++r)
                for (int c = colCuts[bc] + 1; c <= colCuts[bc + 1]; ++c)
                    g(c, r) = static_cast<float>(value[br][bc]);
    return g;
}

TEST(TracerOracle, BlockImagesGiveTheCellMarkingRings) {
    std::mt19937 gen(11);
    for (int round = 0; round < 200; ++round) {
        int cols = 0, rows = 0;
        const BorderedGrid g = blockImage(gen, cols, rows);
        std::vector<Ring> rings;
        tracePolygons(g, 0, false, [&](float z, auto& v) { rings.push_back({z, v}); });
        EXPECT_EQ(rings, cellMarkRings(g, 0)) << "round " << round;
    }
}

// Every cell side that faces a lower cell lies on at most one contour line,
// and on one unless the line that would run along it was too short to keep:
// counted over the traces before anything is dropped.
TEST(ContourSides, RandomDemsPutEverySideOnOneLine) {
    std::mt19937 gen(5);
    for (int round = 0; round < 40; ++round) {
        const int cols = 2 + static_cast<int>(gen() % 10), rows = 2 + static_cast<int>(gen() % 10);
        BorderedGrid g = BorderedGrid::withRing(cols, rows, 999999.0f);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) g(c, r) = static_cast<float>(gen() % 4);
        SideMarks marks(cols, rows);
        std::vector<VectorVertex> line;
        int sides = 0, steps = 0;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                for (CellSide s : {kSideEast, kSideSouth, kSideWest, kSideNorth}) {
                    if (startsLine(g, TraceRules::Contour, c, r, s)) ++sides;
                    if (marks.marked(c, r, s) || !startsLine(g, TraceRules::Contour, c, r, s))
                        continue;
                    traceLine(g, TraceRules::Contour, marks, c, r, s, line);
                    steps += static_cast<int>(line.size()) - 1;
                }
        // Each step marks one side not marked before, and every side facing
        // a lower cell has been marked by the end of the scan.
        int marked = 0;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                for (CellSide s : {kSideEast, kSideSouth, kSideWest, kSideNorth}) {
                    if (marks.marked(c, r, s)) {
                        ++marked;
                        EXPECT_TRUE(startsLine(g, TraceRules::Contour, c, r, s));
                    }
                }
        EXPECT_EQ(steps, marked) << "round " << round;
        EXPECT_EQ(marked, sides) << "round " << round;
    }
}

// A line that stops at a higher cell and the line started behind its start
// from the same cell: they meet at the first one's start, and no side lies
// on both.
TEST(ContourSides, AnOpenLineIsContinuedBehindItsStart) {
    const int cols = 3, rows = 3;
    const float v[rows][cols] = {{10, 10, 10}, {10, 20, 30}, {10, 20, 30}};
    BorderedGrid g = BorderedGrid::withRing(cols, rows, 999999.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) g(c, r) = v[r - 1][c - 1];
    SideMarks marks(cols, rows);
    std::vector<VectorVertex> line;
    ASSERT_FALSE(startsLine(g, TraceRules::Contour, 2, 2, kSideEast));
    ASSERT_FALSE(startsLine(g, TraceRules::Contour, 2, 2, kSideSouth));
    ASSERT_TRUE(startsLine(g, TraceRules::Contour, 2, 2, kSideWest));
    EXPECT_FALSE(traceLine(g, TraceRules::Contour, marks, 2, 2, kSideWest, line));
    EXPECT_EQ(line, (std::vector<VectorVertex>{{1.5f, 1.5f}, {1.5f, 2.5f}, {1.5f, 3.5f}}));
    ASSERT_FALSE(marks.marked(2, 2, kSideNorth));
    EXPECT_FALSE(traceLine(g, TraceRules::Contour, marks, 2, 2, kSideNorth, line));
    EXPECT_EQ(line, (std::vector<VectorVertex>{{1.5f, 1.5f}, {2.5f, 1.5f}}));
    EXPECT_TRUE(marks.marked(2, 3, kSideWest));
    EXPECT_FALSE(marks.marked(2, 2, kSideEast));
}

}  // namespace
}  // namespace kuv
