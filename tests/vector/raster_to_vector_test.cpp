/*
 * Checks the path from an image to a vector file at two levels. The lower level feeds small
 * in-memory grids to banding, tracing and smoothing and compares the vertices they produce; the
 * upper level writes image files, runs a whole tool and compares its output byte for byte. Grids
 * have a ring of 999999 around cells counted from 1, so traced corners lie on halves, while
 * vertices in the files are measured from the south-west corner of the image. Refusal tests put an
 * old output in place first and check that it survives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "raster/message_texts.h"
#include "vector/corner_tracer.h"
#include "vector/run_contours.h"
#include "vector/run_polygons.h"
#include "vector/vector_bytes.h"
#include "vector/vector_fixture.h"

namespace kuv {
namespace {

using test::VtrBytes;
using test::writeTextFile;

// Values run west to east, north row first, and must number cols x rows because the index is not
// checked. In a grid 3 columns wide, cell (2, 3) takes values[(3 - 1) * 3 + 2 - 1], which is
// values[7]. Row and column 0 and the far ones past the image keep 999999.
BorderedGrid gridOf(int cols, int rows, const std::vector<float>& values) {
    BorderedGrid g = BorderedGrid::withRing(cols, rows, 999999.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            g(c, r) = values[static_cast<std::size_t>((r - 1) * cols + c - 1)];
    return g;
}

struct Ring {
    float value;
    std::vector<VectorVertex> vertices;
};

// The callback receives its vertices by reference, so each ring is copied into the result before
// the tracer goes on. Rings stay in the order in which they were reported.
std::vector<Ring> polygonsOf(const BorderedGrid& g, float background = 0, bool smooth = false) {
    std::vector<Ring> rings;
    tracePolygons(g, background, smooth, [&](float z, std::vector<VectorVertex>& v) {
        rings.push_back({z, v});
    });
    return rings;
}

// Takes x, y pairs. The list needs an even length, as the loop steps by two and stops only when it
// lands exactly on the end.
std::vector<VectorVertex> pts(std::initializer_list<float> xy) {
    std::vector<VectorVertex> v;
    for (auto it = xy.begin(); it != xy.end(); it += 2) v.push_back({*it, *(it + 1)});
    return v;
}

class Contours : public test::VectorFiles {
  protected:
    // The numbers go in as text, just as the options hold them, so a test can also pass text that
    // does not parse. The defaults band from 0 to 100 in steps of 10.
    bool run(const std::string& dem, const std::string& out, std::string i = "10",
             std::string lo = "0", std::string hi = "100", bool smooth = false) {
        ContourOptions o{dem, out, i, lo, hi, smooth};
        return runContours(o);
    }
};

class Polygons : public test::VectorFiles {
  protected:
    bool run(const std::string& dem, const std::string& out, std::string back = "0",
             bool smooth = false) {
        PolygonOptions o{dem, out, back, smooth};
        return runPolygons(o);
    }
};

// With interval 10 from 100, the bands start at 100, 110 and so on up to 200, which makes 11, and
// the top is 100 + 11 * 10 = 210. A highest value of 205 lies inside the last band and gives the
// same top.
TEST(ContourBanding, CountTopAndBandValues) {
    const ContourBands b = contourBands(10, 100, 200);
    EXPECT_EQ(b.count, 11);
    EXPECT_EQ(b.top, 210);
    EXPECT_EQ(contourBands(10, 100, 205).top, 210);
    // Inside the range a value falls to the lower bound of its band, so 155 becomes 150 and 209.9
    // becomes 200. Values outside it, 99.9 and 210.1, stay as they are, and so does the ring.
    const struct {
        float z, band;
    } cases[] = {{210, 210}, {209.9f, 200},  {210.1f, 210.1f},
                 {100, 100}, {99.9f, 99.9f}, {155, 150}};
    for (const auto& k : cases) {
        BorderedGrid g = gridOf(1, 1, {k.z});
        bandGrid(g, b);
        EXPECT_EQ(g(1, 1), k.band) << k.z;
        EXPECT_EQ(g(0, 0), 999999.0f);
    }
}

// The raised cells are columns 2 and 3 of the middle row, so their outline runs from x 1 to 3 and
// y 1 to 2 above the south edge. The surrounding 10 band reaches the image edge without giving a
// line there.
TEST_F(Contours, TwoRaisedCellsGiveOneRectangle) {
    writeImage("two", 4, 3, {10, 10, 10, 10, 10, 20, 20, 10, 10, 10, 10, 10}, 3, 0, 4, 0);
    ASSERT_TRUE(run("two", "c"));
    EXPECT_EQ(
        bytes("c.vtr"),
        VtrBytes().header(20, 20, 3, 0, 4, 0).record(5, 20, {1, 1, 3, 1, 3, 2, 1, 2, 1, 1}).bytes);
    EXPECT_TRUE(host.messages.empty());
}

// One raised cell has an outline of only four unit sides and yields no record, while the two cells
// of the test above have six and do.
TEST_F(Contours, ShortLinesAreDroppedButWidenTheRange) {
    writeImage("one", 3, 3, {10, 10, 10, 10, 20, 10, 10, 10, 10}, 3, 0, 3, 0);
    ASSERT_TRUE(run("one", "c"));
    // The dropped line still counts for the minimum and maximum, which is why the header says 20
    // and not the starting values.
    EXPECT_EQ(bytes("c.vtr"), VtrBytes().header(20, 20, 3, 0, 3, 0).bytes);
    // All four values fall in the band that starts at 10, so no boundary exists and the header
    // keeps its starting minimum of 999999 and maximum of -999999.
    writeImage("flat", 2, 2, {11, 12, 13, 14}, 2, 0, 2, 0);
    ASSERT_TRUE(run("flat", "f"));
    EXPECT_EQ(bytes("f.vtr"), VtrBytes().header(999999, -999999, 2, 0, 2, 0).bytes);
}

TEST_F(Contours, RefusalsComeFirstAndKeepAnExistingOutput) {
    writeImage("dem", 2, 2, {1, 2, 3, 4}, 2, 0, 2, 0);
    writeTextFile(dir / "old.vtr", "old");
    // Each row differs from a valid call in what its message names. 1e39 parses as a double but
    // exceeds the largest float, about 3.4e38, so it is refused like a written infinity.
    const struct {
        const char *dem, *i, *lo, *hi, *text;
    } cases[] = {
        {"", "10", "0", "100", "It is necessary to enter a DEM or Output name."},
        {"dem", " ", "0", "100", "It is necessary to enter contour interval information."},
        {"dem", "1x", "0", "100", "It is necessary to enter contour interval information."},
        {"dem", "10", "5", "5", "Lowest contour elevation must be less than the highest."},
        {"dem", "0", "0", "100", "The contour interval must be greater than 0."},
        {"dem", "-2", "0", "100", "The contour interval must be greater than 0."},
        // Numbers the boxes never mean: an infinite interval turns every
        // band boundary infinite.
        {"dem", "inf", "0", "100", "It is necessary to enter contour interval information."},
        {"dem", "nan", "0", "100", "It is necessary to enter contour interval information."},
        {"dem", "1e39", "0", "100", "It is necessary to enter contour interval information."},
        {"dem", "10", "-Infinity", "100", "It is necessary to enter contour interval information."},
        {"dem", "10", "0", "1e39", "It is necessary to enter contour interval information."},
        {"nodem", "10", "0", "100", "Image does not exist."},
        {"no_folder/dem", "10", "0", "100", "Image does not exist."},
    };
    // The messages are cleared for each case because exactly one is expected; a second message
    // would mean the run went on after its refusal.
    for (const auto& k : cases) {
        host.messages.clear();
        EXPECT_FALSE(run(k.dem, "old", k.i, k.lo, k.hi)) << k.text;
        ASSERT_EQ(texts().size(), 1u);
        EXPECT_EQ(texts()[0], k.text);
        EXPECT_EQ(bytes("old.vtr"), "old");
    }
    host.messages.clear();
    EXPECT_FALSE(run("dem", (dir / "missing" / "c").string()));
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_NE(texts()[0].find("could not be written"), std::string::npos);
    // An unreadable data file: nothing written, the old output kept.
    writeTextFile(dir / "dem.kuv", "xx");
    // The data file now holds 2 bytes where a 2 x 2 image of 4-byte floats needs 16.
    host.messages.clear();
    EXPECT_FALSE(run("dem", "old"));
    EXPECT_EQ(bytes("old.vtr"), "old");
}

TEST_F(Contours, AHeaderWithoutAUsableCellSizeOrEdgeIsRefused) {
    // Cell size 0 gave degenerate lines; an edge that is not finite was
    // written into the vector file's header. Refused, the old output kept:
    // an edge that is not finite already by the header reader.
    const double inf = std::numeric_limits<double>::infinity();
    const std::string header = "The header of " + (dir / "dem.dep").string() + " cannot be used: ";
    // The first two headers are finite and fail on the cell size; the other three fail earlier,
    // with a message that names the edge and its value.
    const struct {
        const char* what;
        double north, south, east, west;
        std::string message;
    } cases[] = {
        {"cell size 0", 0, 0, 0, 0, kBadCellSize},
        {"no north-south extent", 3, 3, 4, 0, kBadCellSize},
        {"north NaN", std::nan(""), 0, 4, 0, header + "north (NaN) is not a finite number."},
        {"north inf", inf, 0, 4, 0, header + "north (Infinity) is not a finite number."},
        {"west -inf", 3, 0, 4, -inf, header + "west (-Infinity) is not a finite number."},
    };
    writeTextFile(dir / "old.vtr", "old");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        host.messages.clear();
        writeImage("dem", 4, 3, {10, 10, 10, 10, 10, 20, 20, 10, 10, 10, 10, 10}, k.north, k.south,
                   k.east, k.west);
        EXPECT_FALSE(run("dem", "old"));
        EXPECT_EQ(texts(), std::vector<std::string>{k.message});
        EXPECT_EQ(bytes("old.vtr"), "old");
    }
}

// The header takes 40 bytes and the record 8 plus five vertices of 8 bytes each, 88 in all. Both
// passes expect the same bytes, so smoothing must leave a ring this short untouched.
TEST_F(Polygons, ThreeByThreeFileByteForByte) {
    writeImage("p", 3, 3, {0, 0, 0, 0, 5, 0, 0, 0, 0}, 3, 0, 3, 0);
    for (bool smooth : {false, true}) {
        ASSERT_TRUE(run("p", "out", "0", smooth));
        const std::string expected =
            VtrBytes().header(5, 5, 3, 0, 3, 0).record(5, 5, {2, 2, 2, 1, 1, 1, 1, 2, 2, 2}).bytes;
        EXPECT_EQ(bytes("out.vtr"), expected);
        EXPECT_EQ(expected.size(), 88u);
    }
    // A name that already ends in .vtr must not get the extension twice.
    ASSERT_TRUE(run("p", "out.vtr"));
    EXPECT_TRUE(exists("out.vtr"));
    EXPECT_FALSE(exists("out.vtr.vtr"));
}

// The expected starts fit a scan by rows that tries the sides of a cell in the order east, south,
// west, north. A lone cell therefore starts on its east side, but the corner cell of a block has
// no boundary to the east or south and starts on its west side.
TEST(PolygonRings, OrientationHolesCornersAndEdges) {
    // One cell: clockwise on the map, south along its east side first.
    EXPECT_EQ(polygonsOf(gridOf(1, 1, {5}))[0].vertices,
              pts({1.5f, 0.5f, 1.5f, 1.5f, 0.5f, 1.5f, 0.5f, 0.5f, 1.5f, 0.5f}));
    // A 5 x 5 block with a hole: the outer ring from its north-west corner
    // south along its west side, then the hole's ring from the cell north of
    // the hole, south side first.
    std::vector<float> block(25, 5.0f);
    // Index 12 is 2 * 5 + 2, the centre cell (3, 3), whose corners lie at 2.5 and 3.5.
    block[12] = 0;
    const auto rings = polygonsOf(gridOf(5, 5, block));
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].vertices, pts({0.5f, 0.5f, 0.5f, 5.5f, 5.5f, 5.5f, 5.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(rings[1].vertices, pts({2.5f, 2.5f, 3.5f, 2.5f, 3.5f, 3.5f, 2.5f, 3.5f, 2.5f, 2.5f}));
    // A 3 x 3 frame: its outer ring and its hole ring.
    const auto frame = polygonsOf(gridOf(3, 3, {5, 5, 5, 5, 0, 5, 5, 5, 5}));
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[1].vertices, pts({1.5f, 1.5f, 2.5f, 1.5f, 2.5f, 2.5f, 1.5f, 2.5f, 1.5f, 1.5f}));
    // Two cells touching at a corner: a ring each.
    EXPECT_EQ(polygonsOf(gridOf(2, 2, {5, 0, 0, 5})).size(), 2u);
    // The L: its 6 corners and the closing vertex, from the top cell's
    // north-east corner.
    EXPECT_EQ(
        polygonsOf(gridOf(2, 3, {5, 0, 5, 0, 5, 5}))[0].vertices,
        pts({1.5f, 0.5f, 1.5f, 2.5f, 2.5f, 2.5f, 2.5f, 3.5f, 0.5f, 3.5f, 0.5f, 0.5f, 1.5f, 0.5f}));
    // A region of the ring's own value on the edge is traced like any other.
    const auto high = polygonsOf(gridOf(2, 2, {999999, 999999, 999999, 0}));
    // The three cells equal the ring around the image, so comparing values alone would find no
    // boundary at the edge. The outline is an L again, with six corners and the closing vertex.
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].vertices.size(), 7u);
}

TEST(ContourLines, OpenSmoothingKeepsTheEndsAndUsesTheShortWeightsBesideThem) {
    std::vector<VectorVertex> line = pts({0, 0, 1, 0, 2, 1, 3, 3, 4, 6, 5, 10});
    // The expected values need the vertices from before smoothing, since the line is changed in
    // place.
    const std::vector<VectorVertex> p = line;
    smoothOpenLine(line);
    EXPECT_EQ(line.front(), p.front());
    EXPECT_EQ(line.back(), p.back());
    auto y = [&](int k) { return static_cast<double>(p[static_cast<std::size_t>(k)].y); };
    // Vertex 1 has a single neighbour before it, so one weight of 3 drops out and the divisor
    // falls from 45 to 42. Here that gives (11 * 1 + 3 * 3) / 42, about 0.476. The comparison is
    // exact, so the sum is formed in double and rounded to float once.
    EXPECT_EQ(line[1].y, static_cast<float>(11.0 / 42 * y(0) + 17.0 / 42 * y(1) + 11.0 / 42 * y(2) +
                                            3.0 / 42 * y(3)));
    EXPECT_EQ(line[2].y, static_cast<float>(3.0 / 45 * y(0) + 11.0 / 45 * y(1) + 17.0 / 45 * y(2) +
                                            11.0 / 45 * y(3) + 3.0 / 45 * y(4)));
    EXPECT_EQ(line[4].y, static_cast<float>(3.0 / 42 * y(2) + 11.0 / 42 * y(3) + 17.0 / 42 * y(4) +
                                            11.0 / 42 * y(5)));
    // A closed contour is smoothed like an open one: its ends stay.
    std::vector<VectorVertex> ring = pts({0, 0, 1, 0, 2, 0, 2, 1, 1, 1, 0, 1, 0, 0});
    smoothOpenLine(ring);
    EXPECT_EQ(ring.front(), (VectorVertex{0, 0}));
    EXPECT_EQ(ring.back(), (VectorVertex{0, 0}));
}

TEST(PolygonRings, ClosedSmoothingWrapsAround) {
    std::vector<VectorVertex> ring = pts({0, 0, 2, 0, 2, 2, 0, 2, 0, 1, 0, 0});
    const std::vector<VectorVertex> p = ring;
    smoothClosedRing(ring);
    EXPECT_EQ(ring.front(), ring.back());
    // The last vertex repeats the first, so the two neighbours before vertex 0 are 4 and 3, not 5
    // and 4. The result is (11 * 2 + 3 * 2) / 45, about 0.622.
    const double x0 = 3.0 / 45 * p[3].x + 11.0 / 45 * p[4].x + 17.0 / 45 * p[0].x +
                      11.0 / 45 * p[1].x + 3.0 / 45 * p[2].x;
    EXPECT_EQ(ring[0].x, static_cast<float>(x0));
}

TEST(PolygonRings, LongBoundaryIsOneClosedRing) {
    // A comb whose boundary is well over 75,001 vertices long.
    const int cols = 400, rows = 200;
    // The top row is filled and every second column hangs from it. The 200 teeth have two sides of
    // 199 cells each, 79,600 unit steps before the short sides are counted.
    std::vector<float> v(static_cast<std::size_t>(cols * rows), 0.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (r == 0 || c % 2 == 0) v[static_cast<std::size_t>(r * cols + c)] = 5;
    BorderedGrid g = gridOf(cols, rows, v);
    SideMarks marks(cols, rows);
    std::vector<VectorVertex> line;
    EXPECT_TRUE(traceLine(g, TraceRules::Region, marks, 1, 1, kSideWest, line));
    EXPECT_GT(line.size(), 75001u);
    EXPECT_EQ(line.front(), line.back());
}

// Every boundary side of every non-background cell lies on exactly one ring,
// and every ring closes.
TEST(PolygonRings, RandomImagesHaveEverySideOnOneClosedRing) {
    // A fixed seed and plain remainders, with no library distribution, give the same images on
    // every platform. Sizes run from 1 to 12 and values from 0 to 2, with 0 as the background.
    std::mt19937 gen(7);
    for (int round = 0; round < 40; ++round) {
        const int cols = 1 + static_cast<int>(gen() % 12), rows = 1 + static_cast<int>(gen() % 12);
        std::vector<float> v(static_cast<std::size_t>(cols * rows));
        for (float& x : v) x = static_cast<float>(gen() % 3);
        const BorderedGrid g = gridOf(cols, rows, v);
        // One set of marks serves the whole image, so a side already traced cannot start its ring
        // a second time.
        SideMarks marks(cols, rows);
        std::map<std::tuple<int, int, int>, int> onRing;
        std::vector<VectorVertex> line;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (g(c, r) == 0) continue;
                for (CellSide s : {kSideEast, kSideSouth, kSideWest, kSideNorth}) {
                    if (marks.marked(c, r, s) || !startsLine(g, TraceRules::Region, c, r, s))
                        continue;
                    ASSERT_TRUE(traceLine(g, TraceRules::Region, marks, c, r, s, line));
                    const float z = g(c, r);
                    for (std::size_t k = 1; k < line.size(); ++k) {
                        const VectorVertex a = line[k - 1], b = line[k];
                        // The two cells beside the step, as (col, row, side).
                        std::tuple<int, int, int> one, two;
                        // Each step is one cell side long. A vertical step from (1.5, 0.5) to
                        // (1.5, 1.5) gives row 1 and west column 1, so it is the east side of cell
                        // (1, 1) or the west side of cell (2, 1).
                        if (a.x == b.x) {
                            const int row = static_cast<int>(std::min(a.y, b.y) + 0.5f) + 0;
                            const int west = static_cast<int>(a.x - 0.5f);
                            one = {west, row + 0, kSideEast};
                            two = {west + 1, row + 0, kSideWest};
                        } else {
                            const int col = static_cast<int>(std::min(a.x, b.x) + 0.5f);
                            const int north = static_cast<int>(a.y - 0.5f);
                            one = {col, north, kSideSouth};
                            two = {col, north + 1, kSideNorth};
                        }
                        // The side belongs to whichever of the two cells is in the traced region.
                        // If the first is outside the image or has another value, it must be the
                        // second. Reading the grid before the range test is fine because a step on
                        // the edge reaches no further than the ring.
                        const auto& in = g(std::get<0>(one), std::get<1>(one)) == z &&
                                                 std::get<0>(one) >= 1 &&
                                                 std::get<0>(one) <= cols &&
                                                 std::get<1>(one) >= 1 && std::get<1>(one) <= rows
                                             ? one
                                             : two;
                        ++onRing[in];
                    }
                }
            }
        // The second pass asks for the boundary afresh, without the marks, and expects a count of
        // 1 on each boundary side and 0 on the others. This catches sides missed as well as sides
        // traced twice.
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (g(c, r) == 0) continue;
                for (CellSide s : {kSideEast, kSideSouth, kSideWest, kSideNorth}) {
                    const bool boundary = startsLine(g, TraceRules::Region, c, r, s);
                    const auto it = onRing.find({c, r, static_cast<int>(s)});
                    EXPECT_EQ(it == onRing.end() ? 0 : it->second, boundary ? 1 : 0)
                        << "round " << round << " cell " << c << "," << r << " side " << int(s);
                }
            }
    }
}

TEST_F(Polygons, RefusalsKeepAnExistingOutput) {
    writeImage("p", 1, 1, {5}, 1, 0, 1, 0);
    writeTextFile(dir / "old.vtr", "old");
    EXPECT_FALSE(run("p", "old", "x"));
    EXPECT_EQ(texts(), std::vector<std::string>{"Invalid background value."});
    // Beyond single precision: the background would be +inf.
    host.messages.clear();
    EXPECT_FALSE(run("p", "old", "1e39"));
    EXPECT_EQ(texts(), std::vector<std::string>{"Invalid background value."});
    EXPECT_FALSE(run("none", "old"));
    EXPECT_EQ(bytes("old.vtr"), "old");
    // After the refusals a valid run must still replace the old file, here with the 88 bytes of a
    // one-cell ring.
    ASSERT_TRUE(run("p", "old"));
    EXPECT_EQ(bytes("old.vtr").size(), 88u);
}

}  // namespace
}  // namespace kuv
