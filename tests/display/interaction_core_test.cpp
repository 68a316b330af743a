// The arithmetic of the image window's mouse, profiles, grid and scale bar,
// and the composition and new-image writers.

#include <gtest/gtest.h>

#include <limits>

#include "raster/number_text.h"

#include <cmath>
#include <filesystem>

#include "display/annotation_geometry.h"
#include "display/composition.h"
#include "display/composition_writer.h"
#include "display/profile.h"
#include "display/view_interaction.h"
#include "host/recording_host.h"
#include "raster/image_header.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

// 100 columns and 200 rows, west 0, east 1000, south 0, north 2000.
const MapExtent kExtent = mapExtent(2000, 0, 1000, 0);

// ------------------------------------------------------------------ read-out

TEST(ReadOut, CoordinatesRowAndColumnOfTheCellUnderTheMouse) {
    // The cell is the mouse position rounded half to even: 10.5 gives column 10 and 11.5 gives 12.
    // The map position follows from the cell, so column 12 reads 12 × 10 = 120 and row 20 reads
    // 2000 - 20 × 10 = 1800. Nothing is clamped: -0.6 reads as column -1 at -10, and 199.6 as row
    // 200, one past the last.
    struct Case {
        double X, Y;
        const char *row, *col, *x, *y;
    } cases[] = {
        {10.4, 19.6, "Row: 20", "Col: 10", "X: 100", "Y: 1800"},
        {10.5, 0.0, "Row: 0", "Col: 10", "X: 100", "Y: 2000"},
        {11.5, 0.5, "Row: 0", "Col: 12", "X: 120", "Y: 2000"},
        {0.0, 199.6, "Row: 200", "Col: 0", "X: 0", "Y: 0"},
        {-0.6, 2.5, "Row: 2", "Col: -1", "X: -10", "Y: 1980"},
    };
    ReadOutInput in;
    in.extent = kExtent;
    in.cols = 100;
    in.rows = 200;
    for (const Case& c : cases) {
        ReadOutText t = readOut(in, c.X, c.Y);
        EXPECT_EQ(t.row, c.row) << c.X << "," << c.Y;
        EXPECT_EQ(t.col, c.col) << c.X << "," << c.Y;
        EXPECT_EQ(t.x, c.x) << c.X << "," << c.Y;
        EXPECT_EQ(t.y, c.y) << c.X << "," << c.Y;
    }
}

TEST(ReadOut, CoordinatesAreRoundedToFourDecimals) {
    ReadOutInput in;
    in.extent = mapExtent(1, 0, 1, 0);
    in.cols = 3;
    in.rows = 3;
    ReadOutText t = readOut(in, 1, 1);
    // One column is a third of a map unit: 1 / 3 becomes 0.3333, and measured down from the north
    // edge 1 - 1 / 3 becomes 0.6667.
    EXPECT_EQ(t.x, "X: 0.3333");
    EXPECT_EQ(t.y, "Y: 0.6667");
}

TEST(ReadOut, ScaleIsTheViewsMapWidthOverTheWindowWidth) {
    ReadOutInput in;
    in.extent = kExtent;
    in.cols = 1000;
    in.rows = 200;
    in.gridRes = 1;
    in.viewWidthCells = 254;
    // 14400 twips are 10 inches, or 0.254 m. The view shows 254 cells of 1 m, so the scale is 254
    // / 0.254 = 1000. Below, 127 cells of 10 m give 1270 / 0.254 = 5000.
    in.windowWidthTwips = 14400;  // 0.254 m
    EXPECT_EQ(readOut(in, 0, 0).scale, "Scale: 1:1000");
    // The view's own width counts, wherever it starts.
    in.gridRes = 10;
    in.viewWidthCells = 127;
    EXPECT_EQ(readOut(in, 500, 0).scale, "Scale: 1:5000");
}

TEST(ReadOut, ValueIsTheSampledCellAtOrBeforeTheMouse) {
    // A render from column 30 with step 3 sampled columns 30, 33 and 36.
    Grid<float> g(30, 32, 0, 0);
    // The grid is indexed by sample, starting at the view's first column, not by image column. Its
    // columns 30, 31 and 32 hold image columns 30, 33 and 36.
    g(30, 0) = 300;
    g(31, 0) = 330.5f;
    g(32, 0) = 360;
    ReadOutInput in;
    in.extent = kExtent;
    in.cols = 100;
    in.rows = 200;
    in.viewGrid = &g;
    in.subsampleStep = 3;
    in.caption = "sample.dep";
    struct Case {
        double X;
        const char* z;
    } cases[] = {{30, "Z: 300"}, {33, "Z: 330.5"}, {34, "Z: 330.5"}, {35, "Z: 330.5"},
                 {36, "Z: 360"}, {38, "Z: 360"},   {39, "Z: ?"},     {60, "Z: ?"}};
    // Column X is looked up at 30 + (X - 30) / 3 rounded down: 35 gives 31 and so 330.5, while 39
    // gives 33, past the grid, and reads as a question mark. The same mark stands for a row
    // outside the grid and for a missing grid.
    for (const Case& c : cases) EXPECT_EQ(readOut(in, c.X, 0).z, c.z) << c.X;
    EXPECT_EQ(readOut(in, 30, 5).z, "Z: ?");
    EXPECT_EQ(readOut(in, 30, 0).name, "sample");
    in.viewGrid = nullptr;
    EXPECT_EQ(readOut(in, 30, 0).z, "Z: ?");
}

// ---------------------------------------------------------------- zoom, pan

TEST(Zoom, DragGivesTheViewAndSmallDragsAreClicks) {
    // The press and release are rounded to cells, sorted and clamped to the image. A drag zooms
    // when it spans enough cells: 10 to 14 does, while 10 to 13 is a click, even though its rows
    // run from 10 to 30.
    struct Case {
        double pressX, pressY, X, Y;
        bool zooms;
        ViewWindow v;
    } cases[] = {
        {10.2, 10.3, 14.4, 29.8, true, {10, 14, 10, 30}}, {10.2, 10.3, 13.4, 29.8, false, {}},
        {14.4, 29.8, 10.2, 10.3, true, {10, 14, 10, 30}}, {5, 5, 500, -20, true, {5, 99, 0, 5}},
        {-30, 250, 3.6, 190, true, {0, 4, 190, 199}},     {50, 50, 50.4, 50.4, false, {}},
    };
    for (const Case& c : cases) {
        // The press has already been turned into a cell, while the release is handed over as the
        // raw mouse position.
        auto v = zoomView(cellOf(c.pressX), cellOf(c.pressY), c.X, c.Y, 100, 200);
        ASSERT_EQ(v.has_value(), c.zooms) << c.X << "," << c.Y;
        if (c.zooms) {
            EXPECT_EQ(*v, c.v) << c.X << "," << c.Y;
        }
    }
}

TEST(Pan, MovesTheViewAgainstTheDragAndKeepsItInside) {
    const ViewWindow last{20, 79, 30, 69};
    // The view is 60 × 40 cells and keeps that size. Dragging from 50 to 60 moves it 10 columns
    // west, to 10..69. Dragging to 80 would give -10..49, so it stops at 0..59; dragging to 10
    // would give 60..119, so it stops at 40..99.
    struct Case {
        double X, Y;
        ViewWindow v;
    } cases[] = {
        {60, 55, {10, 69, 25, 64}}, {80, 55, {0, 59, 25, 64}},      {10, 50, {40, 99, 30, 69}},
        {50, 200, {20, 79, 0, 39}}, {50, -300, {20, 79, 160, 199}}, {50, 50, {20, 79, 30, 69}},
    };
    for (const Case& c : cases) EXPECT_EQ(panView(last, 50, 50, c.X, c.Y, 100, 200), c.v) << c.X;
}

// ----------------------------------------------------------------- distance

TEST(Distance, FromThePressedCellCentreToTheClampedMouse) {
    // The press is cell (2, 3) and a cell is 10 wide. The mouse at (5, 7) is 3 columns and 4 rows
    // away, so the distance is 10 × 5 = 50. The mouse keeps its fraction but is held inside the
    // image: -3 becomes 0.5, and 1000 becomes 100 and 200.
    struct Case {
        double X, Y;
        double x, y;
        float d;
        const char* text;
    } cases[] = {
        {5, 7, 5, 7, 50.0f, "50"},
        {2, 3, 2, 3, 0.0f, "0"},
        {-3, 7, 0.5, 7, static_cast<float>(10.0 * std::sqrt(1.5 * 1.5 + 16.0)), nullptr},
        {1000, 1000, 100, 200, static_cast<float>(10.0 * std::sqrt(98.0 * 98 + 197.0 * 197)),
         nullptr},
        {2, 5.5, 2, 5.5, 25.0f, "25"},
    };
    for (const Case& c : cases) {
        Measure m = measureDistance(2, 3, c.X, c.Y, 100, 200, 10.0f);
        EXPECT_DOUBLE_EQ(m.x, c.x);
        EXPECT_DOUBLE_EQ(m.y, c.y);
        EXPECT_FLOAT_EQ(m.distance, c.d);
        // The two clamped cases have no round length, so only their number is compared.
        if (c.text) {
            EXPECT_EQ(distanceText(m.distance), c.text);
        }
    }
}

TEST(Distance, LabelIsMovedBackInsideTheWindow) {
    double left = 95, top = -3;
    // The window starts at -0.5 and is 100 × 50. A label 10 wide and 4 high can therefore go no
    // further than -0.5 + 100 - 10 = 89.5 to the right and -0.5 + 50 - 4 = 45.5 down.
    keepInside(left, top, 10, 4, -0.5, -0.5, 100, 50);
    EXPECT_DOUBLE_EQ(left, 89.5);
    EXPECT_DOUBLE_EQ(top, -0.5);
    left = -5, top = 60;
    keepInside(left, top, 10, 4, -0.5, -0.5, 100, 50);
    EXPECT_DOUBLE_EQ(left, -0.5);
    EXPECT_DOUBLE_EQ(top, 45.5);
}

// ------------------------------------------------------------------ outlets

TEST(Outlets, RecordedAtTheCellsCornerAndRedrawnOnTheCell) {
    // The mouse rounds to column 12 and row 8, which lie at 12 × 10 = 120 and 2000 - 8 × 10 =
    // 1920.
    auto o = outletAt(kExtent, 100, 200, 12.2, 7.9);
    ASSERT_TRUE(o);
    EXPECT_DOUBLE_EQ(o->x, 120);
    EXPECT_DOUBLE_EQ(o->y, 1920);
    std::string list = appendOutlet("", *o);
    EXPECT_EQ(list, "120\t1920");
    // The line break goes between the entries, so the list has none at its end.
    list = appendOutlet(list, *outletAt(kExtent, 100, 200, 0.2, 0.3));
    EXPECT_EQ(list, "120\t1920\r\n0\t2000");
    int col = -1, row = -1;
    // The way back must return the clicked cell, or the mark would be redrawn beside the place
    // that was chosen.
    outletCell(kExtent, 100, 200, 10.0f, *o, col, row);
    EXPECT_EQ(col, 12);
    EXPECT_EQ(row, 8);
}

TEST(Outlets, RedrawnOnTheClickedCellOfNonSquareCells) {
    // Cells 10 wide and 5 high: the mean cell size would put the row wrong.
    const MapExtent e = mapExtent(100, 0, 1000, 0);
    auto o = outletAt(e, 100, 20, 3, 7);
    ASSERT_TRUE(o);
    int col = -1, row = -1;
    // The outlet lies at x = 30 and y = 100 - 7 × 5 = 65. Dividing by the mean size 7.5 would give
    // column 4 and row 35 / 7.5 = 4.67, so the cell has to come from the extent and the cell
    // counts.
    outletCell(e, 100, 20, 7.5f, *o, col, row);
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 7);
}

TEST(Outlets, CellsOutsideTheImageAreRefused) {
    // The test is made on the rounded cell: 99.6 becomes column 100 and is refused, while 99.4 is
    // still column 99. The read-out, by contrast, shows such positions.
    for (auto [X, Y] : {std::pair{-0.6, 5.0}, {99.6, 5.0}, {5.0, -0.6}, {5.0, 199.6}})
        EXPECT_FALSE(outletAt(kExtent, 100, 200, X, Y)) << X << "," << Y;
    EXPECT_TRUE(outletAt(kExtent, 100, 200, 99.4, 199.4));
}

TEST(Outlets, ListParsingSkipsLinesWithoutTwoNumbers) {
    // A line counts only if a tab separates two readable numbers. Blanks around them are ignored
    // and exponents are accepted, so the last line gives 3 and 400.
    auto parsed = parseOutlets("1.5\t2\r\nfoo\tbar\r\nno tab here\r\n 3 \t 4e2");
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_DOUBLE_EQ(parsed[0].x, 1.5);
    EXPECT_DOUBLE_EQ(parsed[0].y, 2);
    EXPECT_DOUBLE_EQ(parsed[1].x, 3);
    EXPECT_DOUBLE_EQ(parsed[1].y, 400);
    EXPECT_TRUE(parseOutlets("").empty());
    EXPECT_TRUE(parseOutlets("12 34").empty());
    EXPECT_EQ(parseOutlets("1\t2\r\n3\t4\r\n5\t6").size(), 3u);
}

// ----------------------------------------------------------------- profiles

struct ProfileFiles : ::testing::Test {
    test::TempDir dir;
    fs::path header;
    int cols = 20, rows = 20;
    std::vector<float> values;
    void SetUp() override {
        write(20, 20, [](int r, int c) { return 100.0f * r + c; });
    }
    // Replaces the image and keeps cols, rows and values in step with the file. A test that wants
    // its own grid calls this before cache(), which opens the file with the current size.
    template <class F>
    void write(int nc, int nr, F f) {
        cols = nc;
        rows = nr;
        values.assign(static_cast<std::size_t>(nc) * nr, 0);
        for (int r = 0; r < nr; ++r)
            for (int c = 0; c < nc; ++c) values[static_cast<std::size_t>(r) * nc + c] = f(r, c);
        header = dir / "dem.dep";
        test::writeImageFile(header, nc, nr, values, 10.0);
    }
    float z(int r, int c) const { return values[static_cast<std::size_t>(r) * cols + c]; }
    RowCache rc_;
    RowCache& cache() {
        // An EXPECT is used because an ASSERT returns without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_TRUE(rc_.open(dataPathOf(header), cols, rows));
        return rc_;
    }
};

using LineProfile = ProfileFiles;

TEST_F(LineProfile, StraightSegmentSamplesItsStartAndCellsButNotItsEnd) {
    RowCache& rc = cache();
    ProfileLine line;
    // The first vertex only marks the start. It adds no point and reads no row; the walk happens
    // when the next vertex arrives.
    EXPECT_EQ(addProfileVertex(line, 2, 5, 10.0f, rc), VertexResult::First);
    EXPECT_TRUE(line.points.empty());
    EXPECT_EQ(rc.rowsRead(), 0u);
    // The segment lists columns 2 to 6 and leaves out 7, because the next segment would list it as
    // its own start. The length still counts the full 5 cells.
    EXPECT_EQ(addProfileVertex(line, 7, 5, 10.0f, rc), VertexResult::Added);
    ASSERT_EQ(line.points.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(line.points[i].distance, 10.0f * i);
        EXPECT_FLOAT_EQ(line.points[i].elevation, z(5, 2 + i));
    }
    EXPECT_DOUBLE_EQ(line.length, 50);
    // Only the row the segment runs along was read.
    EXPECT_EQ(rc.rowsRead(), 1u);
    // The report puts the distance before the elevation, though a ProfilePoint holds the elevation
    // first.
    EXPECT_EQ(lineProfileReport(line.points).substr(0, 12), "0.00\t\t502.00");
}

TEST_F(LineProfile, WalksAndDistancesOfTheEightSectors) {
    // A point's distance is the segment's length less the straight line still to go. From (6, 6)
    // to (3, 3) the length is √18, and at (5, 5) √8 remains, so the point lies √18 - √8 cells
    // along. Cells are given as row and column. A segment from a cell to itself adds nothing.
    struct Case {
        int r0, c0, r1, c1;
        std::vector<std::pair<int, int>> cells;
        std::vector<double> dist;  // in cells
    } cases[] = {
        {6,
         6,
         3,
         3,
         {{6, 6}, {5, 5}, {4, 4}},
         {0, std::sqrt(18.0) - std::sqrt(8.0), std::sqrt(18.0) - std::sqrt(2.0)}},
        {4, 4, 5, 6, {{4, 4}, {5, 5}}, {0, std::sqrt(5.0) - 1.0}},
        {5, 5, 5, 5, {}, {}},
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}, {0, 1, 2}},
        {3,
         3,
         0,
         4,
         {{3, 3}, {2, 3}, {1, 4}},
         {0, std::sqrt(10.0) - std::sqrt(5.0), std::sqrt(10.0) - 1.0}},
    };
    for (const Case& c : cases) {
        RowCache& rc = cache();
        ProfileLine line;
        // The vertex takes the column first and the row second, the reverse of the table.
        addProfileVertex(line, c.c0, c.r0, 10.0f, rc);
        addProfileVertex(line, c.c1, c.r1, 10.0f, rc);
        ASSERT_EQ(line.points.size(), c.cells.size()) << c.r1 << "," << c.c1;
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_FLOAT_EQ(line.points[i].elevation, z(c.cells[i].first, c.cells[i].second));
            EXPECT_NEAR(line.points[i].distance, 10.0 * c.dist[i], 1e-4);
        }
        // The end of a segment becomes the start of the next one, also when the segment added no
        // points.
        EXPECT_EQ(line.fromRow, c.r1);
        EXPECT_EQ(line.fromCol, c.c1);
    }
}

TEST_F(LineProfile, ThreeVerticesListTheMiddleOnceAndNotTheLast) {
    RowCache& rc = cache();
    ProfileLine line;
    addProfileVertex(line, 0, 0, 10.0f, rc);
    addProfileVertex(line, 3, 0, 10.0f, rc);
    addProfileVertex(line, 3, 2, 10.0f, rc);
    ASSERT_EQ(line.points.size(), 5u);
    // The corner at column 3 appears once, at distance 30, as the start of the second segment. The
    // last vertex, with elevation 203, is not sampled, so maxZ stays at 103 while the length
    // already counts the whole line.
    const float expect[][2] = {{0, 0}, {1, 10}, {2, 20}, {3, 30}, {103, 40}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(line.points[i].elevation, expect[i][0]);
        EXPECT_FLOAT_EQ(line.points[i].distance, expect[i][1]);
    }
    EXPECT_DOUBLE_EQ(line.length, 50);
    EXPECT_DOUBLE_EQ(line.minZ, 0);
    EXPECT_DOUBLE_EQ(line.maxZ, 103);
}

TEST_F(LineProfile, VerticesBeyondTheImageAreTakenAtItsEdge) {
    RowCache& rc = cache();
    ProfileLine line;
    addProfileVertex(line, 30, -4, 10.0f, rc);
    EXPECT_EQ(line.fromCol, 19);
    EXPECT_EQ(line.fromRow, 0);
    // 17.2 rounds to column 17 and -1 is held at row 0. From column 19 the walk lists 19 and 18.
    addProfileVertex(line, 17.2, -1, 10.0f, rc);
    EXPECT_EQ(line.points.size(), 2u);
}

TEST_F(LineProfile, UnreadableDataLeavesTheLineAsItWas) {
    RowCache rc;
    ProfileLine line;
    EXPECT_FALSE(rc.open(dir / "missing.kuv", cols, rows));
    addProfileVertex(line, 1, 1, 10.0f, rc);
    EXPECT_EQ(addProfileVertex(line, 5, 1, 10.0f, rc), VertexResult::ReadFailed);
    EXPECT_TRUE(line.points.empty());
    // After the failed read the start is still the first vertex and not column 5, so the line can
    // be carried on from where it was.
    EXPECT_EQ(line.fromCol, 1);
    EXPECT_DOUBLE_EQ(line.length, 0);
}

using FlowProfile = ProfileFiles;

TEST_F(FlowProfile, TiesAndDiagonals) {
    // The centre holds 10 and two neighbours tie at 5. The winner depends on the order in which
    // the neighbours are compared, so these cases pin that order: changing it would send paths
    // another way on level ground.
    struct Case {
        const char* name;
        std::vector<float> grid;  // 3 × 3, row by row
        std::pair<int, int> second;
    } cases[] = {
        {"S and W equal: W", {20, 20, 20, 5, 10, 20, 20, 5, 20}, {1, 0}},
        {"SW and NE equal: NE", {20, 20, 5, 20, 10, 20, 5, 20, 20}, {0, 2}},
        {"diagonal drop equal to cardinal: cardinal", {20, 20, 20, 20, 10, 20, 20, 5, 5}, {2, 1}},
    };
    for (const Case& c : cases) {
        write(3, 3, [&](int r, int col) { return c.grid[static_cast<std::size_t>(r) * 3 + col]; });
        RowCache& rc = cache();
        FlowPath path;
        // The path starts in the centre cell, so cells[1] is the neighbour that was chosen.
        ASSERT_EQ(traceFlowPath(1, 1, 10.0f, rc, path), TraceResult::Traced) << c.name;
        ASSERT_GE(path.cells.size(), 2u) << c.name;
        EXPECT_EQ(path.cells[1], c.second) << c.name;
    }
}

TEST_F(FlowProfile, PathToTheEdgeWithItsDistances) {
    write(5, 3, [](int r, int c) { return 10.0f - c + (r == 1 ? 0.0f : 0.5f); });
    RowCache& rc = cache();
    FlowPath path;
    ASSERT_EQ(traceFlowPath(0, 0, 10.0f, rc, path), TraceResult::Traced);
    // First a diagonal step down to row 1, then east along it to the edge.
    const std::vector<std::pair<int, int>> cells = {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}};
    EXPECT_EQ(path.cells, cells);
    ASSERT_EQ(path.points.size(), 5u);
    // A diagonal step counts as 1.4142 cells, not as the full √2; the comparison is tight enough
    // to notice the difference. Three steps east then add 30.
    EXPECT_FLOAT_EQ(path.points[1].distance, 14.142f);
    EXPECT_FLOAT_EQ(path.points[4].distance, static_cast<float>(14.142 + 30.0));
    EXPECT_DOUBLE_EQ(path.minZ, 6);
    EXPECT_DOUBLE_EQ(path.maxZ, 10.5);
    // Here the elevation comes before the distance, the other way round than in the report of a
    // drawn line.
    EXPECT_EQ(flowPathReport(path.points).substr(0, 13), "10.50\t\t0.00\r\n");
}

TEST_F(FlowProfile, PitGivesOnePointAndOutsideStartsAreIgnored) {
    write(3, 3, [](int r, int c) { return (r == 1 && c == 1) ? 1.0f : 9.0f; });
    RowCache& rc = cache();
    FlowPath path;
    // A pit has no lower neighbour, so the path ends where it starts. That is still a traced path,
    // with a single point at distance 0.
    ASSERT_EQ(traceFlowPath(1, 1, 10.0f, rc, path), TraceResult::Traced);
    ASSERT_EQ(path.points.size(), 1u);
    EXPECT_EQ(flowPathReport(path.points), "1.00\t\t0.00\r\n");
    EXPECT_EQ(traceFlowPath(-1, 1, 10.0f, rc, path), TraceResult::Outside);
    EXPECT_EQ(traceFlowPath(1, 3, 10.0f, rc, path), TraceResult::Outside);
}

TEST_F(FlowProfile, ReadsOnlyTheRowsThePathTouches) {
    // A slope down to the east on 60 rows: the path stays on its row.
    write(40, 60, [](int r, int c) { return 1000.0f - 10.0f * c + std::abs(r - 30); });
    RowCache& rc = cache();
    FlowPath path;
    ASSERT_EQ(traceFlowPath(30, 0, 10.0f, rc, path), TraceResult::Traced);
    EXPECT_EQ(path.cells.back(), (std::pair<int, int>{30, 39}));
    // Finding the lowest neighbour needs the rows above and below the path as well, so row 30
    // costs rows 29, 30 and 31. The other 57 rows stay unread.
    EXPECT_EQ(rc.rowsRead(), 3u);
}

TEST(ProfileChart, ScalesOfTheTwoLayouts) {
    // A point is the elevation and then the distance. The profile is 50 long and runs from 100 to
    // 110.
    std::vector<ProfilePoint> pts = {{100, 0}, {110, 25}, {105, 50}};
    ChartDrawing line = profileChart(ProfileChartKind::DrawnLine, pts, 50, 100, 110, 0, 0);
    EXPECT_EQ(line.widthTwips, 10000);
    EXPECT_EQ(line.heightTwips, 4000);
    // The profile itself takes 8000 of the 10000 twips across and 2000 of the 4000 down; the rest
    // is margin for the labels. One unit of distance is 8000 / 50 = 160 twips, so the whole width
    // of 10000 is 62.5 units.
    EXPECT_DOUBLE_EQ(line.scale.left, -1250.0 * 50 / 8000);
    EXPECT_DOUBLE_EQ(line.scale.width, 50 + 2000.0 * 50 / 8000);
    EXPECT_DOUBLE_EQ(line.scale.top, -902.5 * 10 / 2000);
    EXPECT_DOUBLE_EQ(line.scale.height, 10 + 2000.0 * 10 / 2000);
    // Axes, 5 + 11 ticks, 5 + 11 labels and two profile lines.
    EXPECT_EQ(line.items.size(), 2u + 16u + 16u + 2u);
    // This item is the last of the five elevation labels, which names the top of the range.
    auto* label = std::get_if<ChartDrawing::Text>(&line.items[2 + 5 + 4]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "110.00");
    EXPECT_DOUBLE_EQ(label->x, 7 * (-100.0 * 50 / 8000));
    auto* red = std::get_if<ChartDrawing::Line>(&line.items.back());
    ASSERT_TRUE(red);
    EXPECT_EQ(red->colour.red, 255);
    // y is counted downwards from the highest elevation: 110 lies at 0 and 105 at 5.
    EXPECT_DOUBLE_EQ(red->y1, 0);  // the highest point on the top edge
    EXPECT_DOUBLE_EQ(red->y2, 5);

    // The last two arguments are added to the window's outer size, 10000 + 8 and 4000 + 30, and
    // leave the scale alone. The flow layout takes its margins from the profile: 1.2 × 50 = 60
    // wide and 1.5 × 10 = 15 high.
    ChartDrawing flow = profileChart(ProfileChartKind::FlowPath, pts, 50, 100, 110, 8, 30);
    EXPECT_EQ(flow.widthTwips, 10008);
    EXPECT_EQ(flow.heightTwips, 4030);
    EXPECT_NEAR(flow.scale.left, -10.0 / 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(flow.scale.width, 60);
    EXPECT_DOUBLE_EQ(flow.scale.top, -2);
    EXPECT_DOUBLE_EQ(flow.scale.height, 15);
    EXPECT_EQ(flow.caption, "Chart");
}

TEST(ProfileChart, DegenerateProfilesGetAFiniteScale) {
    for (auto pts : {std::vector<ProfilePoint>{}, std::vector<ProfilePoint>{{5, 0}}}) {
        for (auto kind : {ProfileChartKind::DrawnLine, ProfileChartKind::FlowPath}) {
            // An empty profile still has its starting range, with the minimum above the maximum,
            // and a single point has no length and no height. Used as they are, both would give a
            // scale without a positive size, which nothing can be drawn in.
            ChartDrawing d = profileChart(kind, pts, 0, pts.empty() ? 999999 : 5,
                                          pts.empty() ? -999999 : 5, 0, 0);
            EXPECT_TRUE(std::isfinite(d.scale.left) && d.scale.width > 0);
            EXPECT_TRUE(std::isfinite(d.scale.top) && d.scale.height > 0);
        }
    }
}

TEST(ProfileReport, TwoDecimalsWithAPoint) {
    EXPECT_EQ(formatFixed(0, 2), "0.00");
    EXPECT_EQ(formatFixed(12.345678, 2), "12.35");
    EXPECT_EQ(formatFixed(-3.5, 2), "-3.50");
    EXPECT_EQ(lineProfileReport({{12.5f, 7.25f}}), "7.25\t\t12.50\r\n");
}

// ---------------------------------------------------------- grid, scale bar

TEST(Grid, LinesLieWhereTheirMapCoordinateIs) {
    // West 1000, east 2000, 100 columns of 10; south 0, north 500, 50 rows.
    const MapExtent e = mapExtent(500, 0, 2000, 1000);
    GridLines g = gridLines(100, 0, 0, e, 100, 50);
    std::vector<double> xs, ys;
    // The coordinate 1100 is 10 cells from the west edge. Cell centres have whole numbers, so the
    // edge between columns 9 and 10 is at 9.5, hence the 0.5 taken off.
    for (int k = 1; k <= 9; ++k) xs.push_back(10.0 * k - 0.5);
    // Lines are built from south to north. y = 100 lies 40 rows below the north edge and comes
    // first, so the window positions fall from 39.5 to 9.5.
    for (int k = 4; k >= 1; --k) ys.push_back(10.0 * k - 0.5);
    EXPECT_EQ(g.x, xs);
    EXPECT_EQ(g.y, ys);
    // Origin 1500: only 1500 … 1900; nothing west of the origin.
    g = gridLines(100, 1500, 0, e, 100, 50);
    EXPECT_EQ(g.x, (std::vector<double>{49.5, 59.5, 69.5, 79.5, 89.5}));
    // An origin on the edge is not drawn (strict bounds).
    g = gridLines(500, 1000, 0, e, 100, 50);
    // 1000 and 2000 lie on the edges and drop out, which leaves 1500 at 50 - 0.5.
    EXPECT_EQ(g.x, (std::vector<double>{49.5}));
}

TEST(Grid, RefusedSpacingsAndFarOrigins) {
    const MapExtent e = mapExtent(4000500, 4000000, 501000, 500000);
    // A spacing of zero, a negative one and NaN yield no lines. With such a step the walk across
    // the extent would never reach its end.
    EXPECT_TRUE(gridLines(0, 0, 0, e, 100, 50).x.empty());
    EXPECT_TRUE(gridLines(-10, 0, 0, e, 100, 50).y.empty());
    EXPECT_TRUE(gridLines(NAN, 0, 0, e, 100, 50).x.empty());
    // Origin 0 with UTM coordinates: the lines start at the extent.
    GridLines g = gridLines(250, 0, 0, e, 100, 50);
    // The first multiple of 250 inside the extent is 500250, which is 25 cells from the west edge.
    // Starting there avoids stepping through the 2000 multiples between the origin and the image.
    EXPECT_EQ(g.x, (std::vector<double>{24.5, 49.5, 74.5}));
    EXPECT_EQ(g.y, (std::vector<double>{24.5}));
    // A spacing below the cell size: at most one line per column and row.
    g = gridLines(0.001, 0, 0, e, 100, 50);
    EXPECT_LE(g.x.size(), 100u);
    EXPECT_LE(g.y.size(), 50u);
}

TEST(Grid, MappingOfTheExtentCorners) {
    const MapExtent e = mapExtent(500, 0, 2000, 1000);
    double wx = 0, wy = 0;
    mapPointToWindow(e, 100, 50, 1000, 500, wx, wy);
    // The outer edge of the first cell is at -0.5 and its centre at 0. That is why the opposite
    // corner comes out at 99.5 and 49.5, and why 1015, the middle of column 1, gives 1.
    EXPECT_DOUBLE_EQ(wx, -0.5);
    EXPECT_DOUBLE_EQ(wy, -0.5);
    mapPointToWindow(e, 100, 50, 2000, 0, wx, wy);
    EXPECT_DOUBLE_EQ(wx, 99.5);
    EXPECT_DOUBLE_EQ(wy, 49.5);
    mapPointToWindow(e, 100, 50, 1015, 485, wx, wy);
    EXPECT_DOUBLE_EQ(wx, 1.0);
    EXPECT_DOUBLE_EQ(wy, 1.0);
}

TEST(Grid, SettingsAndColours) {
    // The texts are the spacing, the x origin, the y origin and the colour. A spacing that is not
    // a number gives no settings at all.
    auto s = gridSettings("100", "0", "-50.5", "255");
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->originY, -50.5);
    EXPECT_EQ(s->colour, 255);
    EXPECT_FALSE(gridSettings("x", "0", "0", "0"));
    EXPECT_FALSE(gridSettings("", "0", "0", "0"));
    // Red sits in the lowest byte and blue in the highest of the three: 65280 is 255 × 256 and so
    // green, 16711680 is 255 × 65536 and so blue.
    Rgb8 c = colourFromNumber(255);
    EXPECT_EQ((std::array<int, 3>{c.red, c.green, c.blue}), (std::array<int, 3>{255, 0, 0}));
    c = colourFromNumber(65280);
    EXPECT_EQ((std::array<int, 3>{c.red, c.green, c.blue}), (std::array<int, 3>{0, 255, 0}));
    c = colourFromNumber(16711680);
    EXPECT_EQ((std::array<int, 3>{c.red, c.green, c.blue}), (std::array<int, 3>{0, 0, 255}));
}

// Round numbers for the tests below: 500 cells over 20 cm are 25 cells to the centimetre, and a
// length of 1000 at 10 a cell makes a bar of 100 cells.
ScaleBarInput barInput() {
    ScaleBarInput in;
    in.length = "1000";
    in.divisions = "2";
    in.units = "meters";
    in.corner = "1";
    in.gridRes = 10;
    in.viewWidthCells = 500;
    in.viewHeightCells = 400;
    in.scaleLeft = -0.5;
    in.scaleTop = -0.5;
    in.windowWidthTwips = 20.0 / 2.54 * 1440.0;  // a client of 20 cm, no border
    in.boxHeight = 10;
    in.zeroLabelWidth = 4;
    in.maxLabelWidth = 10;
    in.unitsLabelWidth = 20;
    return in;
}

TEST(ScaleBar, BoxAndBarWidths) {
    auto s = layoutScaleBar(barInput());
    ASSERT_TRUE(s);
    // The box is the bar of 100 cells plus 25 cells, one centimetre, shared equally between both
    // sides. The bar therefore runs from 12.5 to 112.5.
    EXPECT_NEAR(s->boxWidth, 125, 1e-9);
    EXPECT_NEAR(s->x1, 12.5, 1e-9);
    EXPECT_NEAR(s->x2, 112.5, 1e-9);
    ASSERT_EQ(s->ticks.size(), 3u);
    EXPECT_NEAR(s->ticks[1], 62.5, 1e-9);
    EXPECT_EQ(s->ticks[2], s->x2);
    EXPECT_DOUBLE_EQ(s->tickLength, 20.0 * 11.0 / 41.0);
    EXPECT_EQ(s->maxCaption, "1000");
    EXPECT_EQ(s->unitsCaption, "meters");
    // The labels are centred: the zero on the bar's start, 12.5 - 4 / 2, the length on its end,
    // 112.5 - 10 / 2, and the units on its middle, 62.5 - 20 / 2.
    EXPECT_NEAR(s->zeroLeft, 10.5, 1e-9);
    EXPECT_NEAR(s->maxLeft, 107.5, 1e-9);
    EXPECT_NEAR(s->unitsLeft, 52.5, 1e-9);
    // The border's width does not count as client width.
    ScaleBarInput in = barInput();
    // Ten pixels at 15 twips each are added to the window and declared as border, so the client is
    // again 20 cm wide and the box must not change.
    in.windowWidthTwips += 10 * 15;
    in.nonClientWidthPx = 10;
    EXPECT_NEAR(layoutScaleBar(in)->boxWidth, 125, 1e-9);
}

TEST(ScaleBar, DivisionsCornersAndLabels) {
    struct Case {
        const char* divisions;
        std::size_t ticks;
    } cases[] = {{"2", 3}, {"1", 2}, {"0", 2}, {"-3", 2}, {"x", 2}, {"5", 6}};
    // The bar has one tick more than it has divisions. Zero, negative and unreadable numbers count
    // as a single division, which leaves the two end ticks.
    for (const Case& c : cases) {
        ScaleBarInput in = barInput();
        in.divisions = c.divisions;
        EXPECT_EQ(layoutScaleBar(in)->ticks.size(), c.ticks) << c.divisions;
    }
    struct Corner {
        const char* tag;
        bool placed;
        double left, top;
    } corners[] = {{"1", true, -0.5, -0.5},
                   {"2", true, -0.5 + 500 - 125, -0.5},
                   {"3", true, -0.5, -0.5 + 400 - 10},
                   {"4", true, -0.5 + 500 - 125, -0.5 + 400 - 10},
                   {"5", false, 0, 0},
                   {"", false, 0, 0}};
    for (const Corner& c : corners) {
        ScaleBarInput in = barInput();
        in.corner = c.tag;
        auto s = layoutScaleBar(in);
        // The corners 1 to 4 are top left, top right, bottom left and bottom right. With any other
        // tag in the table the layout succeeds without a position, so boxLeft must be tested
        // before it is read.
        ASSERT_EQ(s->boxLeft.has_value(), c.placed) << c.tag;
        if (c.placed) {
            EXPECT_NEAR(*s->boxLeft, c.left, 1e-9) << c.tag;
            EXPECT_NEAR(*s->boxTop, c.top, 1e-9) << c.tag;
        }
    }
    ScaleBarInput in = barInput();
    in.length = "2.5";
    EXPECT_EQ(layoutScaleBar(in)->maxCaption, "2.5");
    in.length = "long";
    EXPECT_FALSE(layoutScaleBar(in));
    in = barInput();
    in.gridRes = 0;
    // A cell size of zero could not turn the length into cells, so there is no layout.
    EXPECT_FALSE(layoutScaleBar(in));
}

TEST(ScaleBar, DraggedBoxStaysInsideTheView) {
    double left = 480, top = 395;
    // The view starts at -0.5, so the box may go as far as -0.5 + 500 - 125 = 374.5 across and
    // -0.5 + 400 - 10 = 389.5 down.
    clampBoxToView(left, top, 125, 10, -0.5, -0.5, 500, 400);
    EXPECT_DOUBLE_EQ(left, 374.5);
    EXPECT_DOUBLE_EQ(top, 389.5);
    left = -20, top = -20;
    clampBoxToView(left, top, 125, 10, -0.5, -0.5, 500, 400);
    EXPECT_DOUBLE_EQ(left, -0.5);
    EXPECT_DOUBLE_EQ(top, -0.5);
}

// -------------------------------------------------------- new image, crops

TEST(CropEdges, TableOfViews) {
    // The image has 10 columns and 20 rows with cells of 10. A view gives its first and last
    // column, then its first and last row, and includes the last. Rows 10 to 14 thus run from 200
    // - 10 × 10 = 100 to 200 - 15 × 10 = 50. Swapped east and west edges are put in order, while
    // swapped north and south edges are not.
    struct Case {
        double n, s, e, w;
        ViewWindow v;
        CropEdges out;
    } cases[] = {
        // Full extent: the old edges, west the smaller.
        {200, 0, 100, 0, {0, 9, 0, 19}, {200, 0, 100, 0}},
        {200, 0, 0, 100, {0, 9, 0, 19}, {200, 0, 100, 0}},
        // One cell.
        {200, 0, 100, 0, {3, 3, 5, 5}, {150, 140, 40, 30}},
        // North below south keeps that order.
        {0, 200, 100, 0, {0, 9, 5, 9}, {50, 100, 100, 0}},
        {200, 0, 100, 0, {2, 5, 10, 14}, {100, 50, 60, 20}},
    };
    for (const Case& c : cases) {
        CropEdges e = cropEdges(c.n, c.s, c.e, c.w, 10, 20, c.v);
        EXPECT_DOUBLE_EQ(e.north, c.out.north);
        EXPECT_DOUBLE_EQ(e.south, c.out.south);
        EXPECT_DOUBLE_EQ(e.east, c.out.east);
        EXPECT_DOUBLE_EQ(e.west, c.out.west);
    }
}

// Gives each test an empty working directory and program folder. The recording host collects the
// messages in place of showing them; it is declared before the scope that refers to it and so
// outlives it.
struct Writers : ::testing::Test {
    test::TempDir wd, prog;
    RecordingHost rec;
    ScopedHost scope{rec};
    void SetUp() override {
        rec.setWorkingDirectory(wd.path());
        rec.setProgramFolder(prog.path());
        fs::create_directories(prog / "palettes");
    }
};

TEST_F(Writers, ViewSavedAsNewImage) {
    std::vector<float> v(4 * 3);
    for (int i = 0; i < 12; ++i) v[i] = 2000000.0f + i;
    test::writeImageFile(wd / "big.dep", 4, 3, v, 10.0);
    // Columns 1 to 2 and rows 1 to 2 of an image 4 wide hold the cells 5, 6, 9 and 10. The new
    // edges are cut from the old ones: west 1 × 10, east 3 × 10, north 30 - 10.
    ASSERT_TRUE(saveViewAsImage(wd / "big.dep", {1, 2, 1, 2}, "crop"));
    EXPECT_TRUE(rec.messages.empty());
    ImageHeader h;
    ASSERT_TRUE(readHeader(wd / "crop.dep", h));
    EXPECT_EQ(h.cols, 2);
    EXPECT_EQ(h.rows, 2);
    EXPECT_FLOAT_EQ(h.min, 2000005.0f);  // from the data, not a starting value
    EXPECT_FLOAT_EQ(h.max, 2000010.0f);
    EXPECT_DOUBLE_EQ(h.west, 10);
    EXPECT_DOUBLE_EQ(h.east, 30);
    EXPECT_DOUBLE_EQ(h.north, 20);
    EXPECT_DOUBLE_EQ(h.south, 0);
    EXPECT_EQ(test::readDataFile(wd / "crop.kuv"),
              (std::vector<float>{2000005, 2000006, 2000009, 2000010}));
    std::string text = test::readTextFile(wd / "crop.dep");
    EXPECT_EQ(text.substr(0, 23), "min:        2000005\r\nma");
    EXPECT_NE(text.find("data:       float\r\n"), std::string::npos);
}

TEST_F(Writers, ViewSavedAsNewImageStatesTheRangeOfItsFiniteCells) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    test::writeImageFile(wd / "odd.dep", 2, 2, {nan, inf, 4, -inf}, 10.0);
    // NaN and both infinities are passed over, so 4, the one finite cell, is the minimum and the
    // maximum.
    ASSERT_TRUE(saveViewAsImage(wd / "odd.dep", {0, 1, 0, 1}, "view"));
    std::string text = test::readTextFile(wd / "view.dep");
    EXPECT_EQ(text.substr(0, text.find("north")), "min:        4\r\nmax:        4\r\n");
    test::writeImageFile(wd / "none.dep", 1, 1, {nan}, 10.0);
    ASSERT_TRUE(saveViewAsImage(wd / "none.dep", {0, 0, 0, 0}, "empty"));
    text = test::readTextFile(wd / "empty.dep");
    // Without a finite cell the starting values of the search remain, and the minimum ends up
    // above the maximum. A reader of the header can meet such a reversed range.
    EXPECT_EQ(text.substr(0, text.find("north")),
              "min:        9999999\r\nmax:        -9999999\r\n");
}

TEST_F(Writers, NewImageViewIsClippedAndNamesFollowTheRule) {
    test::writeImageFile(wd / "a.dep", 4, 3, std::vector<float>(12, 1.5f), 10.0);
    fs::create_directories(wd / "out");
    // The view reaches beyond a 4 × 3 image and is cut to columns 2 to 3 and rows 0 to 2. The data
    // file then holds 2 × 3 floats of 4 bytes.
    ASSERT_TRUE(saveViewAsImage(wd / "a.dep", {2, 9, -3, 7}, (wd / "out" / "b.DEP").string()));
    // A ".DEP" typed in capitals is written as ".dep", beside its ".kuv".
    ImageHeader h;
    ASSERT_TRUE(readHeader(wd / "out" / "b.dep", h));
    EXPECT_EQ(h.cols, 2);
    EXPECT_EQ(h.rows, 3);
    EXPECT_EQ(fs::file_size(wd / "out" / "b.kuv"), 2u * 3u * 4u);
    EXPECT_FALSE(fs::exists(wd / "out" / "b.DEP"));
    EXPECT_FALSE(fs::exists(wd / "out" / "b.DEP.dep"));
    EXPECT_FALSE(saveViewAsImage(wd / "a.dep", {0, 1, 0, 1}, "  "));
    EXPECT_FALSE(saveViewAsImage(wd / "a.dep", {0, 1, 0, 1}, (wd / "nofolder" / "c").string()));
    EXPECT_FALSE(saveViewAsImage(wd / "missing.dep", {0, 1, 0, 1}, "d"));
    // A blank name, a folder that does not exist and a missing source image report one message
    // each; the successful save added none.
    EXPECT_EQ(rec.messages.size(), 3u);
}

TEST(Composition, RelativeOnlyInsideTheFolder) {
    struct Case {
        const char *path, *folder, *out;
    } cases[] = {
        {"/wd/a.dep", "/wd", "a.dep"},
        {"/wd/sub/a.dep", "/wd", "sub/a.dep"},
        {"/wd/sub/a.dep", "/wd/", "sub/a.dep"},
        {"/wdx/a.dep", "/wd", "/wdx/a.dep"},
        {"/other/wd/a.dep", "/wd", "/other/wd/a.dep"},
        {"a.dep", "/wd", "a.dep"},
        {"/wd", "/wd", "/wd"},
    };
    // The folder has to match as a whole path component: /wdx begins with the same letters as /wd
    // but lies outside it. A slash at the folder's end makes no difference, and the folder itself
    // is left as it is.
    for (const Case& c : cases) EXPECT_EQ(relativeIfInside(c.path, c.folder), c.out) << c.path;
}

TEST_F(Writers, CompositionRoundTripsThroughTheReader) {
    test::TempDir elsewhere;
    ImageWindowState s;
    // The paths are a deliberate mix: the image and the first layer lie in the working directory,
    // the base and the second layer elsewhere. Both ways of writing a path are covered that way.
    s.txtName = (wd / "sub" / "dem.dep").string();
    s.txtPalette = "high_relief";
    s.txtMinVal = "12.5";
    s.txtMaxVal = "880";
    s.chkAutoscale = 1;
    s.chkHS = 1;
    s.shpZoomTag = (elsewhere / "base.dep").string();
    s.chkEqualize = 0;
    s.chkScalebar = 1;
    s.lblUnitsTag = "1000";
    s.lblZeroTag = "2";
    s.lblMaxTag = "meters";
    s.Line1Tag = "4";
    // This tag is the grid's switch, apart from chkHS, which switches the hillshade. The next four
    // hold the spacing, the two origins and the colour.
    s.chkHSTag = "1";
    s.chkScalebarTag = "500";
    s.listFillTag = "0";
    s.listPointSizeTag = "0";
    s.listVisibleTag = "255";
    s.listVecOverlay = {(wd / "streams.vtr").string(), (elsewhere / "roads.vtr").string()};
    s.listPalette = {(prog / "palettes" / "mono_black.plt").string(),
                     (elsewhere / "mine.plt").string()};
    s.listVisible = {"true", "false"};
    s.listLineWidth = {"2", "use values"};
    s.listPointSize = {"3", "4"};
    s.listFill = {"false", "true"};
    s.listLegName = {"Streams", "Roads"};
    // The name already has its extension, which must not be added twice.
    ASSERT_TRUE(saveComposition(s, "view.kvc"));
    EXPECT_FALSE(fs::exists(wd / "view.kvc.kvc"));
    std::string text = test::readTextFile(wd / "view.kvc");
    EXPECT_EQ(text.substr(0, 13), "sub/dem.dep\r\n");
    int lines = 0;
    for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
    // Seven of these lines belong to the layers, one for each overlay list, with a tab after every
    // entry. Without layers the file has 19.
    EXPECT_EQ(lines, 26);
    EXPECT_NE(text.find("streams.vtr\t" + (elsewhere / "roads.vtr").string() + "\t\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("mono_black.plt\t"), std::string::npos);

    Composition c;
    // The reader is given the working directory and the palette folder, which it needs to turn the
    // shortened names back into the full paths compared below.
    ASSERT_EQ(readComposition(wd / "view.kvc", wd.path(), prog / "palettes", c),
              CompositionRead::Ok);
    EXPECT_EQ(c.imagePath, fs::path(s.txtName));
    EXPECT_EQ(c.palette, "high_relief");
    EXPECT_EQ(c.min, "12.5");
    EXPECT_EQ(c.max, "880");
    EXPECT_TRUE(c.autoscale);
    EXPECT_TRUE(c.hillshade);
    EXPECT_EQ(c.hillshadeBase, fs::path(s.shpZoomTag));
    EXPECT_FALSE(c.equalise);
    EXPECT_TRUE(c.scalebar);
    EXPECT_EQ(c.scaleCorner, "4");
    EXPECT_TRUE(c.grid);
    EXPECT_EQ(c.gridSpacing, "500");
    EXPECT_EQ(c.gridColour, "255");
    EXPECT_EQ(c.vecOverlay, s.listVecOverlay);
    EXPECT_EQ(c.palettes, s.listPalette);
    EXPECT_EQ(c.visible, s.listVisible);
    EXPECT_EQ(c.lineWidth, s.listLineWidth);
    EXPECT_EQ(c.legName, s.listLegName);
    EXPECT_FALSE(c.olderLayout);
}

TEST_F(Writers, CompositionOfAnImageOutsideTheWorkingDirectoryWithoutLayers) {
    test::TempDir elsewhere;
    ImageWindowState s;
    s.txtName = (elsewhere / "far.dep").string();
    s.txtPalette = (elsewhere / "p.plt").string();
    s.txtMinVal = "0";
    s.txtMaxVal = "1";
    s.chkAutoscale = 0;
    fs::create_directories(elsewhere / "kvc");
    // This name has no extension, so the writer adds it.
    const std::string name = (elsewhere / "kvc" / "c").string();
    ASSERT_TRUE(saveComposition(s, name));
    std::string text = test::readTextFile(elsewhere / "kvc" / "c.kvc");
    int lines = 0;
    for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
    EXPECT_EQ(lines, 19);
    // The image path stays complete even though the composition is saved close to it: what counts
    // is the working directory, not the composition's own folder.
    EXPECT_EQ(text.substr(0, s.txtName.size()), s.txtName);
    Composition c;
    ASSERT_EQ(readComposition(elsewhere / "kvc" / "c.kvc", wd.path(), prog / "palettes", c),
              CompositionRead::Ok);
    EXPECT_EQ(c.imagePath, fs::path(s.txtName));
    EXPECT_EQ(c.palette, s.txtPalette);
    EXPECT_FALSE(c.autoscale);
    EXPECT_FALSE(c.grid);
    EXPECT_TRUE(c.vecOverlay.empty());
    // Failures are reported and nothing is written.
    EXPECT_FALSE(saveComposition(s, ""));
    EXPECT_FALSE(saveComposition(s, (elsewhere / "none" / "x").string()));
    EXPECT_EQ(rec.messages.size(), 2u);
}

}  // namespace
}  // namespace kuv
