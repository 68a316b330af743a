// The depression dialogs offscreen: their design, the menu items that open
// their one shared instance, the file boxes, a run from OK and keep-open.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "depressions/frmDDNM.h"
#include "depressions/frmDRT.h"
#include "depressions/register_depressions_dialogs.h"
#include "depressions/velm.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "host/recording_host.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

using gui::Velm;

// Looks only at the direct rows of each top menu and returns the first whose name matches, as a
// reference to the table entry rather than a copy. An unknown name throws, which GoogleTest
// reports as a failure of the calling test, so callers need no check of the result.
const gui::MenuRow& menuRow(const std::string& name) {
    for (const auto& top : gui::menuTables())
        for (const auto& row : top.rows)
            if (row.name == name) return row;
    throw std::runtime_error("no menu row " + name);
}

// Fixture for all three dialogs, not just Velm. Each test gets its own temporary directory,
// recording host and small DEM, so the output files and messages it checks can only come from its
// own runs.
class VelmDialog : public ::testing::Test {
  protected:
    VelmDialog() : scope_(host) {
        host.setWorkingDirectory(dir.path());
        // The dialogs are handed to the registry through a callback, so the menu commands used
        // below can find them by class name. The destructor has to undo the same three names.
        gui::registerDepressionsDialogs(
            [](const std::string& c, std::function<QWidget*()> f) { gui::registerDialog(c, f); });
        // Read five to a row, the grid has one hollow: the 1 in the third row lies below the 6,
        // which lies below the 7 on the top edge, with 8s and 9s around them. Water filling it
        // would spill over that 7, so the cells 1 and 6 form a depression for the runs to find.
        writeImageFile(dir / "dem.dep", 5, 4,
                       {9, 9, 7, 9, 9, 9, 8, 6, 8, 9, 9, 8, 1, 8, 9, 9, 8, 8, 8, 9});
    }
    // The windows are closed first, while their classes are still registered. The members are
    // destroyed only after this body, so the directory and the host still exist for anything a
    // closing dialog does.
    ~VelmDialog() override {
        closeTopLevelWindows();
        gui::unregisterDialog("Velm");
        gui::unregisterDialog("frmDRT");
        gui::unregisterDialog("frmDDNM");
    }
    Velm* openMenu() { return openCommand<Velm>("mnuMAC"); }

    TempDir dir;
    RecordingHost host;

  private:
    // Declared after host because it is built from it: members are constructed in declaration
    // order and destroyed in reverse, so the scope ends before the host goes away.
    ScopedHost scope_;
    ScopedKeepDialogsOpen keepOpenSetting_;
};

TEST_F(VelmDialog, DesignAndTheSharedInstanceOfTheMenu) {
    ScopedMainWindow main;
    EXPECT_TRUE(gui::isDialogRegistered("Velm"));
    // A QPointer turns null when its object is deleted, which lets the test observe the unloading
    // without touching a dangling pointer.
    QPointer<Velm> d = openMenu();
    ASSERT_TRUE(d);
    // Compares addresses: a second menu command must yield the window that is already open, not a
    // new one.
    EXPECT_EQ(openMenu(), d.data()) << "one shared instance";
    EXPECT_EQ(d->windowTitle(), "Depression Morphometrics and Connectivity");
    EXPECT_EQ(d->Frame1->title(), "Input DEM:");
    EXPECT_EQ(d->txtDEM->text(), "");
    EXPECT_EQ(d->cmdOpenFile->text(), "...");
    EXPECT_EQ(d->Label1->text(), "Elevation Units:");
    EXPECT_EQ(d->optMeters->text(), "Meters");
    EXPECT_EQ(d->optDec->text(), "Decimeters");
    EXPECT_EQ(d->optCent->text(), "Centimeters");
    EXPECT_EQ(d->optFeet->text(), "Feet");
    EXPECT_TRUE(d->optMeters->isChecked());
    EXPECT_EQ(d->checkPitFill->text(), "Remove single pixel pits");
    EXPECT_FALSE(d->checkPitFill->isChecked());
    EXPECT_EQ(d->cmdOK->text(), "OK");
    EXPECT_EQ(d->cmdExit->text(), "Cancel");
    for (QWidget* w : d->findChildren<QWidget*>()) EXPECT_TRUE(w->isEnabled());
    QWidget* frame = gui::frameOf(d);
    EXPECT_EQ(frame->y(), gui::twips(1000));
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "Velm"));

    // Every value is moved off its default first, so options() cannot pass by returning defaults.
    // Checking Feet also releases Meters, since radio buttons of one group exclude each other.
    d->optFeet->setChecked(true);
    d->checkPitFill->setChecked(true);
    d->txtDEM->setText("dem");
    const DepressionMorphometricsOptions o = d->options();
    EXPECT_EQ(o.demName, "dem");
    EXPECT_EQ(o.unit, ElevationUnit::Feet);
    EXPECT_TRUE(o.removeSinglePixelPits);

    d->cmdExit->click();
    // Qt may delete a closed window only once pending events are handled, so the null check has to
    // wait for this.
    settle();
    EXPECT_FALSE(d) << "Cancel unloads the dialog";
}

TEST_F(VelmDialog, TheFileBoxTakesThePickedDemAndOkRunsIt) {
    ScopedMainWindow main;
    QPointer<Velm> d = openMenu();
    ASSERT_TRUE(d);
    d->cmdOpenFile->click();
    // The click returns while the file box is still open, so the test can drive it from here: pick
    // a file, confirm it, then let the events run.
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->selectFile("dem.dep"));
    f->doYourThing();
    settle();
    // Closing the file box must leave the dialog that asked for it alive.
    ASSERT_TRUE(d);
    // A DEM is shown by its base name: picking "dem.dep" leaves "dem", the same form the tests
    // type by hand.
    EXPECT_EQ(d->txtDEM->text(), "dem");
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(host.messages.empty());
    // Output names are built on the DEM's base name, so "dem" gives "dem.dif" and
    // "dem_all_deps.dep" in the working directory.
    EXPECT_TRUE(std::filesystem::exists(dir / "dem.dif"));
    EXPECT_TRUE(std::filesystem::exists(dir / "dem_all_deps.dep"));
    EXPECT_FALSE(d) << "the dialog closes after the run";

    // Kept open, it stays through the run and after it, and runs again.
    settings().keepDialogsOpen = true;
    // The earlier instance is gone by now, so the menu command creates a fresh dialog with an
    // empty box, and the DEM has to be entered again.
    QPointer<Velm> kept = openMenu();
    kept->txtDEM->setText("dem");
    kept->cmdOK->click();
    settle();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isVisible());
    // The second run finds the outputs of the earlier ones in place and must still finish without
    // a message.
    kept->cmdOK->click();
    settle();
    EXPECT_TRUE(kept);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(VelmDialog, RunoffTrackerDesignFileBoxesAndRun) {
    ScopedMainWindow main;
    EXPECT_TRUE(gui::isDialogRegistered("frmDRT"));
    QPointer<gui::frmDRT> d = openCommand<gui::frmDRT>("mnuDRT");
    ASSERT_TRUE(d);
    EXPECT_EQ(openCommand<gui::frmDRT>("mnuDRT"), d.data());
    EXPECT_EQ(d->windowTitle(), "Depressional Runoff Tracker");
    EXPECT_EQ(d->frame2->title(), "Depression Infomation File:");
    EXPECT_EQ(d->Frame1->title(), "Precipitation File:");
    EXPECT_EQ(d->Label1->text(), "Non-nested Depression or Outlet:");
    EXPECT_TRUE(d->txtOutlet->alignment() & Qt::AlignRight);
    for (QLineEdit* box : {d->txtInfoFile, d->txtPrecipFile, d->txtOutlet})
        EXPECT_EQ(box->text(), "");
    EXPECT_EQ(d->cmdOpenInfoFile->text(), "...");
    EXPECT_EQ(d->cmdOpenPrecipFile->text(), "...");
    EXPECT_EQ(d->cmdOK->text(), "OK");
    EXPECT_EQ(d->cmdExit->text(), "Cancel");
    EXPECT_EQ(d->txtOutlet->geometry(),
              QRect(gui::twips(3180), gui::twips(1920), gui::twips(510), gui::twips(315)));
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmDRT"));

    // One record: depression 1, interior, with its outlet at 1, 1 and elevation 5, and a catchment
    // of 10. Its number is what the outlet box must hold for the run further down.
    writeTextFile(dir / "basin.dif",
                  "Loop# Depression# Exterior/Interior Outlet_X Outlet_Y Outlet_Z Maximum_depth "
                  "Depression_size Catchment_area Volume Drains_to Nested_in\r\n"
                  "1 1 interior 1 1 5 0 0 10 0 exterior exterior N/A\r\n");
    writeTextFile(dir / "storm.txt", "0\t1\r\n1\t1\r\n");
    // Each "..." asks with its filter, and the answer goes into its box.
    const struct {
        QPushButton* button;
        QLineEdit* box;
        const char* file;
        // Unlike the DEM boxes, these two keep the extension, so the answer equals the file name.
        const char* answer;
    } asks[] = {{d->cmdOpenInfoFile, d->txtInfoFile, "basin.dif", "basin.dif"},
                {d->cmdOpenPrecipFile, d->txtPrecipFile, "storm.txt", "storm.txt"}};
    for (const auto& a : asks) {
        a.button->click();
        gui::frmDialog* f = gui::frmDialog::current();
        ASSERT_NE(f, nullptr) << a.file;
        ASSERT_TRUE(f->selectFile(a.file)) << a.file;
        f->doYourThing();
        settle();
        ASSERT_TRUE(d);
        EXPECT_EQ(a.box->text(), a.answer);
    }
    // Checked again after the loop, to show that picking the precipitation file left the first box
    // alone.
    EXPECT_EQ(d->txtInfoFile->text(), "basin.dif");

    // A refusal keeps the dialog; a run writes the report and closes it,
    // also with "Keep dialog boxes open".
    settings().keepDialogsOpen = true;
    // Both files are set but the outlet is still blank, so this click must end in the refusal.
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(d);
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{"Invalid outlet number."}));
    // Drops the refusal, so the check for no messages covers the second click alone.
    host.clear();
    d->txtOutlet->setText("1");
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "basin_DRT.txt"));
    // The host records pauses, so the test can check that the run asked for exactly one, of 3.0.
    EXPECT_EQ(host.pauses, (std::vector<double>{3.0}));
    // Velm stays open under this setting, whereas this dialog closes after a successful run
    // regardless.
    EXPECT_FALSE(d);
}

TEST_F(VelmDialog, DrainageModellerDesignFileBoxesAndRefusal) {
    ScopedMainWindow main;
    EXPECT_TRUE(gui::isDialogRegistered("frmDDNM"));
    EXPECT_TRUE(menuRow("mnuDDNM").visible);
    QPointer<gui::frmDDNM> d = openCommand<gui::frmDDNM>("mnuDDNM");
    ASSERT_TRUE(d);
    EXPECT_EQ(openCommand<gui::frmDDNM>("mnuDDNM"), d.data());
    EXPECT_EQ(d->windowTitle(), "Dynamic Drainage Network Modeller");
    EXPECT_EQ(d->Frame1->title(), "Input DEM:");
    EXPECT_EQ(d->Frame2->title(), "Input Depression Information File:");
    EXPECT_EQ(d->Label4->text(), "Amount of Cumulative Runoff (m):");
    EXPECT_EQ(d->Label5->text(), "Non-nested Depression or Outlet:");
    EXPECT_EQ(d->Label6->text(), "(Leave blank to process entire DEM)");
    EXPECT_TRUE(d->txtThreshold->alignment() & Qt::AlignRight);
    EXPECT_TRUE(d->txtOutlet->alignment() & Qt::AlignRight);
    for (QLineEdit* box : {d->txtDEM, d->txtInfoFile, d->txtThreshold, d->txtOutlet})
        EXPECT_EQ(box->text(), "");
    EXPECT_EQ(d->cmdOpenDEMFile->text(), "...");
    EXPECT_EQ(d->cmdOpenInfoFile->text(), "...");
    EXPECT_EQ(d->Frame6->title(), "Flow Algorithm");
    EXPECT_EQ(d->optD8->text(), "D8");
    EXPECT_EQ(d->optFD8->text(), "FD8");
    EXPECT_EQ(d->optRho8->text(), "Rho8");
    EXPECT_EQ(d->optFRho8->text(), "FRho8");
    EXPECT_TRUE(d->optD8->isChecked());
    EXPECT_LT(d->optD8->x(), d->optFD8->x());
    EXPECT_LT(d->optFD8->x(), d->optRho8->x());
    EXPECT_LT(d->optRho8->x(), d->optFRho8->x());
    EXPECT_EQ(d->Frame3->title(), "");
    EXPECT_EQ(d->Label1->text(), "Input DEM Elevation Units:");
    EXPECT_TRUE(d->optMeters->isChecked());
    // The vertical order is checked within two pairs, Meters above Decimeters and Centimeters
    // above Feet; how the pairs lie to each other is left open.
    EXPECT_LT(d->optMeters->y(), d->optDec->y());
    EXPECT_LT(d->optCent->y(), d->optFeet->y());
    EXPECT_EQ(d->Label2->text(), "Outputs:");
    EXPECT_EQ(d->checkCA->text(), "cathcment area");
    EXPECT_TRUE(d->checkCA->isChecked());
    EXPECT_EQ(d->checkPointer->text(), "pointer file");
    EXPECT_FALSE(d->checkPointer->isChecked());
    EXPECT_EQ(d->Label3->text(), "Options:");
    EXPECT_EQ(d->checkLnCA->text(), "ln(catchment area)?");
    EXPECT_EQ(d->checkPitFill->text(), "fill single pixel pits?");
    EXPECT_FALSE(d->checkLnCA->isChecked());
    EXPECT_FALSE(d->checkPitFill->isChecked());
    EXPECT_EQ(d->cmdOK->text(), "OK");
    EXPECT_EQ(d->cmdCancel->text(), "Cancel");
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    EXPECT_TRUE(nothingClipped(d));
    EXPECT_TRUE(savePicture(d, "frmDDNM"));

    // These choices stay set for the run at the end, where FRho8 and the pointer box decide which
    // extra file is expected.
    d->optFRho8->setChecked(true);
    d->optFeet->setChecked(true);
    d->checkPointer->setChecked(true);
    d->checkLnCA->setChecked(true);
    EXPECT_EQ(d->options().algorithm, FlowAlgorithm::FRho8);
    EXPECT_EQ(d->options().unit, ElevationUnit::Feet);
    EXPECT_TRUE(d->options().pointerFile);
    EXPECT_TRUE(d->options().lnOutput);
    // The one flag left unchecked: were options() to read the wrong box for it, this would come
    // out true.
    EXPECT_FALSE(d->options().fillSinglePixelPits);

    // Only the header, so the file lists no depressions, and the run has to cope with an empty
    // list.
    writeTextFile(dir / "basin.dif",
                  "Loop# Depression# Exterior/Interior Outlet_X Outlet_Y Outlet_Z Maximum_depth "
                  "Depression_size Catchment_area Volume Drains_to Nested_in\r\n");
    // Each "..." asks with its filter, and the answer goes into its box only.
    const struct {
        QPushButton* button;
        QLineEdit* box;
        QLineEdit* other;
        const char* file;
        const char* answer;
    } asks[] = {{d->cmdOpenDEMFile, d->txtDEM, d->txtInfoFile, "dem.dep", "dem"},
                {d->cmdOpenInfoFile, d->txtInfoFile, d->txtDEM, "basin.dif", "basin.dif"}};
    for (const auto& a : asks) {
        // Empty on the first pass and "dem" on the second, so the later comparison catches an
        // answer that clears or overwrites the wrong box.
        const QString before = a.other->text();
        a.button->click();
        gui::frmDialog* f = gui::frmDialog::current();
        ASSERT_NE(f, nullptr) << a.file;
        ASSERT_TRUE(f->selectFile(a.file)) << a.file;
        f->doYourThing();
        settle();
        ASSERT_TRUE(d);
        EXPECT_EQ(a.box->text(), a.answer);
        EXPECT_EQ(a.other->text(), before);
    }

    // An empty depth is refused and the dialog stays as it was; a run on
    // the header-only file writes the flooded images and closes it.
    settings().keepDialogsOpen = true;
    d->cmdOK->click();
    settle();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{"Invalid file threshold value."}));
    host.clear();
    // The outlet stays blank on purpose: as the label says, that processes the entire DEM, so the
    // depth is the only value missing.
    d->txtThreshold->setText("0.1");
    d->cmdOK->click();
    settle();
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::exists(dir / "dem_floodedDEM.dep"));
    // The pointer file carries the algorithm in its name, so this also shows that the FRho8 choice
    // reached the run.
    EXPECT_TRUE(std::filesystem::exists(dir / "dem_FRho8pntr.dep"));
    EXPECT_FALSE(d);
}

}  // namespace
}  // namespace kuv::test
