// The basin morphometry dialogs under the offscreen platform, opened by
// their menu items: captions, defaults, what a click or Enter does, and a
// picture of each.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>

#include "analysis/analysis_fixture.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmChart.h"
#include "hydrology/frmDrain.h"
#include "hydrology/frmHyposometric.h"
#include "hydrology/frmMainChannel.h"
#include "hydrology/frmMetrics.h"
#include "hydrology/register_hydrology_dialogs.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"

namespace kuv::test {
namespace {

using gui::frameOf;

// GoogleTest builds a new fixture object for each test, so the main window and the dialog
// registration are in place before a test body opens anything. The tests read messages and reports
// back from the recorder rec, and clear it between steps so that each expectation covers only what
// happened since.
class BasinDialogs : public ::testing::Test, public AnalysisFixture {
  protected:
    // The body runs before the members are destroyed, so the windows close while the registration
    // still exists. The shared main window pointers are cleared before the window is deleted, as
    // they would otherwise point to a dead object.
    ~BasinDialogs() override {
        gui::setMainWindow(nullptr, nullptr);
        main_.window.reset();
        closeTopLevelWindows();
    }

    // Asks whether the widget would show if its window did, so the answer doesn't depend on the
    // window being on screen. A hidden parent, such as a group box, counts as hidden too.
    static bool shown(QWidget* w) { return w->isVisibleTo(w->window()); }

    // Members are built in this order and destroyed in reverse, so the main window is there before
    // the dialogs are registered.
    ScopedMainWindow main_;
    ScopedDialogRegistration registered_{{gui::registerHydrologyDialogs}};
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(BasinDialogs, ShapeIndices) {
    // A QPointer turns null when its dialog is deleted, which is how the last check of the test
    // can see the unload without touching a dangling pointer.
    QPointer<gui::frmMetrics> d = openCommand<gui::frmMetrics>("mnuShapeIndex");
    ASSERT_TRUE(d);
    EXPECT_EQ(frameOf(d)->windowTitle(), "Shape Indicies");
    EXPECT_EQ(d->frameMask->title(), "Watershed Image:");
    EXPECT_EQ(d->Frame1->title(), "Depressionless DEM:");
    EXPECT_EQ(d->Label1->text(), "Background value:");
    EXPECT_EQ(d->Label2->text(), "(blank if none)");
    EXPECT_EQ(d->cmdOpen2->text(), "...");
    // alignment() also carries vertical flags, so the right flag is masked out instead of
    // comparing the whole value.
    EXPECT_TRUE(d->txtStreamValue->alignment() & Qt::AlignRight);
    EXPECT_TRUE(d->txtMask->text().isEmpty() && d->txtStreamValue->text().isEmpty() &&
                d->txtDEM->text().isEmpty());
    // Taken before any box is filled, so the picture shows the dialog as it opens.
    EXPECT_TRUE(savePicture(frameOf(d), "frmMetrics"));

    image("ws", {{1, 1, 2}, {1, 2, 2}});
    image("dem", {{3, 2, 1}, {4, 3, 2}});
    d->txtMask->setText("ws");
    d->txtDEM->setText("dem");
    QTest::keyClick(d->txtStreamValue, Qt::Key_Return);
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"Invalid value"})
        << "Enter is an invalid key here";
    EXPECT_TRUE(rec.reports.empty()) << "Enter does not run";
    rec.clear();
    // Two keys go in but exactly one message is expected, so the digit must raise none. No cell of
    // ws holds -5, so both basins, 1 and 2, differ from the background.
    QTest::keyClicks(d->txtStreamValue, "-5");
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"Invalid value"});
    EXPECT_EQ(d->txtStreamValue->text(), "-5") << "the minus sign is still typed";
    rec.clear();
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    settle();
    // An ASSERT, because the next line indexes the first report.
    ASSERT_EQ(rec.reports.size(), 1u);
    // The title follows the DEM's name, not that of the watershed image.
    EXPECT_EQ(rec.reports[0].title, "dem.dep");
    EXPECT_FALSE(d) << "the dialog unloads after the run";
}

TEST_F(BasinDialogs, Hypsometric) {
    std::vector<ChartDrawing> charts;
    // Keeps the drawings in a local vector in place of opening windows. It has to be set before
    // the run that makes the chart.
    setChartOpener([&](const ChartDrawing& c) { charts.push_back(c); });
    QPointer<gui::frmHyposometric> d = openCommand<gui::frmHyposometric>("mnuHyposometric");
    ASSERT_TRUE(d);
    EXPECT_EQ(frameOf(d)->windowTitle(), "Hypsometric Analysis");
    EXPECT_EQ(d->Frame1->title(), "Input DEM:");
    EXPECT_EQ(d->frameMask->title(), "Options:");
    EXPECT_EQ(d->Label1->text(), "Basin Value: ");
    EXPECT_TRUE(d->chkChart->isChecked());
    EXPECT_FALSE(d->chkText->isChecked());
    EXPECT_TRUE(d->optYes->isChecked());
    EXPECT_TRUE(shown(d->txtMask) && shown(d->cmdOpen2) && shown(d->txtStreamValue) &&
                shown(d->Label1));
    EXPECT_TRUE(savePicture(frameOf(d), "frmHyposometric"));
    QTest::mouseClick(d->optNo, Qt::LeftButton);
    // Passes only if all four controls are hidden; one left showing makes the whole condition
    // true.
    EXPECT_FALSE(shown(d->txtMask) || shown(d->cmdOpen2) || shown(d->txtStreamValue) ||
                 shown(d->Label1));
    QTest::mouseClick(d->optYes, Qt::LeftButton);
    EXPECT_TRUE(shown(d->txtMask) && shown(d->txtStreamValue));

    image("dem", {{10, 20}, {30, 40}});
    // Value 1 covers the top row, DEM cells 10 and 20; the bottom row, 30 and 40, belongs to value
    // 2.
    image("mask", {{1, 1}, {2, 2}});
    d->txtDEM->setText("dem");
    d->txtMask->setText("mask");
    d->txtStreamValue->setText("1");
    // The box already holds a valid 1, so the message comes from the key, not from the text.
    QTest::keyClick(d->txtStreamValue, Qt::Key_Return);
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"Invalid value"});
    EXPECT_TRUE(charts.empty()) << "Enter does not run";
    rec.clear();
    // Text output starts unchecked; ticking it lets one run be checked for both a report and a
    // chart.
    d->chkText->setChecked(true);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    settle();
    EXPECT_EQ(rec.reports.size(), 1u);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_FALSE(d) << "the dialog unloads after the run";
    // The chart window as the drawing shows it.
    const ChartDrawing drawing = charts[0];
    // Removes the opener that refers to the local vector; the saved drawing then goes straight to
    // the chart window.
    setChartOpener({});
    gui::frmChart* chart = gui::frmChart::open(drawing);
    settle();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(savePicture(frameOf(chart), "hypsometric_chart"));
    setChartOpener({});
}

TEST_F(BasinDialogs, DrainageDensity) {
    QPointer<gui::frmDrain> d = openCommand<gui::frmDrain>("mnuDrainDen");
    ASSERT_TRUE(d);
    // Compares addresses: a second menu item must return the dialog already open, unlike the main
    // channel dialog, which is new each time.
    EXPECT_EQ(openCommand<gui::frmDrain>("mnuDrain"), d.data())
        << "one shared instance for both items";
    EXPECT_EQ(frameOf(d)->windowTitle(), "Drainage Density");
    EXPECT_EQ(d->Frame1->title(), "Stream image:");
    EXPECT_EQ(d->Frame2->title(), "Input DEM:");
    EXPECT_EQ(d->frameMask->title(), "Watershed image:");
    EXPECT_TRUE(d->optMeters->isChecked());
    EXPECT_EQ(d->optCent->text(), "cm");
    // x() is measured from the parent widget, so this comparison holds only while both buttons
    // share one parent.
    EXPECT_LT(d->optCent->x(), d->optDec->x()) << "m, cm, dm, ft from left to right";
    EXPECT_TRUE(d->optWatershed->isChecked());
    EXPECT_TRUE(d->txtSV->alignment() & Qt::AlignRight);
    EXPECT_TRUE(savePicture(frameOf(d), "frmDrain"));
    QTest::mouseClick(d->optWhole, Qt::LeftButton);
    EXPECT_FALSE(shown(d->frameMask));
    QTest::mouseClick(d->optWatershed, Qt::LeftButton);
    EXPECT_TRUE(shown(d->frameMask));

    // The third argument is the cell size. All three grids are one row of three cells, and two of
    // the stream cells hold the 1 entered below as the stream value.
    image("streams", {{1, 1, 0}}, 1000.0);
    image("dem", {{3, 2, 1}}, 1000.0);
    image("ws", {{2, 2, 2}}, 1000.0);
    // Here txtDEM takes the stream image and txtDEM2 the elevations, which is why the report is
    // titled streams.dep.
    d->txtDEM->setText("streams");
    d->txtDEM2->setText("dem");
    d->txtMask->setText("ws");
    d->txtSV->setText("1");
    QTest::keyClick(d->txtSV, Qt::Key_Return);
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"Invalid value"});
    EXPECT_TRUE(rec.reports.empty()) << "Enter in the stream value does not run";
    rec.clear();
    // The background box is still empty, so this also shows that a blank background is accepted.
    QTest::keyClick(d->txtStreamValue, Qt::Key_Return);
    settle();
    ASSERT_EQ(rec.reports.size(), 1u) << "Enter in the background value runs";
    EXPECT_EQ(rec.reports[0].title, "streams.dep");
    EXPECT_FALSE(d) << "the dialog unloads after the run";
}

TEST_F(BasinDialogs, MainChannel) {
    QPointer<gui::frmMainChannel> d = openCommand<gui::frmMainChannel>("mnuIndexNum(3)");
    ASSERT_TRUE(d);
    // d keeps following the first instance, so the unload checked at the end is that of the dialog
    // filled in below.
    EXPECT_NE(openCommand<gui::frmMainChannel>("mnuIndexNum(3)"), d.data())
        << "a new instance per click";
    EXPECT_EQ(frameOf(d)->windowTitle(), "Find the Main Channel");
    EXPECT_EQ(d->Frame1->title(), "Stream File:");
    EXPECT_EQ(d->Label1->text(), "Streams = 1 and background = 0");
    EXPECT_EQ(d->Frame3->title(), "Depressionless DEM:");
    EXPECT_EQ(d->Frame4->title(), "Contributing Area File:");
    EXPECT_EQ(d->Frame2->title(), "Output File Name:");
    // The object name is the array name with the index appended, so lookup by name and by index
    // must reach the same widget.
    EXPECT_EQ(d->findChild<QLineEdit*>("txtInput2"), d->txtInput[2]);
    EXPECT_EQ(d->findChild<QPushButton*>("cmdOpenFile1"), d->cmdOpenFile[1]);
    EXPECT_TRUE(savePicture(frameOf(d), "frmMainChannel"));

    // The stream covers the first three cells, while elevation falls from 4 to 1 and contributing
    // area grows from 1 to 4 in the same direction.
    image("streams", {{1, 1, 1, 0}});
    image("dem", {{4, 3, 2, 1}});
    image("area", {{1, 2, 3, 4}});
    d->txtInput[0]->setText("streams");
    d->txtInput[1]->setText("dem");
    d->txtInput[2]->setText("area");
    d->txtOutput->setText("main");
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    settle();
    // This run is judged by its output file, where the other dialogs' runs are judged by a report.
    EXPECT_TRUE(exists("main")) << "Enter in the output box runs";
    EXPECT_FALSE(d) << "the dialog unloads after the run";
}

}  // namespace
}  // namespace kuv::test
