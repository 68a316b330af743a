// The viewshed and relative-landscape-position dialogs under the offscreen
// platform: design state, the station-mode switching, the boxes whose Enter
// runs the tool, the focus and emptied box of a refusal, the file dialog's
// answer, the menu commands and their presets, and pictures of each layout.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "host/recording_host.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"
#include "terrain/frmDepit.h"
#include "terrain/frmLandscapePosition.h"
#include "terrain/frmViewshed.h"
#include "terrain/register_terrain_dialogs.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmLandscapePosition;
using gui::frmViewshed;

::testing::AssertionResult nearTwips(int actual, int expected) {
    // Integer division compares in steps of 15 twips, which is one pixel at 96 dots per inch, so
    // rounding to whole pixels does not fail a check. For an expected 1000 the quotient is 66, and
    // actual values from 990 to 1004 pass while 989 and 1005 do not.
    if (actual / 15 == expected / 15) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " twips, not " << expected;
}

// Lets one table check different kinds of widget. For a line edit the typed content counts as the
// caption, so default texts can stand beside labels. Another widget type, or a null pointer, gives
// an empty string.
QString captionOf(QWidget* w) {
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

// The data members are built before the constructor body runs and destroyed in reverse order after
// the destructor body, so both bodies can use the directory, the host and the main window.
class VisibilityDialogs : public ::testing::Test {
  protected:
    VisibilityDialogs() {
        // File names typed without a path in the tests are meant to resolve here, where the input
        // images are written and the results are looked for.
        host.setWorkingDirectory(dir.path());
        QPixmap icon(16, 16);
        icon.fill(Qt::darkGreen);
        main_.window->setWindowIcon(QIcon(icon));
        // The registration function takes a callback instead of filling the registry itself; this
        // one passes each name and factory on to the registry that the menu commands open from.
        gui::registerTerrainDialogs([](const std::string& name, std::function<QWidget*()> factory) {
            gui::registerDialog(name, std::move(factory));
        });
        // Twelve values for a 4 by 3 image. Read four to a line, the DEM is flat at 0 with a
        // single 9 in the second line, and the second image holds two 2 by 2 blocks, 1 and 2,
        // above a strip of 3.
        writeImageFile(dir / "dem.dep", 4, 3, {0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0});
        writeImageFile(dir / "sheds.dep", 4, 3, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 3, 3});
    }
    ~VisibilityDialogs() override {
        // The dialog registry and the mode query are reached through free functions and are not
        // owned by the fixture, so they are undone by hand; otherwise they would carry over into
        // the next test.
        for (const char* name : {"frmFlat", "frmDepit", "frmViewshed", "frmLandscapePosition"})
            gui::unregisterDialog(name);
        gui::setModeQuery("frmDepit", nullptr);
        // Cleared before the window itself is destroyed, so the gui layer is not left with a
        // pointer to a deleted window.
        gui::setMainWindow(nullptr, nullptr);
        main_.window.reset();
        closeTopLevelWindows();
    }

    TempDir dir;
    RecordingHost host;
    // Holds a reference to the host, so it must be declared after it: the host then exists first
    // and is destroyed last.
    ScopedHost scope{host};
    ScopedKeepDialogsOpen keepOpenSetting_;
    ScopedMainWindow main_;
};

TEST_F(VisibilityDialogs, ViewshedDesignState) {
    // A QPointer turns null when the dialog is deleted, which lets the tests see a close without
    // touching freed memory.
    QPointer<frmViewshed> d = openCommand<frmViewshed>("mnuViewshed");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Viewshed");
    EXPECT_EQ(d->size(), QSize(gui::twips(6750), gui::twips(3360)));
    EXPECT_TRUE(nearTwips(gui::topOf(gui::frameOf(d)), 1000));
    // Keyed by widget pointer, so the order of the checks follows addresses and not this list. The
    // object name in the failure message tells which control was wrong.
    const std::map<QWidget*, QString> captions = {
        {d->Frame1, "DEM:"},
        {d->cmdOpenDEM, "..."},
        {d->Label2, "Elev. Units:"},
        {d->optMeters, "m"},
        {d->optCent, "cm"},
        {d->optDec, "dm"},
        {d->optFeet, "ft"},
        {d->Frame2, "Ouput File Name:"},
        {d->Frame3, "Observation Points:"},
        {d->optImage, "Use Image"},
        {d->optRowCol, "Specify row and column"},
        {d->lblImageName, "Observation Points Image Name:"},
        {d->cmdOpenObservation, "..."},
        {d->lblBack, "Background value:"},
        {d->txtBackground, "0"},
        {d->lblRow, "Row #:"},
        {d->lblCol, "Column #:"},
        {d->Frame4, "Options:"},
        {d->Label1, "Observer's height above surface (meters):"},
        {d->txtObsHeight, "1.75"},
        {d->Label4, "Output Type:"},
        {d->optBoolean, "Boolean visible or not visible"},
        {d->optViewingStations, "Number of viewing stations"},
        {d->optBelowHorizon, "Distance below horizon"},
        {d->cmdOK, "OK"},
        {d->cmdCancel, "Cancel"},
    };
    for (const auto& [w, caption] : captions)
        EXPECT_EQ(captionOf(w), caption) << w->objectName().toStdString();
    // The casts give the braced list a single element type, without which the loop would not
    // compile. isHidden looks at the widget's own state and does not depend on whether its parents
    // are shown.
    for (QWidget* w : {static_cast<QWidget*>(d->lblRow), static_cast<QWidget*>(d->txtRow),
                       static_cast<QWidget*>(d->lblCol), static_cast<QWidget*>(d->txtCol),
                       static_cast<QWidget*>(d->optBelowHorizon)})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // The two options share one place because they belong to different station modes: while one is
    // shown the other is hidden.
    EXPECT_EQ(d->optBelowHorizon->geometry(), d->optViewingStations->geometry());
    EXPECT_TRUE(d->optMeters->isChecked());
    EXPECT_TRUE(d->optImage->isChecked());
    EXPECT_TRUE(d->optBoolean->isChecked());
    // m, cm, dm, ft from left to right.
    EXPECT_LT(d->optMeters->x(), d->optCent->x());
    EXPECT_LT(d->optCent->x(), d->optDec->x());
    EXPECT_LT(d->optDec->x(), d->optFeet->x());
    // Tests the one flag with a mask, so a vertical alignment set on the same box does not matter.
    for (QLineEdit* box : {d->txtBackground, d->txtRow, d->txtCol, d->txtObsHeight})
        EXPECT_TRUE(box->alignment() & Qt::AlignRight) << box->objectName().toStdString();
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmViewshed_image"));
    // The row and column mode shows other controls, so clipping has to be checked and pictured
    // again after the switch.
    d->optRowCol->click();
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmViewshed_rowcol"));
    // A second click of the menu opens another instance.
    QPointer<frmViewshed> second = openCommand<frmViewshed>("mnuViewshed");
    // The first dialog is still open, so a reused window would show up here as the same address.
    EXPECT_NE(second, d);
}

TEST_F(VisibilityDialogs, StationModesSwitchTheControlsAndReturnToBoolean) {
    QPointer<frmViewshed> d = openCommand<frmViewshed>("mnuViewshed");
    ASSERT_TRUE(d);
    const std::vector<QWidget*> imageOnly = {d->lblImageName,       d->txtObservation,
                                             d->cmdOpenObservation, d->lblBack,
                                             d->txtBackground,      d->optViewingStations};
    const std::vector<QWidget*> rowColOnly = {d->lblRow, d->txtRow, d->lblCol, d->txtCol,
                                              d->optBelowHorizon};
    // Picks something other than Boolean first. Boolean is the default, so without this click the
    // check after the switch would pass even if nothing were reset.
    d->optViewingStations->click();
    d->optRowCol->click();
    EXPECT_TRUE(d->optBoolean->isChecked());
    for (QWidget* w : imageOnly) EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    for (QWidget* w : rowColOnly) EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    // This output type exists in row and column mode alone, so going back to image mode must drop
    // it, just as the viewing stations choice was dropped on the way in.
    d->optBelowHorizon->click();
    EXPECT_EQ(d->options().output, ViewshedOutput::BelowHorizon);
    EXPECT_FALSE(d->options().useImage);
    d->optImage->click();
    EXPECT_TRUE(d->optBoolean->isChecked());
    for (QWidget* w : imageOnly) EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    for (QWidget* w : rowColOnly) EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // Meters is left out because it is checked from the start; each of these three clicks has to
    // change what options() reports.
    const std::pair<QRadioButton*, ElevationUnit> units[] = {
        {d->optCent, ElevationUnit::Centimeters},
        {d->optDec, ElevationUnit::Decimeters},
        {d->optFeet, ElevationUnit::Feet}};
    for (const auto& [option, unit] : units) {
        option->click();
        EXPECT_EQ(d->options().unit, unit);
    }
}

TEST_F(VisibilityDialogs, FocusSelectsTheHeightAndBackgroundTexts) {
    QPointer<frmViewshed> d = openCommand<frmViewshed>("mnuViewshed");
    ASSERT_TRUE(d);
    // Qt gives keyboard focus to a widget in the active window, so the focus steps below depend on
    // this.
    gui::frameOf(d)->activateWindow();
    for (QLineEdit* box : {d->txtObsHeight, d->txtBackground}) {
        // Focus is parked in another box and any selection removed, so the click brings a fresh
        // focus change and a selection found afterwards must come from it.
        d->txtDEM->setFocus();
        box->setCursorPosition(0);
        box->deselect();
        QTest::mouseClick(box, Qt::LeftButton);
        settle();
        // Both boxes hold default text, "1.75" and "0", so this cannot pass by comparing two empty
        // strings.
        EXPECT_EQ(box->selectedText(), box->text()) << box->objectName().toStdString();
    }
}

TEST_F(VisibilityDialogs, EnterRunsInTheDemObservationAndOutputBoxesOnly) {
    QPointer<frmViewshed> d = openCommand<frmViewshed>("mnuViewshed");
    ASSERT_TRUE(d);
    // The DEM box is still empty, so a run would be refused with a message. An empty message list
    // therefore shows that Enter did not start the tool.
    for (QLineEdit* box : {d->txtObsHeight, d->txtBackground}) {
        host.clear();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(host.messages.empty()) << box->objectName().toStdString();
    }
    // The row and column boxes are hidden in image mode, so the mode is changed before keys are
    // sent to them.
    d->optRowCol->click();
    for (QLineEdit* box : {d->txtRow, d->txtCol}) {
        host.clear();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(host.messages.empty()) << box->objectName().toStdString();
    }
    d->optImage->click();
    for (QLineEdit* box : {d->txtDEM, d->txtObservation, d->txtOutput}) {
        host.clear();
        QTest::keyClick(box, Qt::Key_Return);
        // Asserted, not just expected, because the next line indexes the first message. The
        // observation and output boxes are empty too, yet one message about the DEM is wanted: the
        // run stops at the first missing name.
        ASSERT_EQ(host.messages.size(), 1u) << box->objectName().toStdString();
        EXPECT_EQ(host.messages[0].text, "DEM name missing.");
    }
}

TEST_F(VisibilityDialogs, ARefusalMovesTheFocusAndEmptiesTheBadBox) {
    QPointer<frmViewshed> d = openCommand<frmViewshed>("mnuViewshed");
    ASSERT_TRUE(d);
    gui::frameOf(d)->activateWindow();
    d->txtDEM->setText("dem");
    d->txtOutput->setText("out");
    d->optRowCol->click();
    // Not a number, while the column is valid, so the refusal can concern the row alone.
    d->txtRow->setText("two");
    d->txtCol->setText("3");
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{"Invalid Row value."}));
    // The rejected box is emptied and takes the focus, while the valid column keeps its text.
    EXPECT_EQ(d->txtRow->text(), "");
    EXPECT_EQ(d->txtCol->text(), "3");
    EXPECT_TRUE(d->txtRow->hasFocus());
    host.clear();
    // A number this time, but far outside the small DEM. Unlike unreadable text, it stays in the
    // box, and no output file may appear.
    d->txtRow->setText("9");
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->txtRow->text(), "9") << "the boxes keep their text";
    EXPECT_FALSE(fs::exists(dir / "out.dep"));
    // A row and column inside the DEM run and close the dialog.
    host.clear();
    // Fractions are not refused: 2.5 and 3.5 are accepted as a row and a column.
    d->txtRow->setText("2.5");
    d->txtCol->setText("3.5");
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(fs::exists(dir / "out.dep"));
    // Null here means the dialog was deleted, not merely hidden, so it must not be used after this
    // point.
    EXPECT_FALSE(d);
}

TEST_F(VisibilityDialogs, DoubleClickInTheBackgroundBoxAsksForTheObservationImage) {
    QPointer<frmViewshed> d = openCommand<frmViewshed>("mnuViewshed");
    ASSERT_TRUE(d);
    QTest::mouseDClick(d->txtBackground, Qt::LeftButton);
    settle();
    EXPECT_EQ(d->whichTextbox, 1);
    // A second box with a different expected number shows that the value follows the box clicked
    // last and is not stuck at 1.
    QTest::mouseDClick(d->txtDEM, Qt::LeftButton);
    settle();
    EXPECT_EQ(d->whichTextbox, 2);
}

TEST_F(VisibilityDialogs, LandscapeDialogInItsFivePresets) {
    struct Case {
        const char* key;
        const char* mode;
        const char* caption;
        int shrink;                 // twips the frame is shorter than the designed one
        const char* secondCaption;  // nullptr: Frame3 hidden
    };
    const std::vector<Case> cases = {
        {"mnuLandPos(0)", "elevation above pit", "Elevation Above Pit Cell", 845, nullptr},
        {"mnuLandPos(1)", "elevation relative to pits and peaks",
         "Elevation Relative to Pits and Peaks", 845, nullptr},
        {"mnuLandPos(2)", "elevation relative to DEM min and max",
         "Elevation Relative to DEM min and max", 845, nullptr},
        {"mnuLandPos(3)", "elevation relative to watershed min and max",
         "Elevation Relative to Watershed min and max", 0, "Input Watershed Image:"},
        {"mnuLandPos(4)", "elevation relative to channel and divide",
         "Elevation Relative to Channel and Divide", 0, "Input Channel Image:"},
    };
    for (const Case& c : cases) {
        QPointer<frmLandscapePosition> d = openCommand<frmLandscapePosition>(c.key);
        ASSERT_TRUE(d) << c.key;
        EXPECT_EQ(d->windowTitle().toStdString(), c.caption);
        EXPECT_EQ(d->options().mode, c.mode);
        // The compacted presets close the gap of the hidden frame: 845 twips.
        auto* designed = new frmLandscapePosition;
        // A dialog built directly, without a menu preset, serves as the measure for the full
        // height.
        gui::showChild(designed);
        EXPECT_TRUE(nearTwips(gui::dialogHeight(d), gui::dialogHeight(designed) - c.shrink))
            << c.key;
        // With a shrink of 845 the OK button must sit at 1795 twips, and the tolerance accepts
        // 1785 to 1799. The two presets that keep Frame3 leave it at 2640.
        EXPECT_TRUE(nearTwips(gui::topOf(d->cmdOK), 2640 - c.shrink)) << c.key;
        // The measuring dialog is not used after this, and is gone before the next case builds its
        // own.
        designed->unload();
        EXPECT_EQ(d->Frame3->isVisible(), c.secondCaption != nullptr) << c.key;
        if (c.secondCaption) {
            EXPECT_EQ(d->Frame3->title().toStdString(), c.secondCaption);
        }
        EXPECT_EQ(d->Frame1->title(), "Input DEM:");
        EXPECT_EQ(d->Frame2->title(), "Output Image Name:");
        EXPECT_TRUE(nothingClipped(d)) << c.key;
        // Subtracting the start of the vector gives the case index, 0 to 4, for the picture name.
        // It works because c is a reference into the vector; a copy would break it.
        EXPECT_TRUE(savePicture(gui::frameOf(d), std::string("frmLandscapePosition_") +
                                                     std::to_string(&c - cases.data())));
        // Closed and settled before the next preset opens, so the cases do not pile up windows.
        d->unload();
        settle();
    }
    // The sixth entry of the same menu opens a different dialog class, so it stands outside the
    // table.
    QPointer<gui::frmDepit> target = openCommand<gui::frmDepit>("mnuLandPos(5)");
    ASSERT_TRUE(target);
    EXPECT_TRUE(savePicture(gui::frameOf(target), "frmDepit_above_target"));
}

TEST_F(VisibilityDialogs, LandscapeRunsOnEnterInTheOutputBoxAndWritesTheMeasure) {
    QPointer<frmLandscapePosition> d = openCommand<frmLandscapePosition>("mnuLandPos(3)");
    ASSERT_TRUE(d);
    // Names are typed without an extension; they stand for dem.dep and sheds.dep, and the result
    // is expected as pos.dep.
    d->txtDEM->setText("dem");
    d->txtWatershed->setText("sheds");
    d->txtOutput->setText("pos");
    // All three boxes are filled beforehand, so a run started from here would have what it needs,
    // and the missing file shows that Enter did nothing.
    for (QLineEdit* box : {d->txtDEM, d->txtWatershed}) {
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_FALSE(fs::exists(dir / "pos.dep")) << box->objectName().toStdString();
    }
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    settle();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(fs::exists(dir / "pos.dep"));
    EXPECT_FALSE(d) << "closed after the run";
}

TEST_F(VisibilityDialogs, TheVisibilityAndAboveTargetCommandsRunTheirRows) {
    // The same dialog class serves this command and the above target one below; the menu key
    // decides which tool runs.
    QPointer<gui::frmDepit> d = openCommand<gui::frmDepit>("mnuVisibility");
    ASSERT_TRUE(d);
    d->txtDEM->setText("dem");
    d->txtOutput->setText("vis");
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(fs::exists(dir / "vis.dep"));
    QPointer<gui::frmDepit> t = openCommand<gui::frmDepit>("mnuLandPos(5)");
    ASSERT_TRUE(t);
    t->txtDEM->setText("dem");
    t->txtMask->setText("sheds");
    // The value 3 occurs in the sheds image as its last four cells, so the mask has target cells
    // to work from.
    t->txtStreamValue->setText("3");
    t->txtOutput->setText("above");
    t->cmdOK->click();
    settle();
    // The host is not cleared between the two runs, so this covers messages from both.
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(fs::exists(dir / "above.dep"));
}

}  // namespace
}  // namespace kuv::test
