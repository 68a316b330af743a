/*
 * Checks the way from points to a TIN and on to a grid: the triangulation in memory, the outline
 * and TIN files written from it, the TIN read back, and the raster made from that. The fast
 * triangulation and the rasteriser are held against plain forms and must agree in triangle order
 * and in the bits of each cell. TinFiles writes small point files and runs the command on them;
 * TinRaster builds on it and adds the grid. Vertices and triangles are numbered from 1, with slot
 * 0 as filler, and refused runs have to leave earlier files alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "raster/file_steps.h"
#include "raster/image_header.h"
#include "support/failing_outputs.h"
#include "terrain/run_depit.h"
#include "vector/run_create_tin.h"
#include "vector/run_rasterize_tin.h"
#include "vector/tin_files.h"
#include "vector/tin_oracles.h"
#include "vector/tin_raster.h"
#include "vector/tin_triangulation.h"
#include "vector/vector_bytes.h"
#include "vector/vector_fixture.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::VtrBytes;
using test::writeTextFile;

// The heights are all 0, since the triangulation tests compare corner numbers and nothing else.
std::vector<TINVertex> pts(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<TINVertex> out;
    for (auto [x, y] : xy) out.push_back({x, y, 0.0});
    return out;
}

// Vertex 0 is a filler, so that the corner numbers in the result count the points from 1. The
// points are copied into a new triangulation at each call, so the same set can be run once for
// each way of finding the large circles. The returned list keeps its unused slot 0.
std::vector<IndexedTriangle> fastTriangulation(
    const std::vector<TINVertex>& points,
    TinLargeCircles largeCircles = TinLargeCircles::Automatic) {
    TinTriangulation tin;
    tin.vertexList.push_back({});
    tin.vertexList.insert(tin.vertexList.end(), points.begin(), points.end());
    tin.pointCount = points.size();
    delaunayTriangulate(tin, tin.pointCount, largeCircles);
    return tin.triangleList;
}

// Every way of finding the large circles, by name.
const std::pair<TinLargeCircles, const char*> kLargeCircleWays[] = {
    {TinLargeCircles::Automatic, "automatic"},
    {TinLargeCircles::ByCell, "by cell"},
    {TinLargeCircles::ByTravel, "by travel"},
};

// ---- triangulation -------------------------------------------------------

struct SmallCase {
    const char* name;
    std::vector<TINVertex> points;
    std::vector<IndexedTriangle> expected;  // index 0 unused
};

TEST(TinTriangulation, SmallSetsGiveTheTrianglesOfTheInsertion) {
    // The corner order is part of the expectation: {2, 1, 3} runs clockwise, and the files are
    // written in that order. In the last case the three points lie on a circle of radius 100.25,
    // five times their width. It reaches a corner of the enclosing triangle, so the flat triangle
    // is not formed and nothing is left after the final drop.
    const std::vector<SmallCase> cases = {
        {"three points", pts({{0, 0}, {10, 0}, {0, 10}}), {{}, {2, 1, 3}}},
        {"collinear", pts({{0, 0}, {5, 5}, {10, 10}, {20, 20}}), {{}}},
        {"coincident", pts({{3, 3}, {3, 3}, {3, 3}, {3, 3}}), {{}}},
        {"hull lost to the super-triangle", pts({{0, 0}, {10, 0.5}, {20, 0}}), {{}}},
    };
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [way, name] : kLargeCircleWays)
            EXPECT_EQ(fastTriangulation(c.points, way), c.expected) << name;
        // The plain form has to meet the same written-out results, so it is checked itself before
        // it judges the large sets below.
        EXPECT_EQ(test::plainTriangulation(c.points), c.expected);
    }
}

// A point on a circle counts as inside it. The fifth point repeats the first and so lies on the
// circle of each triangle that has corner 1; all of those are taken out, and the new ones are
// built on corner 5. Both lists have three entries: slot 0 and two triangles.
TEST(TinTriangulation, SquareGivesTwoAndARepeatedFirstVertexReplacesIt) {
    const auto square = fastTriangulation(pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    ASSERT_EQ(square.size(), 3u);
    const auto repeated = fastTriangulation(pts({{0, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 0}}));
    ASSERT_EQ(repeated.size(), 3u);
    bool usesFifth = false;
    for (std::size_t i = 1; i < repeated.size(); ++i) {
        for (std::int32_t c : {repeated[i].corner1, repeated[i].corner2, repeated[i].corner3}) {
            EXPECT_NE(c, 1);
            usesFifth = usesFifth || c == 5;
        }
    }
    EXPECT_TRUE(usesFifth);
}

TEST(TinTriangulation, CircleTestCountsPointsOnTheCircleAndRefusesLevelCorners) {
    // The circle through these corners has its centre at (5, 5) and a radius of about 7.07. The
    // point (10, 10) is exactly that far away, while (11, 11) is 8.49 away and outside.
    EXPECT_TRUE(pointInCircumcircle(10, 10, 0, 0, 10, 0, 0, 10));  // on the circle
    EXPECT_TRUE(pointInCircumcircle(5, 5, 0, 0, 10, 0, 0, 10));
    EXPECT_FALSE(pointInCircumcircle(11, 11, 0, 0, 10, 0, 0, 10));
    // Three corners on one level have no circle, so the answer is false even for a point lying
    // between them.
    EXPECT_FALSE(pointInCircumcircle(1, 0, 0, 0, 5, 0, 10, 0));  // level corners
    // Corners 1 and 2 level within the tolerance.
    EXPECT_TRUE(pointInCircumcircle(5, 1, 0, 0, 10, 0.0000001, 5, 5));
}

// The same seed gives the same points in each run. x is drawn before y, as a braced list is
// evaluated from left to right. The coordinates are single-precision values, as in a vector file,
// and the heights repeat after 97 points.
std::vector<TINVertex> randomPoints(std::size_t n, unsigned seed, double size) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(0.0f, static_cast<float>(size));
    std::vector<TINVertex> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({u(gen), u(gen), double(i % 97)});
    return out;
}

TEST(TinTriangulation, FastInsertionGivesThePlainScansTrianglesInItsOrder) {
    struct Set {
        const char* name;
        std::vector<TINVertex> points;
    };
    std::vector<Set> sets;
    sets.push_back({"random 5000", randomPoints(5000, 7, 1000.0)});
    // With an extent of 0.01 the differences in y come much closer to the fixed tolerance for
    // level corners than in the set before.
    sets.push_back({"random small extent", randomPoints(2000, 11, 0.01)});
    {
        // 40 rows of 50 points. The four corners of a grid square lie on one circle, so either
        // diagonal would do and the choice hangs on the order of insertion and on rounding; both
        // forms must still choose alike.
        std::vector<TINVertex> grid;  // row by row, cocircular squares everywhere
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 50; ++c)
                grid.push_back({c * 10.0 + 5, r * 10.0 + 5, double(r + c)});
        sets.push_back({"gridded", grid});
        std::mt19937 gen(3);
        // The same points in another order: neighbours no longer follow each other, so a new point
        // lies far from the last.
        std::shuffle(grid.begin(), grid.end(), gen);
        sets.push_back({"gridded shuffled", grid});
    }
    {
        // Every whole-numbered point on the circle of radius 65, then its centre.
        std::vector<TINVertex> circle;
        // 65 squared is 4225, which is also 16² + 63², 25² + 60², 33² + 56² and 39² + 52². With
        // signs, swaps and the four points on the axes that makes 36 points with exact
        // coordinates, none of them moved off the circle by rounding.
        for (int x = -65; x <= 65; ++x)
            for (int y = -65; y <= 65; ++y)
                if (x * x + y * y == 65 * 65) circle.push_back({100.0 + x, 100.0 + y, 1});
        circle.push_back({100, 100, 2});
        sets.push_back({"cocircular", circle});
    }
    {
        auto dup = randomPoints(1500, 5, 100.0);
        const auto copy = dup;
        // The first 700 points come a second time after all 1500 are in. They are taken from a
        // copy, because a vector may not be given a range of itself to insert.
        dup.insert(dup.end(), copy.begin(), copy.begin() + 700);
        sets.push_back({"duplicates", dup});
    }
    {
        std::vector<TINVertex> line;
        // Both products are exact, so the points lie on one line without rounding and form no
        // triangle among themselves.
        for (int k = 0; k < 400; ++k) line.push_back({k * 2.5, k * 1.0, 0});
        sets.push_back({"collinear", line});
        auto mixed = line;
        auto extra = randomPoints(300, 9, 1000.0);
        // The line goes in first, so until the random points arrive there are only triangles that
        // touch the enclosing corners.
        mixed.insert(mixed.end(), extra.begin(), extra.end());
        sets.push_back({"collinear then random", mixed});
    }
    {
        std::vector<TINVertex> contours;  // closed lines, vertices in line order
        for (int ring = 1; ring <= 12; ++ring)
            for (int k = 0; k <= 200; ++k) {
                // k = 200 gives the angle of k = 0 again, so each ring ends in an exact repeat of
                // its first vertex.
                const double a = 2 * 3.14159265358979 * (k % 200) / 200.0;
                // The radius swings between 0.8 and 1.2 times its middle value, three times
                // around; ring 1 runs from 24 to 36. All rings have the same shape, so they do not
                // cross.
                const double r = ring * 30.0 * (1.0 + 0.2 * std::sin(3 * a));
                contours.push_back({static_cast<float>(500 + r * std::cos(a)),
                                    static_cast<float>(500 + r * std::sin(a)), double(ring)});
            }
        sets.push_back({"contour-like", contours});
    }
    {
        // Rings about four hills in turn, so that long thin triangles span
        // the gaps between them and large circles reach across the extent.
        std::vector<TINVertex> hills;
        const double centres[4][2] = {{250, 250}, {750, 250}, {250, 750}, {750, 750}};
        // ring % 4 chooses the hill and ring / 4 the size: rings 0 to 3 have radius 8, one on each
        // hill, and ring 4 is back at the first hill with radius 14.
        for (int ring = 0; hills.size() < 5000; ++ring) {
            const double* c = centres[ring % 4];
            const double r = 8.0 + 6.0 * (ring / 4);
            // The number of steps grows with the radius, which keeps neighbouring vertices about 2
            // units apart. Radius 8 gives 25 + 8 = 33 steps.
            const int steps = static_cast<int>(3.14159265358979 * r) + 8;
            for (int k = 0; k <= steps && hills.size() < 5000; ++k) {
                const double a = 2 * 3.14159265358979 * (k % steps) / steps;
                // Adding ring to the angle turns the lobes from ring to ring, so the rings of one
                // hill are not enlarged copies of each other.
                const double rr = r * (1.0 + 0.15 * std::sin(3 * a + ring));
                hills.push_back({static_cast<float>(c[0] + rr * std::cos(a)),
                                 static_cast<float>(c[1] + rr * std::sin(a)), 500.0 - ring});
            }
        }
        sets.push_back({"contour-like, four hills", hills});
    }
    {
        // A line that doubles back on itself, stands still (repeated
        // vertices), jumps across the extent and comes back: the travel
        // since a sorting of the large circles grows by nothing, by a
        // little and by more than any reach.
        std::vector<TINVertex> walk;
        for (int k = 0; k < 600; ++k) {
            const double a = 0.05 * k;
            const TINVertex p{static_cast<float>(300 + 200 * std::cos(a) + 0.5 * k),
                              static_cast<float>(300 + 150 * std::sin(1.3 * a)), double(k)};
            walk.push_back(p);
            // Every seventh step, starting with step 0, is put in twice in a row, so the second
            // point is no distance from the first.
            if (k % 7 == 0) walk.push_back(p);
            // Steps 25, 75, 125 and so on are followed by one far point, the first at (925, 45);
            // the next step is back on the line.
            if (k % 50 == 25) walk.push_back({950.0 - k, 20.0 + k, 0});
        }
        // Here k is a place in walk, which also holds the repeats and jumps, and not a step
        // number. The points are appended at the end, so places 0 to 599 keep their content while
        // the loop reads them. It adds 200 points, from place 599 down to 2.
        for (int k = 599; k >= 0; k -= 3) walk.push_back({walk[k].x + 1.0, walk[k].y, 1});
        sets.push_back({"line with stops and jumps", walk});
    }
    {
        // One row and one column of points in line order.
        std::vector<TINVertex> row, column;
        // All points of the row have y = 7 and all points of the column x = -3. Neither forms a
        // triangle alone; triangles begin when the column follows the row. The column's point for
        // k = 28 has y = 7 and is level with the whole row.
        for (int k = 0; k < 300; ++k) {
            row.push_back({k * 1.5, 7.0, 0});
            column.push_back({-3.0, k * 0.25, 0});
        }
        sets.push_back({"one row", row});
        auto cross = row;
        cross.insert(cross.end(), column.begin(), column.end());
        sets.push_back({"a row, then a column", cross});
    }
    {
        // A point with no position in the middle of a line.
        std::vector<TINVertex> line;
        for (int k = 0; k < 400; ++k)
            line.push_back({static_cast<float>(50 + 40 * std::cos(0.03 * k) + 0.1 * k),
                            static_cast<float>(50 + 40 * std::sin(0.03 * k)), 0});
        // A comparison with NaN is false, so the point falls through the tests in both forms. The
        // lists hold whole corner numbers and can still be compared for equality.
        line[200].x = std::nan("");
        sets.push_back({"a point without position", line});
    }
    for (const Set& s : sets) {
        SCOPED_TRACE(s.name);
        const auto plain = test::plainTriangulation(s.points);
        for (const auto& [way, name] : kLargeCircleWays) {
            SCOPED_TRACE(name);
            const auto fast = fastTriangulation(s.points, way);
            // The sizes come first, so that a difference in length is reported as two numbers and
            // stops the test. The comparison after it is entry by entry and therefore covers order
            // and corner order; as a plain true or false it does not print the lists.
            ASSERT_EQ(fast.size(), plain.size());
            EXPECT_TRUE(fast == plain);
        }
    }
}

// ---- files ---------------------------------------------------------------

class TinFiles : public test::VectorFiles {
  protected:
    // A point file of one-vertex records.
    void writePoints(const std::string& name, std::initializer_list<std::array<float, 3>> xyz,
                     double n = 10, double s = 0, double e = 10, double w = 0) {
        // Each point is given as x, y, height, while a record takes the height first and then the
        // position. The header's value range is 0 to 1 whatever the heights are.
        VtrBytes b;
        b.header(0, 1, n, s, e, w);
        for (const auto& p : xyz) b.record(1, p[2], {p[0], p[1]});
        b.save(dir / (name + ".vtr"));
    }
    bool create(const std::string& in, const std::string& out) {
        // Create TIN runs through runDepit: the Tag chooses it, and txtDEM carries the name of the
        // point file.
        DepitOptions o;
        o.Tag = "Create TIN";
        o.txtDEM = in;
        o.txtOutput = out;
        return runDepit(o);
    }
};

TEST_F(TinFiles, ThreePointsWriteAnEightyByteOutlineAndAnEightyEightByteTin) {
    writePoints("p", {{{0, 0, 1}}, {{10, 0, 2}}, {{0, 10, 3}}});
    ASSERT_TRUE(create("p", "tin1"));
    // The TIN file starts with the point file's own 40 header bytes, unchanged.
    const std::string head = bytes("p.vtr").substr(0, 40);
    VtrBytes outline;
    // The outline has its own header, whose value range runs from 1 to the number of triangles.
    // The record is numbered 1 and holds four vertices, the last repeating the first to close the
    // ring: 40 + 8 + 4 * 8 = 80 bytes.
    outline.header(1, 1, 10, 0, 10, 0).record(4, 1, {10, 0, 0, 0, 0, 10, 10, 0});
    EXPECT_EQ(bytes("tin1.vtr"), outline.bytes);
    VtrBytes tin;
    // The corners come in the triangle's order 2, 1, 3, each as a record of its own with its
    // height: 40 + 3 * 16 = 88 bytes. The heights here equal the point numbers, so a mixed-up
    // corner would show.
    tin.raw(head.data(), 40).record(1, 2, {10, 0}).record(1, 1, {0, 0}).record(1, 3, {0, 10});
    EXPECT_EQ(bytes("tin1.tin"), tin.bytes);
    EXPECT_EQ(host.statusEvents.front().text, "Running: Create TIN");
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(TinFiles, FewerThanThreePointsAreRefusedAndNothingIsWritten) {
    writePoints("two", {{{0, 0, 1}}, {{10, 0, 2}}});
    EXPECT_FALSE(create("two", "t"));
    EXPECT_FALSE(exists("t.vtr"));
    EXPECT_FALSE(exists("t.tin"));
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0], "The vector file holds fewer than three points; no TIN was made.");
}

TEST_F(TinFiles, VerticesWithoutAFinitePositionAreLeftOutAndCountedOnce) {
    // One NaN or infinite coordinate made the enclosing triangle NaN or
    // infinite and the TIN empty. The finite points give their own TIN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    writePoints("good", {{{0, 0, 1}}, {{10, 0, 2}}, {{0, 10, 3}}, {{10, 10, 4}}});
    ASSERT_TRUE(create("good", "want"));
    host.clear();
    // The first vertex is already without a position, so an extent begun with the first vertex
    // would be spoiled. The sixth lacks both coordinates and still counts once: 3 of the 7 are
    // left out.
    writePoints("odd", {{{nan, 5, 9}},
                        {{0, 0, 1}},
                        {{10, 0, 2}},
                        {{4, inf, 9}},
                        {{0, 10, 3}},
                        {{-inf, nan, 9}},
                        {{10, 10, 4}}});
    ASSERT_TRUE(create("odd", "got"));
    EXPECT_EQ(texts(),
              std::vector<std::string>{"3 vertices without a finite position were left out."});
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(bytes("got.vtr"), bytes("want.vtr"));
    EXPECT_EQ(bytes("got.tin").substr(40), bytes("want.tin").substr(40));
    // Too few finite points: the count, then the refusal.
    host.clear();
    // Three vertices, but two are left once the NaN is dropped, so the limit of three applies to
    // the finite ones.
    writePoints("few", {{{0, 0, 1}}, {{nan, 0, 2}}, {{0, 10, 3}}});
    EXPECT_FALSE(create("few", "t"));
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"1 vertices without a finite position were left out.",
                                        "The vector file holds fewer than three points; no TIN "
                                        "was made."}));
    EXPECT_FALSE(exists("t.vtr") || exists("t.tin"));
}

TEST_F(TinFiles, PointsTooFarOutToBeEnclosedAreRefused) {
    // The middle of the points' box overflows single precision: no
    // enclosing triangle can be formed; nothing is written.
    writePoints("far", {{{3.0e38f, 0, 1}}, {{3.1e38f, 0, 2}}, {{3.2e38f, 10, 3}}});
    EXPECT_FALSE(create("far", "t"));
    EXPECT_EQ(texts(), std::vector<std::string>{"The points' coordinates are too large to enclose "
                                                "them in a triangle; no TIN was made."});
    EXPECT_FALSE(exists("t.vtr") || exists("t.tin"));
    // One far point among near ones (it gave an empty TIN and success):
    // the enclosing triangle would reach beyond the coordinates' range.
    host.clear();
    // Here the middle, 1.5e38, is still in range; it is the width of 3.0e38, taken several times
    // over, that is not.
    writePoints("one", {{{0, 0, 1}}, {{10, 0, 2}}, {{0, 10, 3}}, {{3.0e38f, 5, 4}}});
    EXPECT_FALSE(create("one", "u"));
    EXPECT_EQ(texts().size(), 1u);
    EXPECT_FALSE(exists("u.vtr") || exists("u.tin"));
    // Far points within that range still triangulate.
    host.clear();
    writePoints("wide", {{{0, 0, 1}}, {{1e6f, 0, 2}}, {{0, 1e6f, 3}}, {{1e6f, 1e6f, 4}}});
    ASSERT_TRUE(create("wide", "w"));
    EXPECT_GT(bytes("w.tin").size(), 40u);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(TinFiles, NoTrianglesWriteTheTwoHeaderOnlyFiles) {
    writePoints("line", {{{0, 0, 1}}, {{10, 0.5, 2}}, {{20, 0, 3}}});
    ASSERT_TRUE(create("line", "t"));
    // With no triangles the outline's range runs from 1 to 0. The run counts as a success, and it
    // is the rasteriser that later refuses such a TIN.
    EXPECT_EQ(bytes("t.vtr"), VtrBytes().header(1, 0, 10, 0, 10, 0).bytes);
    EXPECT_EQ(bytes("t.tin"), bytes("line.vtr").substr(0, 40));
}

// The TIN file is put in place before the outline: an outline that cannot
// take its place (a folder holds its name) leaves the old TIN file too.
TEST_F(TinFiles, AnOutlineThatCannotBePutInPlaceLeavesTheOldTin) {
    writePoints("p", {{{0, 0, 1}}, {{10, 0, 2}}, {{0, 10, 3}}});
    writeTextFile(dir / "old.tin", "old tin");
    // A folder cannot be replaced by a file, so the outline's last step fails after its data has
    // been made ready.
    std::filesystem::create_directory(dir / "old.vtr");
    const auto before = test::folderContents(dir.path());
    EXPECT_FALSE(create("p", "old"));
    // The whole folder is compared, not just old.tin, so a temporary file left behind would show
    // as well.
    EXPECT_EQ(test::changedFiles(before, test::folderContents(dir.path())),
              std::vector<std::string>{});
}

// Where the folder refuses hard links and the outline's earlier file cannot
// be copied aside either, the run is refused before either file is placed,
// and no hidden copy is left behind.
TEST_F(TinFiles, AnOldPairThatCannotBeKeptAsideIsLeftWhole) {
    writePoints("p", {{{0, 0, 1}}, {{10, 0, 2}}, {{0, 10, 3}}});
    writeTextFile(dir / "old.vtr", "old outline");
    writeTextFile(dir / "old.tin", "old tin");
    const auto before = test::folderContents(dir.path());
    // A false answer makes the step fail. Hard links fail for both files, and copying aside fails
    // for old.vtr alone, so old.tin can be kept but its partner cannot. All other steps go on as
    // usual.
    seam::ScopedFileStepHook hook([&](seam::FileStep step, const fs::path& target) {
        if (step == seam::FileStep::KeepLink) return false;
        return step != seam::FileStep::KeepCopy || target.extension() != ".vtr";
    });
    EXPECT_FALSE(create("p", "old"));
    EXPECT_EQ(test::changedFiles(before, test::folderContents(dir.path())),
              std::vector<std::string>{});
}

TEST(TinPath, OnlyTheFinalExtensionIsReplaced) {
    // An extension other than .tin is replaced, in whatever case it is written. A name ending in
    // .tin gets a second one, because otherwise the outline and the TIN would share one path. Dots
    // in folder names play no part.
    const std::vector<std::pair<fs::path, fs::path>> cases = {
        {"/w/tin1.vtr", "/w/tin1.tin"},     {"/w/tin1.VTR", "/w/tin1.tin"},
        {"/w/tin1.dat", "/w/tin1.tin"},     {"/w/a.vtr.d/tin1", "/w/a.vtr.d/tin1.tin"},
        {"/w/tin1.tin", "/w/tin1.tin.tin"},
    };
    for (const auto& [outline, tin] : cases) EXPECT_EQ(tinPathOf(outline), tin) << outline;
}

TEST_F(TinFiles, OutlineNamesInOtherCasesOrExtensionsKeepBothFiles) {
    writePoints("p", {{{0, 0, 1}}, {{10, 0, 2}}, {{0, 10, 3}}});
    for (const char* name : {"tin1.VTR", "tin2.dat"}) {
        fs::path out = dir / name;
        // out goes in as the outline's path and comes back as the TIN's, so the outline is reached
        // by its name from here on.
        ASSERT_TRUE(createTIN(dir / "p.vtr", out));
        EXPECT_EQ(out, tinPathOf(dir / name));
        EXPECT_EQ(fs::file_size(dir / name), 80u);
        EXPECT_EQ(fs::file_size(out), 88u);
    }
}

// The old pair lies in dir, while the run is pointed at a folder that is not there.
TEST_F(TinFiles, AFailedWriteLeavesTheOldPair) {
    writePoints("p", {{{0, 0, 1}}, {{10, 0, 2}}, {{0, 10, 3}}});
    writeTextFile(dir / "old.vtr", "old outline");
    writeTextFile(dir / "old.tin", "old tin");
    // The TIN file's folder does not exist.
    fs::path out = dir / "missing" / "old.vtr";
    EXPECT_FALSE(createTIN(dir / "p.vtr", out));
    EXPECT_EQ(bytes("old.vtr"), "old outline");
    EXPECT_EQ(bytes("old.tin"), "old tin");
}

TEST_F(TinFiles, ReadingBackGivesTheTrianglesInMapCoordinates) {
    writePoints("p", {{{0, 0, 1}}, {{10, 0, 2}}, {{0, 10, 3}}, {{10, 10, 4}}}, 2010, 2000, 1000,
                1010);  // east below west: corners offset by the smaller edge
    ASSERT_TRUE(create("p", "t"));
    LoadedTin tin;
    ASSERT_TRUE(readTIN(dir / "t.tin", tin));
    // Four points give two triangles; the list has three entries because of slot 0.
    ASSERT_EQ(tin.tinTriangleCount, 2);
    ASSERT_EQ(tin.tinTriangles.size(), 3u);
    // The range is that of the corner heights, 1 to 4; the header copied from the point file says
    // 0 to 1.
    EXPECT_EQ(tin.hdrMin, 1.0f);
    EXPECT_EQ(tin.hdrMax, 4.0f);
    // East is given as 1000 and west as 1010. The smaller is the offset, so a corner stored at x =
    // 0 comes back at 1000 and one at 10 at 1010.
    EXPECT_EQ(tin.extMinX, 1000.0);
    EXPECT_EQ(tin.extMinY, 2000.0);
    for (int i = 1; i <= 2; ++i)
        for (double x : {tin.tinTriangles[i].x1, tin.tinTriangles[i].x2, tin.tinTriangles[i].x3})
            EXPECT_TRUE(x == 1000.0 || x == 1010.0);
}

TEST_F(TinFiles, IncompleteDamagedAndMissingTinFiles) {
    VtrBytes four;
    four.header(0, 1, 10, 0, 10, 0);
    // Four corners are one triangle and one corner over. The reading succeeds with the whole
    // triangle and reports the rest.
    for (int k = 0; k < 4; ++k) four.record(1, float(k), {float(k), 0});
    four.save(dir / "four.tin");
    LoadedTin tin;
    ASSERT_TRUE(readTIN(dir / "four.tin", tin));
    EXPECT_EQ(tin.tinTriangleCount, 1);
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0], "The TIN file " + (dir / "four.tin").string() +
                              " ends with an incomplete triangle; it was left out.");

    VtrBytes bad;
    // The second record claims -1 vertices. Unlike a missing corner this is damage and the whole
    // file is refused.
    bad.header(0, 1, 10, 0, 10, 0).record(1, 0, {0, 0}).record(-1, 0);
    bad.save(dir / "bad.tin");
    EXPECT_FALSE(readTIN(dir / "bad.tin", tin));
    // tin still held the triangle of the reading before, so a failed reading has to empty it.
    EXPECT_EQ(tin.tinTriangleCount, 0);
    EXPECT_FALSE(readTIN(dir / "none.tin", tin));
    EXPECT_EQ(texts().back(), "Input file does not exist");
}

TEST_F(TinFiles, ARecordThatIsNoCornerOrAHeaderThatIsNoTinsIsDamage) {
    // A record of two vertices among the corners: damage at its offset,
    // not a corner taken from its first vertex.
    VtrBytes two;
    // The header takes 40 bytes and the first corner 16, so the record of two vertices starts at
    // byte 56.
    two.header(0, 1, 10, 0, 10, 0).record(1, 0, {0, 0}).record(2, 1, {10, 0, 5, 5});
    two.record(1, 2, {0, 10});
    two.save(dir / "two.tin");
    LoadedTin tin;
    EXPECT_FALSE(readTIN(dir / "two.tin", tin));
    EXPECT_EQ(texts().back(),
              "The vector file " + (dir / "two.tin").string() + " is damaged at byte 56.");
    EXPECT_EQ(tin.tinTriangleCount, 0);
    // Edges or a value range that are not finite: no TIN header.
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN north edge, an infinite one, and a NaN lower end of the value range. Each is damage at
    // byte 0, as the header itself is at fault.
    for (const auto& [mn, n] :
         {std::pair<float, double>{0, std::nan("")}, {0, inf}, {std::nanf(""), 10}}) {
        host.clear();
        VtrBytes b;
        b.header(mn, 1, n, 0, 10, 0).record(1, 0, {0, 0}).record(1, 1, {10, 0});
        b.record(1, 2, {0, 10});
        b.save(dir / "head.tin");
        VectorFileHeader header;
        EXPECT_FALSE(readTINHeader(dir / "head.tin", header));
        EXPECT_FALSE(readTIN(dir / "head.tin", tin));
        // Both calls fail, yet together they leave a single message.
        EXPECT_EQ(texts(),
                  std::vector<std::string>{"The vector file " + (dir / "head.tin").string() +
                                           " is damaged at byte 0."});
    }
}

// ---- rasterisation -------------------------------------------------------

TEST(TinGrid, ColumnsAndRowsRoundHalfToEvenPlusOne) {
    struct Case {
        float res;
        std::int64_t cols, rows;
    };
    // At 40 the width gives 100 / 40 = 2.5, rounded to the even 2, so 3 columns; the height gives
    // 60 / 40 = 1.5, also rounded to 2, so 3 rows. At 30 they are 3.33 and 2, so 4 columns and 3
    // rows.
    for (const Case& c : {Case{40, 3, 3}, Case{30, 4, 3}}) {
        const TinGridShape s = tinGridShape(60, 0, 100, 0, c.res);
        EXPECT_EQ(s.cols, c.cols) << c.res;
        EXPECT_EQ(s.rows, c.rows) << c.res;
    }
    const TinGridShape s = tinGridShape(500, 400, 200, 100, 10);
    // A sample is taken at the cell's centre: 100 + 5 from the west edge and 500 - 5 from the
    // north edge. Rows go southward, so y falls as the row number grows.
    EXPECT_EQ(s.sampleX(0), 105.0);
    EXPECT_EQ(s.sampleY(0), 495.0);
    EXPECT_EQ(s.sampleX(1), 115.0);
    EXPECT_EQ(s.sampleY(1), 485.0);
    // East below west and south above north: the ordered extent.
    const TinGridShape flipped = tinGridShape(400, 500, 100, 200, 10);
    EXPECT_EQ(flipped.west, 100.0);
    EXPECT_EQ(flipped.north, 500.0);
}

TINTriangle tri(double x1, double y1, double x2, double y2, double x3, double y3, float z1 = 0,
                float z2 = 0, float z3 = 0) {
    // The positions are given together and the heights last, while the triangle stores x, y, z
    // corner by corner.
    return {x1, y1, z1, x2, y2, z2, x3, y3, z3};
}

TEST(TinInside, SharedEdgesBelongToOneTriangle) {
    // The two halves of a square, cut along the line from (10, 0) to (0, 10). The point (5, 5) is
    // on the cut and must belong to exactly one half, or a cell there would be claimed twice or
    // not at all.
    const TINTriangle lower = tri(0, 0, 10, 0, 0, 10), upper = tri(10, 0, 10, 10, 0, 10);
    EXPECT_FALSE(insideTinTriangle(lower, 5, 5));
    EXPECT_TRUE(insideTinTriangle(upper, 5, 5));
    EXPECT_FALSE(insideTinTriangle(lower, 5, 0));  // on its lower level edge
    EXPECT_FALSE(insideTinTriangle(upper, 5, 0));
    EXPECT_TRUE(insideTinTriangle(lower, 2, 2));
}

LoadedTin tinOf(std::vector<TINTriangle> triangles) {
    LoadedTin tin;
    // Triangles count from 1, so slot 0 is a filler and tinTriangleCount is one less than the size
    // of the list.
    tin.tinTriangles.assign(1, TINTriangle{});
    tin.tinTriangles.insert(tin.tinTriangles.end(), triangles.begin(), triangles.end());
    tin.tinTriangleCount = static_cast<std::int32_t>(triangles.size());
    return tin;
}

TEST(TinSearchOrder, EachStateMeetsTheOverlappingTrianglesInItsOrder) {
    // Eight small triangles along x; triangles 2 and 6 are one larger
    // triangle over (100, 1100).
    std::vector<TINTriangle> t;
    for (int k = 1; k <= 8; ++k) {
        if (k == 2 || k == 6)
            t.push_back(tri(0, 1000, 200, 1000, 100, 1300));
        else
            t.push_back(tri(k * 20.0, 0, k * 20.0 + 10, 0, k * 20.0, 10));
    }
    const LoadedTin tin = tinOf(t);
    struct Case {
        std::uint8_t state;
        std::int32_t found;
        std::uint8_t after;
    };
    for (const Case& c : {Case{0, 2, 0}, Case{1, 2, 1}, Case{2, 6, 2}, Case{3, 6, 3}}) {
        // The search begins at triangle 8 in the given state. Triangles 2 and 6 both hold the
        // point: states 0 and 1 come to 2 first, states 2 and 3 to 6. Which of several overlapping
        // triangles a cell gets therefore depends on the searches before it.
        TinSearch s{8, c.state};
        EXPECT_EQ(findTriangle(tin, s, 100, 1100), c.found) << int(c.state);
        EXPECT_EQ(s.scanState, c.after) << int(c.state);
        EXPECT_EQ(s.lastTriangle, c.found);
    }
    // A hit at 3 from state 0 moves to state 1; a point in none then gives
    // -99 and leaves both as they are.
    TinSearch s;
    EXPECT_EQ(findTriangle(tin, s, 61, 1), 3);
    EXPECT_EQ(s.scanState, 1);
    EXPECT_EQ(s.lastTriangle, 3);
    EXPECT_EQ(findTriangle(tin, s, -50, -50), -99);
    EXPECT_EQ(s.scanState, 1);
    EXPECT_EQ(s.lastTriangle, 3);
}

TEST(TinPlanes, ZeroPivotAndCollinearCorners) {
    // Corner 2 at the origin: the elimination meets a zero pivot.
    const TINTriangle t = tri(10, 0, 0, 0, 0, 10, 5, 1, 21);
    // The plane is a * x + b * y + c. From the corners, c = 1 at the origin, a = (5 - 1) / 10 =
    // 0.4 and b = (21 - 1) / 10 = 2.
    const TinPlane p = tinPlaneOf(t);
    ASSERT_TRUE(p.valid);
    EXPECT_NEAR(p.a, 0.4, 1e-12);
    EXPECT_NEAR(p.b, 2.0, 1e-12);
    EXPECT_NEAR(p.c, 1.0, 1e-12);
    // Corners on one line fix no plane. It is marked as not valid, and its value is 0 wherever it
    // is asked for.
    EXPECT_FALSE(tinPlaneOf(tri(0, 0, 5, 5, 10, 10, 1, 2, 3)).valid);
    EXPECT_EQ(tinPlaneValue(tinPlaneOf(tri(1, 1, 5, 5, 10, 10, 1, 2, 3)), 3, 3), 0.0f);
    // A plane the elimination solves directly.
    const TinPlane q = tinPlaneOf(tri(1, 1, 11, 1, 1, 11, 3, 13, 23));
    EXPECT_EQ(tinPlaneValue(q, 2, 2), 6.0f);
}

class TinRaster : public TinFiles {
  protected:
    bool rasterize(const std::string& tin, const std::string& out, const std::string& res) {
        RasterizeTinOptions o{tin, out, res, {}};
        return runRasterizeTIN(o);
    }
    std::vector<float> data(const std::string& name) {
        // The .kuv file is bare cell values without a header, row by row from the north, so its
        // size divided by 4 is the number of cells.
        const std::string b = bytes(name + ".kuv");
        std::vector<float> v(b.size() / 4);
        std::memcpy(v.data(), b.data(), v.size() * 4);
        return v;
    }
};

TEST_F(TinRaster, PlaneOverAnOffsetExtentAtItsTruePlace) {
    // The heights follow x + 2y in the file's own coordinates, and the header moves the extent to
    // 1000 east and 2000 north.
    writePoints("plane", {{{0, 0, 0}}, {{10, 0, 10}}, {{0, 10, 20}}, {{10, 10, 30}}}, 2010, 2000,
                1010, 1000);
    ASSERT_TRUE(create("plane", "plane"));
    ASSERT_TRUE(rasterize("plane", "grid", "2"));
    const std::vector<float> v = data("grid");
    // 10 / 2 = 5, plus one, makes 6 columns and 6 rows.
    ASSERT_EQ(v.size(), 36u);
    // The first centre is 1 from the west edge and 9 above the south edge: 1 + 2 * 9 = 19. Four
    // cells on, x is 9 and the value 27.
    EXPECT_EQ(v[0], 19.0f);
    EXPECT_EQ(v[4], 27.0f);
    // The sixth column has its centres at 1011 and the sixth row at 1999, both outside the points,
    // so their cells are 0. That is also where the header's min of 0 comes from.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(v[k * 6 + 5], 0.0f) << k;
        EXPECT_EQ(v[5 * 6 + k], 0.0f) << k;
    }
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(v[r * 6 + c], float((2 * c + 1) + 2 * (10 - 2 * r - 1))) << r << " " << c;
    // North and west stay those of the TIN; south and east follow from the cells: 2010 - 6 * 2 =
    // 1998 and 1000 + 6 * 2 = 1012.
    EXPECT_EQ(bytes("grid.dep"),
              "min:        0\r\nmax:        27\r\nnorth:      2010\r\nsouth:      1998\r\n"
              "east:       1012\r\nwest:       1000\r\ncols:       6\r\nrows:       6\r\n"
              "data:       float\r\n");
    ImageHeader h;
    EXPECT_TRUE(readHeader(dir / "grid.dep", h));
    // The header has no line for the cell size; it comes out of the edges and the counts, 12 / 6 =
    // 2.
    EXPECT_EQ(h.gridRes, 2.0f);
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(TinRaster, OneRowGrid) {
    // The header's extent is 2 high although the points reach 10: the grid follows the header. 2 /
    // 4 = 0.5 is rounded to the even 0, and the added row is the only one.
    writePoints("flat", {{{0, 0, 1}}, {{10, 0, 1}}, {{0, 10, 1}}, {{10, 10, 1}}}, 2, 0, 10, 0);
    ASSERT_TRUE(create("flat", "flat"));
    ASSERT_TRUE(rasterize("flat", "row", "4"));
    EXPECT_EQ(data("row").size(), 3u);  // round(2.5) + 1 columns, round(0.5) + 1 rows
}

TEST_F(TinRaster, RefusalsLeaveTheOldPairAsItWas) {
    writePoints("p", {{{0, 0, 0}}, {{10, 0, 10}}, {{0, 10, 20}}});
    ASSERT_TRUE(create("p", "p"));
    writePoints("line", {{{0, 0, 1}}, {{10, 0.5, 2}}, {{20, 0, 3}}});
    ASSERT_TRUE(create("line", "empty"));
    writeTextFile(dir / "old.dep", "old header");
    writeTextFile(dir / "old.kuv", "old data");
    struct Case {
        const char* tin;
        const char* res;
        std::string message;
    };
    // The resolution 0.0001 would need 10 / 0.0001 + 1 = 100,001 columns. The TIN named empty is a
    // valid file with a header alone, made from three points too flat for a triangle.
    const std::vector<Case> cases = {
        {"p", "", "It is necessary to enter a grid resolution."},
        {"p", "0", "Invalid value"},
        {"p", "-2", "Invalid value"},
        {"p", "abc", "Invalid value"},
        {"p", "0.0001", "The grid resolution gives more than 32,767 rows or columns."},
        {"nothing", "1", "TIN file does not exist."},
        {"empty", "1", "The TIN file holds no triangles."},
        // Bytes that are no TIN: refused before anything else.
        {"garbage", "1",
         "The vector file " + (dir / "garbage.tin").string() + " is damaged at byte 0."},
    };
    {
        std::string junk(4000, '\0');
        std::mt19937 gen(77);
        for (char& ch : junk) ch = static_cast<char>(gen() & 0xFF);
        // Make the edges NaN whatever the draw gave.
        const double nan = std::nan("");
        // Two 4-byte range values come first in the header, so byte 8 is the start of the north
        // edge.
        std::memcpy(junk.data() + 8, &nan, 8);
        writeTextFile(dir / "garbage.tin", junk);
    }
    for (const Case& c : cases) {
        host.messages.clear();
        // All cases write to the name old, so anything put in place before the refusal would show
        // in the old pair.
        EXPECT_FALSE(rasterize(c.tin, "old", c.res)) << c.res;
        ASSERT_EQ(texts().size(), 1u) << c.tin << " " << c.res;
        EXPECT_EQ(texts()[0], c.message);
        EXPECT_EQ(bytes("old.dep"), "old header");
        EXPECT_EQ(bytes("old.kuv"), "old data");
        EXPECT_FALSE(host.statusVisible());
    }
    host.messages.clear();
    EXPECT_FALSE(rasterize("", "old", "1"));
    EXPECT_EQ(texts()[0], "It is necessary to enter an Input or Output image name.");
}

// The rasteriser's grid against the plain search cell by cell, bit for bit.
void expectTheSearchesValues(const LoadedTin& tin, const TinGridShape& shape) {
    const std::vector<std::int32_t> numbers = test::plainTriangleNumbers(tin, shape);
    std::vector<float> expected;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        // The numbers run row by row: with 5 columns, k = 7 is row 1, column 2.
        const std::int64_t r = std::int64_t(k) / shape.cols, c = std::int64_t(k) % shape.cols;
        // A cell in no triangle has -99 and becomes 0, like the cells the rasteriser leaves empty.
        expected.push_back(numbers[k] > 0 ? tinPlaneValue(tinPlaneOf(tin.tinTriangles[numbers[k]]),
                                                          shape.sampleX(c), shape.sampleY(r))
                                          : 0.0f);
    }
    std::vector<float> got;
    // The row number is ignored and the rows are joined as they arrive, so this also checks that
    // they come in order from the north.
    interpolateTINGrid(tin, shape, [&](std::int64_t, const float* v) {
        got.insert(got.end(), v, v + shape.cols);
    });
    ASSERT_EQ(got.size(), expected.size());
    // The bytes are compared, which is stricter than ==: 0 and -0 differ, and a NaN matches the
    // same NaN.
    EXPECT_EQ(0, std::memcmp(got.data(), expected.data(), got.size() * 4));
}

// Triangles that overlap (not written by this program, but a TIN file may
// hold them): every cell keeps four numbers of the triangles holding it,
// whatever their number, and the values are still those of the search
// cell by cell.
TEST_F(TinRaster, OverlappingTrianglesGiveTheSearchesValuesInBoundedMemory) {
    std::mt19937 gen(2027);
    std::uniform_real_distribution<double> at(0.0, 100.0);
    std::uniform_real_distribution<float> z(-5.0f, 50.0f);
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        LoadedTin tin;
        tin.tinTriangles.assign(1, TINTriangle{});
        // From 20 triangles in the first trial to 320 in the last.
        const int count = 20 + trial * 60;
        for (int k = 0; k < count; ++k) {
            if (k % 5 == 4) {
                // A copy of an earlier triangle, as many as stacked.
                tin.tinTriangles.push_back(tin.tinTriangles[1 + gen() % k]);
                continue;
            }
            tin.tinTriangles.push_back(
                {at(gen), at(gen), z(gen), at(gen), at(gen), z(gen), at(gen), at(gen), z(gen)});
        }
        tin.tinTriangleCount = count;
        // The cells grow from 2.5 to 5, so the grids shrink from 41 to 21 columns and rows.
        const TinGridShape shape = tinGridShape(100, 0, 100, 0, 2.5f + 0.5f * trial);
        expectTheSearchesValues(tin, shape);
    }
}

// A damaged TIN file whose corner lies far beyond any grid (4.6e19, beyond
// the 64-bit whole numbers once divided by the cell size, or infinite): the
// cells the triangle covers are still found, and the grid written is the
// search's cell by cell.
TEST_F(TinRaster, CornersFarBeyondTheGridGiveTheSearchesValues) {
    const float far = 4.6e19f;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::array<float, 6> xy;  // three corners, each x then y
    };
    const Case cases[] = {
        {"far east", {0, 0, 0, 10, far, 5}},        {"far west", {10, 0, 10, 10, -far, 5}},
        {"far north", {0, 0, 10, 0, 5, far}},       {"far south", {0, 10, 10, 10, 5, -far}},
        {"infinitely east", {0, 0, 0, 10, inf, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clear();
        VtrBytes b;
        b.header(7, 7, 10, 0, 10, 0);
        for (int k = 0; k < 3; ++k) b.record(1, 7, {c.xy[2 * k], c.xy[2 * k + 1]});
        b.save(dir / "far.tin");
        // This goes through the files, so the corners pass the reading as well, and 4.6e19 is kept
        // there and not refused as damage.
        ASSERT_TRUE(rasterize("far", "grid", "1"));
        EXPECT_TRUE(texts().empty());
        LoadedTin tin;
        ASSERT_TRUE(readTIN(dir / "far.tin", tin));
        const TinGridShape shape =
            tinGridShape(tin.hdrNorth, tin.hdrSouth, tin.hdrEast, tin.hdrWest, 1.0f);
        // The triangle is the only one in the file, number 1, and at least one cell must have it:
        // two grids of nothing but 0 would agree without showing anything.
        const std::vector<std::int32_t> numbers = test::plainTriangleNumbers(tin, shape);
        std::vector<float> expected;
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            const std::int64_t r = std::int64_t(k) / shape.cols, col = std::int64_t(k) % shape.cols;
            expected.push_back(numbers[k] > 0
                                   ? tinPlaneValue(tinPlaneOf(tin.tinTriangles[numbers[k]]),
                                                   shape.sampleX(col), shape.sampleY(r))
                                   : 0.0f);
        }
        // The triangle covers cells of the grid.
        EXPECT_NE(std::count(numbers.begin(), numbers.end(), 1), 0);
        const std::vector<float> got = data("grid");
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_EQ(0, std::memcmp(got.data(), expected.data(), got.size() * 4));
    }
}

TEST_F(TinRaster, ScanConversionAgreesWithTheSearchPerCell) {
    struct Set {
        const char* name;
        std::vector<TINVertex> points;
        float res;
    };
    // At a cell size of 10 each centre within the points falls exactly on a vertex. At 5 the
    // centres lie a quarter of a square in from its sides, such as (7.5, 7.5) and (7.5, 12.5), so
    // many fall on the diagonal two triangles share. Both sizes test who owns a shared edge.
    std::vector<TINVertex> grid;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 30; ++c) grid.push_back({c * 10.0 + 5, r * 10.0 + 5, double(r * c)});
    const std::vector<Set> sets = {
        {"random", randomPoints(3000, 21, 1000.0), 3.0f},
        {"random coarse", randomPoints(500, 22, 1000.0), 37.0f},
        {"gridded at its own spacing", grid, 10.0f},
        {"gridded finer", grid, 5.0f},
    };
    for (const Set& s : sets) {
        SCOPED_TRACE(s.name);
        TinTriangulation t;
        t.vertexList.push_back({});
        t.vertexList.insert(t.vertexList.end(), s.points.begin(), s.points.end());
        t.pointCount = s.points.size();
        delaunayTriangulate(t, t.pointCount);
        VtrBytes b;
        // The extent lies far from the origin. Near 2,600,000 single-precision numbers are 0.25
        // apart, so adding the offset in that precision would shift vertices by up to 0.125 and
        // change which cells they cover.
        b.header(0, 1, 2600000 + 1000, 2600000, 500000 + 1000, 500000);
        b.save(dir / "in.vtr");
        fs::path out = dir / "t.vtr";
        // in.vtr is a header without records: writeTIN takes the vertices from t and needs the
        // file for its header.
        ASSERT_TRUE(writeTIN(t, dir / "in.vtr", out));
        LoadedTin tin;
        ASSERT_TRUE(readTIN(out, tin));
        const TinGridShape shape =
            tinGridShape(tin.hdrNorth, tin.hdrSouth, tin.hdrEast, tin.hdrWest, s.res);
        expectTheSearchesValues(tin, shape);
    }
}

}  // namespace
}  // namespace kuv
