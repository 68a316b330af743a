// Vector overlays on real image windows and the Display Vector File dialog:
// the panel's "Vector Overlay" button adds a layer that the window's
// redraw draws in its place, the overlay refresh's order and messages, the
// standalone chart, and a composition that keeps its layers.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "device_window_fixture.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmChart.h"
#include "dialogs/frmDialog.h"
#include "display/composition_writer.h"
#include "display/device_drawing.h"
#include "display/frmCoord.h"
#include "display/frmDisplayVec.h"
#include "display/overlay_layers.h"
#include "display/vector_display.h"
#include "raster/message_texts.h"
#include "settings/settings_file.h"
#include "vector/run_create_tin.h"
#include "vector/run_points.h"
#include "vector/tin_triangulation.h"
#include "window_fixture.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;
using test::Feature;

// Only visible charts count, so one that has been closed but not yet destroyed is left out. The
// order is whatever Qt gives for its top-level widgets. The result is a separate vector, so a
// caller may close charts while looping over it.
std::vector<frmChart*> openCharts() {
    std::vector<frmChart*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<frmChart*>(w); c && c->isVisible()) out.push_back(c);
    return out;
}

// Fixture for the overlay tests: each one starts with default settings, a KUV_settings file whose
// default vector palette exists, and hooks that load the real attributes panel but count requests
// for the settings dialog in settingsOpened. The helpers build layers from the sample DEM and
// drive the panel and dialog through their own widgets, so the tests take the path a user's clicks
// take.
struct OverlayTest : WindowFixture {
    int settingsOpened = 0;

    void SetUp() override {
        WindowFixture::SetUp();
        connectAttributesPanel();
        DisplayHooks& h = displayHooks();
        h.loadAttributesPanel = [] { frmCoord::loadPanel(); };
        // Counts the request instead of opening a dialog, so a test can check how often the
        // fallback asked for new settings.
        h.openSettingsDialog = [this] { ++settingsOpened; };
        kuv::settings() = defaultSettings(prog.path());
        kuv::settings().displayLegend = true;
        writeSettings((prog / "palettes" / "blue_white_red.plt").string());
    }
    void TearDown() override {
        for (frmChart* c : openCharts()) c->close();
        // existingSharedDialog gives null when no dialog is loaded, and the cast passes that on,
        // so a test that never used the dialog does not create one here.
        if (auto* d = qobject_cast<frmDisplayVec*>(existingSharedDialog("frmDisplayVec")))
            d->unload();
        WindowFixture::TearDown();
    }

    // KUV_settings with `vectorPalette` on line 5.
    void writeSettings(const std::string& vectorPalette) {
        // Five CRLF-ended lines, of which these tests vary the last. Tests call this again in
        // mid-run to point the default at a missing palette, and the next refresh or display takes
        // up the new value.
        test::writeTextFile(prog / "KUV_settings",
                            (prog / "palettes" / "high_relief.plt").string() +
                                "\r\n0\r\n80\r\n96\r\n" + vectorPalette + "\r\n");
    }

    frmCoord* panel() { return frmCoord::loaded(); }

    // Opens a window, gives it the focus and lets pending events run, so that the panel and the
    // picture are up to date on return. Returns null when the open fails, which callers check
    // before using the window.
    frmPic* show(DisplayRequest r) {
        frmPic* w = open(std::move(r));
        if (w) w->gotFocus();
        test::settle();
        return w;
    }

    void copySample() {
        const fs::path samples = KUV_TEST_SAMPLES;
        // Overwriting matters because samplePoints calls this again after a test has already
        // copied the sample; without it the second copy would throw.
        for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
            fs::copy_file(samples / f, wd / f, fs::copy_options::overwrite_existing);
    }

    // Points of every `step`-th cell of the sample DEM (row and column
    // multiples of `step`), made with Convert to Vector Points from a copy
    // of the DEM that keeps only those cells.
    fs::path samplePoints(int step) {
        copySample();
        fs::copy_file(wd / "sample_dem.dep", wd / "sparse.dep",
                      fs::copy_options::overwrite_existing);
        // The grid is 260 rows of 320 columns, 83,200 four-byte floats stored row by row, so cell
        // (r, c) is at r * 320 + c. The read must yield exactly that many values.
        std::vector<float> z(320 * 260);
        {
            std::FILE* f = std::fopen((wd / "sample_dem.kuv").c_str(), "rb");
            EXPECT_EQ(std::fread(z.data(), 4, z.size(), f), z.size());
            std::fclose(f);
        }
        // Zeroed cells yield no point, so a step of 20 leaves rows 0 to 240 and columns 0 to 300,
        // 13 * 16 = 208 points. A step of 40 leaves 7 * 8 = 56.
        for (int r = 0; r < 260; ++r)
            for (int c = 0; c < 320; ++c)
                if (r % step != 0 || c % step != 0) z[r * 320 + c] = 0;
        std::FILE* f = std::fopen((wd / "sparse.kuv").c_str(), "wb");
        std::fwrite(z.data(), 4, z.size(), f);
        std::fclose(f);
        PointsOptions o{"sparse", "points", "0"};
        EXPECT_TRUE(runPoints(o));
        return wd / "points.vtr";
    }

    // The triangle outlines of a regular mesh over the sample DEM's extent
    // (rings of four vertices, the first repeated).
    fs::path sampleTriangles() {
        // Splits the extent into 4 by 3 rectangles and cuts each along the diagonal from (x0, y0)
        // to (x1, y1), giving 24 triangles with values 1 to 24. The first rectangle runs from 0 to
        // 800 in x and from 0 to about 866.7 in y. Coordinates are offsets from the south-west
        // corner, not full map positions.
        std::vector<Feature> tris;
        const double w = 3200, h = 2600;
        int value = 1;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                const double x0 = w * i / 4, x1 = w * (i + 1) / 4;
                const double y0 = h * j / 3, y1 = h * (j + 1) / 3;
                tris.push_back(Feature{float(value++), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}}});
                tris.push_back(Feature{float(value++), {{x0, y0}, {x1, y1}, {x0, y1}, {x0, y0}}});
            }
        const fs::path p = wd / "mesh.vtr";
        // After the loops value is 25, one past the last triangle, so the layer's maximum is value
        // - 1 = 24. The corner values differ by 2600 and 3200, matching h and w.
        test::writeLayer(p, tris, 1, float(value - 1), 4402600, 503200, 4400000, 500000);
        return p;
    }

    // The panel's "Vector Overlay", then the dialog's OK with these entries.
    void overlayThroughPanel(const std::string& name, const std::string& pointSize = "1",
                             bool fill = false, const std::string& palette = "") {
        // A failed ASSERT leaves this helper but not the calling test, which then goes on to its
        // own checks. The panel must be loaded and an image window open before the call.
        ASSERT_TRUE(panel());
        ASSERT_TRUE(panel()->cmdOverlayVec->isEnabled());
        panel()->cmdOverlayVec->click();
        test::settle();
        auto* d = qobject_cast<frmDisplayVec*>(existingSharedDialog("frmDisplayVec"));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), frmDisplayVec::kOverlayCaption);
        d->txtDEM->setText(QString::fromStdString(name));
        // An empty argument leaves the dialog's own entry in place, which is the default vector
        // palette from KUV_settings.
        if (!palette.empty()) d->txtPalette->setText(QString::fromStdString(palette));
        d->cboPointSize->setCurrentText(QString::fromStdString(pointSize));
        d->chkFill->setChecked(fill);
        d->cmdOK->click();
        test::settle();
    }

    // Reads the rows as the panel shows them, not from the window's state, so a test can tell
    // whether the panel has caught up. The panel must be loaded, as it is used here without a
    // check.
    std::vector<std::string> panelItems() {
        std::vector<std::string> out;
        for (int i = 0; i < panel()->listVec->count(); ++i)
            out.push_back(panel()->listVec->item(i)->text().toStdString());
        return out;
    }
};

TEST_F(OverlayTest, TheSampleDemsPointsSitOnTheirCells) {
    const fs::path pts = samplePoints(20);
    frmPic* w = show(request("sample_dem", "high_relief", "300", "629.74"));
    ASSERT_TRUE(w && panel());
    // With no layers the panel shows a single placeholder row, not an empty list.
    EXPECT_EQ(panelItems(), (std::vector<std::string>{"yes | (none)"}));
    overlayThroughPanel("points", "2");
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());

    const ImageWindowState& st = w->state();
    ASSERT_EQ(st.listVecOverlay, (std::vector<std::string>{pts.string()}));
    EXPECT_EQ(st.listPalette[0], (prog / "palettes" / "blue_white_red.plt").string());
    EXPECT_EQ(st.listPointSize[0], "2");
    EXPECT_EQ(st.listLegName, (std::vector<std::string>{"points"}));
    EXPECT_EQ(st.listVecType, (std::vector<std::string>{"point"}));
    EXPECT_EQ(st.listLegClr.size(), 1u);
    EXPECT_EQ(panelItems(), (std::vector<std::string>{"yes | points"}));

    // Each point's fill colour at its cell's centre pixel, at full view,
    // zoomed in and panned.
    PaletteColours pal;
    const int n = *readLayerPalette(st.listPalette[0], pal);
    // Reads the layer from the start for each view and compares the drawn pixel with the colour
    // worked out from the point's value. It uses EXPECT throughout because GoogleTest's ASSERT
    // macros cannot be used in a function that returns a value.
    const auto pointsOnTheirCells = [&](const char* view) -> int {
        VectorFileReader reader(pts);
        EXPECT_TRUE(reader.isOpen());
        const float lo = reader.header().minValue, hi = reader.header().displayMaxValue();
        const QImage& pic = w->picture();
        int checked = 0;
        VectorFeatureRecord point;
        while (reader.next(point) == VectorFileReader::Next::Record) {
            // Back from map position to the cell: 10-unit cells from the
            // west and north edges.
            const int c = int(point.vertices[0].x / 10.0);
            const int r = int((2600 - point.vertices[0].y) / 10.0);
            const QPointF at = w->cellToPixel().map(QPointF(c, r));
            const int x = int(std::nearbyint(at.x())), y = int(std::nearbyint(at.y()));
            // When zoomed or panned, many cells map outside the picture and have no pixel to
            // compare, so they are skipped and not counted.
            if (x < 0 || y < 0 || x >= pic.width() || y >= pic.height()) continue;
            const int k = featureColourIndex(point.value, lo, hi, n);
            EXPECT_EQ(QColor(pic.pixel(x, y)), QColor(pal.red(k), pal.green(k), pal.blue(k)))
                << view << " " << c << "," << r;
            ++checked;
        }
        // Guards against a view in which nearly all points were skipped and the loop proved
        // nothing.
        EXPECT_GT(checked, 20) << view;
        return checked;
    };
    // At full view all 208 points must fall inside the picture, so not one may be skipped.
    EXPECT_EQ(pointsOnTheirCells("full"), 13 * 16);
    EXPECT_TRUE(test::savePicture(w, "overlay_sample_dem_points"));
    w->state().zoomed = true;
    // The view spans 120 columns and 100 rows. Multiples of 20 inside it are 6 columns and 5 rows,
    // about 30 points, which clears the lambda's minimum of 20. Setting the state draws nothing
    // until chgPalette is called.
    w->state().setView({45, 164, 35, 134});
    w->chgPalette();
    pointsOnTheirCells("zoomed");
    EXPECT_TRUE(test::savePicture(w, "overlay_sample_dem_points_zoomed"));
    w->navRight();
    w->navDown();
    // One step right moves the view by 12 columns, a tenth of its 120, from 45 to 57.
    EXPECT_EQ(w->state().viewStartCol, 57);
    pointsOnTheirCells("panned");
    EXPECT_TRUE(test::savePicture(w, "overlay_sample_dem_points"));
    EXPECT_TRUE(test::savePicture(panel(), "overlay_panel"));
}

// The sample DEM's points and the outlines of their TIN made by Create TIN,
// overlaid on the DEM with fill off and on.
TEST_F(OverlayTest, TheSampleDemsPointsAndTheirTinOverlaid) {
    const fs::path pts = samplePoints(40);
    fs::path outline = wd / "sample_tin.vtr";
    ASSERT_TRUE(createTIN(pts, outline));
    frmPic* w = show(request("sample_dem", "grey", "300", "629.74"));
    ASSERT_TRUE(w);
    // A deep copy is needed because picture() refers to the window's own image, which later
    // redraws change.
    const QImage plain = w->picture().copy();
    overlayThroughPanel("sample_tin", "1", false, "qual");
    overlayThroughPanel("points", "2", false, "blue_white_red");
    // The lists are in the order the layers were added, so index 0 is the TIN and index 1 the
    // points.
    EXPECT_EQ(w->state().listVecType, (std::vector<std::string>{"line", "point"}));
    EXPECT_NE(w->picture(), plain);
    EXPECT_TRUE(test::savePicture(w, "overlay_sample_tin_lines"));
    w->state().listFill[0] = "true";
    w->chgPalette();
    test::settle();
    // The kind is worked out again at each redraw: the same closed outlines are "line" without
    // fill and "poly" with it, while points stay "point".
    EXPECT_EQ(w->state().listVecType, (std::vector<std::string>{"poly", "point"}));
    EXPECT_TRUE(test::savePicture(w, "overlay_sample_tin_filled"));
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
}

TEST_F(OverlayTest, TriangleOutlinesAsLinesAndFilled) {
    copySample();
    sampleTriangles();
    frmPic* w = show(request("sample_dem", "grey", "300", "629.74"));
    ASSERT_TRUE(w);
    const QImage plain = w->picture().copy();
    overlayThroughPanel("mesh", "1", false, "qual");
    const QImage lines = w->picture().copy();
    EXPECT_EQ(w->state().listVecType, (std::vector<std::string>{"line"}));
    EXPECT_TRUE(test::savePicture(w, "overlay_mesh_lines"));
    // Filled: the layer's fill switch, then the window's redraw.
    w->state().listFill[0] = "true";
    w->chgPalette();
    test::settle();
    EXPECT_EQ(w->state().listVecType, (std::vector<std::string>{"poly"}));
    EXPECT_TRUE(test::savePicture(w, "overlay_mesh_filled"));
    // Lines change a few pixels; filled triangles cover the image.
    int changedByLines = 0, changedByFill = 0, total = 0;
    // Samples every second pixel in both directions, a quarter of the picture. total counts the
    // samples, and each comparison adds 0 or 1. The mesh covers the DEM's full extent, so filled
    // triangles should change over nine tenths of the samples and outlines less than a fifth.
    for (int y = 0; y < plain.height(); y += 2)
        for (int x = 0; x < plain.width(); x += 2, ++total) {
            changedByLines += lines.pixel(x, y) != plain.pixel(x, y);
            changedByFill += w->picture().pixel(x, y) != plain.pixel(x, y);
        }
    EXPECT_GT(changedByLines, 0);
    EXPECT_LT(changedByLines, total / 5);
    EXPECT_GT(changedByFill, total * 9 / 10);
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
}

TEST_F(OverlayTest, TheStandaloneViewOfAVectorFile) {
    samplePoints(20);
    sampleTriangles();
    frmDisplayVec* d = frmDisplayVec::shared();
    EXPECT_EQ(d->windowTitle(), "Display Vector File");
    // The default palette is shown by its bare name, without folder or extension, although the
    // settings file holds the full path.
    EXPECT_EQ(d->txtPalette->text(), "blue_white_red");
    EXPECT_TRUE(test::nothingClipped(d));
    EXPECT_TRUE(test::savePicture(d, "display_vector_dialog"));
    d->txtDEM->setText("mesh");
    d->cboLineWidth->setCurrentText("2");
    d->cmdOK->click();
    test::settle();
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
    std::vector<frmChart*> charts = openCharts();
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0]->windowTitle(), "mesh");
    // 80 % of 900 − 60 pixels high, the extent's 32:26 wide.
    EXPECT_EQ(charts[0]->picture().height(), 672 * 15 / 15);
    // 672 * 32 / 26 is about 827.1, so one pixel of tolerance allows for rounding either way.
    EXPECT_NEAR(charts[0]->picture().width(), 672.0 * 32 / 26, 1.0);
    EXPECT_TRUE(test::savePicture(charts[0], "standalone_mesh"));
    // The dialog was unloaded; from the Display menu again for the points.
    d = frmDisplayVec::shared();
    // This time the entry is a full path without extension, where the mesh was given by name
    // alone; both must find their file.
    d->txtDEM->setText(QString::fromStdString((wd / "points").string()));
    d->cboPointSize->setCurrentText("1");
    d->cmdOK->click();
    test::settle();
    charts = openCharts();
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_TRUE(test::savePicture(charts.back(), "standalone_points"));
}

TEST_F(OverlayTest, StandaloneRefusals) {
    // The north and south edges are both 10, so the extent has no height and cannot be scaled to a
    // chart. The file itself exists and is found.
    test::writeLayer(wd / "flat.vtr", {Feature{1, {{0, 0}, {5, 0}}}}, 0, 1, 10, 10, 10, 0);
    struct Case {
        std::string dem;
        const char *palette, *message;
    };
    // Each case must give exactly one message. The last one has two things wrong, a missing
    // palette and an empty extent, and reports the palette, so the palette is looked up before the
    // extent is judged.
    const Case cases[] = {
        {"flat", "grey", kVectorExtentEmpty},
        {"nothing", "grey", "DEM file or path does not exist."},
        {(wd / "flat.vtr").string(), "grey", kVectorExtentEmpty},
        {"flat", "none", "Palette file does not exist."},
    };
    for (const Case& c : cases) {
        rec.messages.clear();
        frmDisplayVec* d = frmDisplayVec::shared();
        d->txtDEM->setText(QString::fromStdString(c.dem));
        d->txtPalette->setText(c.palette);
        d->cmdOK->click();
        test::settle();
        EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{c.message})) << c.dem;
        EXPECT_TRUE(openCharts().empty()) << c.dem;
    }
}

TEST_F(OverlayTest, OverlayWithoutAnImageWindowChangesNothing) {
    test::writeLayer(wd / "a.vtr", {Feature{1, {{1, 1}}}}, 0, 1, 10, 10);
    frmDisplayVec* d = frmDisplayVec::shared();
    // The caption is what puts the dialog in overlay mode: with it, OK adds a layer to an image
    // window instead of opening a chart.
    d->setWindowTitle(frmDisplayVec::kOverlayCaption);
    d->txtDEM->setText("a");
    d->cmdOK->click();
    test::settle();
    EXPECT_EQ(rec.messageTexts(),
              (std::vector<std::string>{"Vector files can only be overlayed upon images."}));
    EXPECT_EQ(rec.messages[0].title, kTitleError);
    // The dialog stays loaded, hidden, enabled and in overlay mode.
    EXPECT_EQ(existingSharedDialog("frmDisplayVec"), d);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->isEnabled());
    EXPECT_EQ(d->windowTitle(), frmDisplayVec::kOverlayCaption);
    // With an image window, Enter in the vector box adds the layer.
    image("img", 20, 15);
    frmPic* w = show(request("img"));
    ASSERT_TRUE(w);
    rec.messages.clear();
    // The dialog was left hidden, so it is shown again before it is sent a key press. Its entries
    // are still there, so Return alone adds the layer.
    showChild(d);
    QTest::keyClick(d->txtDEM, Qt::Key_Return);
    test::settle();
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
    EXPECT_EQ(w->state().listVecOverlay, (std::vector<std::string>{(wd / "a.vtr").string()}));
}

TEST_F(OverlayTest, TheSixListsGainOneItemEach) {
    image("a", 20, 15);
    test::writeLayer(wd / "v.vtr", {Feature{1, {{1, 1}}}}, 0, 1, 450, 600);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w);
    overlayThroughPanel("v", "3", true);
    // The second layer comes from the dialog directly and names the same file. Adding a file twice
    // is allowed, and each copy keeps its own settings.
    frmDisplayVec* d = frmDisplayVec::shared();
    d->setWindowTitle(frmDisplayVec::kOverlayCaption);
    d->txtDEM->setText("v");
    d->cboLineWidth->setCurrentText("wide");
    d->cboPointSize->setCurrentText("2.5");
    d->cmdOK->click();
    // st is a reference, so the checks before and after settle see the same lists at two moments:
    // as OK filled them, and as the redraw left them.
    const ImageWindowState& st = w->state();
    // Before the redraw: the width that is no number is empty, a size that
    // is no list entry is 1.
    EXPECT_EQ(st.listFill, (std::vector<std::string>{"true", "false"}));
    EXPECT_EQ(st.listVisible, (std::vector<std::string>{"true", "true"}));
    EXPECT_EQ(st.listPointSize, (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(st.listVecOverlay.size(), 2u);
    test::settle();
    // The redraw has replaced the empty width with 1.
    EXPECT_EQ(st.listLineWidth, (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(st.listLegName, (std::vector<std::string>{"v", "v"}));
}

TEST_F(OverlayTest, HiddenLayersHeldButtonsAndEmptiedNames) {
    image("a", 20, 15);
    // A damaged file: opening it would warn.
    std::vector<unsigned char> bytes = test::rawLayer(0, 1, 450, 600);
    test::appendFloats(bytes, {1, 0.5f, 1, 1, 1e9f, 1});
    {
        std::ofstream out(wd / "broken.vtr", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w);
    ImageWindowState& st = w->state();
    appendLayer(st, {(wd / "broken.vtr").string(), (prog / "palettes" / "grey.plt").string(), "1",
                     "1", false});
    // A hidden layer's file is not opened, so its damage raises no message.
    st.listVisible[0] = "false";
    w->refreshVec();
    test::settle();
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
    EXPECT_EQ(panelItems(), (std::vector<std::string>{"no  | broken"}));
    EXPECT_EQ(st.listLegName, (std::vector<std::string>{"broken"}));
    // The legend colour and kind lists gain an entry for a hidden layer too, so one index still
    // means the same layer in all the lists.
    EXPECT_EQ(st.listLegClr.size(), 1u);
    EXPECT_EQ(st.listVecType.size(), 1u);

    // Shown, the damage is reported once, after the redraw, over many.
    st.listVisible[0] = "true";
    // An emptied legend name is filled again from the file name at the next refresh.
    st.listLegName[0] = "";
    // Four refreshes run before events are processed. The report waits until then, so the checks
    // find no message before settle and one after it.
    for (int i = 0; i < 4; ++i) w->refreshVec();
    EXPECT_TRUE(rec.messages.empty());
    test::settle();
    EXPECT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(st.listLegName, (std::vector<std::string>{"broken"}));

    // A mouse button held down: nothing changes.
    st.leftButtonDown = true;
    st.listLegName[0] = "";
    st.listVisible[0] = "false";
    w->refreshVec();
    // The refresh gives up before touching anything: the legend name stays empty and the panel
    // still says yes, although the state now says hidden.
    EXPECT_EQ(st.listLegName[0], "");
    EXPECT_EQ(panelItems(), (std::vector<std::string>{"yes | broken"}));
    st.leftButtonDown = false;
}

TEST_F(OverlayTest, TheRefreshCopiesThePanelThenListsTheLayersThenDrawsThem) {
    image("a", 20, 15);
    test::writeLayer(wd / "v.vtr", {Feature{1, {{100, 100}}}}, 0, 1, 450, 600);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w);
    const int rasterMax = w->state().paletteMaxIndex;
    std::vector<std::string> order;
    DisplayHooks& h = displayHooks();
    // The original hooks are kept and called from the wrappers, so the real copying and listing
    // still happen while the order is recorded.
    auto copy = h.refreshVec;
    auto list = h.overlayList;
    h.refreshVec = [&](frmPic& win) {
        order.push_back("copy " + std::to_string(win.state().listLegName.size()));
        copy(win);
    };
    h.overlayList = [&](const std::vector<std::string>& items) {
        order.push_back("list " + items[0] + " " + std::to_string(w->state().listLegName.size()));
        list(items);
    };
    appendLayer(w->state(), {(wd / "v.vtr").string(), (prog / "palettes" / "bw.plt").string(), "1",
                             "1", false});
    w->refreshVec();
    // The number in each entry is the legend name count at that moment. appendLayer adds no legend
    // name and drawing does, so 0 in both entries shows that neither step came after the drawing.
    EXPECT_EQ(order, (std::vector<std::string>{"copy 0", "list yes | v 0"}));
    // Drawn after both: the legend name, colour and kind are there, and the
    // window's own palette is untouched by the layer's.
    EXPECT_EQ(w->state().listLegName, (std::vector<std::string>{"v"}));
    EXPECT_EQ(w->state().listVecType, (std::vector<std::string>{"point"}));
    EXPECT_EQ(w->state().paletteMaxIndex, rasterMax);
}

TEST_F(OverlayTest, TheDefaultPaletteStandsInAndTheFallbackWarnsOnce) {
    image("a", 20, 15);
    test::writeLayer(wd / "v.vtr", {Feature{1, {{100, 100}}}}, 0, 1, 450, 600);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w);
    ImageWindowState& st = w->state();
    appendLayer(st, {(wd / "v.vtr").string(), (prog / "gone.plt").string(), "1", "1", false});
    w->refreshVec();
    test::settle();
    // The settings' default vector palette stands in, without a message.
    EXPECT_EQ(st.listPalette[0], (prog / "palettes" / "blue_white_red.plt").string());
    EXPECT_TRUE(rec.messages.empty());

    // With the default missing too: one warning and one settings dialog,
    // after the redraw, however often the window redraws.
    writeSettings((prog / "palettes" / "missing.plt").string());
    // The first part replaced the missing path with the default, so it has to be put back for the
    // fallback to run again.
    st.listPalette[0] = (prog / "gone.plt").string();
    // Settling inside the loop lets a repeated warning appear, so the two messages below show that
    // later redraws stay silent. The check in the first round shows that the warning is not raised
    // during the redraw itself.
    for (int i = 0; i < 5; ++i) {
        w->refreshVec();
        if (i == 0) {
            EXPECT_TRUE(rec.messages.empty());
        }
        test::settle();
    }
    EXPECT_EQ(rec.messageTexts(),
              (std::vector<std::string>{"Default palette not located", "Palette not found."}));
    EXPECT_EQ(settingsOpened, 1);
    // The layer takes the default's path even though that file is missing too.
    EXPECT_EQ(st.listPalette[0], (prog / "palettes" / "missing.plt").string());
}

TEST_F(OverlayTest, ACompositionKeepsItsLayers) {
    copySample();
    sampleTriangles();
    samplePoints(40);
    frmPic* w = show(request("sample_dem", "high_relief", "300", "629.74"));
    ASSERT_TRUE(w);
    overlayThroughPanel("mesh", "1", false, "qual");
    overlayThroughPanel("points", "2");
    w->state().listLegName[1] = "Spot heights";
    // Copied by value, because closeAll below ends the window that owns the list.
    const std::vector<std::string> colours = w->state().listLegClr;
    ASSERT_TRUE(saveComposition(w->state(), "withlayers"));
    closeAll();

    frmPic* again = show(compositionRequest("withlayers"));
    ASSERT_TRUE(again);
    const ImageWindowState& st = again->state();
    EXPECT_EQ(st.listVecOverlay,
              (std::vector<std::string>{(wd / "mesh.vtr").string(), (wd / "points.vtr").string()}));
    EXPECT_EQ(st.listLegName, (std::vector<std::string>{"mesh", "Spot heights"}));
    EXPECT_EQ(st.listPointSize, (std::vector<std::string>{"1", "2"}));
    // Colours and kinds come back with the first redraw.
    EXPECT_EQ(st.listLegClr, colours);
    EXPECT_EQ(st.listVecType, (std::vector<std::string>{"line", "point"}));
    // The panel names layers by file, so the second row says points although its legend name was
    // saved as Spot heights.
    EXPECT_EQ(panelItems(), (std::vector<std::string>{"yes | mesh", "yes | points"}));
}

// Picks `name` in the open file dialog, in `folder` when one is given.
void pick(const std::string& name, const fs::path& folder = {}) {
    frmDialog* d = frmDialog::current();
    ASSERT_TRUE(d);
    if (!folder.empty()) {
        ASSERT_TRUE(d->changeFolder(folder.string()));
    }
    ASSERT_TRUE(d->selectFile(name)) << name;
    d->cmdOK->click();
    test::settle();
}

TEST_F(OverlayTest, PicksFromTheFileDialogAreFoundWhereverTheyLie) {
    test::TempDir other;
    test::writeLayer(wd / "here.vtr", {Feature{1, {{0, 0}, {5, 5}}}}, 0, 1, 10, 10);
    test::writeLayer(other / "there.vtr", {Feature{1, {{0, 0}, {5, 5}}}}, 0, 1, 10, 10);
    fs::copy_file(prog / "palettes" / "qual.plt", other / "mine.plt");
    frmDisplayVec* d = frmDisplayVec::shared();
    showChild(d);
    d->cmdOpenDEMFile->click();
    test::settle();
    EXPECT_EQ(d->whichOpen(), "DEM");
    pick("here.vtr");
    // A file in the working folder is shown by its bare name, and one from elsewhere by its full
    // path with extension. Palettes follow the same rule, with the program's palettes folder as
    // their home.
    EXPECT_EQ(d->txtDEM->text(), "here");
    d->cmdOpenDEMFile->click();
    test::settle();
    pick("there.vtr", other.path());
    EXPECT_EQ(d->txtDEM->text().toStdString(), (other / "there.vtr").string());
    d->cmdPalette->click();
    test::settle();
    EXPECT_EQ(d->whichOpen(), "Palette");
    pick("grey.plt");
    EXPECT_EQ(d->txtPalette->text(), "grey");
    d->cmdPalette->click();
    test::settle();
    pick("mine.plt", other.path());
    EXPECT_EQ(d->txtPalette->text().toStdString(), (other / "mine.plt").string());
    d->cmdOK->click();
    test::settle();
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
    ASSERT_EQ(openCharts().size(), 1u);
    EXPECT_EQ(openCharts()[0]->windowTitle(), "there");
}

TEST_F(OverlayTest, KeptOpenTheDialogStaysAsItWas) {
    kuv::settings().keepDialogsOpen = true;
    test::writeLayer(wd / "v.vtr", {Feature{1, {{0, 0}, {5, 5}}}}, 0, 1, 10, 10);
    frmDisplayVec* d = frmDisplayVec::shared();
    showChild(d);
    d->txtDEM->setText("v");
    d->cboLineWidth->setCurrentText("3");
    d->cmdOK->click();
    test::settle();
    EXPECT_EQ(existingSharedDialog("frmDisplayVec"), d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isEnabled());
    EXPECT_EQ(d->txtDEM->text(), "v");
    EXPECT_EQ(d->cboLineWidth->currentText(), "3");
    d->cmdOK->click();
    test::settle();
    // Each OK opens a chart of its own, even for the same file and entries.
    EXPECT_EQ(openCharts().size(), 2u);
    kuv::settings().keepDialogsOpen = false;
}

TEST_F(OverlayTest, TheFileManagersDisplayNeverShowsTheDialog) {
    test::writeLayer(wd / "roads.vtr", {Feature{1, {{0, 0}, {5, 5}}}}, 0, 1, 10, 10);
    frmDisplayVec::displayFile("roads.vtr");
    test::settle();
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
    ASSERT_EQ(openCharts().size(), 1u);
    EXPECT_EQ(openCharts()[0]->windowTitle(), "roads");
    // After a successful display no dialog is left loaded, not even a hidden one.
    EXPECT_EQ(existingSharedDialog("frmDisplayVec"), nullptr);
    // Without the default palette the run ends at its message, quietly.
    writeSettings((prog / "palettes" / "missing.plt").string());
    frmDisplayVec::displayFile("roads.vtr");
    test::settle();
    EXPECT_EQ(rec.messageTexts(),
              (std::vector<std::string>{"Default palette not located. Finding new palette.",
                                        "Palette file does not exist."}));
    EXPECT_EQ(settingsOpened, 1);
    // When the run stops at the missing palette the dialog stays loaded but hidden, and the chart
    // count remains at the one opened earlier.
    auto* d = qobject_cast<frmDisplayVec*>(existingSharedDialog("frmDisplayVec"));
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(openCharts().size(), 1u);
}

TEST_F(OverlayTest, UnchangedLayersAreDrawnFromMemoryPixelForPixel) {
    copySample();
    sampleTriangles();
    frmPic* w = show(request("sample_dem", "grey", "300", "629.74"));
    ASSERT_TRUE(w);
    overlayThroughPanel("mesh", "1", false, "qual");
    // Adding the layer read the file once; later checks are made against this count.
    const std::size_t reads = w->layerCache().reads();
    EXPECT_EQ(reads, 1u);
    const QImage first = w->picture().copy();
    // A focus change and a redraw read no file and draw the same.
    w->gotFocus();
    w->chgPalette();
    test::settle();
    EXPECT_EQ(w->layerCache().reads(), reads);
    EXPECT_EQ(w->picture(), first);
    // A changed file is read again.
    test::writeLayer(wd / "mesh.vtr", {Feature{1, {{0, 0}, {3200, 2600}}}}, 1, 2, 4402600, 503200,
                     4400000, 500000);
    // Two writes close together can carry the same file time, so the time is moved on by five
    // seconds to make the change plain.
    std::filesystem::last_write_time(
        wd / "mesh.vtr",
        std::filesystem::last_write_time(wd / "mesh.vtr") + std::chrono::seconds(5));
    w->chgPalette();
    EXPECT_EQ(w->layerCache().reads(), reads + 1);
    EXPECT_NE(w->picture(), first);
    // The cached layer holds 8 bytes a vertex and 8 a record.
    EXPECT_EQ(w->layerCache().bytes(), 2u * 8 + 1u * 8);
}

}  // namespace
}  // namespace kuv::gui
