// The Find Depressions in Contours dialog under the offscreen platform: its
// menu command, controls and captions, the interval box's key filter, Enter
// in the boxes that run, and the file dialog's answer without ".vtr".

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "depressions/frmContourDepressions.h"
#include "depressions/register_depressions_dialogs.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "host/recording_host.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"
#include "vector/vector_file.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmContourDepressions;

// Members are built in the order declared and destroyed in reverse, so the folder and the host
// exist before the main window and outlive it. The window sits in a unique_ptr so that the
// destructor can close it before sweeping up the remaining top-level windows.
class ContourDepressionsDialog : public ::testing::Test {
  protected:
    ContourDepressionsDialog() {
        // Bare names such as "contours" and "pits" in the tests resolve against this folder.
        host.setWorkingDirectory(dir.path());
        gui::registerDepressionsDialogs(
            [](const std::string& name, std::function<QWidget*()> factory) {
                gui::registerDialog(name, std::move(factory));
            });
        VectorFileHeader h;
        VectorFileWriter w(dir / "contours.vtr", h, VectorFileWriter::Range::Fixed);
        // The ring is closed by repeating its first point, which makes five vertices for four
        // corners.
        const VectorVertex ring[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
        w.write(100, ring, 5);
        EXPECT_TRUE(w.finish());
    }
    ~ContourDepressionsDialog() override {
        gui::unregisterDialog("frmContourDepressions");
        // A test that stops at a failed ASSERT can leave the file dialog open, so it is cancelled
        // before the main window goes.
        if (gui::frmDialog* f = gui::frmDialog::current()) f->cancel();
        main.reset();
        closeTopLevelWindows();
    }
    frmContourDepressions* open() { return openCommand<frmContourDepressions>("mnuDepCont"); }

    TempDir dir;
    RecordingHost host;
    ScopedHost scope{host};
    ScopedKeepDialogsOpen keepOpenSetting_;
    std::unique_ptr<ScopedMainWindow> main = std::make_unique<ScopedMainWindow>();
};

TEST_F(ContourDepressionsDialog, ControlsCaptionsAndDefaults) {
    // A QPointer turns null when its widget is deleted, which lets the tests ask whether the
    // dialog still exists without touching freed memory.
    QPointer<frmContourDepressions> d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Find Depressions in Contours");
    EXPECT_EQ(d->Frame2->title(), "Output Vector File Name:");
    EXPECT_EQ(d->Frame3->title(), "Input Vector Contour File:");
    EXPECT_EQ(d->Label1->text(), "Contour Interval: ");
    EXPECT_EQ(d->txtContourInterval->text(), "10");
    EXPECT_EQ(d->cmdOpenFile->text(), "...");
    EXPECT_EQ(d->cmdOK->text(), "OK");
    EXPECT_EQ(d->cmdExit->text(), "Cancel");
    EXPECT_TRUE(nothingClipped(gui::frameOf(d)));
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmContourDepressions"));
    // A second opening: a new instance.
    QPointer<frmContourDepressions> other = open();
    EXPECT_NE(other.data(), d.data());
}

TEST_F(ContourDepressionsDialog, TheIntervalBoxTakesNumberKeysOnly) {
    QPointer<frmContourDepressions> d = open();
    ASSERT_TRUE(d);
    QLineEdit* box = d->txtContourInterval;
    box->clear();
    QTest::keyClicks(box, "-2.5");
    EXPECT_EQ(box->text(), "-2.5");
    // Backspace, Left and Shift are no number characters, yet must pass without a message. Left
    // also puts the cursor before the point, so the "x" is typed in the middle of the text, and
    // the whole box is emptied all the same.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Shift);
    EXPECT_EQ(box->text(), "-2.");
    EXPECT_TRUE(host.messages.empty());
    QTest::keyClicks(box, "x");
    EXPECT_EQ(host.messageTexts(), std::vector<std::string>{"Invalid value"});
    EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(box->text(), "");
}

TEST_F(ContourDepressionsDialog, EnterInTheIntervalOrOutputBoxRuns) {
    for (const char* boxName : {"txtContourInterval", "txtOutput"}) {
        QPointer<frmContourDepressions> d = open();
        ASSERT_TRUE(d);
        d->txtDEM->setText("contours");
        d->txtOutput->setText("pits");
        QTest::keyClick(d->findChild<QLineEdit*>(boxName), Qt::Key_Return);
        settle();
        EXPECT_TRUE(fs::exists(dir / "pits.vtr")) << boxName;
        EXPECT_FALSE(d) << boxName;
        EXPECT_EQ(host.reports.size(), 1u) << boxName;
        // Otherwise the second round would meet the file of the first, and its existence check
        // would prove nothing. Clearing the host brings the report count back to zero.
        fs::remove(dir / "pits.vtr");
        host.clear();
    }
    // Enter in the input box does nothing.
    QPointer<frmContourDepressions> d = open();
    d->txtDEM->setText("contours");
    d->txtOutput->setText("pits");
    QTest::keyClick(d->txtDEM, Qt::Key_Return);
    settle();
    // The surviving dialog is part of the proof, since a completed run closes it, as in the loop
    // above.
    EXPECT_TRUE(d);
    EXPECT_FALSE(fs::exists(dir / "pits.vtr"));
}

TEST_F(ContourDepressionsDialog, TheFileAnswerLosesItsVtrEnding) {
    QPointer<frmContourDepressions> d = open();
    ASSERT_TRUE(d);
    d->cmdOpenFile->click();
    // click() returns while the file dialog is still open, so the test can reach it through
    // current() and answer it: selectFile picks the file and doYourThing accepts it. The box is
    // read only after settle().
    gui::frmDialog* f = gui::frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->selectFile("contours.vtr"));
    f->doYourThing();
    settle();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->txtDEM->text(), "contours");
}

}  // namespace
}  // namespace kuv::test
