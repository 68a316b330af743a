// The device drawing of an image window, through the recording device.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "device_window_fixture.h"
#include "display/colour_mapping.h"
#include "display/device_drawing.h"
#include "display/post_image.h"
#include "display/recording_device.h"
#include "host/recording_host.h"
#include "raster/message_texts.h"
#include "support/test_support.h"

namespace kuv {
namespace {

using Op = RecordingDevice::Op;
using test::FakeDeviceWindow;
using test::Feature;

// Gives each test its own temporary directory, a recording host in place of the real one, and an
// index palette. The order of the members matters: scope refers to rec, so rec must be built
// before it and outlive it.
struct DrawingTest : ::testing::Test {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope{rec};
    std::filesystem::path palette;

    void SetUp() override {
        // The program folder is the temporary directory, so a KUV_settings file a test writes
        // there is the one that gets read.
        rec.setProgramFolder(dir.path());
        palette = dir / "index.plt";
        // Eleven entries give n = 10. The expected colours show entry k as (k, 255 - k, 100), so a
        // brush colour tells which entry was chosen.
        test::writeIndexPalette(palette, 11);
    }

    // The calls after the bitmap transfer.
    static std::vector<RecordingDevice::Call> afterBitmap(const RecordingDevice& d) {
        std::vector<RecordingDevice::Call> out;
        bool seen = false;
        for (const auto& c : d.calls) {
            // The flag is tested before it is set, which leaves EndBitmap itself out of the
            // result. A device that never saw EndBitmap gives an empty list too, so callers first
            // assert that the drawing succeeded.
            if (seen) out.push_back(c);
            if (c.op == Op::EndBitmap) seen = true;
        }
        return out;
    }
    // Reduces calls to their kinds, so that a whole drawing sequence can be compared in one line,
    // order included.
    static std::vector<Op> ops(const std::vector<RecordingDevice::Call>& calls) {
        std::vector<Op> out;
        for (const auto& c : calls) out.push_back(c.op);
        return out;
    }
};

TEST_F(DrawingTest, BitmapLandsOnTheScaledRectangleInStripsThatMeet) {
    struct Case {
        double scale, offX, offY;
        int x, y, w, h;
    };
    // Position and size are each rounded on their own, halves to even. At scale 1.95 the height is
    // 19.5 and becomes 20, although the bottom edge 2344.5 would round to 2344 and leave only 19.
    // Offsets 0.5 and 1.5 become 0 and 2.
    for (const Case& k :
         {Case{1.95, 600, 2325, 600, 2325, 39, 20}, Case{0.5, 0.5, 1.5, 0, 2, 10, 5},
          Case{3, 10, 20, 10, 20, 60, 30}, Case{1, 0, 0, 0, 0, 20, 10}}) {
        FakeDeviceWindow win(20, 10);
        RecordingDevice dev;
        // Room for three rows of 20 pixels, 180 bytes, so ten rows need three full strips and one
        // of a single row.
        dev.stripLimit = 3 * static_cast<std::size_t>(dibRowBytes(20));
        ASSERT_TRUE(
            drawWindowOnDevice(win, dev, win.geometry(), k.scale, k.offX, k.offY, 1, false));
        EXPECT_EQ(dev.placement.x, k.x);
        EXPECT_EQ(dev.placement.y, k.y);
        EXPECT_EQ(dev.placement.width, k.w) << k.scale;
        EXPECT_EQ(dev.placement.height, k.h) << k.scale;
        EXPECT_EQ(dev.placement.cols, 20);
        EXPECT_EQ(dev.placement.rows, 10);
        const auto strips = dev.of(Op::Strip);
        ASSERT_EQ(strips.size(), 4u);  // rows 7-9, 4-6, 1-3, 0
        // The strips arrive from the south up. In a strip's record points[0] holds its first and
        // last row and points[1] its top and bottom edge; each strip must end where the one before
        // it began, which rules out gaps and overlaps.
        int expectLast = 9, expectBottom = k.y + k.h;
        for (const auto& s : strips) {
            EXPECT_EQ(s.points[0].y, expectLast);
            EXPECT_EQ(s.points[1].y, expectBottom);
            expectLast = s.points[0].x - 1;
            expectBottom = s.points[1].x;
        }
        EXPECT_EQ(expectLast, -1);
        EXPECT_EQ(expectBottom, k.y);  // the northern strip starts at the top edge
        EXPECT_LE(dev.largestStrip, dev.stripLimit);
        // The strips put together are the picture, bottom-up.
        std::vector<std::uint8_t> expect(dev.bitmapStride * 10, 0);
        // Row 9, the southernmost, goes to offset 0, and the buffer starts as zeros so that
        // padding bytes are compared too.
        for (int r = 0; r < 10; ++r)
            test::pictureRow(r, 20,
                             expect.data() + static_cast<std::size_t>(9 - r) * dev.bitmapStride);
        EXPECT_EQ(dev.bitmap, expect);
    }
}

TEST_F(DrawingTest, FailedPictureOrTransferDrawsNothingFurther) {
    // The first round makes the picture fail, the second the device's acceptance of the bitmap.
    // The grid and the scale bar are switched on, so a drawing that carried on would create a pen.
    for (int failing = 0; failing < 2; ++failing) {
        FakeDeviceWindow win(8, 8);
        win.st.chkHSTag = "1";
        win.st.chkScalebarTag = "10";
        win.st.listFillTag = "0";
        win.st.listPointSizeTag = "0";
        win.st.chkScalebar = 1;
        RecordingDevice dev;
        if (failing == 0)
            win.pictureFails = true;
        else
            dev.acceptBitmap = false;
        EXPECT_FALSE(drawWindowOnDevice(win, dev, win.geometry(), 1, 0, 0, 2, true));
        EXPECT_TRUE(dev.of(Op::CreatePen).empty());
        EXPECT_TRUE(dev.of(Op::Strip).empty());
    }
}

TEST_F(DrawingTest, StripsOfTheWholeImagePictureEqualTheWholeArray) {
    // Equalisation counts every cell once, whatever band is asked for.
    const auto header = dir / "dem.dep";
    std::vector<float> values;
    // Multiplying by 37 modulo 50 scatters the values over the rows, so each band has a different
    // mix and a table made from one band alone would not match that of the whole image.
    for (int i = 0; i < 7 * 9; ++i) values.push_back(static_cast<float>((i * 37) % 50));
    test::writeImageFile(header, 7, 9, values, 10.0);
    PaletteColours pal;
    ASSERT_TRUE(createPalette(pal, palette).ok);
    for (ColourMapping mapping : {ColourMapping::Equalised, ColourMapping::Scaled}) {
        PostImageInput in;
        in.dataPath = dir / "dem.kuv";
        in.cols = 7;
        in.rows = 9;
        in.mapping = mapping;
        in.min = 0;
        in.max = 50;
        in.palette = &pal;
        in.n = 10;
        const std::size_t stride = postImageStride(7);
        std::vector<std::uint8_t> whole(stride * 9, 0), strips(stride * 9, 0);
        ASSERT_TRUE(postImage(in, whole.data(), stride));
        PostImageStrips s;
        ASSERT_TRUE(s.open(in));
        // Bands of four rows from the bottom: 5 to 8, 1 to 4, then row 0 alone, where max() keeps
        // r0 from going negative. A band ending at row r1 starts at (8 - r1) strides, as the array
        // is bottom-up.
        for (int r1 = 8; r1 >= 0; r1 -= 4) {
            const int r0 = std::max(0, r1 - 3);
            ASSERT_TRUE(
                s.rows(r0, r1, strips.data() + static_cast<std::size_t>(8 - r1) * stride, stride));
        }
        EXPECT_EQ(strips, whole);
    }
}

TEST(DeviceNumbers, ColourIndexWidthsAndEntries) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Index {
        double v, lo, hi;
        int n, expect;
    };
    // A layer whose features share one value has equal minimum and maximum. Its upper end is taken
    // from displayMaxValue(), and the value must land on entry 0.
    VectorFileHeader flat{5, 5, 0, 0, 0, 0};
    // Values outside the range are held to its ends and NaN takes entry 0. Halves go to even: 5 of
    // 10 with n = 255 is 127.5 and gives 128, and 2.5 gives 2.
    for (const Index& k : {Index{5, 5, flat.displayMaxValue(), 10, 0}, Index{-3, 0, 10, 10, 0},
                           Index{13, 0, 10, 10, 10}, Index{nan, 0, 10, 10, 0},
                           Index{5, 0, 10, 255, 128}, Index{2.5, 0, 10, 10, 2}})
        EXPECT_EQ(featureColourIndex(k.v, k.lo, k.hi, k.n), k.expect) << k.v;
    struct Width {
        double v;
        int expect;
    };
    // Widths run linearly from 1 at the minimum to 6 at the maximum: 150 is halfway, 3.5, and
    // rounds to 4. Values beyond either end are held there.
    for (const Width& k :
         {Width{100, 1}, Width{200, 6}, Width{150, 4}, Width{-1000, 1}, Width{1e6, 6}})
        EXPECT_EQ(useValuesWidth(k.v, 100, 200), k.expect) << k.v;
    struct Entry {
        const char* text;
        int expect;
    };
    // Text that is no number, or a number outside 0 to 255, falls back to width 1 and is not
    // clamped: "300" gives 1, not 255. "0" is accepted as it stands, and "2.5" rounds to 2.
    for (const Entry& k : {Entry{"3", 3}, Entry{"", 1}, Entry{"abc", 1}, Entry{"300", 1},
                           Entry{"2.5", 2}, Entry{"-4", 1}, Entry{"255.4", 255}, Entry{"0", 0}})
        EXPECT_EQ(layerLineWidth(k.text), k.expect) << k.text;
    EXPECT_TRUE(isUseValuesWidth("use values"));
    // The match is exact, capital letters included.
    EXPECT_FALSE(isUseValuesWidth("Use values"));
    EXPECT_DOUBLE_EQ(layerPointSize("0.5"), 0.5);
    EXPECT_DOUBLE_EQ(layerPointSize("big"), 1.0);
}

TEST_F(DrawingTest, PointsInsideTheImageOnlyAtTheirCellCentres) {
    struct Case {
        int c, r;
        bool drawn;
    };
    // Points in the outermost ring of cells are left out: of 20 columns and 10 rows only columns 1
    // to 18 and rows 1 to 8 draw. The cases sit on both sides of that limit.
    for (const Case& k :
         {Case{0, 5, false}, Case{19, 5, false}, Case{5, 0, false}, Case{5, 9, false},
          Case{1, 1, true}, Case{18, 8, true}, Case{5, 5, true}}) {
        FakeDeviceWindow win(20, 10);
        const auto vtr = dir / "pt.vtr";
        // Cells are 10 units wide and north is at 100, so the centre of column c is (c + 0.5) * 10
        // and rows count downwards from 100.
        test::writeLayer(vtr, {Feature{5, {{(k.c + 0.5) * 10, 100 - (k.r + 0.5) * 10}}}}, 0, 10,
                         100, 200);
        win.addLayer(vtr, palette, false, "2", "1");
        RecordingDevice dev;
        ASSERT_TRUE(drawWindowOnDevice(win, dev, win.geometry(), 4, 0, 0, 1, false));
        const auto ellipses = dev.of(Op::Ellipse);
        ASSERT_EQ(ellipses.size(), k.drawn ? 1u : 0u) << k.c << "," << k.r;
        if (!k.drawn) continue;
        const auto& e = ellipses[0];
        // The middle of the ellipse's box must be the middle of the cell: at scale 4 column 5
        // covers 20 to 24 and its centre is 22.
        EXPECT_EQ((e.points[0].x + e.points[1].x) / 2, 4 * k.c + 2);
        EXPECT_EQ((e.points[0].y + e.points[1].y) / 2, 4 * k.r + 2);
        // Point size 1 is a radius in cells, so the box is 2 * 1 * 4 = 8 device pixels wide.
        EXPECT_EQ(e.points[1].x - e.points[0].x, 8);  // radius 1 cell
        // A black outline of the layer width, a brush of the value's colour.
        const auto pens = dev.of(Op::CreatePen);
        ASSERT_EQ(pens.size(), 1u);
        EXPECT_EQ(pens[0].width, 2);
        EXPECT_EQ(pens[0].colour, (DeviceColour{0, 0, 0}));
        // Value 5 in the layer's range 0 to 10 selects entry 5 of n = 10.
        EXPECT_EQ(dev.of(Op::CreateBrush)[0].colour, (DeviceColour{5, 250, 100}));
        // Each pen and brush created has been deleted again and the default ones are back in
        // place, so nothing carries over to later drawing.
        EXPECT_TRUE(dev.liveObjects().empty());
        EXPECT_EQ(dev.currentPen(), DrawDevice::kDefaultPen);
        EXPECT_EQ(dev.currentBrush(), DrawDevice::kDefaultBrush);
    }
}

TEST_F(DrawingTest, ALineLeavingTheImageResumesFromTheOutsideVertex) {
    FakeDeviceWindow win(20, 10);
    const auto vtr = dir / "line.vtr";
    // A inside, B beyond the east edge, C and D inside; a vertex on the
    // edge itself counts as on the image.
    test::writeLayer(vtr, {Feature{10, {{15, 15}, {260, 55}, {195, 55}, {200, 100}}}}, 0, 10, 100,
                     200);
    win.addLayer(vtr, palette, false, "use values");
    RecordingDevice dev;
    ASSERT_TRUE(drawWindowOnDevice(win, dev, win.geometry(), 1, 0, 0, 1, false));
    const auto calls = afterBitmap(dev);
    // A vertex outside the image is reached with MoveTo and one on it with LineTo. So the segment
    // from A out to B is not drawn, while the one from B back in to C is drawn in full, starting
    // beyond the edge.
    EXPECT_EQ(ops(calls), (std::vector<Op>{Op::CreatePen, Op::Select, Op::MoveTo, Op::MoveTo,
                                           Op::LineTo, Op::LineTo, Op::Select, Op::Delete}));
    // The feature's value 10 is the layer's maximum, which gives both the widest line and the last
    // palette entry.
    EXPECT_EQ(calls[0].width, 6);  // "use values" at the top of the range
    EXPECT_EQ(calls[0].colour, (DeviceColour{10, 245, 100}));
    EXPECT_EQ(calls[2].points[0], (DevicePoint{2, 8}));   // 1.5, 8.5 rounded to even
    EXPECT_EQ(calls[3].points[0], (DevicePoint{26, 4}));  // 26, 4.5
    EXPECT_EQ(calls[4].points[0], (DevicePoint{20, 4}));  // 19.5 rounds to 20
    // D lies on the north-east corner, (200, 100), and still counts as on the image, so it is
    // drawn to.
    EXPECT_EQ(calls[5].points[0], (DevicePoint{20, 0}));
}

TEST_F(DrawingTest, PolygonVerticesAreHeldToTheImage) {
    FakeDeviceWindow win(20, 10);
    const auto vtr = dir / "poly.vtr";
    test::writeLayer(vtr, {Feature{0, {{-50, 50}, {250, 150}, {100, -30}, {105, 45}}}}, 0, 10, 100,
                     200);
    win.addLayer(vtr, palette, true, "1");
    RecordingDevice dev;
    ASSERT_TRUE(drawWindowOnDevice(win, dev, win.geometry(), 2, 0, 0, 1, false));
    const auto polys = dev.of(Op::Polygon);
    ASSERT_EQ(polys.size(), 1u);
    // Each coordinate is clamped by itself before scaling by 2: (-50, 50) becomes (0, 50) and
    // lands on (0, 10), and (250, 150) becomes the corner (200, 100) and lands on (40, 0). The
    // vertex (105, 45) is inside and unchanged, giving (21, 11).
    EXPECT_EQ(polys[0].points, (std::vector<DevicePoint>{{0, 10}, {40, 0}, {20, 20}, {21, 11}}));
    EXPECT_EQ(dev.of(Op::CreateBrush)[0].colour, (DeviceColour{0, 255, 100}));
    EXPECT_TRUE(dev.liveObjects().empty());
}

TEST_F(DrawingTest, GridLinesByIndexStrictlyInsideTheExtent) {
    struct Case {
        double east;
        const char* spacing;
        std::size_t vertical;
        int last;
    };
    // With origin 0, spacing 10 and west edge 25 the lines start at 30. An east edge of 120 allows
    // 30 to 110, nine lines; 130 allows ten. A line that would fall on the edge is left out, and a
    // spacing that is zero, negative or not a number gives no lines.
    for (const Case& k : {Case{120, "10", 9, 34}, Case{130, "10", 10, 38}, Case{120, "0", 0, 0},
                          Case{120, "-5", 0, 0}, Case{120, "abc", 0, 0}}) {
        FakeDeviceWindow win(1, 20, 5);
        win.st.west = 25;
        win.st.east = k.east;
        win.st.cols = static_cast<int>((k.east - 25) / 5);
        // The grid settings are carried in these tags: chkHSTag switches it on, chkScalebarTag is
        // the spacing and listVisibleTag the packed colour.
        win.st.chkHSTag = "1";
        win.st.chkScalebarTag = k.spacing;
        win.st.listFillTag = "0";
        win.st.listPointSizeTag = "0";
        win.st.listVisibleTag = "255";
        RecordingDevice dev;
        ASSERT_TRUE(drawWindowOnDevice(win, dev, win.geometry(), 2, 0, 0, 1, false));
        std::vector<int> xs;
        // Twenty rows at scale 2 put the bottom edge at y = 40. Vertical lines end there, while
        // horizontal ones stay strictly inside and never reach it.
        for (const auto& c : dev.of(Op::LineTo))
            if (c.points[0].y == 40) xs.push_back(c.points[0].x);
        EXPECT_EQ(xs.size(), k.vertical) << k.east << " " << k.spacing;
        if (k.vertical == 0) continue;
        EXPECT_EQ(xs.front(), 2);  // x = 30 lies one cell east of the west edge 25
        // For east = 120 the last line is x = 110, which is 17 cells from the west edge, or 34
        // device pixels.
        EXPECT_EQ(xs.back(), k.last);
        for (int x : xs) EXPECT_LT(x, 2 * win.st.cols);  // none on the east edge
        const auto pens = dev.of(Op::CreatePen);
        ASSERT_EQ(pens.size(), 1u);
        EXPECT_EQ(pens[0].width, 0);
        // The text "255" has only its lowest byte set, and that byte is red.
        EXPECT_EQ(pens[0].colour, (DeviceColour{255, 0, 0}));
        EXPECT_TRUE(dev.liveObjects().empty());
    }
}

TEST_F(DrawingTest, ScaleBarBoxBarAndTicks) {
    struct Case {
        bool rectangle;
        const char* divisions;
        double shownCols;
        std::vector<int> ticks;
    };
    // Zero divisions behave as one, with a tick at each end of the bar. Three divisions add ticks
    // at thirds: 35, 45, 55, 65.
    for (const Case& k : {Case{true, "1", 20, {35, 65}}, Case{false, "3", 20, {35, 45, 55, 65}},
                          Case{true, "0", 20, {35, 65}}, Case{true, "1", 5, {35, 65}}}) {
        FakeDeviceWindow win(20, 10);
        win.shownCols = k.shownCols;  // a zoomed window draws the same bar
        win.st.chkScalebar = 1;
        // The bar's length in map units: 30 at a cell size of 10 is 3 cells. lblZeroTag holds the
        // number of divisions.
        win.st.lblUnitsTag = "30";
        win.st.lblZeroTag = k.divisions;
        win.box = {2, 1, 6, 2};  // edges at 2.5, 1.5, 8.5, 3.5 from the image's edges
        RecordingDevice dev;
        ASSERT_TRUE(drawWindowOnDevice(win, dev, win.geometry(), 10, 0, 0, 1, k.rectangle));
        if (k.rectangle) {
            ASSERT_EQ(dev.of(Op::Rectangle).size(), 1u);
            // The box edges are rounded to whole cells, halves to even, before scaling: 2.5, 1.5,
            // 8.5 and 3.5 become 2, 2, 8 and 4, then 20, 20, 80 and 40. Scaling first would give
            // 25 for the left edge.
            EXPECT_EQ(dev.of(Op::Rectangle)[0].points,
                      (std::vector<DevicePoint>{{20, 20}, {80, 40}}));
            EXPECT_TRUE(dev.of(Op::Polygon).empty());
        } else {
            // Without the rectangle option the same box is drawn as a polygon with its four
            // corners given in turn.
            ASSERT_EQ(dev.of(Op::Polygon).size(), 1u);
            EXPECT_EQ(dev.of(Op::Polygon)[0].points,
                      (std::vector<DevicePoint>{{20, 20}, {20, 40}, {80, 40}, {80, 20}}));
        }
        const auto lines = dev.of(Op::LineTo);
        ASSERT_EQ(lines.size(), 1 + k.ticks.size());
        // The bar is centred in the box: the middle is x = 50, y = 30, and half of 30 pixels to
        // either side gives 35 and 65. It is drawn before the ticks, so it is the first LineTo.
        EXPECT_EQ(lines[0].points[0], (DevicePoint{65, 30}));  // the bar, 3 cells long
        for (std::size_t i = 0; i < k.ticks.size(); ++i)
            EXPECT_EQ(lines[1 + i].points[0], (DevicePoint{k.ticks[i], 20}));
        const auto pens = dev.of(Op::CreatePen);
        EXPECT_EQ(pens[0].width, 0);
        EXPECT_EQ(dev.of(Op::CreateBrush)[0].colour, (DeviceColour{255, 255, 255}));
        EXPECT_TRUE(dev.liveObjects().empty());
        EXPECT_EQ(dev.currentPen(), DrawDevice::kDefaultPen);
    }
}

TEST_F(DrawingTest, NoGridNoBarNoLayersGivesTheBitmapAlone) {
    FakeDeviceWindow win(6, 4);
    // "0" switches the grid off; the scale bar and the layers are left as the fixture window has
    // them.
    win.st.chkHSTag = "0";
    RecordingDevice dev;
    ASSERT_TRUE(drawWindowOnDevice(win, dev, win.geometry(), 1, 0, 0, 2, true));
    EXPECT_EQ(ops(afterBitmap(dev)), std::vector<Op>{});
}

TEST_F(DrawingTest, MissingPalettesFallBackToTheDefaultOnceACommand) {
    const auto vtr = dir / "pt.vtr";
    test::writeLayer(vtr, {Feature{10, {{55, 55}}}}, 0, 10, 100, 200);
    const auto fallback = dir / "fallback.plt";
    test::writeIndexPalette(fallback, 3);
    struct Case {
        const char* settingsLine5;  // nullptr: no settings file
        int messages;
        std::string entry;
    };
    for (const Case& k : {Case{fallback.c_str(), 0, fallback.string()},
                          Case{nullptr, 1, (dir / "gone.plt").string()},
                          Case{"/no/such/default.plt", 1, "/no/such/default.plt"}}) {
        // The settings file of the case before must go, or the case without one would still find
        // it.
        std::filesystem::remove(dir / "KUV_settings");
        if (k.settingsLine5)
            test::writeTextFile(dir / "KUV_settings", std::string("a\r\nb\r\nc\r\nd\r\n") +
                                                          k.settingsLine5 + "\r\nf\r\n");
        rec.messages.clear();
        FakeDeviceWindow win(20, 10);
        // A hidden layer and a visible one, both without their palette.
        win.addLayer(vtr, dir / "gone.plt", false, "1", "1", false);
        win.addLayer(vtr, dir / "gone.plt");
        RecordingDevice dev;
        ASSERT_TRUE(drawWindowOnDevice(win, dev, win.geometry(), 1, 0, 0, 1, false));
        int located = 0;
        for (const auto& m : rec.messages)
            if (m.text == "Default palette not located") {
                ++located;
                EXPECT_EQ(m.title, kTitleError);
                EXPECT_EQ(m.icon, MessageIcon::Exclamation);
            }
        EXPECT_EQ(located, k.messages) << (k.settingsLine5 ? k.settingsLine5 : "none");
        EXPECT_EQ(win.settingsOpened, k.messages);
        EXPECT_EQ(win.st.listPalette[0], k.entry);  // the hidden layer too
        EXPECT_EQ(win.st.listPalette[1], k.entry);
        // Both layers are counted, the hidden one included, and also when no default was found.
        EXPECT_EQ(win.palettesLoaded, 2);
        EXPECT_EQ(dev.of(Op::Ellipse).size(), 1u);  // only the visible layer draws
        if (k.messages == 0) {
            // The fallback has three entries, so n = 2, and the value 10 at the top of the range
            // takes entry 2.
            EXPECT_EQ(dev.of(Op::CreateBrush)[0].colour, (DeviceColour{2, 253, 100}));
        }
    }
}

TEST_F(DrawingTest, DamagedOrMissingLayersEndAfterTheFeaturesBeforeThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> tail;
        int messages;
    };
    // A feature is a vertex count, a value and then the coordinates. The tails break this with a
    // negative count, a NaN count, a count far beyond the data, and a count of three with a single
    // vertex present.
    const std::vector<Case> cases{{"minus one", {-1, 3}, 1},
                                  {"not a number", {nan, 3}, 1},
                                  {"a billion", {1e9f, 3, 1, 1}, 1},
                                  {"truncated", {3, 3, 55, 55}, 1},
                                  {"whole", {}, 0}};
    for (const Case& k : cases) {
        auto bytes = test::rawLayer(0, 10, 100, 200);
        // This feature comes before the damage and must still be drawn, whatever follows it.
        test::appendFloats(bytes, {1, 5, 55, 55});  // one good point
        for (float f : k.tail) test::appendFloats(bytes, {f});
        const auto vtr = dir / "damaged.vtr";
        test::writeBytes(vtr, bytes);
        rec.messages.clear();
        FakeDeviceWindow win(20, 10);
        win.addLayer(vtr, palette);
        RecordingDevice dev;
        // A damaged layer does not make the drawing fail: the result is true, and the damage is
        // told only through the host's message.
        ASSERT_TRUE(drawWindowOnDevice(win, dev, win.geometry(), 1, 0, 0, 1, false)) << k.name;
        EXPECT_EQ(dev.of(Op::Ellipse).size(), 1u) << k.name;
        EXPECT_EQ(static_cast<int>(rec.messages.size()), k.messages) << k.name;
        if (k.messages) {
            EXPECT_NE(rec.messages[0].text.find("damaged"), std::string::npos);
        }
    }
    rec.messages.clear();
    FakeDeviceWindow win(20, 10);
    // A layer file that is not there is passed over without a message, unlike one that exists but
    // is damaged.
    win.addLayer(dir / "missing.vtr", palette);
    RecordingDevice dev;
    ASSERT_TRUE(drawWindowOnDevice(win, dev, win.geometry(), 1, 0, 0, 1, false));
    EXPECT_TRUE(afterBitmap(dev).empty());
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(DrawingTest, EveryElementLandsWhereTheBitmapShowsItsCell) {
    // At 4 device pixels a cell, cell (c, r) covers 4c..4c+4 × 4r..4r+4.
    FakeDeviceWindow win(20, 10);
    // The middle of a cell in map units, counted from the north-west, so the cell numbers below
    // can be compared directly with device pixels: cell (5, 3) must land on 5.5 * 4 = 22 and 3.5 *
    // 4 = 14.
    auto centre = [](int c, int r) {
        return std::pair<double, double>{(c + 0.5) * 10, 100 - (r + 0.5) * 10};
    };
    const auto pts = dir / "p.vtr", lines = dir / "l.vtr", polys = dir / "g.vtr";
    test::writeLayer(pts, {Feature{1, {centre(5, 3)}}}, 0, 10, 100, 200);
    test::writeLayer(lines, {Feature{1, {centre(2, 2), centre(7, 4)}}}, 0, 10, 100, 200);
    test::writeLayer(polys, {Feature{1, {centre(9, 2), centre(12, 2), centre(12, 6)}}}, 0, 10, 100,
                     200);
    win.addLayer(pts, palette);
    win.addLayer(lines, palette);
    win.addLayer(polys, palette, true);
    win.st.chkHSTag = "1";
    win.st.chkScalebarTag = "60";
    win.st.listFillTag = "0";
    win.st.listPointSizeTag = "1000";
    RecordingDevice dev;
    ASSERT_TRUE(drawWindowOnDevice(win, dev, win.geometry(), 4, 0, 0, 1, false));
    const auto e = dev.of(Op::Ellipse)[0];
    EXPECT_EQ((e.points[0].x + e.points[1].x) / 2, 22);
    EXPECT_EQ((e.points[0].y + e.points[1].y) / 2, 14);
    // The first LineTo belongs to the line layer, because the layers are drawn before the grid.
    EXPECT_EQ(dev.of(Op::LineTo)[0].points[0], (DevicePoint{30, 18}));
    EXPECT_EQ(dev.of(Op::Polygon)[0].points[0], (DevicePoint{38, 10}));
    // x = 60, 120 and 180 are the edges between columns 5 and 6, 11 and 12,
    // 17 and 18.
    std::vector<int> xs;
    // Keeps the lines that end on the bottom edge, 10 rows * 4 = 40, at a cell boundary, which are
    // the vertical grid lines. x = 60 is 6 cells from the west, so it must be at 24.
    for (const auto& c : dev.of(Op::LineTo))
        if (c.points[0].y == 40 && c.points[0].x % 4 == 0) xs.push_back(c.points[0].x);
    EXPECT_EQ(xs, (std::vector<int>{24, 48, 72}));
}

}  // namespace
}  // namespace kuv
