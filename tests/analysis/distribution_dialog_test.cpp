// Compare Statistical Distributions under the offscreen platform: opened from
// its menu command, its controls, captions and defaults, the mask options
// that hide and show the mask controls, a run from OK whose report opens in
// a report window of the tool's size (pictured), and a refusal that leaves
// the dialog shown.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "analysis/frmKS.h"
#include "analysis/register_analysis_dialogs.h"
#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "dialogs/frmValue.h"
#include "host/recording_host.h"
#include "settings/settings_file.h"
#include "shell/menu_tables.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;
using gui::frmKS;

// Drives the comparison dialog through its widgets and reads the outcome from two places: the
// widgets themselves, and the messages and reports that the RecordingHost collects. Each test gets
// a fresh fixture with three small images in a temporary directory, a registered dialog factory
// and a main window, then opens the dialog from its menu command. The run test goes one step
// further and feeds the recorded report to a report window, so text and size travel the whole way
// from the input boxes to the screen.
class DistributionDialog : public ::testing::Test {
  protected:
    // The members, the main window among them, are already built when this body runs. Image sizes
    // are columns first, then rows: dem and mask are both 3 by 2 so they can be paired, while
    // other is 2 by 2.
    DistributionDialog() {
        host.setWorkingDirectory(dir.path());
        gui::registerAnalysisDialogs([](const std::string& name, std::function<QWidget*()> f) {
            gui::registerDialog(name, std::move(f));
        });
        writeImageFile(dir / "dem.dep", 3, 2, {1, 2, 3, 4, 5, 6});
        writeImageFile(dir / "other.dep", 2, 2, {2, 4, 6, 8});
        writeImageFile(dir / "mask.dep", 3, 2, {1, 0, 1, 0, 1, 0});
    }
    // The main window goes before the remaining top-level windows are closed, and both happen
    // while host and scope still exist, because members are destroyed only after this body.
    ~DistributionDialog() override {
        gui::unregisterDialog("frmKS");
        main.reset();
        closeTopLevelWindows();
    }

    frmKS* openFromMenu() { return openCommand<frmKS>("mnuKS"); }

    TempDir dir;
    RecordingHost host;
    // Must stay declared after host: it is built from a reference to it and has to be destroyed
    // first.
    ScopedHost scope{host};
    ScopedKeepDialogsOpen keepOpenSetting_;
    // Held by pointer so that the destructor can drop it at a chosen point instead of at member
    // destruction.
    std::unique_ptr<ScopedMainWindow> main = std::make_unique<ScopedMainWindow>();
};

// Looks a widget up by object name, trying one widget type after another; QAbstractButton covers
// push buttons, radio buttons and check boxes. A name that is not found records a failure here,
// since the empty string returned would otherwise match the rows that expect an empty box.
std::string captionOf(QWidget* d, const char* name) {
    if (auto* b = d->findChild<QAbstractButton*>(name)) return b->text().toStdString();
    if (auto* l = d->findChild<QLabel*>(name)) return l->text().toStdString();
    if (auto* e = d->findChild<QLineEdit*>(name)) return e->text().toStdString();
    if (auto* g = d->findChild<QGroupBox*>(name)) return g->title().toStdString();
    ADD_FAILURE() << name;
    return {};
}

TEST_F(DistributionDialog, ControlsCaptionsAndDefaults) {
    frmKS* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle().toStdString(), "Compare statistical distributions for differences");
    EXPECT_EQ(d->width(), gui::twips(7575));
    EXPECT_EQ(d->height(), gui::twips(3675));
    EXPECT_EQ(gui::frameOf(d)->y(), gui::twips(1000));
    // Pairs of object name and expected text, so a renamed control fails as well as a changed
    // caption.
    const std::pair<const char*, const char*> texts[] = {
        {"Frame3", "First Input Image:"},
        {"Frame1", "Second Input Image:"},
        {"Frame2", "Options:"},
        {"cmdOpenFile", "..."},
        {"cmdOpenFile2", "..."},
        {"cmdMask1", "..."},
        {"cmdMask2", "..."},
        {"Label1", "Use a mask?"},
        {"Label2", "Use a mask?"},
        {"Label3", "Mask value?"},
        {"Label4", "Mask value?"},
        {"optYes1", "Yes"},
        {"optNo1", "No"},
        {"optYes2", "Yes"},
        {"optNo2", "No"},
        {"txtDEM", ""},
        {"txtDEM2", ""},
        {"txtMask1", ""},
        {"txtMask2", ""},
        {"txtMaskValue1", "1"},
        {"txtMaskValue2", "1"},
        {"chkKS", "Kolmogorov-Smirnov Two-Sample Test"},
        {"chkMW", "Mann-Whitney U-Test"},
        {"cmdOK", "OK"},
        {"cmdExit", "Cancel"},
    };
    for (const auto& [name, text] : texts) EXPECT_EQ(captionOf(d, name), text) << name;
    // Radio buttons and check boxes are different classes, so the casts give the braced list one
    // element type.
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(d->optYes1), static_cast<QAbstractButton*>(d->optYes2),
          static_cast<QAbstractButton*>(d->chkKS), static_cast<QAbstractButton*>(d->chkMW)})
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_TRUE(d->txtMaskValue1->alignment() & Qt::AlignRight);
    EXPECT_TRUE(d->txtMaskValue2->alignment() & Qt::AlignRight);
    EXPECT_TRUE(nothingClipped(gui::frameOf(d)));
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmKS"));
}

TEST_F(DistributionDialog, MaskOptionsHideAndShowTheMaskControls) {
    frmKS* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    struct Group {
        QRadioButton* yes;
        QRadioButton* no;
        QLineEdit* mask;
        std::vector<QWidget*> controls;
        // Checked while this group is switched to No, which shows that the two Yes/No pairs work
        // independently.
        QWidget* otherGroupsMask;
    };
    const Group groups[] = {
        {d->optYes1,
         d->optNo1,
         d->txtMask1,
         {d->txtMask1, d->cmdMask1, d->txtMaskValue1, d->Label3},
         d->txtMask2},
        {d->optYes2,
         d->optNo2,
         d->txtMask2,
         {d->txtMask2, d->cmdMask2, d->txtMaskValue2, d->Label4},
         d->txtMask1},
    };
    for (const Group& g : groups) {
        // Text goes in first so that the check for an empty box after No proves it was cleared.
        g.mask->setText("zones");
        QTest::mouseClick(g.no, Qt::LeftButton);
        EXPECT_TRUE(g.no->isChecked());
        EXPECT_EQ(g.mask->text(), "");
        for (QWidget* w : g.controls) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(g.otherGroupsMask->isVisible());
        QTest::mouseClick(g.yes, Qt::LeftButton);
        // Yes brings the controls back but not the name that No erased.
        EXPECT_EQ(g.mask->text(), "");
        for (QWidget* w : g.controls) EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    }
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmKS_masks"));
    // The loop leaves both groups at Yes, so this picture shows only the first mask's controls
    // hidden.
    QTest::mouseClick(d->optNo1, Qt::LeftButton);
    EXPECT_TRUE(savePicture(gui::frameOf(d), "frmKS_no_first_mask"));
}

// Each "..." and a double click in each of the four name boxes ask for an
// image, whose name goes into that box alone.
TEST_F(DistributionDialog, EachNameBoxAsksForAnImage) {
    frmKS* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    const std::pair<QLineEdit*, QPushButton*> boxes[] = {{d->txtDEM, d->cmdOpenFile},
                                                         {d->txtDEM2, d->cmdOpenFile2},
                                                         {d->txtMask1, d->cmdMask1},
                                                         {d->txtMask2, d->cmdMask2}};
    // Two passes over four boxes, first by button and then by double click, make eight file
    // selections.
    for (bool doubleClick : {false, true}) {
        for (const auto& [box, button] : boxes) {
            // Each box is filled before the target is cleared, so a name written to a wrong box
            // replaces "kept" and shows up below.
            for (const auto& [other, unused] : boxes) other->setText("kept");
            box->clear();
            if (doubleClick)
                QTest::mouseDClick(box, Qt::LeftButton);
            else
                QTest::mouseClick(button, Qt::LeftButton);
            settle();
            gui::frmDialog* f = gui::frmDialog::current();
            ASSERT_NE(f, nullptr) << box->objectName().toStdString();
            ASSERT_TRUE(f->selectFile("mask.dep"));
            f->doYourThing();
            settle();
            // The file is chosen as mask.dep, but the box receives the name without its extension.
            EXPECT_EQ(box->text(), "mask") << box->objectName().toStdString();
            for (const auto& [other, unused] : boxes)
                if (other != box) {
                    EXPECT_EQ(other->text(), "kept");
                }
        }
    }
}

TEST_F(DistributionDialog, OkRunsAndTheReportTakesTheToolsSize) {
    frmKS* d = openFromMenu();
    ASSERT_NE(d, nullptr);
    // Becomes null when the dialog is deleted, which the raw pointer d cannot tell; d must not be
    // used after the successful run.
    QPointer<frmKS> guard(d);
    d->txtDEM->setText("dem");
    d->txtMask1->setText("mask");
    d->txtDEM2->setText("other");
    QTest::mouseClick(d->optNo2, Qt::LeftButton);
    d->txtMaskValue2->setText("x");
    // The hidden box of the second mask value is still checked.
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    settle();
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(gui::frameOf(d)->isVisible());
    ASSERT_EQ(host.messageTexts(), std::vector<std::string>{"Invalid mask value."});
    EXPECT_TRUE(host.reports.empty());

    d->txtMaskValue2->setText("1");
    // Drops the recorded refusal, so the checks below see only the second run.
    host.clear();
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    settle();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(guard.isNull()) << "closed after the run";
    ASSERT_EQ(host.reports.size(), 1u);
    const std::string& text = host.reports[0].text;
    // The first image has its mask lines, while the second goes straight to the dashes because its
    // mask option is No.
    EXPECT_NE(text.find("First Image: dem\r\nMask1: mask\r\nMask Value:\t\t1\r\n\r\n"
                        "Second Image: other\r\n---"),
              std::string::npos)
        << text;
    // The mask holds 1 over the cells 1, 3 and 5 of dem, giving 3; other is used whole, giving 4.
    EXPECT_NE(text.find("n:\t\t3\t\t4\r\n"), std::string::npos) << text;

    // The report window of this size, as the GUI host opens it.
    gui::frmValue* w = gui::frmValue::openReport(host.reports[0].title, text, host.reports[0].size);
    settle();
    EXPECT_EQ(w->windowTitle(), "ASCII Text Editor");
    // The size recorded with the report is 7490 by 7395 twips, and the frame has to take exactly
    // that.
    EXPECT_EQ(gui::frameOf(w)->width(), gui::twips(9990 - 2500));
    EXPECT_EQ(gui::frameOf(w)->height(), gui::twips(6645 + 750));
    EXPECT_TRUE(w->tag().empty());
    EXPECT_TRUE(savePicture(gui::frameOf(w), "frmKS_report"));
}

}  // namespace
}  // namespace kuv::test
