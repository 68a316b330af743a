#include <QLabel>
#include <QPointer>
#include <QTest>

#include "dialogs/child_windows.h"
#include "dialogs/frmChart.h"
#include "dialogs_gui_support.h"
#include "raster/chart_drawing.h"

namespace kuv::test {
namespace {

using gui::frmChart;

class ChartWindowTest : public DialogTest {
  protected:
    // A histogram of five bars 10 wide from 0, base line at 400.
    frmChart* histogram(const std::string& caption) {
        frmChart* c = frmChart::create();
        c->setChartSize(7500, 6000);  // 500 × 400 pixels
        c->setUserScale(0, 0, 50, 400);
        c->drawBars(5, 0, 10, 400, {100, 340, 0, 200, 50});
        c->setWindowTitle(QString::fromStdString(caption));
        gui::showChild(c);
        return c;
    }
};

TEST_F(ChartWindowTest, BarsAreRedBoxesOutlinedInBlack) {
    frmChart* c = histogram("Image Histogram: dem1");
    const QImage& pic = c->picture();
    ASSERT_EQ(pic.size(), QSize(500, 400));
    // Bar 2 spans pixels 100..200 and rises 340 of 400 units.
    EXPECT_EQ(pic.pixelColor(150, 300), QColor(255, 0, 0));
    EXPECT_EQ(pic.pixelColor(150, 40), QColor(Qt::white));
    EXPECT_EQ(pic.pixelColor(150, 60), QColor(Qt::black));   // its top edge
    EXPECT_EQ(pic.pixelColor(100, 300), QColor(Qt::black));  // its left edge
    // Bar 3 has no height: nothing red above its base line.
    EXPECT_NE(pic.pixelColor(250, 395), QColor(255, 0, 0));
    ASSERT_TRUE(c->barState().has_value());
    EXPECT_EQ(c->barState()->counts[1], 340);
}

TEST_F(ChartWindowTest, PressingOverABarShowsItsCountUntilRelease) {
    frmChart* c = histogram("Image Histogram: dem1");
    // X = 25 lies at pixel 250.
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(250, 200));
    EXPECT_TRUE(c->noteShown());
    EXPECT_TRUE(c->frmQuickNote->isVisible());
    EXPECT_EQ(c->lblNote->text(), "20: 340 cells");
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(250, 200));
    EXPECT_FALSE(c->noteShown());
    EXPECT_FALSE(c->frmQuickNote->isVisible());
    // X = 35 reads bar 4.
    c->pressAt(Qt::LeftButton, QPoint(350, 10));
    EXPECT_EQ(c->lblNote->text(), "40: 200 cells");
    c->releaseAt();
}

TEST_F(ChartWindowTest, NoNoteAtTheEndsForTheRightButtonOrOtherCharts) {
    frmChart* c = histogram("Image Histogram: dem1");
    c->pressAt(Qt::LeftButton, QPoint(30, 200));  // X = 3: bin 0
    EXPECT_FALSE(c->noteShown());
    c->pressAt(Qt::LeftButton, QPoint(470, 200));  // X = 47: bin 5
    EXPECT_FALSE(c->noteShown());
    c->pressAt(Qt::RightButton, QPoint(250, 200));
    EXPECT_FALSE(c->noteShown());
    frmChart* p = histogram("Profile: dem1");
    p->pressAt(Qt::LeftButton, QPoint(250, 200));
    EXPECT_FALSE(p->noteShown());
}

TEST_F(ChartWindowTest, ADrawingOpensAsAChart) {
    gui::installChartWindow();
    ChartDrawing d;
    d.caption = "Image Histogram: drawn";
    d.widthTwips = 4500;
    d.heightTwips = 3000;
    d.scale = {0, 110, 40, -120};  // y grows upwards
    d.bars(4, 0, 10, 0, {-50, -100, -20, -80});
    d.line(0, 0, 40, 0, {0, 0, 255});
    d.text(1, 105, "counts");
    showChart(d);
    setChartOpener(nullptr);
    frmChart* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<frmChart*>(w)) found = c;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->windowTitle(), "Image Histogram: drawn");
    EXPECT_EQ(found->picture().size(), QSize(300, 200));
    // The axis is blue at y = 0 (pixel 110/120 of 200).
    EXPECT_EQ(found->picture().pixelColor(10, 183), QColor(0, 0, 255));
    // With negative counts below an upward axis, the bars rise above y = 0.
    EXPECT_EQ(found->picture().pixelColor(110, 120), QColor(255, 0, 0));
}

TEST_F(ChartWindowTest, ClsClearsThePictureAndTheReadOut) {
    frmChart* c = histogram("Image Histogram: dem1");
    c->cls();
    EXPECT_EQ(c->picture().pixelColor(150, 300), QColor(Qt::white));
    c->pressAt(Qt::LeftButton, QPoint(250, 200));
    EXPECT_FALSE(c->noteShown());
}

}  // namespace
}  // namespace kuv::test
