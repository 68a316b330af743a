// The Cross Tabulation dialog under the offscreen platform: opened from its
// menu command with its captions and defaults (pictured), the file dialog
// asked by the "..." buttons and by a double click in the mask box only,
// Enter in the two output boxes running the tool, and a run from the menu
// that writes the text file and the pair-code image.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "analysis/frmCrosstab.h"
#include "analysis/register_analysis_dialogs.h"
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

namespace fs = std::filesystem;
using gui::frmCrosstab;

// Each test gets its own folder, recording host and main window. The order of the members matters:
// they are destroyed from the last to the first, so the host outlives the scope that refers to it,
// and the folder outlives them all.
class CrosstabDialog : public ::testing::Test {
  protected:
    CrosstabDialog() {
        host.setWorkingDirectory(dir.path());
        gui::registerAnalysisDialogs([](const std::string& name, std::function<QWidget*()> f) {
            gui::registerDialog(name, std::move(f));
        });
        // Both images hold six cells, so a run on them passes the check for same dimensions. The
        // tests type their names without folder or extension, and the host's working directory
        // supplies the folder.
        writeImageFile(dir / "soils.dep", 3, 2, {1, 1, 2, 2, 3, 3});
        writeImageFile(dir / "landuse.dep", 3, 2, {1, 2, 2, 2, 3, 1});
    }
    // The body runs before any member is destroyed, so the main window and whatever windows a test
    // left open go while the host and the folder still exist.
    ~CrosstabDialog() override {
        gui::unregisterDialog("frmCrosstab");
        main.reset();
        closeTopLevelWindows();
    }
    frmCrosstab* open() { return openCommand<frmCrosstab>("mnuCrosstab"); }
    bool exists(const std::string& file) const { return fs::exists(dir / file); }

    TempDir dir;
    RecordingHost host;
    ScopedHost scope{host};
    ScopedKeepDialogsOpen keepOpenSetting_;
    std::unique_ptr<ScopedMainWindow> main = std::make_unique<ScopedMainWindow>();
};

TEST_F(CrosstabDialog, OpensFromItsMenuWithItsControlsAndDefaults) {
    // A QPointer turns null once its dialog is deleted, which lets the tests tell a closed dialog
    // from an open one without touching freed memory.
    QPointer<frmCrosstab> d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle().toStdString(), "Cross Tabulation");
    const std::pair<const char*, const char*> texts[] = {
        {"Frame3", "First Image:"},
        {"Frame1", "Second Image:"},
        {"Frame5", "Mask File (blank if none):"},
        {"Frame2", "Output Image Name (blank if none):"},
        {"Frame4", "Options:"},
        {"cmdOpenFile", "..."},
        {"cmdOpen2", "..."},
        {"cmdOpen3", "..."},
        {"Label3", "Background Value :"},
        {"chkTables", "Output Crosstab Table"},
        {"chkStats", "Output Statistics"},
        {"Label4", "Name of Output Text File:"},
        {"txtDEM", ""},
        {"txtDEM2", ""},
        {"txtMaskImage", ""},
        {"txtBackgroundValue", ""},
        {"txtOutput", ""},
        {"txtOutputText", ""},
        {"cmdOK", "OK"},
        {"cmdExit", "Cancel"},
    };
    for (const auto& [name, text] : texts) EXPECT_EQ(controlText(d, name), text) << name;
    EXPECT_TRUE(d->chkTables->isChecked());
    EXPECT_TRUE(d->chkStats->isChecked());
    EXPECT_TRUE(d->txtBackgroundValue->alignment() & Qt::AlignRight);
    EXPECT_TRUE(nothingClipped(gui::frameOf(d)));
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmCrosstab"));
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    // Each click makes a new dialog.
    QPointer<frmCrosstab> again = open();
    EXPECT_NE(again.data(), d.data());
}

TEST_F(CrosstabDialog, OnlyTheMaskBoxAsksForAFileOnADoubleClick) {
    QPointer<frmCrosstab> d = open();
    ASSERT_TRUE(d);
    // These four go first, while no file dialog has been opened: a null current dialog then shows
    // that the double click asked for nothing.
    for (QLineEdit* box : {d->txtDEM, d->txtDEM2, d->txtOutput, d->txtOutputText}) {
        QTest::mouseDClick(box, Qt::LeftButton);
        settle();
        EXPECT_EQ(gui::frmDialog::current(), nullptr) << box->objectName().toStdString();
    }
    QTest::mouseDClick(d->txtMaskImage, Qt::LeftButton);
    settle();
    // The double click returns with the file dialog still open, so the test has to close it before
    // the buttons are tried.
    QPointer<gui::frmDialog> asked = gui::frmDialog::current();
    ASSERT_TRUE(asked);
    asked->close();
    settle();
    // The three buttons ask.
    for (QPushButton* button : {d->cmdOpenFile, d->cmdOpen2, d->cmdOpen3}) {
        button->click();
        settle();
        QPointer<gui::frmDialog> f = gui::frmDialog::current();
        EXPECT_TRUE(f) << button->objectName().toStdString();
        // Closed in each round, so that the next button's check cannot find the dialog of the one
        // before.
        if (f) f->close();
        settle();
    }
}

TEST_F(CrosstabDialog, EnterInEitherOutputBoxRunsTheTool) {
    for (const char* boxName : {"txtOutput", "txtOutputText"}) {
        QPointer<frmCrosstab> d = open();
        ASSERT_TRUE(d);
        d->txtDEM->setText("soils");
        d->txtDEM2->setText("landuse");
        d->txtOutput->setText("pairs");
        // The text file takes the name of the box under test, so the second round cannot pass on
        // the file the first one wrote.
        d->txtOutputText->setText(boxName);
        QLineEdit* box = d->findChild<QLineEdit*>(boxName);
        ASSERT_TRUE(box);
        QTest::keyClick(box, Qt::Key_Return);
        settle();
        EXPECT_TRUE(host.messageTexts().empty());
        EXPECT_TRUE(exists(std::string(boxName) + ".txt")) << boxName;
        EXPECT_TRUE(exists("pairs.dep"));
        EXPECT_FALSE(d) << "closed after the run";
    }
    // Enter in the image boxes does not run.
    QPointer<frmCrosstab> d = open();
    ASSERT_TRUE(d);
    d->txtDEM->setText("soils");
    d->txtDEM2->setText("landuse");
    // With both images and a text file name filled in, a run would pass the checks and write
    // other.txt; its absence shows that Enter started none.
    d->txtOutputText->setText("other");
    QTest::keyClick(d->txtDEM2, Qt::Key_Return);
    settle();
    EXPECT_FALSE(exists("other.txt"));
    EXPECT_TRUE(d);
}

TEST_F(CrosstabDialog, ARefusedRunKeepsTheDialogOpen) {
    QPointer<frmCrosstab> d = open();
    ASSERT_TRUE(d);
    d->txtDEM->setText("soils");
    d->txtDEM2->setText("landuse");
    // Both sections are ticked by default and the text file name is blank, so the run is refused.
    d->cmdOK->click();
    settle();
    EXPECT_EQ(host.messageTexts(),
              std::vector<std::string>{"It is necessary to enter an output text file name."});
    ASSERT_TRUE(d);
    EXPECT_TRUE(gui::frameOf(d)->isVisible());
    // Both sections cleared and no image: a run that writes nothing.
    d->chkTables->setChecked(false);
    d->chkStats->setChecked(false);
    // Drops the refusal's message; otherwise the check for no messages would still see it.
    host.clear();
    d->cmdOK->click();
    settle();
    EXPECT_TRUE(host.messageTexts().empty());
    EXPECT_FALSE(d);
}

}  // namespace
}  // namespace kuv::test
