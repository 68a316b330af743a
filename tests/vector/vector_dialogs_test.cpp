// The vector dialogs: their design state, Enter keys, the menu openers and
// their presets, the file dialog's filter, the raster button, and a run
// from each dialog end to end.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "host/recording_host.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"
#include "vector/frmContour.h"
#include "vector/frmIEVec.h"
#include "vector/frmPoints.h"
#include "vector/frmPolygon.h"
#include "vector/frmStreamVec.h"
#include "vector/register_vector_dialogs.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmContour;
using gui::frmIEVec;
using gui::frmPoints;
using gui::frmPolygon;
using gui::frmStreamVec;

// Fixture behind every test here: it installs a recording host, points it at a temporary directory
// holding dem.dep, and registers the vector dialogs so that the menu openers can create them.
// Tests then read the outcome from host.messages, host.statusEvents and the files written into
// dir.
class VectorDialogs : public ::testing::Test {
  protected:
    VectorDialogs() : scope_(host) {
        host.setWorkingDirectory(dir.path());
        // Registration goes through a callback, so this lambda forwards each name and factory to
        // the shared registry. The destructor has to take the same names out again, so a dialog
        // added to registerVectorDialogs needs a matching line there.
        gui::registerVectorDialogs(
            [](const std::string& c, std::function<QWidget*()> f) { gui::registerDialog(c, f); });
        // 2 × 2 cells of 1, one of them background.
        writeImageFile(dir / "dem.dep", 2, 2, {0, 5, 6, 7});
    }
    // The body of a destructor runs before any member is destroyed, so host, scope_ and dir still
    // exist while the windows close. The windows go first and the factories after them.
    ~VectorDialogs() override {
        closeTopLevelWindows();
        gui::unregisterDialog("frmPoints");
        gui::unregisterDialog("frmIEVec");
        gui::unregisterDialog("frmContour");
        gui::unregisterDialog("frmPolygon");
        gui::unregisterDialog("frmStreamVec");
    }
    QWidget* openMenu(const std::string& key) { return openMenuCommand(key); }

    // Declaration order matters: dir and host are built before scope_, which is constructed from
    // host, and are destroyed after it. Moving scope_ above host would hand it an object not yet
    // constructed.
    TempDir dir;
    RecordingHost host;

  private:
    ScopedHost scope_;
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(VectorDialogs, PointsDialogDesignAndEnterKeys) {
    // Being local to the test body, the main window is destroyed before the fixture's destructor
    // closes the remaining top-level windows and unregisters the dialogs.
    ScopedMainWindow main;
    auto* first = qobject_cast<frmPoints*>(openMenu("mnuVecPoints"));
    ASSERT_NE(first, nullptr);
    // A QPointer becomes null when its widget is destroyed, which is how the end of the test sees
    // that the dialog is really gone. A raw pointer such as first could not show that.
    QPointer<frmPoints> d = qobject_cast<frmPoints*>(openMenu("mnuVecPoints"));
    ASSERT_NE(d, nullptr);
    EXPECT_NE(first, d.data()) << "a new instance per opening";
    EXPECT_EQ(d->windowTitle(), "Convert to Vector Points");
    EXPECT_EQ(d->Frame3->title(), "Input Image:");
    EXPECT_EQ(d->Frame2->title(), "Output Vector File Name:");
    EXPECT_EQ(d->Frame1->title(), "Options:");
    EXPECT_EQ(d->Label3->text(), "Background Value:");
    EXPECT_EQ(d->txtBackVal->text(), "0");
    EXPECT_TRUE(d->txtBackVal->alignment() & Qt::AlignRight);
    QWidget* frame = gui::frameOf(d);
    EXPECT_EQ(frame->y(), gui::twips(1000));
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmPoints"));

    d->txtDEM->setText("dem");
    d->txtOutput->setText("pts");
    QTest::keyClick(d->txtDEM, Qt::Key_Return);  // Enter in the input box does nothing
    // An empty status list is the evidence that no run was started; a check of messages alone
    // would also pass after a successful run.
    EXPECT_TRUE(host.statusEvents.empty());
    QTest::keyClick(d->txtBackVal, Qt::Key_Return);
    // The streamed text is evaluated only when the expectation fails, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    // The header is two floats and four doubles, 40 bytes. A point is a record of count, value, x
    // and y, four floats or 16 bytes. Of the cells 0, 5, 6 and 7 the background 0 is skipped,
    // leaving 3 points and 88 bytes.
    EXPECT_EQ(readTextFile(dir / "pts.vtr").size(), 40u + 3 * 16u);
    settle();
    EXPECT_FALSE(d) << "the dialog closes after the run";
}

TEST_F(VectorDialogs, PointsAndPolygonAskForTheInputByButtonOrDoubleClick) {
    ScopedMainWindow main;
    const struct {
        const char* menu;
        bool doubleClick;
    } cases[] = {{"mnuVecPoints", false},
                 {"mnuVecPoints", true},
                 {"mnuPolygon", false},
                 {"mnuPolygon", true}};
    // Runs both dialogs through both routes to the file dialog, finding the widgets by object name
    // because the two dialogs are different classes.
    for (const auto& [menu, doubleClick] : cases) {
        QPointer<QWidget> d = openMenu(menu);
        ASSERT_TRUE(d) << menu;
        auto* box = d->findChild<QLineEdit*>("txtDEM");
        ASSERT_NE(box, nullptr);
        if (doubleClick)
            QTest::mouseDClick(box, Qt::LeftButton);
        else
            d->findChild<QPushButton*>("cmdOpenFile")->click();
        gui::frmDialog* f = gui::frmDialog::current();
        ASSERT_NE(f, nullptr) << menu << " " << doubleClick;
        ASSERT_TRUE(f->selectFile("dem.dep"));
        f->doYourThing();
        settle();
        // box is a child of the dialog, so it may be read only while d is still alive; this check
        // has to come before the next one.
        ASSERT_TRUE(d);
        // The file was picked as dem.dep but the box receives the name without its extension. The
        // output box must stay empty: picking an input does not propose an output name.
        EXPECT_EQ(box->text(), "dem") << menu << " " << doubleClick;
        EXPECT_EQ(d->findChild<QLineEdit*>("txtOutput")->text(), "") << menu;
        // The four cases share one main window, so each pass removes its own frame before the next
        // one opens a dialog.
        delete gui::frameOf(d);
    }
}

TEST_F(VectorDialogs, PointsRefusalKeepsTheDialog) {
    ScopedMainWindow main;
    QPointer<frmPoints> d = qobject_cast<frmPoints*>(openMenu("mnuVecPoints"));
    d->txtDEM->setText("dem");
    d->txtOutput->setText("pts");
    d->txtBackVal->setText("none");
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    // Pending events are settled before the checks, so a close that was merely queued by the
    // refused run would show up as a null d.
    settle();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Invalid background value."});
    EXPECT_FALSE(fs::exists(dir / "pts.vtr"));
}

TEST_F(VectorDialogs, ImportExportOpenersPresetTheirOption) {
    ScopedMainWindow main;
    // shared marks the openers that must return one common frmIEVec. The first entry has to be a
    // shared one: sharedOne is still null until then, and the inequality check for the others
    // would compare with nothing.
    struct Case {
        const char* menu;
        const char* option;
        bool shared;
    } cases[] = {
        {"mnuImportGrassVec", "optGtoT", true},   {"mnuIdrisiVecImport", "optItoT", false},
        {"mnuXYZtoT", "optXYZtoT", true},         {"mnuExportGrass", "optTtoG", true},
        {"mnuIdrisiVecExport", "optTtoI", false}, {"mnuTtoXYZ", "optTtoXYZ", true},
    };
    frmIEVec* sharedOne = nullptr;
    for (const auto& c : cases) {
        auto* d = qobject_cast<frmIEVec*>(openMenu(c.menu));
        ASSERT_NE(d, nullptr) << c.menu;
        // For the shared dialog this also checks that reopening switches the option, since the
        // instance still carries the choice of the earlier menu, for example optGtoT before
        // mnuXYZtoT.
        EXPECT_TRUE(d->findChild<QRadioButton*>(c.option)->isChecked()) << c.menu;
        EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(750)) << c.menu;
        if (c.shared) {
            if (!sharedOne) sharedOne = d;
            EXPECT_EQ(d, sharedOne) << c.menu;
        } else {
            EXPECT_NE(d, sharedOne) << c.menu;
        }
    }
    ASSERT_NE(sharedOne, nullptr);
    EXPECT_EQ(sharedOne->windowTitle(), "Import/Export Vector File");
    EXPECT_FALSE(sharedOne->cmdRasterIE->isEnabled()) << "frmIE is not registered";
    EXPECT_TRUE(nothingClipped(sharedOne));
    EXPECT_TRUE(savePicture(sharedOne, "frmIEVec"));
    // Filters by option.
    sharedOne->optTtoI->click();
    // The filter follows the input side of the conversion: a .vtr file is read for export, a .vxp
    // file for Idrisi import, and XYZ input has no fixed extension.
    EXPECT_EQ(sharedOne->fileFilter(), "|KUV Vector File (*.vtr)|");
    sharedOne->optItoT->click();
    EXPECT_EQ(sharedOne->fileFilter(), "|Idrisi ASCII Vector File (*.vxp)|");
    sharedOne->optXYZtoT->click();
    EXPECT_EQ(sharedOne->fileFilter(), "|All Files (*.*)|");
    // Each position is converted on its own and then subtracted. Converting the difference of 10
    // twips directly could give another pixel count once rounding is involved.
    EXPECT_EQ(sharedOne->Line2->x() - sharedOne->Line1->x(), gui::twips(3150) - gui::twips(3140));
}

TEST_F(VectorDialogs, ExportFromTheFileManagerAndRunsBothWays) {
    ScopedMainWindow main;
    // Points of the DEM, exported to XYZ and imported back.
    QPointer<frmPoints> p = qobject_cast<frmPoints*>(openMenu("mnuVecPoints"));
    p->txtDEM->setText("dem");
    p->txtOutput->setText("pts");
    p->cmdOK->click();
    // An assertion rather than an expectation, because the export and the import below both build
    // on this file.
    ASSERT_TRUE(fs::exists(dir / "pts.vtr"));

    QPointer<frmIEVec> e = frmIEVec::openForExport("pts.vtr");
    ASSERT_TRUE(e);
    // openForExport gets the name with its extension and fills the box without it. Input and
    // output can then both be called pts, as the export writes pts.vxp beside pts.vtr.
    EXPECT_EQ(e->txtDEM->text(), "pts");
    EXPECT_TRUE(e->optTtoI->isChecked());
    EXPECT_EQ(gui::frameOf(e)->y(), gui::twips(1000));
    e->txtOutput->setText("pts");
    QTest::keyClick(e->txtOutput, Qt::Key_Return);
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    EXPECT_TRUE(fs::exists(dir / "pts.vxp"));
    settle();
    EXPECT_FALSE(e);

    // Set before the import runs, since it decides whether the dialog outlives the run: the export
    // dialog above was gone after settle(), this one must still be there and visible.
    settings().keepDialogsOpen = true;
    QPointer<frmIEVec> i = qobject_cast<frmIEVec*>(openMenu("mnuIdrisiVecImport"));
    i->txtDEM->setText("pts.vxp");
    i->txtOutput->setText("back");
    i->cmdOK->click();
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    settle();
    ASSERT_TRUE(i) << "kept open";
    EXPECT_TRUE(i->isVisible());
    // The round trip must bring back the same 3 points, 40 + 48 = 88 bytes. Size is what is
    // compared here, not the coordinates.
    EXPECT_EQ(readTextFile(dir / "back.vtr").size(), 40u + 3 * 16u);
}

TEST_F(VectorDialogs, ContourDialogDesignKeysAndRun) {
    ScopedMainWindow main;
    QPointer<frmContour> d = qobject_cast<frmContour*>(openMenu("mnuContour"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(qobject_cast<frmContour*>(openMenu("mnuContour")), d.data()) << "one shared instance";
    EXPECT_EQ(d->windowTitle(), "Derive Contours");
    EXPECT_EQ(d->Frame3->title(), "Input DEM:");
    EXPECT_EQ(d->Frame1->title(), "Output Vector File Name:");
    EXPECT_EQ(d->Frame2->title(), "Options:");
    EXPECT_EQ(d->Label3->text(), "Contour Interval:");
    EXPECT_EQ(d->Label1->text(), "Lowest contour elevation:");
    EXPECT_EQ(d->Label2->text(), "Highest contour elevation:");
    EXPECT_EQ(d->chkGeneralize->text(), "Smooth Contours (Generalize)");
    EXPECT_TRUE(d->chkGeneralize->isChecked());
    for (QLineEdit* box : {d->txtContInt, d->txtLowestCont, d->txtHighestCont}) {
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_TRUE(box->alignment() & Qt::AlignRight);
    }
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmContour"));

    // The key filter: digits, ".", "-" pass; another character gives the
    // message, empties the box and is then entered.
    QTest::keyClicks(d->txtContInt, "1.5-");
    EXPECT_TRUE(host.messages.empty());
    QTest::keyClick(d->txtContInt, Qt::Key_Left);  // types nothing: passes
    EXPECT_TRUE(host.messages.empty());
    QTest::keyClicks(d->txtContInt, "a");
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Invalid value"});
    // Had the box not been emptied, the text would still contain the earlier 1.5- around the new
    // letter.
    EXPECT_EQ(d->txtContInt->text(), "a");
    // Clears the expected message so that the later check for an empty list speaks for the run
    // alone.
    host.messages.clear();

    // A ridge of two cells of 20 surrounded by cells of 10, so that one closed contour is expected
    // around the pair.
    writeImageFile(dir / "hill.dep", 4, 3, {10, 10, 10, 10, 10, 20, 20, 10, 10, 10, 10, 10});
    d->txtDEM->setText("hill");
    d->txtOutput->setText("lines");
    d->txtContInt->setText("10");
    d->txtLowestCont->setText("0");
    d->txtHighestCont->setText("100");
    // Smoothing is on by default and is switched off here so that the expected vertex count is
    // that of the plain outline.
    d->chkGeneralize->setChecked(false);
    QTest::keyClick(d->txtHighestCont, Qt::Key_Return);
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    // One line: 8 bytes for count and value, then 5 vertices of 8 bytes, the four corners and the
    // start repeated. The outline runs along six cell sides, so the vertices in the middle of the
    // long sides must have been dropped.
    EXPECT_EQ(readTextFile(dir / "lines.vtr").size(), 40u + 8 + 5 * 8u);
    settle();
    EXPECT_FALSE(d) << "the dialog closes after the run";
}

TEST_F(VectorDialogs, PolygonDialogDesignAndRun) {
    ScopedMainWindow main;
    auto* first = qobject_cast<frmPolygon*>(openMenu("mnuPolygon"));
    ASSERT_NE(first, nullptr);
    QPointer<frmPolygon> d = qobject_cast<frmPolygon*>(openMenu("mnuPolygon"));
    EXPECT_NE(first, d.data()) << "a new instance per opening";
    EXPECT_EQ(d->windowTitle(), "Convert Raster Image to Vector Polygon");
    EXPECT_EQ(d->Frame3->title(), "Input Image:");
    EXPECT_EQ(d->chkGeneralize->text(), "Smooth Lines (Generalize)");
    EXPECT_FALSE(d->chkGeneralize->isChecked());
    EXPECT_EQ(d->txtBackVal->text(), "0");
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmPolygon"));

    d->txtDEM->setText("dem");
    d->txtOutput->setText("regions");
    QTest::keyClick(d->txtDEM, Qt::Key_Return);  // Enter in the input box does nothing
    EXPECT_TRUE(host.statusEvents.empty());
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    // Cells 5, 6 and 7: a rectangle each.
    EXPECT_EQ(readTextFile(dir / "regions.vtr").size(), 40u + 3 * (8 + 5 * 8u));
    settle();
    EXPECT_FALSE(d);
}

TEST_F(VectorDialogs, StreamVecDialogDesignKeysAndRun) {
    ScopedMainWindow main;
    QPointer<frmStreamVec> d = qobject_cast<frmStreamVec*>(openMenu("mnuStreamVec"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(qobject_cast<frmStreamVec*>(openMenu("mnuStreamVec")), d.data());
    EXPECT_EQ(d->windowTitle(), "Convert Raster Stream File to Vector");
    EXPECT_EQ(d->frameMask->title(), "Raster Stream File:");
    EXPECT_EQ(d->Label1->text(), "Background (non-stream) value:");
    EXPECT_EQ(d->Frame1->title(), "Input DEM:");
    EXPECT_EQ(d->Frame2->title(), "Output Name:");
    for (QLineEdit* box : {d->txtMask, d->txtNonStreamValue, d->txtDEM, d->txtOutput})
        EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(500));
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmStreamVec"));

    // "-" draws the message and is entered; Enter draws it and does not run.
    QTest::keyClicks(d->txtNonStreamValue, "-1");
    // Exactly one message for two keys: the minus sign draws it, the digit passes.
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Invalid value"});
    EXPECT_EQ(d->txtNonStreamValue->text(), "-1");
    host.messages.clear();
    writeImageFile(dir / "hill.dep", 3, 1, {9, 8, 7});
    // The first two cells are stream cells and the third holds the -1 typed above as background.
    // The DEM falls from 9 to 7 along the row.
    writeImageFile(dir / "str.dep", 3, 1, {1, 1, -1});
    d->txtMask->setText("str");
    d->txtDEM->setText("hill");
    d->txtOutput->setText("streams");
    QTest::keyClick(d->txtNonStreamValue, Qt::Key_Return);
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Invalid value"});
    // The message alone would not rule out a run, so the empty status list confirms that Enter in
    // this box starts nothing. Enter in the output box does.
    EXPECT_TRUE(host.statusEvents.empty());
    host.messages.clear();
    QTest::keyClick(d->txtOutput, Qt::Key_Return);
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts().front();
    // The two stream cells form one line: a 40-byte header, 8 bytes for count and value, and 2
    // vertices of 8 bytes, 64 in all.
    EXPECT_EQ(readTextFile(dir / "streams.vtr").size(), 40u + 8 + 2 * 8u);
    settle();
    EXPECT_FALSE(d);
}

}  // namespace
}  // namespace kuv::test
