// The image attributes panel against real image windows: the key filter,
// applying a range, the switches, the contrast knob, pan, the legend switch
// and the copy-back when windows change.

#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/frmDialog.h"
#include "display/frmCoord.h"
#include "display/frmNewImage.h"
#include "settings/settings_file.h"
#include "settings/text_file.h"
#include "window_fixture.h"

namespace kuv::gui {
namespace {

// Keeps only the lines of the result, so the settings test can compare the file entry by entry.
std::vector<std::string> readTextLines(const std::filesystem::path& path) {
    return readTextFileLines(path).lines;
}

// Calls the filter directly, without a panel or a window, so a wrong verdict here comes from the
// filter and not from the boxes that use it.
TEST(PanelKeyFilter, AcceptsNumbersPassesSilentKeysRefusesTheRest) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        KeyVerdict verdict;
    };
    // The modifier can decide the verdict for the same key: a comma is accepted from the keypad
    // and refused from the main block.
    const Case cases[] = {
        {Qt::Key_0, Qt::NoModifier, KeyVerdict::Accept},
        {Qt::Key_9, Qt::KeypadModifier, KeyVerdict::Accept},
        {Qt::Key_Minus, Qt::NoModifier, KeyVerdict::Accept},
        {Qt::Key_Minus, Qt::KeypadModifier, KeyVerdict::Accept},
        {Qt::Key_Period, Qt::KeypadModifier, KeyVerdict::Accept},
        {Qt::Key_Comma, Qt::KeypadModifier, KeyVerdict::Accept},
        {Qt::Key_Return, Qt::NoModifier, KeyVerdict::Accept},
        {Qt::Key_Enter, Qt::KeypadModifier, KeyVerdict::Accept},
        {Qt::Key_Backspace, Qt::NoModifier, KeyVerdict::Accept},
        {Qt::Key_Delete, Qt::NoModifier, KeyVerdict::Accept},
        {Qt::Key_Left, Qt::NoModifier, KeyVerdict::Accept},
        {Qt::Key_Down, Qt::NoModifier, KeyVerdict::Accept},
        {Qt::Key_Shift, Qt::ShiftModifier, KeyVerdict::Pass},
        {Qt::Key_Control, Qt::ControlModifier, KeyVerdict::Pass},
        {Qt::Key_Alt, Qt::AltModifier, KeyVerdict::Pass},
        {Qt::Key_Tab, Qt::NoModifier, KeyVerdict::Pass},
        {Qt::Key_Home, Qt::NoModifier, KeyVerdict::Pass},
        {Qt::Key_End, Qt::NoModifier, KeyVerdict::Pass},
        {Qt::Key_PageDown, Qt::NoModifier, KeyVerdict::Pass},
        {Qt::Key_F5, Qt::NoModifier, KeyVerdict::Pass},
        {Qt::Key_A, Qt::NoModifier, KeyVerdict::Invalid},
        {Qt::Key_E, Qt::ShiftModifier, KeyVerdict::Invalid},
        {Qt::Key_Comma, Qt::NoModifier, KeyVerdict::Invalid},
        {Qt::Key_Space, Qt::NoModifier, KeyVerdict::Invalid},
        {Qt::Key_Plus, Qt::NoModifier, KeyVerdict::Invalid},
        // Held with Control a key is a shortcut, which types nothing; with
        // Control and Alt (AltGr) it types a character.
        {Qt::Key_A, Qt::ControlModifier, KeyVerdict::Pass},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, KeyVerdict::Pass},
        {Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, KeyVerdict::Invalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(minMaxKeyVerdict(c.key, c.mods), c.verdict) << std::hex << c.key;
}

// Picks file `name` in the open file dialog, in `folder` when one is given
// (else in the folder the dialog shows), and presses OK.
void pick(const std::string& name, const std::filesystem::path& folder = {}) {
    // Opening a file dialog is the caller's job; pick only answers the one that is current. A
    // failed ASSERT leaves pick alone, so the calling test still runs on to its own checks.
    frmDialog* d = frmDialog::current();
    ASSERT_TRUE(d);
    if (!folder.empty()) {
        ASSERT_TRUE(d->changeFolder(folder.string()));
    }
    ASSERT_TRUE(d->selectFile(name)) << name;
    d->cmdOK->click();
    // Callers read the window's state right after pick returns, so work left for the event loop
    // has to run here.
    test::settle();
}

// Counts the redraws that reach the refreshVec hook, so a test can tell an applied change from a
// refused one. Tests compare the count with a value taken just before the action, because opening
// and focusing windows may already have raised it.
struct PanelTest : WindowFixture {
    int renders = 0;

    // The base set-up and connectAttributesPanel come first, since the lines below replace hooks;
    // connecting afterwards could overwrite the counter.
    void SetUp() override {
        WindowFixture::SetUp();
        connectAttributesPanel();
        DisplayHooks& h = displayHooks();
        h.loadAttributesPanel = [] { frmCoord::loadPanel(); };
        // The present hook is copied before it is replaced, and the lambda holds that copy by
        // value. Reading h.refreshVec inside the lambda instead would make it call itself without
        // end.
        auto copyBack = h.refreshVec;
        h.refreshVec = [this, copyBack](frmPic& w) {
            ++renders;
            copyBack(w);
        };
        // Fresh settings for each test, so a legend switched off in one does not reach the next.
        // The tests that compare the panel's width rely on the legend being shown at the start.
        kuv::settings() = defaultSettings(prog.path());
        kuv::settings().displayLegend = true;
    }

    // Asks for the panel anew at each call and gives null once the last window has closed, so
    // tests assert it before using it.
    frmCoord* panel() { return frmCoord::loaded(); }

    // An image window as the user gets it: loaded, then focused (which
    // copies its state into the panel).
    frmPic* show(DisplayRequest r) {
        // The request is moved into open. When no window results, null is returned without
        // focusing, and the tests assert on that.
        frmPic* w = open(std::move(r));
        if (w) w->gotFocus();
        return w;
    }
};

// Follows the panel through its whole life: created by the first window, filled from that window's
// state, gone when the last one closes.
TEST_F(PanelTest, TheFirstWindowLoadsThePanelAndTheLastUnloadsIt) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(panel());
    EXPECT_EQ(dialogWidth(panel()), frmCoord::kWidthWithLegend);
    EXPECT_EQ(panel()->Label7->text(), "a");
    EXPECT_EQ(panel()->txtMinVal->text(), "0");
    EXPECT_EQ(panel()->txtMaxVal->text(), "1000");
    // The label shows the middle of the range: (0 + 1000) / 2 = 500.
    EXPECT_EQ(panel()->lblMiddle->text(), "500");
    EXPECT_EQ(panel()->txtPalette->text(), "grey");
    EXPECT_TRUE(panel()->chkAutoscale->isChecked());
    EXPECT_FALSE(panel()->legendPicture().isNull());
    EXPECT_EQ(panel()->legendPicture().height(), 255);
    // The legend stays in memory: no picture file is written.
    EXPECT_FALSE(std::filesystem::exists(prog / "palette.bmp"));
    // The knob's starting place belongs to this contrast; the knob test expects the same pair
    // after a drag that must have no effect.
    EXPECT_EQ(panel()->contrast(), "30");
    EXPECT_EQ(panel()->knobLeft(), 840);
    // No vector layer has been added yet, so one can be overlaid but there is none to remove or to
    // list.
    EXPECT_TRUE(panel()->cmdOverlayVec->isEnabled());
    EXPECT_FALSE(panel()->cmdRemoveVec->isEnabled());
    EXPECT_TRUE(panel()->listVec->isHidden());
    closeAll();
    EXPECT_EQ(panel(), nullptr);
}

// Runs Refresh over good and bad ranges and checks three things for each: the minimum the window
// ends up with, whether it was redrawn, and the message.
TEST_F(PanelTest, ApplyingARange) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    struct Case {
        const char *min, *max;
        bool applied;
        const char *wantMin, *message;
    };
    // Equal values are not refused: 10 and 10 are applied with the minimum lowered to 9. A minimum
    // above the maximum, an empty box and text are refused with a message, and the window keeps
    // its "0".
    const Case cases[] = {
        {"10", "10", true, "9", nullptr},
        {"7", "5", false, "0", "The minimum value must be less than the maximum value."},
        {"", "5", false, "0", "Minimum and maximum must be numbers."},
        {"x1", "5", false, "0", "Minimum and maximum must be numbers."},
        {"2", "50", true, "2", nullptr},
    };
    for (const Case& c : cases) {
        // Puts the window's minimum back before each case. Without this the 9 from the first case
        // would still stand in the second, and the "0" that marks a refused range could not be
        // checked.
        w->state().txtMinVal = "0";
        panel()->txtMinVal->setText(c.min);
        panel()->txtMaxVal->setText(c.max);
        rec.messages.clear();
        const int before = renders;
        panel()->cmdRefreshClick();
        EXPECT_EQ(w->state().txtMinVal, c.wantMin) << c.min << " " << c.max;
        // Compares only whether a redraw took place, not how many an applied range causes.
        EXPECT_EQ(renders > before, c.applied) << c.min << " " << c.max;
        // A null message means that this case does not look at the messages at all.
        if (c.message) {
            ASSERT_EQ(rec.messageTexts().size(), 1u);
            EXPECT_EQ(rec.messageTexts()[0], c.message);
        }
    }
}

// The palette box is changed first and left unapplied. Enter in the maximum then has to take over
// 800 while the window stays on "grey", which shows that it does not apply the other boxes as
// well.
TEST_F(PanelTest, EnterInTheMaximumAppliesOnlyTheRange) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    panel()->txtPalette->setText("high_relief");
    panel()->txtMaxVal->setText("800");
    // sendEvent delivers the event at once and does not take ownership, so it can live on the
    // stack and the state can be read on the next line.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(panel()->txtMaxVal, &enter);
    EXPECT_EQ(w->state().txtMaxVal, "800");
    EXPECT_EQ(w->state().txtPalette, "grey");
    // A letter: "Invalid value" and the box emptied.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(panel()->txtMinVal, &letter);
    EXPECT_EQ(panel()->txtMinVal->text(), "");
    ASSERT_FALSE(rec.messageTexts().empty());
    EXPECT_EQ(rec.messageTexts().back(), "Invalid value");
}

// Both boxes filter their keys, so this checks that the filter lets editing shortcuts through and
// still refuses a plain letter.
TEST_F(PanelTest, ShortcutsInTheMinimumAndMaximumDoWhatTheyDoInAnyBox) {
    image("a", 20, 15);
    ASSERT_TRUE(show(request("a")) && panel());
    for (QLineEdit* box : {panel()->txtMinVal, panel()->txtMaxVal}) {
        SCOPED_TRACE(box->objectName().toStdString());
        rec.messages.clear();
        test::expectEditingShortcutsWork(box);
        // The text after << is evaluated only when the check fails, and then there is at least one
        // message, so the index is valid.
        EXPECT_TRUE(rec.messages.empty()) << rec.messageTexts()[0];
        EXPECT_TRUE(test::savePicture(
            frameOf(panel()), "frmCoord_after_shortcuts_in_" + box->objectName().toStdString()));
        // A letter typed alone is still refused and empties the box.
        QTest::keyClick(box, Qt::Key_A);
        // Compares the whole list: exactly one message, which also depends on the shortcuts before
        // it having left none.
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"Invalid value"});
        EXPECT_EQ(box->text(), "");
    }
}

// Equalisation depends on scaling: switching scaling off clears and disables it, and switching
// scaling on again enables the box without bringing the tick back.
TEST_F(PanelTest, ScalePaletteEnablesAndUnticksEqualisation) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    panel()->chkEqualize->setChecked(true);
    EXPECT_EQ(w->state().chkEqualize, 1);
    const int before = renders;
    panel()->chkAutoscale->setChecked(false);
    // Exactly one redraw, although two switches change. Clearing the equalisation tick from within
    // the panel must not set off a redraw of its own.
    EXPECT_EQ(renders, before + 1);
    EXPECT_EQ(w->state().chkAutoscale, 0);
    EXPECT_EQ(w->state().chkEqualize, 0);
    EXPECT_FALSE(panel()->chkEqualize->isEnabled());
    EXPECT_EQ(panel()->lblMiddle->text(), "");
    panel()->chkAutoscale->setChecked(true);
    EXPECT_TRUE(panel()->chkEqualize->isEnabled());
    EXPECT_FALSE(panel()->chkEqualize->isChecked());
}

// Drives the knob through its down, move and up handlers, first with hillshading off and then with
// it on.
TEST_F(PanelTest, ContrastKnob) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    frmCoord* p = panel();
    // Unticked: a drag moves nothing, the release still writes.
    p->knobDown();
    p->knobMove(300);
    p->knobUp();
    EXPECT_EQ(p->knobLeft(), 840);
    EXPECT_EQ(p->contrast(), "30");
    // Hillshading on with the image as its own base.
    w->state().chkHS = 1;
    // Writing the base into the state and focusing the window fills the panel without going
    // through the file dialog. The focus must come after both values are set, as it is what copies
    // them.
    w->state().shpZoomTag = (wd.path() / "a.dep").string();
    w->gotFocus();
    ASSERT_TRUE(p->chkHillshade->isChecked());
    struct Case {
        int dx;
        const char* contrast;
    };
    // The cases build on each other. The first drag runs far past the left end and stops at 0, the
    // second stops at 50 at the right end, and the third starts from that 50 and moves back 600 to
    // reach 25. Reordering them changes the expected values.
    for (const Case& c : {Case{-5000, "0"}, Case{5000, "50"}, Case{-600, "25"}}) {
        p->knobDown();
        p->knobMove(c.dx);
        p->knobUp();
        EXPECT_EQ(p->contrast(), c.contrast) << c.dx;
        EXPECT_EQ(w->state().chkHS, 1);
    }
}

// Pan mode is recorded twice, in the panel's tag and in the window's chkAutoscaleTag, and both
// must change together. The third click switches it on again so that Full Extent has something to
// end.
TEST_F(PanelTest, PanTwiceAndFullExtentEndsPan) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    panel()->cmdPanClick();
    EXPECT_EQ(panel()->panTag(), "pan");
    EXPECT_EQ(w->state().chkAutoscaleTag, "pan");
    panel()->cmdPanClick();
    EXPECT_EQ(panel()->panTag(), "");
    EXPECT_EQ(w->state().chkAutoscaleTag, "");
    panel()->cmdPanClick();
    panel()->cmdFullExtentClick();
    EXPECT_EQ(panel()->panTag(), "");
    EXPECT_EQ(w->state().chkAutoscaleTag, "");
}

// Covers four states of the settings file in turn: changed, changed back, missing and impossible
// to write. Each click also flips the legend, so the order of the steps matters.
TEST_F(PanelTest, LegendSwitchWritesTheSettingsFile) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    // The file has to exist beforehand, so that the first click changes a known file whose other
    // lines can be compared.
    ASSERT_TRUE(writeDefaultSettingsFile(prog.path()));
    auto before = readTextLines(settingsFilePath(prog.path()));
    panel()->cmdLegendClick();
    EXPECT_EQ(dialogWidth(panel()), frmCoord::kWidthWithoutLegend);
    EXPECT_EQ(panel()->cmdLegend->text(), "Show Legend");
    auto after = readTextLines(settingsFilePath(prog.path()));
    ASSERT_EQ(after.size(), 23u);
    // Index 6, the seventh line, holds the legend switch; the loop below requires the other 22
    // lines to stay as they were.
    EXPECT_EQ(after[6], "False");
    for (std::size_t i = 0; i < 23; ++i)
        if (i != 6) {
            EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
        }
    panel()->cmdLegendClick();
    EXPECT_EQ(dialogWidth(panel()), frmCoord::kWidthWithLegend);
    EXPECT_EQ(panel()->cmdLegend->text(), "Hide Legend");
    EXPECT_EQ(readTextLines(settingsFilePath(prog.path()))[6], "True");
    // A missing file is written whole, without a message.
    std::filesystem::remove(settingsFilePath(prog.path()));
    rec.messages.clear();
    panel()->cmdLegendClick();
    EXPECT_TRUE(rec.messageTexts().empty());
    EXPECT_EQ(readTextLines(settingsFilePath(prog.path())).size(), 23u);
    // A folder that cannot be written: the message.
    rec.setProgramFolder(prog.path() / "missing" / "folder");
    panel()->cmdLegendClick();
    ASSERT_EQ(rec.messageTexts().size(), 1u);
    EXPECT_EQ(rec.messageTexts()[0],
              "KUV_settings could not be written. Please ensure that the KUV system files are not "
              "'read-only'.");
}

// Ticking the box opens a file dialog without blocking, so the test can answer it on the next
// lines, first with Exit and then with a file.
TEST_F(PanelTest, HillshadeBaseFromTheWorkingDirectoryAndCancelled) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    // Cancelled: unticked at once, window unchanged.
    panel()->chkHillshade->setChecked(true);
    frmDialog* d = frmDialog::current();
    ASSERT_TRUE(d);
    d->cmdExit->click();
    test::settle();
    EXPECT_FALSE(panel()->chkHillshade->isChecked());
    EXPECT_EQ(panel()->Picture1->backgroundRole(), QPalette::Highlight);
    EXPECT_EQ(w->state().chkHS, 0);
    EXPECT_EQ(w->state().shpZoomTag, "");
    // A base from the working directory: its bare name comes back.
    panel()->chkHillshade->setChecked(true);
    // No folder is passed, so this also checks that the dialog opens on the working directory. The
    // window still stores the full path.
    pick("a.dep");
    EXPECT_EQ(w->state().chkHS, 1);
    EXPECT_EQ(w->state().shpZoomTag, (wd.path() / "a.dep").string());
    // The path is worked out while the box is ticked, because unticking empties shpZoomTag, from
    // which it is derived.
    const auto cache = hillshadeCachePath(w->state().shpZoomTag);
    EXPECT_TRUE(std::filesystem::exists(cache));
    EXPECT_TRUE(panel()->chkHillshade->isChecked());
    // Unticked while no other window shares the base: the cache goes.
    panel()->chkHillshade->setChecked(false);
    EXPECT_EQ(w->state().chkHS, 0);
    EXPECT_FALSE(std::filesystem::exists(cache));
}

// Moving the focus between two windows must fill the panel from the focused one without writing
// the values of the one left behind into it.
TEST_F(PanelTest, SwitchingWindowsRefillsThePanelAndChangesNeither) {
    image("a", 20, 15);
    image("b", 12, 10);
    // Opened without focusing, so the two states can be saved before the panel is filled from
    // either window in the steps below.
    frmPic* a = open(request("a", "grey", "0", "1000"));
    frmPic* b = open(request("b", "high_relief", "5", "600"));
    ASSERT_TRUE(a && b && panel());
    // These are copies, not references; otherwise the comparison at the end would hold each state
    // against itself.
    const ImageWindowState sa = a->state(), sb = b->state();
    a->gotFocus();
    EXPECT_EQ(panel()->txtMaxVal->text(), "1000");
    EXPECT_EQ(panel()->txtPalette->text(), "grey");
    b->gotFocus();
    EXPECT_EQ(panel()->txtMaxVal->text(), "600");
    EXPECT_EQ(panel()->txtMinVal->text(), "5");
    EXPECT_EQ(panel()->txtPalette->text(), "high_relief");
    const int before = renders;
    a->gotFocus();
    // One redraw per focus, although filling the panel changes several boxes and the palette name.
    // Setting a control from the window's state must not count as a change by the user.
    EXPECT_EQ(renders, before + 1);
    for (const auto& [now, was] : {std::pair{&a->state(), &sa}, std::pair{&b->state(), &sb}}) {
        EXPECT_EQ(now->txtMinVal, was->txtMinVal);
        EXPECT_EQ(now->txtMaxVal, was->txtMaxVal);
        EXPECT_EQ(now->txtPalette, was->txtPalette);
        EXPECT_EQ(now->chkAutoscale, was->chkAutoscale);
        EXPECT_EQ(now->chkEqualize, was->chkEqualize);
    }
}

// The cache belongs to the base file, not to a window, so it may go only when the last window
// using that base lets it go.
TEST_F(PanelTest, HillshadeBaseFromElsewhereAndASharedCache) {
    image("a", 20, 15);
    image("b", 20, 15);
    test::TempDir other;
    const auto elsewhere = other.path() / "base.dep";
    // The base has the same 20 columns and 15 rows as the two images it shades.
    test::writeImageFile(elsewhere, 20, 15, test::terrain(20, 15), 30.0);
    frmPic* a = show(request("a"));
    frmPic* b = show(request("b"));
    ASSERT_TRUE(a && b && panel());
    // Both windows shade from the base in the other folder: the full path comes back.
    for (frmPic* w : {a, b}) {
        w->gotFocus();
        panel()->chkHillshade->setChecked(true);
        pick("base.dep", other.path());
        EXPECT_EQ(w->state().chkHS, 1);
        EXPECT_EQ(w->state().shpZoomTag, elsewhere.string());
    }
    // The path depends on the base alone, so one file serves both windows and the test can check
    // it through either.
    const auto cache = hillshadeCachePath(elsewhere);
    ASSERT_TRUE(std::filesystem::exists(cache));
    // Unticked in one window while the other uses the base: the cache stays.
    a->gotFocus();
    panel()->chkHillshade->setChecked(false);
    EXPECT_EQ(a->state().chkHS, 0);
    // Window a forgets its base even though the cache stays for b.
    EXPECT_EQ(a->state().shpZoomTag, "");
    EXPECT_TRUE(std::filesystem::exists(cache));
    EXPECT_EQ(b->state().chkHS, 1);
    // Unticked in the last one: it goes.
    b->gotFocus();
    panel()->chkHillshade->setChecked(false);
    EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST_F(PanelTest, APaletteFromThePalettesFolderIsKeptAsItsName) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    panel()->openPalette();
    // whichFile marks what the open dialog is choosing for. It has to be empty again once the
    // choice is made, which is checked after the pick.
    EXPECT_EQ(panel()->whichFile(), "Palette");
    pick("high_relief.plt");
    EXPECT_EQ(w->state().txtPalette, "high_relief");
    EXPECT_EQ(panel()->txtPalette->text(), "high_relief");
    EXPECT_EQ(panel()->whichFile(), "");
    // One from elsewhere is kept whole, and the window opens that file.
    test::TempDir other;
    // The content is the same as grey.plt and only the folder differs, so the stored full path
    // comes from where the file lies.
    std::filesystem::copy_file(prog.path() / "palettes" / "grey.plt", other.path() / "mine.plt");
    panel()->openPalette();
    pick("mine.plt", other.path());
    EXPECT_EQ(w->state().txtPalette, (other.path() / "mine.plt").string());
    EXPECT_TRUE(rec.messageTexts().empty()) << ::testing::PrintToString(rec.messageTexts());
}

// Focusing a window redraws its legend, which an empty range cannot supply. The user should hear
// of it once per range, not at every focus.
TEST_F(PanelTest, AnEmptyUnscaledRangeIsReportedOncePerWindowAndRange) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    panel()->chkAutoscale->setChecked(false);
    // Taken while the range is still good, to show later that a failed redraw leaves the old
    // legend standing.
    const QImage before = panel()->legendPicture();
    // Written straight into the state, because Refresh would not leave an equal range in place: it
    // lowers the minimum by one.
    w->state().txtMinVal = "5";
    w->state().txtMaxVal = "5";
    rec.messages.clear();
    for (int i = 0; i < 3; ++i) w->gotFocus();
    // Not from inside the focus handler: after it.
    EXPECT_TRUE(rec.messageTexts().empty());
    test::settle();
    // Three focuses with the same window and range add up to one message.
    ASSERT_EQ(rec.messageTexts().size(), 1u);
    EXPECT_EQ(rec.messageTexts()[0],
              "Minimum value cannot be greater than or equal to maximum value.");
    EXPECT_EQ(panel()->legendPicture(), before);
    // Another empty range is a new report.
    w->state().txtMinVal = "9";
    w->gotFocus();
    test::settle();
    EXPECT_EQ(rec.messageTexts().size(), 2u);
}

// The window stays open and only stops being the active one. The controls must then neither
// redraw, nor change its state, nor open a dialog, nor show a message.
TEST_F(PanelTest, ControlsDoNothingWithoutAnActiveWindow) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    const ImageWindowState was = w->state();
    ImageWindows::setActive(nullptr);
    const int before = renders;
    panel()->txtMaxVal->setText("5");
    panel()->cmdRefreshClick();
    panel()->cmdFullExtentClick();
    panel()->cmdPanClick();
    panel()->chkAutoscale->setChecked(false);
    panel()->chkHillshade->setChecked(true);
    panel()->openPalette();
    panel()->cmdSaveNewImageClick();
    EXPECT_EQ(renders, before);
    EXPECT_EQ(w->state().txtMaxVal, was.txtMaxVal);
    EXPECT_EQ(w->state().chkAutoscale, was.chkAutoscale);
    EXPECT_EQ(w->state().chkAutoscaleTag, was.chkAutoscaleTag);
    // Both the hillshade tick and openPalette open a file dialog when a window is active, so this
    // covers the two of them.
    EXPECT_EQ(frmDialog::current(), nullptr);
    EXPECT_TRUE(rec.messageTexts().empty());
    ImageWindows::setActive(w);
}

// Checks the other direction, from the windows to the panel: the buttons that depend on the part
// shown, the read-out and the end of pan mode.
TEST_F(PanelTest, WhatTheWindowsWriteIntoThePanel) {
    image("a", 40, 30);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    frmCoord* p = panel();
    // The whole image: no crop, zoom out or full extent; part of it: all three.
    for (QPushButton* b : {p->cmdSaveNewImage, p->cmdOut, p->cmdFullExtent})
        EXPECT_FALSE(b->isEnabled());
    w->renderImage(5, 20, 5, 15);
    for (QPushButton* b : {p->cmdSaveNewImage, p->cmdOut, p->cmdFullExtent})
        EXPECT_TRUE(b->isEnabled());
    p->cmdSaveNewImageClick();
    EXPECT_NE(frmNewImage::loaded(), nullptr);
    // Each text is different, so a mix-up shows. The labels do not follow the order of the fields:
    // Y goes to Label3, Z to Label6 and the row to Label2.
    ReadOutText t{"a", "X: 1", "Y: 2", "Z: 3", "Row: 4", "Col: 5", "Scale: 1:6"};
    displayHooks().readOut(t);
    EXPECT_EQ(p->Label1->text(), "X: 1");
    EXPECT_EQ(p->Label3->text(), "Y: 2");
    EXPECT_EQ(p->Label6->text(), "Z: 3");
    EXPECT_EQ(p->Label2->text(), "Row: 4");
    EXPECT_EQ(p->Label4->text(), "Col: 5");
    EXPECT_EQ(p->Label5->text(), "Scale: 1:6");
    // A right press in the window ends pan mode on the panel too.
    p->cmdPanClick();
    // Calls the hook directly, as no mouse press is simulated; only the panel's own tag is checked
    // here.
    displayHooks().panModeOff();
    EXPECT_EQ(p->panTag(), "");
}

TEST_F(PanelTest, HoverHelp) {
    image("a", 20, 15);
    frmPic* w = show(request("a"));
    ASSERT_TRUE(w && panel());
    // A value that no control sends. The bare panel must send an empty text, and starting from ""
    // would not show whether the hook had been called.
    std::string help = "unset";
    displayHooks().helpText = [&help](const std::string& text) { help = text; };
    frmCoord* p = panel();
    const std::pair<QWidget*, const char*> cases[] = {
        {p->txtMinVal, "Adjust the minimum display value to rescale the displayed palette"},
        {p->txtMaxVal, "Adjust the maximum display value to rescale the displayed palette"},
        {p->txtPalette, "Change the colour palette of a displayed image"},
        {p->cmdPalette, "Change the colour palette of a displayed image"},
        {p->imgLegend, "Double-click to change the colour palette of a displayed image"},
        {p->chkAutoscale,
         "Change the auto-scaling properties of colour palette of a displayed image"},
        {p->chkHillshade, "Overlay a displayed image on a hillshading image"},
        {p->Picture1, "Change the hillshading contrast"},
        {p->cmdRefresh, "Refresh a displayed image"},
        {p->cmdPan, "Panning is used to move around a zoomed-in image"},
        {p, ""},
    };
    for (const auto& [control, text] : cases) {
        help = "unset";
        // The move is sent straight to the control with no button held, so the result does not
        // depend on where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control, &move);
        EXPECT_EQ(help, text) << control->objectName().toStdString();
    }
}

// Opens the sample elevation model with a fixed range and saves pictures of the panel with and
// without its legend, and of the window.
TEST_F(PanelTest, GrabThePanelBesideTheSampleDem) {
    const std::filesystem::path samples = KUV_TEST_SAMPLES;
    // Copied into the working directory, where the request finds them by bare name and the sample
    // folder itself stays untouched.
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
        std::filesystem::copy_file(samples / f, wd / f);
    frmPic* w = show(request("sample_dem", "high_relief", "300", "629.74"));
    ASSERT_TRUE(w && panel());
    test::settle();
    EXPECT_EQ(panel()->Label7->text(), "sample_dem");
    // (300 + 629.74) / 2 = 464.87, so the middle keeps its decimals.
    EXPECT_EQ(panel()->lblMiddle->text(), "464.87");
    EXPECT_TRUE(test::savePicture(panel(), "panel_with_legend"));
    EXPECT_TRUE(test::savePicture(w, "panel_sample_dem"));
    panel()->cmdLegendClick();
    test::settle();
    EXPECT_TRUE(test::savePicture(panel(), "panel_without_legend"));
}

}  // namespace
}  // namespace kuv::gui
