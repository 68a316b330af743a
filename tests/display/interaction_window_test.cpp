// The image window driven with the mouse on the offscreen platform: zoom,
// click, right press, pan, read-out, distance, profiles, outlet digitising,
// scale bar and grid, and the Save As New Image dialog.

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "dialogs/frmValue.h"
#include "display/composition.h"
#include "display/frmNewImage.h"
#include "display/scale_bar_box.h"
#include "display/view_interaction.h"
#include "raster/chart_drawing.h"
#include "raster/image_header.h"
#include "raster/number_text.h"
#include "window_fixture.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;

// The fixture stands in for the rest of the program. Its hooks record what the window reports, and
// tests steer the window by setting `modes` before sending mouse events. The recorders only grow,
// so a test reads the newest entry with back() or checks the total size.
struct Interaction : WindowFixture {
    // The hook returns a copy of this at each call, so a flag changed in the middle of a test
    // counts from the next time the window asks.
    MouseModes modes;
    int modeEnded = 0, panOffs = 0, digitizingMenuCalls = 0;
    std::vector<bool> newImage;
    std::vector<ReadOutText> readOuts;
    std::vector<std::string> helps;
    std::vector<ChartDrawing> charts;
    std::string outlets;
    // This must match the name given to image() in SetUp; the digitising test expects the caption
    // "sample.dep" from it.
    std::string watershedDem = "sample";
    // Cell values of the sample image, row after row with 240 to a row; z() depends on that width.
    std::vector<float> values;

    void SetUp() override {
        WindowFixture::SetUp();
        DisplayHooks& h = displayHooks();
        h.mouseModes = [this] { return modes; };
        // Besides counting, this clears the flag, so clicks that follow the end of a profile are
        // no longer taken as vertices.
        h.profileModeEnded = [this] {
            modes.profile = false;
            ++modeEnded;
        };
        h.newImageEnabled = [this](bool on) { newImage.push_back(on); };
        h.readOut = [this](const ReadOutText& t) { readOuts.push_back(t); };
        h.helpText = [this](const std::string& t) { helps.push_back(t); };
        h.panModeOff = [this] { ++panOffs; };
        h.watershedDEM = [this] { return watershedDem; };
        h.outletList = [this] { return outlets; };
        h.setOutletList = [this](const std::string& t) { outlets = t; };
        h.digitizingMenus = [this] { ++digitizingMenuCalls; };
        setChartOpener([this](const ChartDrawing& d) { charts.push_back(d); });
        values = test::terrain(240, 180);
        image("sample", 240, 180, values);
    }
    // The chart opener captures this fixture, so it is emptied before the fixture goes away.
    // Report windows and the dialog are top-level widgets that would otherwise outlive the test
    // and be found by the next one's reports().
    void TearDown() override {
        setChartOpener({});
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<frmValue*>(w)) w->deleteLater();
        if (frmNewImage* d = frmNewImage::loaded()) d->deleteLater();
        WindowFixture::TearDown();
    }

    // Takes the row first, while px() and the mouse helpers take the column first. For example
    // z(20, 10) reads index 20 * 240 + 10 = 4810, the cell under px(w, 10, 20).
    float z(int r, int c) const { return values[static_cast<std::size_t>(r) * 240 + c]; }
    // The pixel over a cell point.
    static QPoint px(frmPic* w, double c, double r) {
        // The mapping is read from the window at each call, so the same cell gives another pixel
        // after a zoom or pan. Rounding down picks the pixel that holds the point, so mapping back
        // can differ from the cell asked for by a fraction of a pixel.
        QPointF p = w->cellToPixel().map(QPointF(c, r));
        return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
    }
    static void press(frmPic* w, double c, double r, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mousePress(w, b, {}, px(w, c, r));
    }
    // A move with `held` buttons, delivered to the window directly.
    static void move(frmPic* w, double c, double r, Qt::MouseButtons held = Qt::NoButton) {
        const QPointF p = px(w, c, r);
        // A move event has no button of its own, hence NoButton; the buttons held during a drag go
        // in the next argument. sendEvent returns after the window has handled the event, so a
        // test can check the result at once.
        QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, held, {});
        QApplication::sendEvent(w, &e);
    }
    static void release(frmPic* w, double c, double r, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(w, b, {}, px(w, c, r));
    }
    static void click(frmPic* w, double c, double r) {
        press(w, c, r);
        release(w, c, r);
    }
    frmPic* openSample() { return open(request("sample", "high_relief", "300", "800")); }
    // Finds every report still alive among the top-level widgets, not only those of the current
    // step.
    std::vector<frmValue*> reports() {
        std::vector<frmValue*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<frmValue*>(w)) out.push_back(v);
        return out;
    }
    // Whether a pixel within one of `at` has the colour `pred` accepts.
    template <class Pred>
    static bool near(const QImage& img, QPoint at, Pred pred) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                QPoint p = at + QPoint(dx, dy);
                if (img.rect().contains(p) && pred(img.pixelColor(p))) return true;
            }
        return false;
    }
    // A picture of the window (its content is checked by the test), kept in
    // the build tree.
    void save(QWidget* w, const std::string& name) {
        EXPECT_TRUE(test::savePicture(w, "display_" + name)) << name;
    }
};

TEST_F(Interaction, DragZoomsAndAClickLeavesTheView) {
    frmPic* w = openSample();
    ASSERT_NE(w, nullptr);
    press(w, 10, 10);
    // The press alone sets the zoomed flag and enables the new-image command; the view itself
    // changes only on release.
    EXPECT_TRUE(w->state().zoomed);
    ASSERT_FALSE(newImage.empty());
    EXPECT_TRUE(newImage.back());
    EXPECT_EQ(w->state().view(), fullExtent(240, 180));
    move(w, 60, 50, Qt::LeftButton);
    EXPECT_TRUE(w->zoomRectangleShown());
    release(w, 60, 50);
    EXPECT_FALSE(w->zoomRectangleShown());
    // The order is first column, last column, first row, last row. Both ends belong to the view,
    // so columns 10 to 60 make a width of 51 cells.
    EXPECT_EQ(w->state().view(), (ViewWindow{10, 60, 10, 50}));
    EXPECT_EQ(w->state().viewWidthCells, 51);
    EXPECT_FALSE(w->state().leftButtonDown);
    // A click in the zoomed view keeps it.
    click(w, 30, 30);
    EXPECT_EQ(w->state().view(), (ViewWindow{10, 60, 10, 50}));
    // Navigation acts on the zoomed window.
    w->navRight();
    // Both column limits move by 5 and the rows stay, so the size of the view is kept.
    EXPECT_EQ(w->state().view(), (ViewWindow{15, 65, 10, 50}));
    // A right press shows the full extent and ends pan mode.
    w->state().chkAutoscaleTag = "pan";
    press(w, 30, 30, Qt::RightButton);
    EXPECT_EQ(w->state().view(), fullExtent(240, 180));
    EXPECT_FALSE(w->state().zoomed);
    EXPECT_EQ(w->state().chkAutoscaleTag, "");
    EXPECT_EQ(panOffs, 1);
    EXPECT_EQ(ImageWindows::active(), w);
}

TEST_F(Interaction, PanMovesTheWindowsOwnView) {
    frmPic* w = openSample();
    ASSERT_NE(w, nullptr);
    w->state().setView({20, 79, 30, 69});
    w->state().zoomed = true;
    w->chgPalette();
    // Another window's render must not steer this pan.
    ImageWindows::setLastView({0, 5, 0, 5});
    w->state().chkAutoscaleTag = "pan";
    press(w, 50, 50);
    EXPECT_EQ(w->cursor().shape(), Qt::ClosedHandCursor);
    move(w, 55, 52, Qt::LeftButton);
    EXPECT_FALSE(w->zoomRectangleShown());
    release(w, 60, 55);
    // The drag from (50, 50) to (60, 55) moves the view the opposite way: columns 20 to 79 become
    // 10 to 69 and rows 30 to 69 become 25 to 64. The whole distance from press to release counts
    // once, whatever moves came between.
    EXPECT_EQ(w->state().view(), (ViewWindow{10, 69, 25, 64}));
    EXPECT_EQ(helps.back(), "Click and drag to pan across the image");
}

TEST_F(Interaction, ReadOutFollowsTheMouse) {
    frmPic* w = openSample();
    ASSERT_NE(w, nullptr);
    move(w, 10, 20);
    ASSERT_FALSE(readOuts.empty());
    const ReadOutText& t = readOuts.back();
    EXPECT_EQ(t.row, "Row: 20");
    EXPECT_EQ(t.col, "Col: 10");
    // Cells are 7200 / 240 = 30 units wide, so column 10 begins at 300. Y runs upward from the
    // south edge, so row 20 lies near 4800.
    EXPECT_EQ(t.x, "X: 300");
    EXPECT_EQ(t.y, "Y: " + formatDouble(5400.0 * (1 - 20.0 / 180)));
    EXPECT_EQ(t.z, "Z: " + formatSingle(z(20, 10)));
    EXPECT_EQ(t.name, "sample");
    // rfind with position 0 is a prefix test; the scale number itself is left unchecked.
    EXPECT_EQ(t.scale.rfind("Scale: 1:", 0), 0u);
    EXPECT_EQ(helps.back(),
              "Click and drag to zoom in. Right-click to refresh image and zoom out to full "
              "extent.");
    EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
    modes.label = true;
    move(w, 11, 20);
    EXPECT_EQ(w->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(Interaction, DistanceMeasureDoesNotZoomAndEndsTheGesture) {
    frmPic* w = openSample();
    ASSERT_NE(w, nullptr);
    modes.distance = true;
    press(w, 2, 3);
    ASSERT_TRUE(w->lblDist()->isVisible());
    EXPECT_EQ(w->lblDist()->text(), "0.00");
    move(w, 5, 7, Qt::LeftButton);
    // About 5 cells of 30 m from the centre of the pressed cell (the mouse
    // sits on a pixel centre).
    QPointF at = w->pixelToCell(px(w, 5, 7));
    // Three columns and four rows apart make 5 cells, or 150 m. The expected text is computed from
    // the cell point under the actual pixel, since the label shows two decimals and the rounding
    // in px() would show there.
    Measure m = measureDistance(2, 3, at.x(), at.y(), 240, 180, 30.0f);
    EXPECT_NEAR(m.distance, 150.0f, 10.0f);
    EXPECT_EQ(w->lblDist()->text().toStdString(), distanceText(m.distance));
    EXPECT_FALSE(w->zoomRectangleShown());
    // Without distance mode a release this far from the press would zoom, so the unchanged view
    // shows that the measurement consumed the gesture.
    release(w, 60, 60);
    EXPECT_FALSE(w->lblDist()->isVisible());
    EXPECT_EQ(w->state().view(), fullExtent(240, 180));
    EXPECT_FALSE(w->state().leftButtonDown);
}

TEST_F(Interaction, DrawnProfileEndsWithADoubleClick) {
    frmPic* w = openSample();
    ASSERT_NE(w, nullptr);
    modes.profile = true;
    click(w, 2, 5);
    click(w, 7, 5);
    // Columns 2 to 7 span six cells, but the line holds five points after the second click. The
    // report below has five lines too, so the double click on the same spot adds none.
    EXPECT_EQ(w->profileLine().points.size(), 5u);
    QTest::mouseDClick(w, Qt::LeftButton, {}, px(w, 7, 5));
    EXPECT_EQ(modeEnded, 1);
    EXPECT_FALSE(modes.profile);
    EXPECT_TRUE(w->profileLine().noVertex);
    EXPECT_EQ(w->state().view(), fullExtent(240, 180));
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].caption, "Profile: sample");
    auto open = reports();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->caption(), "Profile");
    std::string text = open[0]->editorText();
    // Each line gives distance first and then the value; the first is at row 5, column 2. The flow
    // path report has these two the other way round.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "0.00\t\t" + formatFixed(z(5, 2), 2));
    int lines = 0;
    // Counts line ends and steps over both characters of each, so text after the last line end
    // would not be counted.
    for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
    EXPECT_EQ(lines, 5);
}

TEST_F(Interaction, FlowPathTracedOnRelease) {
    frmPic* w = openSample();
    ASSERT_NE(w, nullptr);
    modes.streamProfile = true;
    // One click is enough here: the path starts at the clicked cell and needs no second point or
    // double click.
    click(w, 70, 50);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].caption, "Chart");
    auto open = reports();
    ASSERT_EQ(open.size(), 1u);
    std::string text = open[0]->editorText();
    EXPECT_EQ(text.substr(0, text.find("\r\n")), formatFixed(z(50, 70), 2) + "\t\t0.00");
    // The click did not change the view; the blue path stays drawn.
    EXPECT_EQ(w->state().view(), fullExtent(240, 180));
    save(w, "interaction_flowpath");
}

TEST_F(Interaction, OutletDigitisingRecordsClicksAndCountsTheWindowOnce) {
    frmPic* w = frmPic::digitizer();
    w->watershedMode();
    // Entering the mode again calls the menu hook a second time but must not count the window
    // twice, or the count would not return to 0 on close.
    w->watershedMode();
    EXPECT_EQ(ImageWindows::count(), 1);
    EXPECT_EQ(menusOn, 0);
    EXPECT_EQ(digitizingMenuCalls, 2);
    EXPECT_TRUE(w->state().digitizeOutlets);
    EXPECT_EQ(w->caption(), "sample.dep");
    EXPECT_EQ(w->state().view(), fullExtent(240, 180));
    EXPECT_EQ(w->state().txtPalette, frmDisplay::instance()->txtPalette->text().toStdString());
    click(w, 12, 8);
    // The arguments are north, south, east and west: 180 rows and 240 columns of 30 units.
    const MapExtent e = mapExtent(5400, 0, 7200, 0);
    std::string expect = appendOutlet("", *outletAt(e, 240, 180, 12, 8));
    EXPECT_EQ(outlets, expect);
    click(w, 100, 90);
    // The list accumulates through the two outlet hooks, so the second expectation builds on the
    // first.
    expect = appendOutlet(expect, *outletAt(e, 240, 180, 100, 90));
    EXPECT_EQ(outlets, expect);
    // A zoom records nothing.
    press(w, 20, 20);
    release(w, 60, 60);
    EXPECT_EQ(outlets, expect);
    // Outlets are redrawn after a right press (red circles).
    press(w, 5, 5, Qt::RightButton);
    // Looks four cells right of the outlet, where the circle is drawn, not at its centre. The
    // colour limits are loose so that blended edge pixels still pass.
    EXPECT_TRUE(near(w->picture(), px(w, 100 + 4, 90),
                     [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }));
    save(w, "interaction_outlets");
    w->close();
    test::settle();
    EXPECT_EQ(ImageWindows::count(), 0);
}

TEST_F(Interaction, ScaleBarAndGridPictures) {
    frmPic* w = openSample();
    ASSERT_NE(w, nullptr);
    ImageWindowState& s = w->state();
    s.chkScalebar = 1;
    // The tags and labels are crossed: this value appears in lblMax, while lblMaxTag supplies the
    // text of lblUnits.
    s.lblUnitsTag = "1000";
    s.lblZeroTag = "2";
    s.lblMaxTag = "meters";
    // Selects the corner: "4" puts the box at the bottom right, and "1", used further down, at the
    // top left.
    s.Line1Tag = "4";
    s.chkHSTag = "1";
    s.chkScalebarTag = "1200";
    s.listFillTag = "0";
    s.listPointSizeTag = "0";
    s.listVisibleTag = "255";
    // The fields above were set directly in the state, so the window is redrawn before anything is
    // checked.
    w->chgPalette();
    modes.profile = true;
    click(w, 20, 150);
    click(w, 120, 40);
    click(w, 220, 120);
    // Switching the mode off by hand leaves the drawn line in the picture without the double click
    // that would open a report.
    modes.profile = false;
    ScaleBarBox* bar = w->picScalebar();
    ASSERT_TRUE(bar->isVisible());
    // QRect::right() is the last pixel inside the box, so 1 is added to get its edge.
    EXPECT_NEAR(bar->geometry().right() + 1, w->width(), 1);
    EXPECT_NEAR(bar->geometry().bottom() + 1, w->height(), 1);
    EXPECT_EQ(bar->lblMax->text(), "1000");
    EXPECT_EQ(bar->lblUnits->text(), "meters");
    // The bar is 1000 m of 30 m cells.
    const double ppc = static_cast<double>(w->width()) / 240;
    // The layout is in cells: 1000 / 30 is about 33.3 of them. Both sides are scaled to window
    // pixels so that the tolerance is in pixels.
    EXPECT_NEAR((bar->layout().x2 - bar->layout().x1) * ppc, 1000.0 / 30 * ppc, 1e-6);
    // The grid line at x = 1200 lies at window x 1200 / 30 − 0.5 = 39.5.
    EXPECT_TRUE(
        near(w->picture(), px(w, 39.5, 100.2), [](QColor c) { return c == QColor(255, 0, 0); }));
    EXPECT_FALSE(
        near(w->picture(), px(w, 45, 100.2), [](QColor c) { return c == QColor(255, 0, 0); }));
    save(w, "interaction_scalebar_grid_profile");

    // Dragging the box past the right edge stops at the edge.
    s.Line1Tag = "1";
    w->drawScale();
    EXPECT_EQ(bar->pos(), QPoint(0, 0));
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 5));
    // Positions are relative to the bar. Gripped at (5, 5), it is pulled 4000 right and 100 down
    // from the top left corner; x stops at the window edge while y follows to 100.
    QTest::mouseMove(bar, QPoint(5 + 4000, 5 + 100));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5 + 4000, 5 + 100));
    EXPECT_EQ(bar->geometry().right() + 1, w->width());
    EXPECT_EQ(bar->y(), 100);
    s.chkScalebar = 0;
    w->chkScalebarClick();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(Interaction, SaveAsNewImageAndCompositionFromTheDialog) {
    frmPic* w = openSample();
    ASSERT_NE(w, nullptr);
    press(w, 10, 20);
    release(w, 49, 39);
    // The crop takes its size and place from this view: 40 columns and 20 rows, starting 10 cells
    // east and 20 cells south of the corner, which gives west 300 and north 4800.
    ASSERT_EQ(w->state().view(), (ViewWindow{10, 49, 20, 39}));
    frmNewImage* d = frmNewImage::openNewImage();
    EXPECT_EQ(d->windowTitle(), "Save As New Image");
    d->txtOutput->setText("crop");
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
    ImageHeader h;
    ASSERT_TRUE(readHeader(wd / "crop.dep", h));
    EXPECT_EQ(h.cols, 40);
    EXPECT_EQ(h.rows, 20);
    EXPECT_DOUBLE_EQ(h.west, 300);
    EXPECT_DOUBLE_EQ(h.north, 5400 - 600);
    // The first value of the new file must be the top left cell of the view, row 20 and column 10
    // of the source.
    EXPECT_FLOAT_EQ(test::readDataFile(wd / "crop.kuv")[0], z(20, 10));
    EXPECT_FALSE(w->state().zoomed);
    EXPECT_FALSE(newImage.back());

    // A failed save keeps the dialog open with a message.
    frmNewImage* c = frmNewImage::openComposition();
    EXPECT_EQ(c->windowTitle(), "Save Composition As");
    EXPECT_EQ(c->Frame2->title(), "Composition File Name");
    c->txtOutput->setText((wd / "no such folder" / "x").string().c_str());
    EXPECT_FALSE(c->newImage());
    // The list was empty after the first save, so exactly one message belongs to this failure.
    EXPECT_EQ(rec.messages.size(), 1u);
    EXPECT_TRUE(c->isVisible());
    c->txtOutput->setText("view");
    EXPECT_TRUE(c->newImage());
    test::settle();

    // The composition opens the same display again.
    DisplayRequest r = compositionRequest("view");
    frmPic* again = open(r);
    ASSERT_NE(again, nullptr);
    // Name, limits and palette must come back as openSample() requested them, which proves the
    // round trip through the composition file.
    EXPECT_EQ(again->state().txtName, (wd / "sample.dep").string());
    EXPECT_EQ(again->state().txtMinVal, "300");
    EXPECT_EQ(again->state().txtMaxVal, "800");
    EXPECT_EQ(again->state().txtPalette, "high_relief");
}

}  // namespace
}  // namespace kuv::gui
