// The Watershed dialog: what its method options do, the seed-point list
// (Delete, TAB, .dig files through the file dialog), Start Digitizing, and a
// run from outlets clicked on the digitising window.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "display/view_interaction.h"
#include "display/window_fixture.h"
#include "hydrology/frmWatershed.h"
#include "raster/message_texts.h"
#include "settings/settings_file.h"
#include "shell/tool_opener.h"
#include "support/gui_support.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;

// Tests drive the real dialog through its widgets. The fixture opens it as the shared window named
// "frmWatershed" and closes it again whatever state the test left it in. Image files lie in wd,
// and rec holds the messages and the status.
struct WatershedDialog : WindowFixture {
    test::ScopedKeepDialogsOpen keepOpenSetting_;
    void SetUp() override { WindowFixture::SetUp(); }
    // A test may end with the dialog open, closed by its run, or never opened, so it is looked up
    // by name and unloaded only if found. digitizingActive is static and outlives the dialog,
    // hence endDigitizing(). The events still queued are then handled before the base class clears
    // up.
    void TearDown() override {
        if (auto* d = qobject_cast<frmWatershed*>(existingSharedDialog("frmWatershed")))
            d->unload();
        frmWatershed::endDigitizing();
        test::settle();
        WindowFixture::TearDown();
    }
    // The name must be the one TearDown looks up; with another, the dialog would stay open into
    // the next test.
    frmWatershed* open() {
        auto* d = sharedDialog<frmWatershed>("frmWatershed", [] { return new frmWatershed; });
        placeStandard(d, 500);
        showChild(d);
        return d;
    }
    // isHidden() tells whether the widget itself was hidden. isVisible() would also be false
    // whenever a parent is not on the screen, which is not what the option table asks.
    static bool shown(const QWidget* w) { return !w->isHidden(); }
};

TEST_F(WatershedDialog, DesignStateAndPicture) {
    frmWatershed* d = open();
    EXPECT_EQ(d->windowTitle(), "Watershed");
    EXPECT_TRUE(d->optDig->isChecked());
    EXPECT_TRUE(d->optMeters->isChecked());
    EXPECT_EQ(d->Frame1->title(), "Digitize Outlet Points From:");
    for (QRadioButton* o :
         {d->optDig, d->optSeed, d->optFile, d->optStream, d->optHillslopes, d->optSO, d->optSMag})
        EXPECT_TRUE(o->isEnabled());
    // Lets pending layout and paint events run, so that the clipping check and the picture see the
    // finished dialog.
    test::settle();
    EXPECT_TRUE(test::nothingClipped(d));
    EXPECT_TRUE(test::savePicture(frameOf(d), "watershed_dialog"));
}

TEST_F(WatershedDialog, MethodOptionTable) {
    frmWatershed* d = open();
    // Each row gives the state right after a click on one option: the list, its buttons, both
    // frames, the caption and the digitising button. optDig comes last on purpose: it is checked
    // when the dialog opens, so only after another option does its click change the choice.
    struct Case {
        QRadioButton* option;
        bool list, buttons, frame1;
        const char* caption;
        bool dig, frame6;
    };
    const Case cases[] = {
        {d->optSeed, false, false, true, "Name of Seed Image:", false, false},
        {d->optStream, false, false, true, "Name of Stream Image:", false, false},
        {d->optSO, false, false, true, "Name of Stream Image:", false, false},
        {d->optSMag, false, false, true, "Name of Stream Image:", false, false},
        {d->optHillslopes, false, false, true, "Name of Stream Image:", false, false},
        {d->optDig, true, true, true, "Digitize Oulet Points From:", true, true},
    };
    for (const Case& t : cases) {
        // Fills the list before each click, so that the empty list checked below is the work of
        // the click.
        d->setSeedList("1\t2");
        t.option->click();
        const std::string name = t.option->objectName().toStdString();
        EXPECT_EQ(d->seedList(), "") << name;
        EXPECT_EQ(d->Text1->isEnabled(), t.list) << name;
        for (QPushButton* b : {d->cmdClear, d->Command1, d->Command2})
            EXPECT_EQ(b->isEnabled(), t.buttons) << name;
        // Not a column of the table, since the Delete button stays enabled under every option.
        EXPECT_TRUE(d->cmdDel->isEnabled()) << name;
        EXPECT_EQ(shown(d->Frame1), t.frame1) << name;
        EXPECT_EQ(d->Frame1->title().toStdString(), t.caption) << name;
        EXPECT_EQ(d->cmdDig->isEnabled(), t.dig) << name;
        EXPECT_EQ(shown(d->Frame6), t.frame6) << name;
        // Both sides are truth values: the method must be Digitize for optDig and must not be for
        // the other options.
        EXPECT_EQ(d->options().method == WatershedMethod::Digitize, t.option == d->optDig);
    }
    // "Use .dig file" empties the list and asks for a .dig file at once;
    // cancelling leaves the list empty, cmdDig as it was.
    d->setSeedList("1\t2");
    d->optFile->click();
    EXPECT_EQ(d->seedList(), "");
    EXPECT_FALSE(shown(d->Frame1));
    EXPECT_TRUE(shown(d->Frame6));
    EXPECT_TRUE(d->cmdDig->isEnabled());
    // The click opens the file dialog without waiting for an answer, so the test fetches it here
    // and answers it itself.
    frmDialog* f = frmDialog::current();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pattern(), "*.dig");
    f->cancel();
    test::settle();
    EXPECT_EQ(d->seedList(), "");
    // Cancelling does not bring the former option back: the method stays DigFile, only without
    // points.
    EXPECT_EQ(d->options().method, WatershedMethod::DigFile);
}

TEST_F(WatershedDialog, DeleteRemovesTheLastLine) {
    frmWatershed* d = open();
    // What counts as the last line is settled here. After a closing line break it is the empty
    // line behind it, so "1\t2\r\n" loses only the break. A list of two spaces stays as it is, but
    // two spaces and a tab are removed.
    const std::pair<std::string, std::string> cases[] = {
        {"1\t2\r\n3\t4", "1\t2"},
        {"1\t2", ""},
        {"1\t2\r\n", "1\t2"},
        {"", ""},
        {"  ", "  "},
        {"  \t", ""},
    };
    for (const auto& [before, after] : cases) {
        d->setSeedList(before);
        d->cmdDel->click();
        EXPECT_EQ(d->seedList(), after) << before;
    }
}

// A seed line may have a tab between its numbers, so the key must write into the list instead of
// moving on to the next widget.
TEST_F(WatershedDialog, TabTypesATabInTheList) {
    frmWatershed* d = open();
    d->Text1->setFocus();
    QTest::keyClicks(d->Text1, "5");
    QTest::keyClick(d->Text1, Qt::Key_Tab);
    QTest::keyClicks(d->Text1, "6");
    EXPECT_EQ(d->seedList(), "5\t6");
}

TEST_F(WatershedDialog, SaveFileAndOpenFileGiveTheListBack) {
    frmWatershed* d = open();
    d->setSeedList("1\t2\r\n3.5\t4");
    d->Command1->click();
    frmDialog* f = frmDialog::current();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->caption(), "Save File");
    // The name is typed without an extension; the file checked below is "points.dig".
    f->txtFileName->setText("points");
    f->doYourThing();
    test::settle();
    // In the file the last line ends in a line break too, though the list has none there. Reading
    // takes it off again, so the list comes back unchanged.
    EXPECT_EQ(test::readTextFile(wd / "points.dig"), "1\t2\r\n3.5\t4\r\n");

    // Empties the list first; otherwise the text compared below could simply be what was there
    // before.
    d->cmdClear->click();
    EXPECT_EQ(d->seedList(), "");
    d->Command2->click();
    // The first file dialog has been answered, so the pointer has to be fetched anew.
    f = frmDialog::current();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->selectFile("points.dig"));
    f->doYourThing();
    test::settle();
    EXPECT_EQ(d->seedList(), "1\t2\r\n3.5\t4");

    // An empty file leaves the list as it is; a missing one says so.
    test::writeTextFile(wd / "empty.dig", "");
    d->openDigAnswer("empty.dig");
    EXPECT_EQ(d->seedList(), "1\t2\r\n3.5\t4");
    d->openDigAnswer("none.dig");
    EXPECT_EQ(rec.messageTexts().back(), "Digitize file not found.");
}

TEST_F(WatershedDialog, StartDigitizingChecks) {
    frmWatershed* d = open();
    // The image name is still empty at the first click. The second click names an image that is
    // not there; each gets its own text and its own title.
    d->cmdDig->click();
    d->txtDEM->setText("none");
    d->cmdDig->click();
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{"Please enter an image for digitizing.",
                                                            "Digitizing file does not exist."}));
    EXPECT_EQ(rec.messages[0].title, kTitleErrorLowerHas);
    EXPECT_EQ(rec.messages[1].title, kTitleError);
    // Neither click may leave digitising switched on, since the flag is static and would outlast
    // this dialog.
    EXPECT_FALSE(frmWatershed::digitizingActive);
}

TEST_F(WatershedDialog, OutletsClickedOnTheImageWindowSeedTheRun) {
    image("dem", 24, 18);
    frmWatershed* d = open();
    // txtDEM2 names the DEM the watersheds are computed from. txtDEM names the image to digitise
    // on, or the seed image when that option is chosen. Here both are the same file.
    d->txtDEM2->setText("dem");
    d->txtDEM->setText("dem");
    d->txtOutput->setText("ws");
    d->cmdDig->click();
    EXPECT_TRUE(frmWatershed::digitizingActive);
    // OK closes this window as well. The QPointer turns null when that happens, so the check after
    // the run reads no deleted object.
    QPointer<frmPic> w = qobject_cast<frmPic*>(existingSharedDialog("frmPicDigitizer"));
    ASSERT_TRUE(w);
    // Columns and rows count from 0 here, as the index into the output file does below.
    const std::pair<int, int> cells[] = {{3, 4}, {20, 15}, {10, 9}};
    for (const auto& [c, r] : cells) {
        const QPointF p = w->cellToPixel().map(QPointF(c, r));
        const QPoint at(static_cast<int>(p.x()), static_cast<int>(p.y()));
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    }
    const std::string list = d->seedList();
    // Each outlet is one line with one tab between its coordinates, so three clicks make three
    // tabs.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\t'), 3);
    QPointer<frmWatershed> guard(d);
    d->cmdOK->click();
    // The dialog and the digitising window are gone only after their pending events have run, so
    // the pointers are checked after this.
    test::settle();
    EXPECT_FALSE(guard);
    EXPECT_FALSE(w);
    EXPECT_FALSE(frmWatershed::digitizingActive);
    const std::vector<float> out = test::readDataFile(wd / "ws.kuv");
    ASSERT_EQ(out.size(), 24u * 18u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto [c, r] = cells[i];
        // The label is the number of the outlet's line. Cell (3, 4) is value 4 * 24 + 3 = 99 of
        // the file and must hold 1, the second outlet 2 and the third 3.
        EXPECT_EQ(out[static_cast<std::size_t>(r) * 24 + c], static_cast<float>(i + 1)) << i;
    }
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(WatershedDialog, AFailedRunShowsTheDialogAgain) {
    image("dem", 4, 3);
    frmWatershed* d = open();
    d->txtDEM2->setText("dem");
    d->txtOutput->setText("ws");
    d->optSeed->click();
    // The seed image is looked for only after the dialog has been hidden, so this fault tests the
    // way back and not a check made while the dialog is still on the screen.
    d->txtDEM->setText("missing");
    d->cmdOK->click();
    test::settle();
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{"Seed file does not exist."}));
    EXPECT_TRUE(frameOf(d)->isVisible());
    // The entries are kept, so the user can correct the one name and press OK again.
    EXPECT_EQ(d->txtDEM->text(), "missing");
    EXPECT_FALSE(rec.statusVisible());
    EXPECT_FALSE(fs::exists(wd / "ws.dep"));
}

TEST_F(WatershedDialog, KeptOpenAfterARunWhenDialogsAreKeptOpen) {
    image("dem", 4, 3);
    // Must be set before the run. The outlet test above shows the other case, where a finished run
    // closes the dialog.
    kuv::settings().keepDialogsOpen = true;
    QPointer<frmWatershed> d = open();
    d->txtDEM2->setText("dem");
    d->txtOutput->setText("ws");
    d->setSeedList("30\t90");
    d->cmdOK->click();
    test::settle();
    // Ends the test if the dialog has gone, because the lines below use it.
    ASSERT_TRUE(d);
    EXPECT_TRUE(frameOf(d)->isVisible());
    EXPECT_TRUE(fs::exists(wd / "ws.dep"));
    // The points stay in the list and OK can be pressed, so the next run can start from the same
    // entries.
    EXPECT_EQ(d->seedList(), "30\t90");
    EXPECT_TRUE(d->cmdOK->isEnabled());
}

}  // namespace
}  // namespace kuv::gui
