// The overlay layers of an image window and their drawing rules: the list
// operations and their text forms, the screen's placement of vertices at
// full view, zoomed and panned, colours, widths and point radii, and the
// standalone view's size and colours.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device_window_fixture.h"
#include "display/device_drawing.h"
#include "display/overlay_layers.h"
#include "display/recording_device.h"
#include "display/vector_display.h"
#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv {
namespace {

using Op = RecordingDevice::Op;
using test::FakeDeviceWindow;
using test::Feature;

// The paths are plain text to the list tests that use this; no such files are written for them.
NewLayer layerOf(const std::string& path, const std::string& width = "1", bool fill = false) {
    return {path, "/p/palettes/bw.plt", width, "1", fill};
}

TEST(OverlayLists, AddingALayerGivesTheSixListsOneItemEach) {
    ImageWindowState st;
    appendLayer(st, layerOf("/wd/roads.vtr", "2", true));
    // "thick" gives no width, and that is stored as an empty text instead of being skipped. The
    // layer still has an item in the width list, so equal indices go on meaning the same layer.
    appendLayer(
        st, {"/wd/rivers.vtr", "/p/x.plt", lineWidthText(displayLineWidth("thick")), "0.5", false});
    EXPECT_EQ(st.listVecOverlay, (std::vector<std::string>{"/wd/roads.vtr", "/wd/rivers.vtr"}));
    EXPECT_EQ(st.listPalette.size(), 2u);
    EXPECT_EQ(st.listLineWidth, (std::vector<std::string>{"2", ""}));
    EXPECT_EQ(st.listVisible, (std::vector<std::string>{"true", "true"}));
    EXPECT_EQ(st.listPointSize, (std::vector<std::string>{"1", "0.5"}));
    EXPECT_EQ(st.listFill, (std::vector<std::string>{"true", "false"}));
    // The redraw completes the others.
    EXPECT_TRUE(st.listLegName.empty());
    EXPECT_TRUE(st.listLegClr.empty());
    EXPECT_EQ(layerCount(st), 2u);
}

TEST(OverlayLists, LegendNamesAreCompletedAndAnEmptiedNameComesBack) {
    ImageWindowState st;
    // A legend name is the file name without folder and extension. The last path has no extension
    // and completes to an empty name.
    for (const char* p : {"/wd/roads.vtr", "/elsewhere/dir/points.vtr", "/wd/ab"})
        appendLayer(st, layerOf(p));
    completeLegendName(st, 0);
    completeLegendName(st, 1);
    completeLegendName(st, 2);
    EXPECT_EQ(st.listLegName, (std::vector<std::string>{"roads", "points", ""}));
    // A name already given is kept, while an emptied one is derived from the path again; index 0
    // and index 1 show the two outcomes.
    st.listLegName[0] = "Main roads";
    st.listLegName[1] = "";
    for (std::size_t i = 0; i < 3; ++i) completeLegendName(st, i);
    EXPECT_EQ(st.listLegName, (std::vector<std::string>{"Main roads", "points", ""}));
    // A list lagging by two layers gets both names in their places.
    ImageWindowState lag;
    appendLayer(lag, layerOf("/wd/a.vtr"));
    appendLayer(lag, layerOf("/wd/bb.vtr"));
    // Asks for index 1 while the name list is still empty. Index 0 has to be filled on the way, or
    // "bb" would become the name of the first layer.
    completeLegendName(lag, 1);
    EXPECT_EQ(lag.listLegName, (std::vector<std::string>{"a", "bb"}));
}

TEST(OverlayLists, RemovingAndExchangingKeepTheNineListsInStep) {
    ImageWindowState st;
    for (const char* p : {"/wd/a.vtr", "/wd/b.vtr", "/wd/c.vtr"}) appendLayer(st, layerOf(p));
    for (std::size_t i = 0; i < 3; ++i) completeLegendName(st, i);
    // Appending fills six of the lists and completing the names a seventh. The last two are set by
    // hand, so that all nine have three items before the exchange.
    st.listLegClr = {"1", "2", "3"};
    st.listVecType = {"point", "line", "poly"};
    // Marks layer c, so that the flag can be seen moving with it.
    st.listVisible[2] = "false";

    EXPECT_TRUE(exchangeLayers(st, 1, 2));
    EXPECT_EQ(st.listVecOverlay, (std::vector<std::string>{"/wd/a.vtr", "/wd/c.vtr", "/wd/b.vtr"}));
    EXPECT_EQ(st.listVisible, (std::vector<std::string>{"true", "false", "true"}));
    EXPECT_EQ(st.listLegName, (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(st.listLegClr, (std::vector<std::string>{"1", "3", "2"}));
    EXPECT_EQ(st.listVecType, (std::vector<std::string>{"point", "poly", "line"}));
    // Layers 0 and 2 both exist but are not neighbours, and index 3 is past the end; both requests
    // are refused.
    EXPECT_FALSE(exchangeLayers(st, 0, 2));
    EXPECT_FALSE(exchangeLayers(st, 2, 3));

    EXPECT_TRUE(removeLayer(st, 0));
    // Two layers are left after the removal, so index 2 no longer exists.
    EXPECT_FALSE(removeLayer(st, 2));
    for (const auto* list :
         {&st.listVecOverlay, &st.listPalette, &st.listLineWidth, &st.listVisible,
          &st.listPointSize, &st.listFill, &st.listLegName, &st.listLegClr, &st.listVecType})
        EXPECT_EQ(list->size(), 2u);
    EXPECT_EQ(st.listLegName, (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(st.listVecType, (std::vector<std::string>{"poly", "line"}));
}

TEST(OverlayLists, PanelItems) {
    struct Case {
        const char *path, *visible, *item;
    };
    // The comparison with "true" is exact, so "True" counts as hidden. A path is shortened to its
    // bare name just for files directly in the working folder: one in a subfolder keeps its full
    // path, and /wdx merely begins with the same letters as /wd.
    const Case cases[] = {
        {"/wd/roads.vtr", "true", "yes | roads"},
        {"/wd/roads.vtr", "false", "no  | roads"},
        {"/wd/roads.vtr", "True", "no  | roads"},
        {"/wd/sub/roads.vtr", "true", "yes | /wd/sub/roads.vtr"},
        {"/other/roads.vtr", "false", "no  | /other/roads.vtr"},
        {"/wdx/roads.vtr", "true", "yes | /wdx/roads.vtr"},
    };
    for (const Case& c : cases) EXPECT_EQ(overlayListItem(c.path, c.visible, "/wd"), c.item);
    ImageWindowState st;
    // With no layers the panel gets one placeholder item, not an empty list.
    EXPECT_EQ(overlayListItems(st, "/wd"), (std::vector<std::string>{kNoLayersItem}));
    appendLayer(st, layerOf("/wd/a.vtr"));
    st.listVisible[0] = "false";
    EXPECT_EQ(overlayListItems(st, "/wd"), (std::vector<std::string>{"no  | a"}));
}

TEST(OverlayRules, ColourIndexWidthsAndPointSizes) {
    // The expected index k is n · (v − lo) / (hi − lo), held to 0..n: 12.5 on 10..20 with n = 4 is
    // a quarter of the way and gives 1.
    struct Colour {
        double v, lo, hi;
        int n, k;
    };
    // Below lo, above hi, and lo = hi (the display maximum is raised).
    for (const Colour& c :
         {Colour{5, 10, 20, 10, 0}, Colour{25, 10, 20, 10, 10}, Colour{15, 10, 20, 10, 5},
          Colour{12.5, 10, 20, 4, 1}, Colour{7, 7, 7.001f, 255, 0}})
        EXPECT_EQ(featureColourIndex(c.v, c.lo, c.hi, c.n), c.k) << c.v;
    // Minimum and maximum are both 7 here. The raised display maximum keeps the divisor above
    // zero, and the value itself falls on colour 0.
    VectorFileHeader flat{7, 7, 1, 0, 1, 0};
    EXPECT_EQ(featureColourIndex(7, flat.minValue, flat.displayMaxValue(), 255), 0);

    // "use values": 5·(v − lo)/(hi − lo) + 1 within 1..6. The value itself
    // over the range would give v = 100 on 100..200 the width 6; it is 1.
    struct Width {
        double v;
        int w;
    };
    // 130 works out at 2.5 and 170 at 4.5; they give 2 and 4, where rounding halves upwards would
    // give 3 and 5. Values far outside the range end at 1 or 6.
    for (const Width& w : {Width{100, 1}, Width{200, 6}, Width{120, 2}, Width{130, 2},
                           Width{170, 4}, Width{-5000, 1}, Width{1e5, 6}})
        EXPECT_EQ(useValuesWidth(w.v, 100, 200), w.w) << w.v;

    struct Box {
        const char* text;
        std::optional<int> width;
        const char* stored;
    };
    // Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. Numbers outside the
    // range, such as 256 and -1, and text that is no number give no width, which is stored as an
    // empty text.
    for (const Box& b : {Box{"1", 1, "1"}, Box{"5", 5, "5"}, Box{"2.5", 2, "2"}, Box{"3.5", 4, "4"},
                         Box{"255", 255, "255"}, Box{"256", {}, ""}, Box{"-1", {}, ""},
                         Box{"wide", {}, ""}, Box{"", {}, ""}}) {
        EXPECT_EQ(displayLineWidth(b.text), b.width) << b.text;
        EXPECT_EQ(lineWidthText(displayLineWidth(b.text)), b.stored) << b.text;
    }
    // A size that cannot be read falls back to 1, unlike a line width, which stays empty.
    EXPECT_DOUBLE_EQ(layerPointSize("big"), 1.0);
    EXPECT_DOUBLE_EQ(layerPointSize("0.5"), 0.5);
}

struct ScreenDrawing : ::testing::Test {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope{rec};
    std::filesystem::path palette;
    void SetUp() override {
        rec.setProgramFolder(dir.path());
        palette = dir / "index.plt";
        // Colours 0 to 10 meet layers whose values run from 0 to 10, so a feature's value is also
        // its colour index: value 5 is drawn in (5, 250, 100).
        test::writeIndexPalette(palette, 11);
    }
};

TEST_F(ScreenDrawing, VerticesLandOnTheirCellsAtFullViewZoomedAndPanned) {
    // A 40 × 20 image of 10-unit cells; a line from the west edge at the
    // north edge to the centre of cell (col 10, row 5).
    const auto vtr = dir / "edge.vtr";
    // Cell centres have whole coordinates, so the image's north-west corner is (-0.5, -0.5). The
    // second vertex is at column 105 / 10 - 0.5 = 10 and row (200 - 145) / 10 - 0.5 = 5.
    test::writeLayer(vtr, {Feature{1, {{0, 200}, {105, 145}}}}, 0, 10, 200, 400);
    struct Case {
        const char* what;
        int startCol, startRow;
        double sx, sy;
        DevicePoint first, second;
    };
    // Pixels are the cell size times the distance from the view's edge, half a cell before its
    // first cell. Zoomed, the second vertex is at 8 · (10 - 3.5) = 52 and 6 · (5 - 1.5) = 21. At
    // full view 3 · 10.5 = 31.5 rounds to the even 32.
    const Case cases[] = {
        // Full view, 3 pixels a cell: the edge vertex at the picture's corner;
        // 16.5 pixels down rounds to the even 16.
        {"full", 0, 0, 3, 3, {0, 0}, {32, 16}},
        // Zoomed: 8 × 6 pixels a cell from column 4, row 2.
        {"zoomed", 4, 2, 8, 6, {-32, -12}, {52, 21}},
        // Panned on to column 10, row 5: the cell's centre half a cell in.
        {"panned", 10, 5, 8, 8, {-80, -40}, {4, 4}},
    };
    for (const Case& c : cases) {
        FakeDeviceWindow win(40, 20);
        win.st.viewStartCol = c.startCol;
        win.st.viewStartRow = c.startRow;
        win.addLayer(vtr, palette);
        // cellToPixel: x' = sx·(c − (startCol − 0.5)).
        const DeviceMapping m = screenLayerMapping(win.st, c.sx, c.sy, -c.sx * (c.startCol - 0.5),
                                                   -c.sy * (c.startRow - 0.5));
        RecordingDevice dev;
        bool warned = false;
        drawWindowLayers(win, dev, m, screenLayerOptions(), warned);
        const auto moves = dev.of(Op::MoveTo);
        const auto lines = dev.of(Op::LineTo);
        ASSERT_EQ(moves.size(), 1u) << c.what;
        ASSERT_EQ(lines.size(), 1u) << c.what;
        // The first vertex lies outside the view when zoomed or panned, and its negative
        // coordinates must reach the device unchanged; moving it to the border would alter the
        // line's slope.
        EXPECT_EQ(moves[0].points[0], c.first) << c.what;
        EXPECT_EQ(lines[0].points[0], c.second) << c.what;
    }
}

TEST_F(ScreenDrawing, PointRadiusIsTwiceTheSizeInPixelsWhateverTheZoom) {
    const auto vtr = dir / "pt.vtr";
    // The centre of cell (col 2, row 1) of a 10 × 10 image of 10-unit cells.
    test::writeLayer(vtr, {Feature{5, {{25, 85}}}}, 0, 10, 100, 100);
    struct Case {
        // The radius is twice the size in pixels, with no share from the zoom. Size 0.5 gives
        // radius 1 around (10, 6), hence 9, 5, 11, 7. At 10 pixels a cell the centre is (25, 15),
        // and "wide" is drawn like size 1, with radius 2.
        const char* size;
        double sx;
        int left, top, right, bottom;
    };
    // At 4 pixels a cell the centre is at (10, 6).
    for (const Case& c : {Case{"0.5", 4, 9, 5, 11, 7}, Case{"4", 4, 2, -2, 18, 14},
                          Case{"1", 10, 23, 13, 27, 17}, Case{"wide", 10, 23, 13, 27, 17}}) {
        FakeDeviceWindow win(10, 10);
        win.addLayer(vtr, palette, false, "1", c.size);
        // With the view starting at cell 0, the offset -sx · (0 - 0.5) is half a cell.
        const DeviceMapping m = screenLayerMapping(win.st, c.sx, c.sx, c.sx / 2, c.sx / 2);
        RecordingDevice dev;
        bool warned = false;
        drawWindowLayers(win, dev, m, screenLayerOptions(), warned);
        const auto e = dev.of(Op::Ellipse);
        ASSERT_EQ(e.size(), 1u) << c.size;
        EXPECT_EQ(e[0].points[0], (DevicePoint{c.left, c.top})) << c.size;
        EXPECT_EQ(e[0].points[1], (DevicePoint{c.right, c.bottom})) << c.size;
    }
}

TEST_F(ScreenDrawing, PointsOnTheImageEdgeAreDrawnOnScreen) {
    // Paper keeps points strictly inside the image; the screen draws them
    // where they lie and its picture clips them.
    const auto vtr = dir / "corner.vtr";
    // The point is the centre of the north-west cell, column 0 and row 0. The paper rule counts
    // these coordinates as on the edge, although the point is half a cell inside the outline.
    test::writeLayer(vtr, {Feature{5, {{5, 95}}}}, 0, 10, 100, 100);
    FakeDeviceWindow win(10, 10);
    win.addLayer(vtr, palette);
    RecordingDevice screen, paper;
    bool warned = false;
    drawWindowLayers(win, screen, screenLayerMapping(win.st, 4, 4, 2, 2), screenLayerOptions(),
                     warned);
    EXPECT_EQ(screen.of(Op::Ellipse).size(), 1u);
    // The mapping equals the one used for the screen, so the last drawing argument alone makes the
    // point disappear.
    DeviceMapping m = screenLayerMapping(win.st, 4, 4, 2, 2);
    drawWindowLayers(win, paper, m, 2.0, warned);
    EXPECT_TRUE(paper.of(Op::Ellipse).empty());
}

TEST_F(ScreenDrawing, LegendColourAndKindAreThoseOfTheLastFeature) {
    const auto a = dir / "a.vtr", b = dir / "b.vtr";
    // A point of value 0 is followed by a line of value 10, so the kind and the colour both tell
    // whether the first or the last feature was reported.
    test::writeLayer(a, {Feature{0, {{5, 5}}}, Feature{10, {{5, 5}, {15, 15}}}}, 0, 10, 100, 100);
    test::writeLayer(b, {Feature{5, {{5, 5}, {15, 15}, {5, 15}}}}, 0, 10, 100, 100);
    FakeDeviceWindow win(10, 10);
    win.addLayer(a, palette);
    win.addLayer(b, palette, true);
    // The last argument hides this layer. It still gets an entry in the results, marked as not
    // drawn, so that entry i goes on belonging to layer i.
    win.addLayer(b, palette, true, "1", "1", false);
    std::vector<LayerDrawn> drawn;
    RecordingDevice dev;
    bool warned = false;
    drawWindowLayers(win, dev, screenLayerMapping(win.st, 1, 1, 0.5, 0.5), screenLayerOptions(),
                     warned, &drawn);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].kind, "line");
    // Colour 10 of the index palette: (10, 245, 100).
    EXPECT_EQ(legendColourText(drawn[0].colour), std::to_string(10 + 256 * 245 + 65536 * 100));
    EXPECT_EQ(drawn[1].kind, "poly");
    EXPECT_EQ(drawn[1].colour, (DeviceColour{5, 250, 100}));
    EXPECT_FALSE(drawn[2].drawn);
}

TEST_F(ScreenDrawing, AShortPaletteLineEndsThePaletteThere) {
    const auto plt = dir / "short.plt";
    {
        std::FILE* f = std::fopen(plt.c_str(), "wb");
        // The third line has two numbers instead of three. Reading stops there, and the complete
        // fourth line must not be taken as colour 2.
        const char text[] = "10\t20\t30\r\n40\t50\t60\r\n70\t80\r\n90\t90\t90\r\n";
        // The length leaves out the terminating zero of the text, which would otherwise end up in
        // the file.
        std::fwrite(text, 1, sizeof text - 1, f);
        std::fclose(f);
    }
    PaletteColours t;
    // The result is the highest index, not the number of colours: two good lines give 1.
    EXPECT_EQ(readLayerPalette(plt, t), 1);
    EXPECT_EQ(t.maxIndex(), 1);
    EXPECT_EQ(t.red(1), 40);
    // A missing file is reported through the empty result; the check below makes sure that no
    // message is shown.
    EXPECT_FALSE(readLayerPalette(dir / "none.plt", t));
    EXPECT_TRUE(rec.messages.empty());
}

TEST(StandaloneView, SizeKeepsTheExtentsAspect) {
    // 80 % of a main window 12000 twips high less a 600-twip toolbar.
    struct Case {
        double n, s, e, w;
        double width, height;
    };
    // The height is 0.8 · (12000 - 600) = 9120 and the width follows from the extent: 200 across
    // by 100 up gives 18240. In the third case both pairs of edges are reversed; the two negative
    // spans cancel and the view is square.
    for (const Case& c : {Case{100, 0, 200, 0, 18240, 9120}, Case{200, 0, 100, 0, 4560, 9120},
                          Case{50, 150, -10, 90, 9120, 9120}}) {
        VectorFileHeader h{0, 1, c.n, c.s, c.e, c.w};
        auto size = standaloneSize(h, 80, 12000, 600);
        ASSERT_TRUE(size);
        EXPECT_DOUBLE_EQ(size->heightTwips, c.height);
        EXPECT_DOUBLE_EQ(size->widthTwips, c.width);
    }
    // Equal north and south, then equal east and west: without a height or a width there is no
    // aspect, so no size is given.
    EXPECT_FALSE(standaloneSize(VectorFileHeader{0, 1, 5, 5, 10, 0}, 80, 12000, 600));
    EXPECT_FALSE(standaloneSize(VectorFileHeader{0, 1, 10, 0, 3, 3}, 80, 12000, 600));
}

TEST(StandaloneView, ColourRowsOnTheScaleOf255WithinThePalette) {
    struct Case {
        double v, lo, hi;
        int rows, k;
    };
    // The value is placed on a fixed scale of 255 and then limited to the palette's last row. With
    // 9 rows, 200 is cut to 9 and 4 stays 4, whereas featureColourIndex spreads the range over the
    // palette. An empty range gives 0.
    for (const Case& c :
         {Case{0, 0, 255, 255, 0}, Case{255, 0, 255, 255, 255}, Case{127.5, 0, 255, 255, 128},
          Case{-3, 0, 255, 255, 0}, Case{400, 0, 255, 255, 255}, Case{200, 0, 255, 9, 9},
          Case{4, 0, 255, 9, 4}, Case{7, 7, 7, 255, 0}})
        EXPECT_EQ(standaloneColourIndex(c.v, c.lo, c.hi, c.rows), c.k) << c.v;
}

TEST(StandaloneView, ChartOfAFile) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope{rec};
    const auto vtr = dir / "roads.vtr";
    // The extent runs from 1000 to 1040 north and from 500 to 530 east. Vertices are stored
    // relative to its south-west corner, so (10, 20) is charted at (510, 1020). The third feature
    // has no vertices.
    test::writeLayer(
        vtr, {Feature{0, {{10, 20}}}, Feature{10, {{0, 0}, {30, 0}, {30, 40}}}, Feature{5, {}}}, 0,
        10, 1040, 530, 1000, 500);
    PaletteColours pal;
    pal.rgb.assign(256, {0, 0, 0});
    // Red rises and blue falls with the index, so the point of value 0 is expected in full blue
    // and the line of value 10, the maximum, in full red.
    for (int k = 0; k < 256; ++k) pal.rgb[k] = {std::uint8_t(k), 0, std::uint8_t(255 - k)};
    StandaloneStyle style;
    // A width of 0 is raised to 1 in the chart, as the polyline's check below expects.
    style.lineWidth = 0;
    style.pointSize = 3;
    const ChartDrawing d = standaloneChart(vtr, {3000, 4000}, &pal, 255, style);
    EXPECT_EQ(d.caption, "roads");
    EXPECT_EQ(d.widthTwips, 3000);
    EXPECT_DOUBLE_EQ(d.scale.left, 500);
    EXPECT_DOUBLE_EQ(d.scale.top, 1040);
    // The scale starts at the north edge with a negative height, which makes y grow upwards as
    // northings do.
    EXPECT_DOUBLE_EQ(d.scale.height, -40);
    // Three features give two items, because the one without vertices is left out.
    ASSERT_EQ(d.items.size(), 2u);
    const auto* point = std::get_if<ChartDrawing::Circle>(&d.items[0]);
    ASSERT_TRUE(point);
    EXPECT_DOUBLE_EQ(point->x, 510);
    EXPECT_DOUBLE_EQ(point->y, 1020);
    EXPECT_DOUBLE_EQ(point->radiusPx, 6);
    EXPECT_EQ(point->colour.blue, 255);
    const auto* line = std::get_if<ChartDrawing::Polyline>(&d.items[1]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->width, 1);
    EXPECT_EQ(line->points.size(), 3u);
    EXPECT_EQ(line->colour.red, 255);
    EXPECT_TRUE(rec.messages.empty());
}

}  // namespace
}  // namespace kuv
