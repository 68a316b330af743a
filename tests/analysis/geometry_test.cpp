// Rotate and reflect, crop to a sub-region, pixel aggregation and resample.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

#include <gtest/gtest.h>

#include "analysis/crop_window.h"
#include "analysis/pixel_aggregation.h"
#include "analysis/resample_grid.h"
#include "analysis/rotate_reflect.h"
#include "analysis/run_aggregation.h"
#include "analysis/run_resample.h"
#include "analysis/run_subregion.h"
#include "analysis/run_transform.h"
#include "transforms_fixture.h"

namespace kuv {
namespace {

using test::bitsOf;

// Takes the values row by row from the north-west and puts them in cells counted from 1. The ring
// around them holds 999999, so code that reads past the edge by mistake is likely to give a
// conspicuous result.
BorderedGrid bordered(int cols, int rows, const std::vector<float>& v) {
    BorderedGrid g = BorderedGrid::withRing(cols, rows, 999999.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            g(c, r) = v[static_cast<std::size_t>((r - 1) * cols + c - 1)];
    return g;
}

// Copies the grid's whole storage, so it suits results without a ring. On a grid from bordered()
// the 999999 cells of the ring would come along.
std::vector<float> cellsOf(const BorderedGrid& g) {
    return std::vector<float>(g.data(), g.data() + g.size());
}

// ---- Rotate and reflect ----

TEST(RotateReflect, TheFiveMovesOfATwoByThreeImage) {
    // The input rows are 1 2 3 and 4 5 6. Horizontal reflection swaps the rows and keeps each
    // one's order; vertical reflection keeps the rows and reverses each one. The quarter turns
    // also swap width and height.
    const BorderedGrid in = bordered(3, 2, {1, 2, 3, 4, 5, 6});
    const struct {
        TransformKind kind;
        int cols, rows;
        std::vector<float> want;
    } cases[] = {
        {TransformKind::Rotate90CW, 2, 3, {4, 1, 5, 2, 6, 3}},
        {TransformKind::Rotate90CCW, 2, 3, {3, 6, 2, 5, 1, 4}},
        {TransformKind::Rotate180, 3, 2, {6, 5, 4, 3, 2, 1}},
        {TransformKind::ReflectHorizontal, 3, 2, {4, 5, 6, 1, 2, 3}},
        {TransformKind::ReflectVertical, 3, 2, {3, 2, 1, 6, 5, 4}},
    };
    for (const auto& c : cases) {
        const BorderedGrid out = rotateReflect(in, c.kind);
        EXPECT_EQ(out.width(), c.cols);
        EXPECT_EQ(out.height(), c.rows);
        EXPECT_EQ(cellsOf(out), c.want) << static_cast<int>(c.kind);
    }
}

// The values 0 to 9749 are all different and exact in a float, so a cell moved to the wrong place
// cannot go unnoticed.
TEST(RotateReflect, TiledRotationsEqualTheCellMovesOnALargerImage) {
    const int cols = 130, rows = 75;
    std::vector<float> v(static_cast<std::size_t>(cols * rows));
    std::iota(v.begin(), v.end(), 0.0f);
    const BorderedGrid in = bordered(cols, rows, v);
    const BorderedGrid cw = rotateReflect(in, TransformKind::Rotate90CW);
    const BorderedGrid ccw = rotateReflect(in, TransformKind::Rotate90CCW);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Rotated grids count from 0 while the source counts from 1 inside its ring, hence the
            // + 1 on one side only. The north-west source cell lands at column 74, row 0 after the
            // clockwise turn and at column 0, row 129 after the other.
            ASSERT_EQ(cw(rows - 1 - r, c), in(c + 1, r + 1));
            ASSERT_EQ(ccw(r, cols - 1 - c), in(c + 1, r + 1));
        }
}

// Both quarter turns give the same edges: north and south come from the old east and west, east
// and west from the old north and south. This keeps north above south and east above west, as a
// usable header needs. The other three moves leave the edges alone.
TEST(RotateReflect, HeadersTakeTheMovedEdgesInOrder) {
    ImageHeader h;
    h.north = 100, h.south = 40, h.east = 90, h.west = 0, h.cols = 3, h.rows = 2;
    const ImageHeader cw = transformHeader(h, TransformKind::Rotate90CW);
    EXPECT_EQ(cw.north, 90);
    EXPECT_EQ(cw.south, 0);
    EXPECT_EQ(cw.east, 100);
    EXPECT_EQ(cw.west, 40);
    EXPECT_EQ(cw.cols, 2);
    EXPECT_EQ(cw.rows, 3);
    for (const TransformKind k : {TransformKind::Rotate180, TransformKind::ReflectHorizontal,
                                  TransformKind::ReflectVertical}) {
        const ImageHeader o = transformHeader(h, k);
        EXPECT_EQ(o.north, 100);
        EXPECT_EQ(o.south, 40);
        EXPECT_EQ(o.east, 90);
        EXPECT_EQ(o.west, 0);
        EXPECT_EQ(o.cols, 3);
    }
    const ImageHeader ccw = transformHeader(h, TransformKind::Rotate90CCW);
    EXPECT_EQ(ccw.north, 90);
    EXPECT_EQ(ccw.south, 0);
    EXPECT_EQ(ccw.east, 100);
    EXPECT_EQ(ccw.west, 40);
}

// Names the shared fixture for the tests that go through the run functions and real image files,
// as opposed to those that call the grid functions directly.
class Geometry : public test::TransformFiles {};

TEST_F(Geometry, RotateRunWritesTheDataRangeAndMayNameItsInput) {
    // The header claims a range of -50 to 500 while the cells hold 1 to 6, so the output's 1 and 6
    // can only come from the cells.
    image("dem", 3, 2, {1, 2, 3, 4, 5, 6}, -50, 500, 100, 40, 90, 0);
    TransformOptions o{"dem", "cw", TransformKind::Rotate90CW};
    bool accepted = false;
    ASSERT_TRUE(runTransform(o, [&] { accepted = true; }));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(cells("cw"), (std::vector<float>{4, 1, 5, 2, 6, 3}));
    EXPECT_EQ(header("cw"),
              "min:\t1\r\nmax:\t6\r\nnorth:\t90\r\nsouth:\t0\r\neast:\t100\r\nwest:\t40\r\n"
              "cols:\t2\r\nrows:\t3\r\ndata type:\tfloat\r\n");
    EXPECT_FALSE(host.statusVisible());
    // With input and output the same, the full half turn must still come out: a cell may not be
    // overwritten before its old value has been read.
    TransformOptions self{"dem", "dem", TransformKind::Rotate180};
    ASSERT_TRUE(runTransform(self));
    EXPECT_EQ(cells("dem"), (std::vector<float>{6, 5, 4, 3, 2, 1}));
    image("one", 1, 1, {7}, 7, 7);
    TransformOptions one{"one", "one90", TransformKind::Rotate90CCW};
    ASSERT_TRUE(runTransform(one));
    EXPECT_EQ(cells("one90"), std::vector<float>{7});
    EXPECT_FALSE(exists("tmpFile3.dep"));
    TransformOptions missing{"none", "x", TransformKind::Rotate90CW};
    EXPECT_FALSE(runTransform(missing));
    TransformOptions blank{"dem", " ", TransformKind::Rotate90CW};
    EXPECT_FALSE(runTransform(blank));
    // The host was not cleared during this test, so the exact list also proves that the successful
    // runs above gave no message.
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Image file does not exist.",
                                        "It is necessary to enter a DEM or Output name."}));
}

// ---- Crop ----

TEST_F(Geometry, CropWindowsRoundHalfToEven) {
    ImageHeader in;
    in.north = 100, in.south = 0, in.east = 100, in.west = 0, in.cols = 10, in.rows = 10;
    in.gridRes = 10;
    const struct {
        double inside;
        int cut;
    } cases[] = {{24, 2}, {25, 2}, {35, 4}, {0, 0}};
    for (const auto& c : cases) {
        ImageHeader sub = in;
        sub.north -= c.inside, sub.south += c.inside, sub.east -= c.inside, sub.west += c.inside;
        const auto w = cropWindow(in, sub);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->startRow, 1 + c.cut);
        EXPECT_EQ(w->endRow, 10 - c.cut);
        EXPECT_EQ(w->startCol, 1 + c.cut);
        EXPECT_EQ(w->endCol, 10 - c.cut);
    }
    ImageHeader beyond = in;
    beyond.north = 110;
    EXPECT_FALSE(subregionInside(in, beyond));
    ImageHeader thin = in;
    // Lies inside the image but covers no whole cell: both sides are 48 from their edge, 4.8
    // rounds to 5, and the window would start at row 6 and end at row 5. The inside test therefore
    // passes and cropWindow returns nothing, so a caller has to check both.
    thin.north = 52, thin.south = 48;
    EXPECT_TRUE(subregionInside(in, thin));
    EXPECT_FALSE(cropWindow(in, thin));
}

TEST_F(Geometry, CropRunHeaderNamesAndRefusals) {
    std::vector<float> v(100);
    std::iota(v.begin(), v.end(), 0.0f);
    image("dem", 10, 10, v, 0, 99, 100, 0, 100, 0);
    // Edges 24 inside on every side cut two cells each, leaving rows and columns 3 to 8. The
    // output is 6 by 6, starts at cell 2 * 10 + 2 = 22 and ends at 77. Its edges are those of the
    // cells kept, 80 and 20, not the 76 and 24 asked for.
    test::writeHeaderFile(dir / "sub.dep", 1, 1, 76, 24, 76, 24);  // no data file
    // An older data file of 4000 bytes sits under the output's name, while 36 cells need 144. The
    // size check below fails if the old tail survives the write.
    test::writeTextFile(dir / "a+b.kuv", std::string(4000, 'x'));
    SubregionOptions o{"dem", "sub", "a+b"};
    ASSERT_TRUE(runSubregion(o));
    EXPECT_EQ(header("a+b"),
              "min:      22\r\nmax:      77\r\nnorth:    80\r\nsouth:    20\r\neast:     80\r\n"
              "west:     20\r\ncols:     6\r\nrows:     6\r\ndata type:\tfloat\r\n");
    const std::vector<float> out = cells("a+b");
    ASSERT_EQ(out.size(), 36u);
    EXPECT_EQ(out[0], 22);
    EXPECT_EQ(out[35], 77);
    // The whole image, over itself.
    SubregionOptions self{"dem", "dem", "dem"};
    // The sub-region is the image's own header, so nothing is cut and the cells must come back
    // unchanged although the output replaces the input.
    ASSERT_TRUE(runSubregion(self));
    EXPECT_EQ(cells("dem"), v);
    EXPECT_TRUE(texts().empty());

    test::writeHeaderFile(dir / "north.dep", 1, 1, 110, 0, 100, 0);
    test::writeHeaderFile(dir / "thin.dep", 1, 1, 52, 48, 100, 0);
    const auto before = files();
    // Kept in a named string because the table below stores only the pointer from c_str(), which
    // would dangle if the string were a temporary.
    const std::string inMissingFolder = (dir / "no folder" / "sub").string();
    const struct {
        const char *dem, *sub, *out, *text;
    } refusals[] = {
        {"dem", "sub", "", "It is necessary to enter a DEM or Output name."},
        {"nothere", "sub", "o", "DEM file does not exist."},
        {"dem", inMissingFolder.c_str(), "o", "Sub-region file does not exist."},
        {"dem", "north", "o", "Sub-region outside image bounds."},
        {"dem", "thin", "o", "The sub-region covers no whole cell of the input image."},
    };
    for (const auto& r : refusals) {
        host.clear();
        SubregionOptions bad{r.dem, r.sub, r.out};
        // The callback must stay silent for each of these: they are refused from the names and
        // headers alone, before the run is accepted.
        bool accepted = false;
        EXPECT_FALSE(runSubregion(bad, [&] { accepted = true; }));
        EXPECT_FALSE(accepted);
        EXPECT_EQ(texts(), std::vector<std::string>{r.text});
    }
    EXPECT_EQ(files(), before);
}

// ---- Aggregation ----

TEST(Aggregation, MeanRmsAndPatternOfBlocks) {
    // Factor 2 on 5 by 5 cells gives four whole blocks, and the fifth row and column belong to
    // none. The first block holds 1, 2, 6 and 7, mean 4.
    std::vector<float> v(25);
    std::iota(v.begin(), v.end(), 1.0f);
    const BorderedGrid in = bordered(5, 5, v);
    const BorderedGrid mean = aggregateBlocks(in, 2, AggregationOutput::Mean);
    EXPECT_EQ(cellsOf(mean), (std::vector<float>{4, 6, 14, 16}));
    // The pattern is the cell minus its block's mean at the input's full size, so cell (1, 1) is 1
    // - 4 = -3. Cells outside the whole blocks, such as (5, 2) and (3, 5), get 0.
    const BorderedGrid pattern = aggregateBlocks(in, 2, AggregationOutput::Pattern);
    EXPECT_EQ(pattern.width(), 5);
    EXPECT_EQ(pattern(1, 1), -3.0f);
    EXPECT_EQ(pattern(5, 2), 0.0f);
    EXPECT_EQ(pattern(3, 5), 0.0f);
    const BorderedGrid block = bordered(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(aggregateBlocks(block, 2, AggregationOutput::Mean)(1, 1), 2.5f);
    // The deviations from 2.5 are 1.5, 0.5, 0.5 and 1.5, their mean square is 1.25, and the root
    // 1.11803 is rounded to four decimals.
    EXPECT_EQ(aggregateBlocks(block, 2, AggregationOutput::Rms)(1, 1), 1.118f);
    const BorderedGrid equal = bordered(2, 2, {7.3f, 7.3f, 7.3f, 7.3f});
    EXPECT_EQ(aggregateBlocks(equal, 2, AggregationOutput::Rms)(1, 1), 0.0f);
    EXPECT_EQ(aggregateBlocks(equal, 2, AggregationOutput::Pattern)(2, 2), 0.0f);
    std::vector<float> smooth(9, 3000.0f);
    // A small deviation on a large level: the true result is about 0.03146. Taking the mean square
    // minus the squared mean in single precision would lose it, because floats near 9 million are
    // a whole unit apart.
    smooth[4] = 3000.1f;
    EXPECT_EQ(aggregateBlocks(bordered(3, 3, smooth), 3, AggregationOutput::Rms)(1, 1), 0.0315f);
    const BorderedGrid marker = bordered(2, 1, {999999, 1});
    (void)marker;
}

// Sums in single precision depend on the order of the additions, and the values here are
// fractional with both signs. The totals must therefore add a block's cells row by row, west to
// east, to match the plain loops bit for bit. With 37 by 29 cells each factor leaves some columns
// or rows over.
TEST(Aggregation, RowAtATimeTotalsEqualBlockByBlockSums) {
    std::vector<float> v(37 * 29);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::sin(static_cast<float>(i)) * 1000.0f;
    const BorderedGrid in = bordered(37, 29, v);
    for (const int f : {2, 3, 5}) {
        const BorderedGrid mean = aggregateBlocks(in, f, AggregationOutput::Mean);
        for (int j = 1; j <= 29 / f; ++j)
            for (int i = 1; i <= 37 / f; ++i) {
                float total = 0.0f;
                for (int r = f * (j - 1) + 1; r <= f * j; ++r)
                    for (int c = f * (i - 1) + 1; c <= f * i; ++c) total += in(c, r);
                // The division is in float, and only the rounding to four decimals is in double.
                // nearbyint sends halves to the even digit in the default rounding mode.
                const float want = static_cast<float>(
                    std::nearbyint(static_cast<double>(total / static_cast<float>(f * f)) * 1e4) /
                    1e4);
                ASSERT_EQ(bitsOf(mean(i, j)), bitsOf(want));
            }
    }
}

TEST_F(Geometry, AggregationRunExtentFactorsAndRefusals) {
    std::vector<float> v(14, 1.0f);
    v[0] = 999999;
    image("dem", 7, 2, v, 1, 999999, 5000, 4980, 1070, 1000);
    // The factor's text is rounded with halves to even: 3.5 becomes 4, more than the 2 rows, and
    // 2.5 becomes 2.
    AggregationOptions o{"dem", "agg", "3.5", AggregationOutput::Mean};
    EXPECT_FALSE(runAggregation(o));  // 4 > 2 rows
    EXPECT_EQ(texts(), std::vector<std::string>{
                           "Aggregation factor must not be greater than the number of rows or "
                           "columns."});
    o.factorText = "2.5";
    host.clear();
    ASSERT_TRUE(runAggregation(o));
    // Factor 2 makes three blocks of the seven columns. The seventh is dropped, and east moves
    // from 1070 to 1060. The first block averages 999999 with three ones as ordinary numbers:
    // 1000002 / 4 = 250000.5.
    EXPECT_EQ(header("agg"),
              "min:\t1\r\nmax:\t250000.5\r\nnorth:\t5000\r\nsouth:\t4980\r\neast:\t1060\r\n"
              "west:\t1000\r\ncols:\t3\r\nrows:\t1\r\ndata type:\tfloat\r\n");
    EXPECT_FALSE(exists("tmpFile9963.dep"));
    AggregationOptions pattern{"dem", "pat", "2", AggregationOutput::Pattern};
    ASSERT_TRUE(runAggregation(pattern));
    // A pattern keeps the input's size, so all 14 cells and the east edge of 1070 stay.
    EXPECT_EQ(cells("pat").size(), 14u);
    EXPECT_NE(header("pat").find("east:\t1070"), std::string::npos);

    const struct {
        const char* factor;
        const char* text;
        const char* title;
        MessageIcon icon;
    } refusals[] = {
        {"x", "Invalid aggregation factor.", "KUV", MessageIcon::None},
        {"40000", "Invalid aggregation factor.", "KUV", MessageIcon::None},
        {"1", "Aggregation factor must be greater than or equal to 2.", "An Error has Occurred",
         MessageIcon::Exclamation},
    };
    // A factor that cannot be used at all, like x or 40000, gets the plain title without an icon,
    // while a readable 1 gets the error title and the exclamation. 40000 must give the invalid
    // message, not the one about rows and columns.
    for (const auto& r : refusals) {
        host.clear();
        AggregationOptions bad{"dem", "bad", r.factor, AggregationOutput::Mean};
        EXPECT_FALSE(runAggregation(bad));
        ASSERT_EQ(texts(), std::vector<std::string>{r.text});
        EXPECT_EQ(host.messages[0].title, r.title);
        EXPECT_EQ(host.messages[0].icon, r.icon);
    }
    EXPECT_FALSE(exists("bad.dep"));
}

// ---- Resample ----

ImageHeader headerOf(int cols, int rows, double north, double south, double east, double west) {
    ImageHeader h;
    h.cols = cols, h.rows = rows, h.north = north, h.south = south, h.east = east, h.west = west;
    return h;
}

TEST(Resample, OntoItselfOutsideAndTheTrueGeometry) {
    std::vector<float> v(12);
    std::iota(v.begin(), v.end(), 1.0f);
    const BorderedGrid src = bordered(4, 3, v);
    const ImageHeader h = headerOf(4, 3, 30, 0, 40, 0);
    for (const ResampleMethod m :
         {ResampleMethod::Nearest, ResampleMethod::Bilinear, ResampleMethod::Cubic}) {
        // The destination starts at -1, a value the source does not hold, so a cell the resampling
        // skipped would show. On identical grids each destination centre falls on a source centre,
        // and all three methods must return the source value exactly.
        BorderedGrid dst = bordered(4, 3, std::vector<float>(12, -1.0f));
        resampleGrid(src, h, dst, h, m);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c) EXPECT_EQ(dst(c, r), src(c, r)) << static_cast<int>(m);
    }
    // Wholly outside: kept.
    BorderedGrid away = bordered(2, 2, {5, 6, 7, 8});
    resampleGrid(src, h, away, headerOf(2, 2, 300, 200, 300, 200), ResampleMethod::Bilinear);
    EXPECT_EQ(away(2, 2), 8.0f);
    // 10 destination columns over 100 source columns: column 9 samples 94.5,
    // which rounds to the even 94.
    std::vector<float> ramp(100);
    std::iota(ramp.begin(), ramp.end(), 0.0f);
    const BorderedGrid wide = bordered(100, 1, ramp);
    BorderedGrid coarse = bordered(10, 1, std::vector<float>(10, -1.0f));
    resampleGrid(wide, headerOf(100, 1, 1, 0, 100, 0), coarse, headerOf(10, 1, 1, 0, 100, 0),
                 ResampleMethod::Nearest);
    EXPECT_EQ(coarse(10, 1), 94.0f);
    EXPECT_EQ(coarse(1, 1), 4.0f);  // 4.5 to the even 4
    BorderedGrid lin = bordered(10, 1, std::vector<float>(10, -1.0f));
    resampleGrid(wide, headerOf(100, 1, 1, 0, 100, 0), lin, headerOf(10, 1, 1, 0, 100, 0),
                 ResampleMethod::Bilinear);
    // Position 94.5 lies midway between columns 94 and 95, so the linear blend gives 94.5 where
    // the nearest method had to choose 94.
    EXPECT_EQ(lin(10, 1), 94.5f);
}

// Nearest neighbour cell by cell: the centre, the extent test, the position
// and its half-even rounding and clamping.
TEST(Resample, NearestEqualsACellByCellTranscription) {
    // Source cells are 10 by 10. The four destinations reach beyond the source, lie within it,
    // equal it, and halve its cells.
    std::vector<float> v(37 * 23);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i) * 0.5f;
    const BorderedGrid src = bordered(37, 23, v);
    const ImageHeader s = headerOf(37, 23, 230, 0, 370, 0);
    const ImageHeader dests[] = {
        headerOf(50, 40, 250, -20, 400, -5), headerOf(11, 7, 180, 30, 200, 15),
        headerOf(37, 23, 230, 0, 370, 0), headerOf(74, 46, 230, 0, 370, 0)};
    for (const ImageHeader& d : dests) {
        BorderedGrid out = bordered(d.cols, d.rows, std::vector<float>(d.cols * d.rows, -1.0f));
        resampleGrid(src, s, out, d, ResampleMethod::Nearest);
        const double scx = 370.0 / 37, scy = 230.0 / 23;
        const double dcx = (d.east - d.west) / d.cols, dcy = (d.north - d.south) / d.rows;
        for (int i = 0; i < d.rows; ++i)
            for (int j = 0; j < d.cols; ++j) {
                // Whether a cell is written depends on its centre, with the source's edges
                // included. In the first destination cells are 8.1 wide from -5, so the first
                // column's centre is at -0.95 and keeps -1, while the second's, at 7.15, is
                // written.
                const double x = d.west + dcx * (j + 0.5), y = d.north - dcy * (i + 0.5);
                float want = -1.0f;
                if (x >= 0 && x <= 370 && y >= 0 && y <= 230) {
                    // Positions count from 0 at the centre of the first source cell, hence the -
                    // 0.5 after scaling. In the halved grid, column 1 gives 1.5 * 0.5 - 0.5 =
                    // 0.25, source column 0. Keep this form of the sum: deriving px from x could
                    // round differently and tip a position near a half to the other cell.
                    const double px = (d.west - 0) / scx + (j + 0.5) * (dcx / scx) - 0.5;
                    const double py = (230 - d.north) / scy + (i + 0.5) * (dcy / scy) - 0.5;
                    // A centre exactly on the east edge gives 36.5, which rounds to the even 36,
                    // the last column. The clamp keeps the index valid if rounding errors push a
                    // position past that.
                    const int c = std::clamp(static_cast<int>(std::nearbyint(px)), 0, 36);
                    const int r = std::clamp(static_cast<int>(std::nearbyint(py)), 0, 22);
                    want = src(c + 1, r + 1);
                }
                ASSERT_EQ(bitsOf(out(j + 1, i + 1)), bitsOf(want)) << j << " " << i;
            }
    }
}

TEST(Resample, ConstantSourcesStayConstantAndMarkersAreReplaced) {
    const BorderedGrid flat = bordered(5, 4, std::vector<float>(20, 42.0f));
    const ImageHeader s = headerOf(5, 4, 40, 0, 50, 0);
    const ImageHeader d = headerOf(7, 6, 40, 0, 50, 0);
    for (const ResampleMethod m : {ResampleMethod::Bilinear, ResampleMethod::Cubic}) {
        BorderedGrid dst = bordered(7, 6, std::vector<float>(42, 0.0f));
        resampleGrid(flat, s, dst, d, m);
        // The weights of a blend add up to 1 apart from rounding, so a constant source gives the
        // constant back. This includes the cells near the edge, where the ring's 999999 must not
        // leak in; hence a tolerance and not exact equality.
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 7; ++c) ASSERT_NEAR(dst(c, r), 42.0f, 1e-4f);
    }
    std::vector<float> marked(20, 42.0f);
    // Index 7 is column 3, row 2 of the five columns. The nearest method copies the marker like
    // any value.
    marked[7] = 999999;
    const BorderedGrid m = bordered(5, 4, marked);
    BorderedGrid nn = bordered(5, 4, std::vector<float>(20, 0.0f));
    resampleGrid(m, s, nn, s, ResampleMethod::Nearest);
    EXPECT_EQ(nn(3, 2), 999999.0f);
    // A block that holds the marker takes the nearest cell's value instead.
    const BorderedGrid pair = bordered(2, 1, {42, 999999});
    // The one destination cell has its centre at 7.5, a quarter of the way from the first source
    // centre to the second. Blending the marker in linearly would give 42 * 0.75 + 999999 * 0.25,
    // about 250031; the nearest cell holds 42.
    const ImageHeader ps = headerOf(2, 1, 10, 0, 20, 0), pd = headerOf(1, 1, 10, 0, 15, 0);
    BorderedGrid bl = bordered(1, 1, {0});
    resampleGrid(pair, ps, bl, pd, ResampleMethod::Bilinear);
    EXPECT_EQ(bl(1, 1), 42.0f);
    BorderedGrid cu = bordered(1, 1, {0});
    resampleGrid(pair, ps, cu, pd, ResampleMethod::Cubic);
    EXPECT_NEAR(cu(1, 1), 42.0f, 1e-4f);
}

TEST_F(Geometry, ResampleRunWritesIntoTheDestinationAndRefuses) {
    // Both images cover the same square, so each source cell fills two by two destination cells.
    // The result goes into the destination image itself, whose header then shows the new range 1
    // to 4 in place of 0 and 0.
    image("src", 2, 2, {1, 2, 3, 4}, 1, 4, 20, 0, 20, 0);
    image("dst", 4, 4, std::vector<float>(16, 0.0f), 0, 0, 20, 0, 20, 0);
    ResampleOptions o{"src", "dst", ResampleMethod::Nearest};
    ASSERT_TRUE(runResample(o));
    EXPECT_EQ(cells("dst"), (std::vector<float>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    EXPECT_EQ(header("dst").substr(0, 26), "min:     1\r\nmax:     4\r\nno");
    EXPECT_FALSE(exists("tmp"));
    // North equals south, so the cell height is 0. The data file has the 16 bytes that 2 by 2
    // floats need, which leaves the header as the only reason to refuse.
    test::writeHeaderFile(dir / "flat.dep", 2, 2, 10, 10, 20, 0);
    test::writeTextFile(dir / "flat.kuv", std::string(16, '\0'));
    const struct {
        const char *src, *dst, *text;
        // The expected emptiedBox: 1 when the source was not found, 2 when the destination was
        // not, and 0 for refusals that point at neither name.
        int emptied;
    } refusals[] = {
        {" ", "dst", "Image name not specified.", 0},
        {"none", "dst", "File does not exist.", 1},
        {"src", "none", "File does not exist.", 2},
        {"flat", "dst", "The DEM's header gives no cell size above 0.", 0},
    };
    const std::string before = header("dst");
    for (const auto& r : refusals) {
        host.clear();
        ResampleOptions bad{r.src, r.dst, ResampleMethod::Cubic};
        EXPECT_FALSE(runResample(bad));
        EXPECT_EQ(texts(), std::vector<std::string>{r.text});
        EXPECT_EQ(bad.emptiedBox, r.emptied);
    }
    // Checked after all refusals together: none of them may have rewritten the destination's
    // header.
    EXPECT_EQ(header("dst"), before);
}

// ---- Headers that make no grid ----

// Rotate, Pixel Aggregation and Resample pass an image's grid on to what
// they write, and Crop compares its edges: a header whose edges make no
// grid is refused before the dialog hides, naming the header, and nothing
// is written.
TEST_F(Geometry, HeadersThatMakeNoGridAreRefusedByTheGridTools) {
    image("good", 4, 4, std::vector<float>(16, 1.0f), 1, 1, 40, 0, 40, 0);
    // The fault text names the first edge found wrong and its value. A NaN makes every ordering
    // comparison false, so a check for finite numbers is needed besides the ones on order.
    const struct {
        const char* what;
        double north, south, east, west;
        const char* fault;
    } headers[] = {
        {"north below south", 0, 40, 40, 0, "north (0) is not above south (40)."},
        {"east equal to west", 40, 0, 40, 40, "east (40) is not above west (40)."},
        {"north NaN", std::nan(""), 0, 40, 0, "north (NaN) is not a finite number."},
        {"west inf", 40, 0, 40, std::numeric_limits<double>::infinity(),
         "west (Infinity) is not a finite number."},
    };
    for (const auto& h : headers) {
        SCOPED_TRACE(h.what);
        test::writeHeaderFile(dir / "bad.dep", 4, 4, h.north, h.south, h.east, h.west, 1, 1);
        // 64 bytes are the 16 floats that a 4 by 4 header promises, so only the edges are at
        // fault.
        test::writeTextFile(dir / "bad.kuv", std::string(64, '\0'));
        const std::string message =
            "The header of " + (dir / "bad.dep").string() + " cannot be used: " + h.fault;
        const auto before = files();
        // Demands a false return, exactly one message, and a folder equal to the snapshot taken
        // after the bad image was written. SCOPED_TRACE adds the tool to the header's name in a
        // failure report.
        const auto expectRefused = [&](const char* tool, const std::function<bool()>& run) {
            SCOPED_TRACE(tool);
            host.clear();
            EXPECT_FALSE(run());
            EXPECT_EQ(texts(), std::vector<std::string>{message});
            EXPECT_EQ(files(), before);
        };
        // Passes the callback explicitly, because a run function handed over as a pointer loses
        // its default arguments. Each tool must return without calling it, which shows that the
        // refusal came before acceptance.
        const auto refusedBefore = [](auto& options, auto run) {
            bool accepted = false;
            const bool ok = run(options, [&] { accepted = true; });
            EXPECT_FALSE(accepted);
            return ok;
        };
        TransformOptions rotate{"bad", "out", TransformKind::Rotate90CW};
        expectRefused("rotate", [&] { return refusedBefore(rotate, runTransform); });
        AggregationOptions aggregate{"bad", "out", "2", AggregationOutput::Mean};
        expectRefused("aggregation", [&] { return refusedBefore(aggregate, runAggregation); });
        // The faulty header is tried in both roles, as destination here and as source next,
        // because the run takes edges from each of them.
        ResampleOptions onto{"good", "bad", ResampleMethod::Nearest};
        expectRefused("resample onto", [&] { return refusedBefore(onto, runResample); });
        ResampleOptions from{"bad", "good", ResampleMethod::Nearest};
        // (east equal to west has no cell size, which the source check says first)
        if (h.east != h.west)
            expectRefused("resample from", [&] { return refusedBefore(from, runResample); });
        // The same for crop: first the sub-region's header is bad, then the input's.
        SubregionOptions crop{"good", "bad", "out"};
        expectRefused("crop to", [&] { return refusedBefore(crop, runSubregion); });
        SubregionOptions cropOf{"bad", "good", "out"};
        expectRefused("crop of", [&] { return refusedBefore(cropOf, runSubregion); });
    }
}

// A sub-region whose north is NaN was taken for inside the image and cast
// to a row number; its header is refused before the edges are compared,
// and finite edges outside the image keep their own message.
TEST_F(Geometry, CropRefusesASubregionWithANaNNorthBeforeComparingEdges) {
    image("dem", 4, 4, std::vector<float>(16, 1.0f), 1, 1, 40, 0, 40, 0);
    // Written out by hand so that the file holds the word nan in lower case; the message still
    // spells it NaN.
    test::writeTextFile(dir / "sub.dep",
                        "min:\t0\r\nmax:\t0\r\nnorth:\tnan\r\nsouth:\t10\r\neast:\t30\r\n"
                        "west:\t10\r\ncols:\t1\r\nrows:\t1\r\ndata type:\tfloat\r\n");
    SubregionOptions o{"dem", "sub", "out"};
    bool accepted = false;
    EXPECT_FALSE(runSubregion(o, [&] { accepted = true; }));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(texts(), std::vector<std::string>{"The header of " + (dir / "sub.dep").string() +
                                                " cannot be used: north (NaN) is not a finite "
                                                "number."});
    EXPECT_FALSE(exists("out.dep"));
    // The north of 50 is finite but above the image's 40, so the header itself passes and the
    // comparison of edges refuses it.
    test::writeHeaderFile(dir / "sub.dep", 1, 1, 50, 10, 30, 10);
    host.clear();
    EXPECT_FALSE(runSubregion(o));
    EXPECT_EQ(texts(), std::vector<std::string>{"Sub-region outside image bounds."});
}

// The crop's range is that of its cells, also beyond 9999999.
TEST_F(Geometry, CropTakesItsRangeFromItsCells) {
    // Cuts the header before its north line, which leaves the min and max lines.
    const auto rangeLines = [](const std::string& h) { return h.substr(0, h.find("north")); };
    image("big", 2, 2, {1e20f, 2e20f, 3e20f, 4e20f}, 1e20f, 4e20f, 20, 0, 20, 0);
    SubregionOptions o{"big", "big", "out"};
    ASSERT_TRUE(runSubregion(o));
    EXPECT_EQ(rangeLines(header("out")), "min:      1E+20\r\nmax:      4E+20\r\n");
    // The only number is -1e20 and the other cell is NaN, which must not count. The maximum has to
    // come down to -1e20, and a search that started at -9999999 and only moved up would miss it.
    image("low", 2, 1, {-1e20f, std::nanf("")}, -1e20f, -1e20f, 10, 0, 20, 0);
    SubregionOptions low{"low", "low", "out"};
    ASSERT_TRUE(runSubregion(low));
    EXPECT_EQ(rangeLines(header("out")), "min:      -1E+20\r\nmax:      -1E+20\r\n");
    // With no number at all the range stays reversed, the minimum at 9999999 and the maximum at
    // -9999999, and the crop still succeeds.
    image("none", 1, 1, {std::nanf("")}, 0, 0, 10, 0, 10, 0);
    SubregionOptions none{"none", "none", "out"};
    ASSERT_TRUE(runSubregion(none));
    EXPECT_EQ(rangeLines(header("out")), "min:      9999999\r\nmax:      -9999999\r\n");
}

// A header range is never infinite: a window holding +inf or -inf is
// refused by name, and one beside such cells is cropped as before.
TEST_F(Geometry, CropRefusesAWindowHoldingAnInfiniteCell) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v(16);
    std::iota(v.begin(), v.end(), 1.0f);
    v[0] = inf;    // the north-west cell
    v[15] = -inf;  // the south-east cell
    image("dem", 4, 4, v, -inf, inf, 40, 0, 40, 0);
    // The centre window takes rows and columns 2 and 3, the cells 6, 7, 10 and 11. The other two
    // windows each reach one corner and so hold one infinite cell.
    test::writeHeaderFile(dir / "centre.dep", 1, 1, 30, 10, 30, 10);
    test::writeHeaderFile(dir / "northwest.dep", 1, 1, 40, 20, 20, 0);
    test::writeHeaderFile(dir / "southeast.dep", 1, 1, 20, 0, 40, 20);
    SubregionOptions centre{"dem", "centre", "out"};
    // Also leaves an output behind, which the refused runs below must not touch. The header's
    // infinite range does no harm, because the crop works out its own.
    ASSERT_TRUE(runSubregion(centre));
    EXPECT_EQ(header("out").substr(0, header("out").find("north")),
              "min:      6\r\nmax:      11\r\n");
    const auto before = files();
    const std::string old = header("out");
    for (const char* window : {"northwest", "southeast"}) {
        host.clear();
        SubregionOptions o{"dem", window, "out"};
        bool accepted = false;
        EXPECT_FALSE(runSubregion(o, [&] { accepted = true; })) << window;
        // Unlike the header refusals, this one comes after acceptance. The run must still take its
        // status line down and leave the earlier output and the folder as they were.
        EXPECT_TRUE(accepted) << window;
        EXPECT_EQ(texts(), std::vector<std::string>{"The sub-region holds cells of the input "
                                                    "image that are infinite and cannot be "
                                                    "processed."})
            << window;
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(header("out"), old) << window;
        EXPECT_EQ(files(), before) << window;
        EXPECT_FALSE(host.statusVisible());
    }
}

}  // namespace
}  // namespace kuv
