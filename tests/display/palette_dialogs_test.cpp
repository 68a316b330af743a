// The palette manager, the scale-bar and grid properties dialogs and the
// colour chooser's requests from them, against real image windows.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/app_context.h"
#include "dialogs/form_style.h"
#include "dialogs/frmDialog2.h"
#include "display/annotation_geometry.h"
#include "display/frmColour.h"
#include "display/frmCoord.h"
#include "display/frmGrid.h"
#include "display/frmPalette.h"
#include "display/frmScale.h"
#include "display/register_display_dialogs.h"
#include "display/scale_bar_box.h"
#include "settings/settings_file.h"
#include "shell/frmSysSettings.h"
#include "shell/tool_opener.h"
#include "window_fixture.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;
using Row = std::array<std::uint8_t, 3>;

// Drives the dialogs as a user does, by typing into boxes, clicking and calling the handlers, then
// checks the palette table, the tags kept in the image window's state, the written files and the
// recorded messages. SetUp registers the dialog factories, so sharedDialog and openTool can build
// a dialog from its name. Answers are queued in rec before the step that asks, and gotFocus()
// makes an image window the target of the scale-bar and grid dialogs. TearDown closes the shared
// dialogs so that they do not carry over.
struct PaletteDialogsTest : WindowFixture {
    // The imageMenuChecks hook raises scaleChecks at each call, so a test can tell a repeated call
    // from none even when the flags below keep their values.
    int scaleChecks = 0, gridChecks = 0;
    // The two values last passed to the imageMenuChecks hook; false until its first call.
    bool scaleChecked = false, gridChecked = false;

    void SetUp() override {
        WindowFixture::SetUp();
        // The settings are global, so they are set back to the defaults for each test, rooted in
        // the test's own program folder; the palettes folder the tests save into lies below it.
        kuv::settings() = defaultSettings(prog.path());
        registerDisplayDialogs([](const std::string& c, std::function<QWidget*()> f) {
            registerDialog(c, std::move(f));
        });
        displayHooks().loadAttributesPanel = [] { frmCoord::loadPanel(); };
        // The hook keeps a pointer to this fixture, so it may be called only while the fixture
        // lives.
        displayHooks().imageMenuChecks = [this](bool scalebar, bool grid) {
            ++scaleChecks;
            scaleChecked = scalebar;
            gridChecked = grid;
        };
    }
    void TearDown() override {
        // The manager is missing from this list because closing it can raise a question, which
        // needs an answer queued first.
        for (const char* c : {"frmColour", "frmGrid", "frmSysSettings", "frmDialog2"})
            if (QWidget* d = existingSharedDialog(c)) frameOf(d)->close();
        if (frmPalette* p = frmPalette::loaded()) {
            // Unsaved edits make the manager ask before it closes. No drops them; without a queued
            // answer a test that ends with edits could not be closed in a known way.
            rec.queueAnswer(MessageAnswer::No);
            frameOf(p)->close();
        }
        // Lets the pending closes finish before the factories and the base fixture go.
        test::settle();
        for (const char* c : {"frmPalette", "frmScale", "frmGrid"}) unregisterDialog(c);
        WindowFixture::TearDown();
    }

    // Gives the one shared manager, built on first use and again after it was closed. The cast
    // relies on the factory registered under this name making a frmPalette.
    frmPalette* manager() { return static_cast<frmPalette*>(sharedDialog("frmPalette")); }

    // Types `text` into a box as the user does (the box's own text, then its signals).
    static void type(QLineEdit* box, const QString& text) { box->setText(text); }

    // The dialog's OK for the palette file dialog after typing `name`.
    static void answerFileDialog(const std::string& name, const fs::path& folder = {}) {
        // The file dialog must already be open. A failed ASSERT leaves only this helper, not the
        // calling test, so the caller's own checks still run.
        frmDialog2* d = frmDialog2::current();
        ASSERT_TRUE(d);
        // An empty folder argument keeps the folder the dialog opened with.
        if (!folder.empty()) {
            ASSERT_TRUE(d->changeFolder(folder.string()));
        }
        d->txtFileName->setText(QString::fromStdString(name));
        d->cmdOK->click();
        // The callers look at the files and the table straight after this returns, so the answer
        // has to be worked off here.
        test::settle();
    }

    // A ramp from black to red over the manager's 256 rows.
    static void blendRamp(frmPalette* m) {
        // Sets the two end rows and lets Blend fill the rows between. Over 255 steps from 0 to 255
        // the red rises by 1 a row, so row i ends with red i. The table must have its full 256
        // rows for this.
        type(m->txtRow, "0");
        type(m->txtRed, "0");
        type(m->txtGreen, "0");
        type(m->txtBlue, "0");
        m->cmdSet->click();
        type(m->txtRow, "255");
        type(m->txtRed, "255");
        type(m->txtGreen, "0");
        type(m->txtBlue, "0");
        m->cmdSet->click();
        type(m->txtFrom, "0");
        type(m->txtTo, "255");
        m->cmdBlend->click();
    }

    // Whether a pixel within one of (x, y) of the picture has colour c.
    static bool colourNear(const QImage& img, QPointF p, QColor c) {
        // The casts cut the fraction off and a drawn line may land on the neighbouring pixel, so
        // the 3 by 3 block around the point is searched. The colour itself has to match exactly.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q(static_cast<int>(p.x()) + dx, static_cast<int>(p.y()) + dy);
                // Points outside the picture are skipped first, since reading a pixel there is
                // invalid.
                if (img.rect().contains(q) && img.pixelColor(q) == c) return true;
            }
        return false;
    }
};

// ---- the palette manager

TEST_F(PaletteDialogsTest, TheManagerStartsWithWhiteRowsAndShowsThemAsAStrip) {
    frmPalette* m = manager();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->windowTitle(), "Palette Manager");
    EXPECT_EQ(dialogWidth(m), frmPalette::kWidth);
    EXPECT_EQ(dialogHeight(m), frmPalette::kHeight);
    EXPECT_FALSE(frameOf(m)->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(frameOf(m)->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(m->paletteName(), "Palette1");
    EXPECT_EQ(m->txtNumColours->text(), "256");
    ASSERT_EQ(m->table().count(), 256);
    EXPECT_EQ(m->table().row(17), (Row{255, 255, 255}));
    // The size of the strip's bytes follows the number of rows: 4918 here for 256 rows, 1158 below
    // for 5.
    EXPECT_EQ(m->stripBytes().size(), 4918u);
    EXPECT_EQ(m->stripPicture().size(), QSize(256, 5));
    type(m->txtNumColours, "5");
    // The table holds no edits yet, so the new count is applied without a question; the check for
    // no messages at the end relies on that.
    m->cmdNumColours->click();
    EXPECT_EQ(m->table().count(), 5);
    EXPECT_EQ(m->stripBytes().size(), 1158u);
    type(m->txtNumColours, "16");
    // Return in the count box does the same as the button beside it.
    QTest::keyClick(m->txtNumColours, Qt::Key_Return);
    EXPECT_EQ(m->table().count(), 16);
    EXPECT_EQ(m->paletteName(), "Palette1");
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
}

TEST_F(PaletteDialogsTest, TheStripShowsAndPicksTheRowUnderThePointer) {
    frmPalette* m = manager();
    showDialog(m);
    blendRamp(m);
    // The boxes are empty again after the commands have run, so a later command in a test has to
    // type its values anew.
    EXPECT_TRUE(m->txtFrom->text().isEmpty() && m->txtRow->text().isEmpty());
    EXPECT_EQ(m->table().row(128), (Row{128, 0, 0}));
    const QRect inner = m->Image1->contentsRect();
    // Adding 3 before dividing rounds the quarter up. With a width of 481 the offset is 121, and
    // 121 * 256 / 481 gives row 64; rounding down to 120 would give row 63.
    m->showRowAt(inner.left() + (inner.width() + 3) / 4);
    EXPECT_EQ(m->lblRow->text(), "64");
    EXPECT_EQ(m->lblRed->text(), "64");
    // QRect::right() is the last pixel inside the rectangle, not the edge after it. In a strip 480
    // wide that is offset 479, and 479 * 256 / 480 cuts down to row 255.
    QTest::mouseMove(m->Image1, QPoint(inner.right(), inner.center().y()));
    EXPECT_EQ(m->lblRow->text(), "255");
    EXPECT_EQ(m->lblRed->text(), "255");
    // The strip's picture shows the ramp.
    EXPECT_EQ(m->stripPicture().pixelColor(200, 2), QColor(200, 0, 0));
    test::settle();
    EXPECT_TRUE(test::nothingClipped(m));
    EXPECT_TRUE(test::savePicture(m, "palette_manager_blended"));
}

// A short palette shows one block a row, each slice floor(x * n / W) in its
// row's colour exactly (no blend between rows), after Blend, Set and Reverse.
TEST_F(PaletteDialogsTest, TheStripShowsOneBlockPerRow) {
    frmPalette* m = manager();
    showDialog(m);
    type(m->txtNumColours, "5");
    m->cmdNumColours->click();
    // Goes through the boxes and the Set button, so the strip has to follow a real command and not
    // a direct write to the table.
    auto setRow = [&](const char* row, const char* red, const char* green, const char* blue) {
        type(m->txtRow, row);
        type(m->txtRed, red);
        type(m->txtGreen, green);
        type(m->txtBlue, blue);
        m->cmdSet->click();
    };
    // Compares what the widget really paints with the table, pixel column by pixel column.
    auto stripShowsRows = [&](const char* what) {
        SCOPED_TRACE(what);
        test::settle();
        const QRect inner = m->Image1->contentsRect();
        const QImage shown = m->Image1->grab(inner).toImage();
        // The loops below use the grabbed image's own size, so a grab scaled to another size is
        // stopped here. The ASSERT ends the lambda only.
        ASSERT_EQ(shown.size(), inner.size());
        const int n = m->table().count(), w = shown.width();
        // Mismatches are counted and reported once, instead of one failure for each pixel.
        int wrong = 0;
        for (int x = 0; x < w; ++x) {
            // The product is formed in 64 bits before the division. With 5 rows on 480 pixels, x =
            // 95 gives row 0 and x = 96 gives row 1.
            const auto& row = m->table().row(static_cast<int>(std::int64_t{x} * n / w));
            const QColor want(row[0], row[1], row[2]);
            // The top, middle and bottom lines are sampled, so a block that does not fill the
            // height of the strip is noticed.
            for (int y : {0, shown.height() / 2, shown.height() - 1})
                if (shown.pixelColor(x, y) != want) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    };
    // A rebuilt table is white, so row 4 already has red 255 and only the lower end has to be set.
    setRow("0", "0", "0", "0");
    type(m->txtFrom, "0");
    type(m->txtTo, "4");
    m->cmdBlend->click();
    std::vector<int> reds;
    for (int i = 0; i < 5; ++i) reds.push_back(m->table().row(i)[0]);
    // The steps are 63.75 wide: 63.75 gives 64, 127.5 is a half and goes to the even 128, and
    // 191.25 gives 191.
    EXPECT_EQ(reds, (std::vector<int>{0, 64, 128, 191, 255}));
    stripShowsRows("blend");
    // Row 2 gets a colour off the ramp, so that a blend drawn between neighbouring rows would show
    // up in the strip.
    setRow("2", "10", "200", "30");
    stripShowsRows("set");
    // Row 2 is the middle of five and stays in place; the other rows change sides, which makes the
    // reds 255, 191, 10, 64, 0.
    m->cmdReverse->click();
    stripShowsRows("reverse");
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
}

TEST_F(PaletteDialogsTest, AColourPickChangesTheRowOnlyOnTheChoosersOk) {
    frmPalette* m = manager();
    showDialog(m);
    type(m->txtRow, "3");
    type(m->txtRed, "5");
    type(m->txtGreen, "1");
    type(m->txtBlue, "0");
    m->cmdSet->click();
    const QRect inner = m->Image1->contentsRect();
    // The extra pixel steps over the rounding at the start of row 3. In a strip 480 wide, 3 * 480
    // / 256 is 5, which still belongs to row 2, while pixel 6 gives 6 * 256 / 480 = 3.2 and so row
    // 3.
    const int xRow3 = inner.left() + (3 * inner.width()) / 256 + 1;
    // Cancel, the close box and a later request leave the row as it was.
    QTest::mousePress(m->Image1, Qt::LeftButton, {}, QPoint(xRow3, 2));
    frmColour* c = frmColour::instance();
    ASSERT_TRUE(c);
    // The chooser starts from the colour of the row under the press, not from the colour last
    // chosen.
    EXPECT_EQ(c->channel(frmColour::Red), 5);
    EXPECT_EQ(c->channel(frmColour::Green), 1);
    // A colour other than the row's is taken before cancelling; otherwise an unwanted write would
    // go unnoticed.
    c->takeBasicColour(3);
    c->cancelClicked();
    test::settle();
    EXPECT_EQ(m->table().row(3), (Row{5, 1, 0}));
    m->pickRowAt(xRow3);
    // The chooser is looked up again for each pick, so the test does not lean on a pointer to one
    // that has been closed.
    frmColour::instance()->takeBasicColour(3);
    frameOf(frmColour::instance())->close();
    test::settle();
    EXPECT_EQ(m->table().row(3), (Row{5, 1, 0}));
    m->pickRowAt(xRow3);
    frmGrid* g = static_cast<frmGrid*>(sharedDialog("frmGrid"));
    // The new request replaces the manager's while its pick is still open. The OK that follows
    // must reach the grid dialog and leave row 3 alone.
    g->chooseColour();  // the grid dialog takes the chooser
    frmColour::instance()->takeBasicColour(5);
    frmColour::instance()->okClicked();
    test::settle();
    EXPECT_EQ(m->table().row(3), (Row{5, 1, 0}));
    // Colour values hold red in the lowest byte, green times 256 and blue times 65536, so this is
    // pure blue.
    EXPECT_EQ(g->sampleColour(), 65536 * 255);
    // OK puts the chosen colour into the row.
    m->pickRowAt(xRow3);
    frmColour::instance()->takeBasicColour(9);
    frmColour::instance()->okClicked();
    test::settle();
    EXPECT_EQ(m->table().row(3), (Row{186, 0, 0}));
    EXPECT_TRUE(m->unsaved());
}

TEST_F(PaletteDialogsTest, TheChooserServesWhoeverAsked) {
    image("a", 20, 15);
    ASSERT_TRUE(open(request("a")));
    frmSysSettings* s = frmSysSettings::open();
    ASSERT_TRUE(s && frmSysSettings::settingsOpen());
    // Remembered before any pick, to show later that the settings dialog's colour did not take
    // part.
    const std::int32_t workspace = valueFromColour(s->Picture1->palette().color(QPalette::Window));
    // With the settings dialog open, the grid dialog's request is the grid's.
    frmGrid* g = static_cast<frmGrid*>(sharedDialog("frmGrid"));
    g->chooseColour();
    frmColour* c = frmColour::instance();
    ASSERT_TRUE(c);
    // The chooser starts with the grid's own colour, 0, although the settings dialog has been open
    // for longer.
    EXPECT_EQ(c->sampleValue(), 0);
    c->takeBasicColour(3);
    c->okClicked();
    test::settle();
    EXPECT_EQ(g->sampleColour(), 255);
    EXPECT_EQ(valueFromColour(s->Picture1->palette().color(QPalette::Window)), workspace);
    // With the grid dialog open, a palette pick is the manager's.
    frmPalette* m = manager();
    showDialog(m);
    // One pixel in from the left edge falls into row 0 of the 256.
    m->pickRowAt(m->Image1->contentsRect().left() + 1);
    frmColour::instance()->takeBasicColour(4);
    frmColour::instance()->okClicked();
    test::settle();
    EXPECT_EQ(m->table().row(0), (Row{0, 255, 0}));
    // The grid dialog's earlier request ended with its OK, so the manager's pick must not reach it
    // as well.
    EXPECT_EQ(g->sampleColour(), 255);
}

TEST_F(PaletteDialogsTest, SavingANewPaletteAsksForItsNameAndBindsIt) {
    frmPalette* m = manager();
    showDialog(m);
    blendRamp(m);
    // A new palette is bound to no file, so Save has to go through the file dialog.
    m->mnuSave->trigger();
    frmDialog2* d = frmDialog2::current();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Save Palette File As");
    EXPECT_EQ(d->txtFileName->text(), "Palette1");
    // The typed name has no extension; the file is written with .plt added.
    answerFileDialog("ramp");
    const fs::path ramp = prog / "palettes" / "ramp.plt";
    ASSERT_TRUE(fs::exists(ramp));
    EXPECT_EQ(m->palettePath(), ramp.string());
    EXPECT_EQ(m->paletteName(), "ramp");
    EXPECT_FALSE(m->unsaved());
    const std::string text = test::readTextFile(ramp);
    // Fourteen characters cover the first two rows: channels split by tabs, lines ended by CR and
    // LF.
    EXPECT_EQ(text.substr(0, 14), "0\t0\t0\r\n1\t0\t0\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 256);
    // Save writes the bound file again, in one step.
    m->cmdInverseClick();
    m->mnuSave->trigger();
    EXPECT_EQ(frmDialog2::current(), nullptr);
    EXPECT_EQ(test::readTextFile(ramp).substr(0, 16), "255\t255\t255\r\n254");
    // Save As with an extension keeps it.
    m->saveAs();
    answerFileDialog("ramp.txt");
    EXPECT_TRUE(fs::exists(prog / "palettes" / "ramp.txt"));
    // The name is the file name without its extension, so ramp.txt and ramp.plt give the same one.
    EXPECT_EQ(m->paletteName(), "ramp");
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
}

TEST_F(PaletteDialogsTest, SaveAsOntoAnExistingFileAsksFirst) {
    frmPalette* m = manager();
    showDialog(m);
    const fs::path grey = prog / "palettes" / "grey.plt";
    const std::string before = test::readTextFile(grey);
    // Makes the table white, so an overwrite of the grey file would show in its first line.
    m->cmdClearClick();
    // The question comes while the dialog's OK is being handled, so the answer must be waiting by
    // then.
    rec.queueAnswer(MessageAnswer::No);
    m->saveAs();
    answerFileDialog("grey");
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "The file " + grey.string() + " exists. Replace it?");
    EXPECT_EQ(rec.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(test::readTextFile(grey), before);
    // A declined replacement leaves the manager unbound too; otherwise the next Save would write
    // over the file just spared.
    EXPECT_EQ(m->palettePath(), "");
    rec.queueAnswer(MessageAnswer::Yes);
    m->saveAs();
    answerFileDialog("grey");
    EXPECT_EQ(test::readTextFile(grey).substr(0, 13), "255\t255\t255\r\n");
    EXPECT_EQ(m->palettePath(), grey.string());
}

TEST_F(PaletteDialogsTest, OpeningAPaletteReadsItOnlyAfterTheAnswer) {
    frmPalette* m = manager();
    showDialog(m);
    m->mnuOpen->trigger();
    answerFileDialog("grey");
    const fs::path grey = prog / "palettes" / "grey.plt";
    EXPECT_EQ(m->palettePath(), grey.string());
    EXPECT_EQ(m->paletteName(), "grey");
    EXPECT_EQ(m->txtNumColours->text(), "256");
    EXPECT_EQ(m->table().row(7), (Row{7, 7, 7}));
    // A count that is refused changes nothing, the name and binding included.
    type(m->txtNumColours, "2.5e9");
    m->cmdNumColoursClick();
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{"Invalid number of colours."}));
    EXPECT_EQ(m->paletteName(), "grey");
    EXPECT_EQ(m->palettePath(), grey.string());
    EXPECT_EQ(m->table().count(), 256);
    // Cleared so that the later comparison of the whole message list sees new messages only.
    rec.clear();
    // An edit survives the manager losing and regaining the focus.
    m->cmdReverseClick();
    EXPECT_EQ(m->table().row(0), (Row{255, 255, 255}));
    image("a", 20, 15);
    frmPic* w = open(request("a"));
    ASSERT_TRUE(w);
    // Moves the focus to an image window, as a user would between two palette edits.
    w->gotFocus();
    showDialog(m);
    test::settle();
    EXPECT_EQ(m->table().row(0), (Row{255, 255, 255}));
    // A file whose third line has one TAB: the rows after it black, the
    // count box as it was.
    test::TempDir other;
    test::writeTextFile(other / "short.plt", "1\t2\t3\r\n4\t5\t6\r\n12\t40\r\n7\t8\t9\r\n");
    // Typed but not applied. The complete grey file set this box to its row count, while a file
    // that breaks off must leave the 99 standing.
    type(m->txtNumColours, "99");
    // The reversal above is an unsaved edit, so opening another file asks first.
    rec.queueAnswer(MessageAnswer::No);
    m->openFile((other / "short.plt").string());
    // The row count comes from the number of lines, four, and not from how far the reading got.
    EXPECT_EQ(m->table().count(), 4);
    // The short third line still gives its one channel, 12; the missing ones are 0.
    EXPECT_EQ(m->table().row(2), (Row{12, 0, 0}));
    EXPECT_EQ(m->table().row(3), (Row{0, 0, 0}));
    EXPECT_EQ(m->txtNumColours->text(), "99");
    EXPECT_EQ(m->paletteName(), "short");
    // An empty file changes nothing.
    test::writeTextFile(other / "empty.plt", "");
    rec.clear();
    m->openFile((other / "empty.plt").string());
    // A single message means that no save question came along with it: the palette just read
    // counts as unchanged.
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{"The palette file holds no colours."}));
    EXPECT_EQ(m->table().count(), 4);
    EXPECT_EQ(m->paletteName(), "short");
}

TEST_F(PaletteDialogsTest, UnsavedEditsAreAskedAboutBeforeTheyGo) {
    frmPalette* m = manager();
    showDialog(m);
    m->cmdInverseClick();
    ASSERT_TRUE(m->unsaved());
    // Cancel keeps everything.
    type(m->txtNumColours, "16");
    rec.queueAnswer(MessageAnswer::Cancel);
    // 16 is a valid count, so the command gets as far as the save question. The check of the count
    // comes before the question, as the 0 further down shows.
    m->cmdNumColoursClick();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "Save changes to the palette Palette1?");
    EXPECT_EQ(rec.messages[0].buttons, MessageButtons::YesNoCancel);
    EXPECT_EQ(m->table().count(), 256);
    // The inverse of white is black, so a lost edit would show as white.
    EXPECT_EQ(m->table().row(0), (Row{0, 0, 0}));
    // An invalid count changes nothing and asks nothing.
    rec.clear();
    type(m->txtNumColours, "0");
    m->cmdNumColoursClick();
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{"Invalid number of colours."}));
    EXPECT_EQ(m->table().count(), 256);
    // No lets them go.
    rec.clear();
    type(m->txtNumColours, "16");
    rec.queueAnswer(MessageAnswer::No);
    m->cmdNumColoursClick();
    EXPECT_EQ(m->table().count(), 16);
    EXPECT_FALSE(m->unsaved());
    // Yes saves first (a new palette: through Save As), then goes on.
    m->cmdInverseClick();
    rec.queueAnswer(MessageAnswer::Yes);
    // Closing the palette, not the window: the manager goes back to a new, unbound Palette1 with
    // 256 rows once the save is done.
    m->mnuCloseClick();
    EXPECT_EQ(m->table().count(), 16);  // waits for the name
    // Giving the name writes the file and then lets the waiting close go on. The file therefore
    // holds the 16 black rows and not the new table.
    answerFileDialog("kept");
    EXPECT_EQ(test::readTextFile(prog / "palettes" / "kept.plt").substr(0, 7), "0\t0\t0\r\n");
    EXPECT_EQ(m->table().count(), 256);
    EXPECT_EQ(m->paletteName(), "Palette1");
    EXPECT_EQ(m->palettePath(), "");
    // The close box asks too; Cancel keeps the window.
    m->cmdInverseClick();
    rec.queueAnswer(MessageAnswer::Cancel);
    // The answer Cancel refuses the close, so the same manager object must still be loaded
    // afterwards.
    frameOf(m)->close();
    test::settle();
    ASSERT_EQ(frmPalette::loaded(), m);
    rec.queueAnswer(MessageAnswer::No);
    m->mnuExitClick();
    test::settle();
    EXPECT_EQ(frmPalette::loaded(), nullptr);
}

TEST_F(PaletteDialogsTest, YesSavesABoundPaletteInPlaceBeforeGoingOn) {
    frmPalette* m = manager();
    showDialog(m);
    const fs::path grey = prog / "palettes" / "grey.plt";
    m->openFile(grey.string());
    m->cmdInverseClick();
    // The palette is bound to a file that exists, so Yes writes it without a file dialog and the
    // close finishes in one go.
    rec.queueAnswer(MessageAnswer::Yes);
    frameOf(m)->close();
    test::settle();
    EXPECT_EQ(frmPalette::loaded(), nullptr);
    EXPECT_EQ(test::readTextFile(grey).substr(0, 13), "255\t255\t255\r\n");
    // A bound file that has gone turns Save into Save As.
    m = manager();
    showDialog(m);
    m->openFile(grey.string());
    // Removed after the opening, so the manager still holds the path of a file that is no longer
    // there.
    fs::remove(grey);
    m->mnuSave->trigger();
    frmDialog2* d = frmDialog2::current();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Save Palette File As");
    EXPECT_EQ(d->txtFileName->text(), "grey");
    answerFileDialog("grey");
    EXPECT_TRUE(fs::exists(grey));
}

// ---- the scale-bar dialog

TEST_F(PaletteDialogsTest, TheScaleBarDialogSetsAndShowsTheBar) {
    image("a", 60, 40);
    frmPic* w = open(request("a"));
    ASSERT_TRUE(w);
    // Makes this the active image window, the one whose state the dialog reads and writes.
    w->gotFocus();
    QWidget* opened = openTool({"frmScale", Instance::New, {}, Placement::BesidePanel});
    auto* d = qobject_cast<frmScale*>(opened);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Scale Bar Properties");
    EXPECT_EQ(dialogWidth(d), frmScale::kWidth);
    EXPECT_EQ(dialogHeight(d), frmScale::kHeight);
    EXPECT_EQ(d->txtLength->text(), "1000");
    EXPECT_EQ(d->txtDivisions->text(), "2");
    EXPECT_EQ(d->lstUnits->currentText(), "meters");
    EXPECT_EQ(d->lstUnits->count(), 4);
    EXPECT_TRUE(d->optBotRight->isChecked());
    EXPECT_TRUE(test::nothingClipped(d));
    EXPECT_TRUE(test::savePicture(d, "scale_bar_properties"));
    d->cmdOK->click();
    test::settle();
    // The dialog's entries live in the window's state under other names: the length in
    // lblUnitsTag, the divisions in lblZeroTag and the corner in Line1Tag, where 4 is bottom
    // right.
    EXPECT_EQ(w->state().chkScalebar, 1);
    EXPECT_EQ(w->state().lblUnitsTag, "1000");
    EXPECT_EQ(w->state().lblZeroTag, "2");
    EXPECT_EQ(w->state().Line1Tag, "4");
    EXPECT_TRUE(scaleChecked);
    ScaleBarBox* bar = w->picScalebar();
    ASSERT_TRUE(bar->isVisible());
    // Two divisions need three ticks, one more than the divisions.
    EXPECT_EQ(bar->layout().ticks.size(), 3u);
    // QRect::right() and bottom() are one less than the edge, hence the 1 added. One pixel of play
    // is allowed.
    EXPECT_NEAR(bar->geometry().right() + 1, w->width(), 1);
    EXPECT_NEAR(bar->geometry().bottom() + 1, w->height(), 1);
    // Copied, because the bar lays itself out again when the dialog is next applied.
    const std::vector<double> ticks = bar->layout().ticks;
    // Reopening shows the values last applied; miles change only the caption.
    d = frmScale::openBesidePanel();
    EXPECT_EQ(d->txtLength->text(), "1000");
    EXPECT_EQ(d->lstUnits->currentText(), "meters");
    d->lstUnits->setCurrentText("miles");
    d->optTopLeft->setChecked(true);
    // Return in a text box applies the dialog like OK.
    QTest::keyClick(d->txtDivisions, Qt::Key_Return);
    test::settle();
    EXPECT_EQ(bar->lblUnits->text(), "miles");
    EXPECT_EQ(bar->layout().ticks, ticks);
    EXPECT_EQ(bar->pos(), QPoint(0, 0));
    d = frmScale::openBesidePanel();
    EXPECT_EQ(d->lstUnits->currentText(), "miles");
    EXPECT_TRUE(d->optTopLeft->isChecked());
    // Cancel leaves everything.
    d->txtLength->setText("5");
    // The flag is already true from the earlier OKs, so the number of calls is what shows that
    // Cancel tells the menu nothing.
    const int checks = scaleChecks;
    d->cmdCancel->click();
    test::settle();
    EXPECT_EQ(w->state().lblUnitsTag, "1000");
    EXPECT_EQ(scaleChecks, checks);
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
}

TEST_F(PaletteDialogsTest, ARefusedLengthKeepsTheScaleBarDialogOpen) {
    image("a", 60, 40);
    frmPic* w = open(request("a"));
    ASSERT_TRUE(w);
    w->gotFocus();
    frmScale* d = frmScale::openBesidePanel();
    // QPointer turns null when the dialog is destroyed, so the test can ask whether it is still
    // there without touching a dead object.
    QPointer<frmScale> alive(d);
    d->txtLength->setText("-10");
    // 3.5 is acceptable and rounds to the even 4, so the length alone is refused and one message
    // is expected.
    d->txtDivisions->setText("3.5");
    d->applyScaleBar();
    test::settle();
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{"Inappropriate scale bar length"}));
    ASSERT_TRUE(alive);
    EXPECT_EQ(w->state().chkScalebar, 0);
    EXPECT_FALSE(scaleChecked);
    d->txtLength->setText("250");
    // The refused dialog kept its 3.5 divisions; they are applied now as 4, which gives the five
    // ticks.
    d->applyScaleBar();
    test::settle();
    EXPECT_FALSE(alive);
    EXPECT_EQ(w->state().lblZeroTag, "4");
    EXPECT_EQ(w->picScalebar()->layout().ticks.size(), 5u);
    // With no image window OK closes without writing.
    w->close();
    test::settle();
    d = frmScale::openBesidePanel();
    alive = d;
    d->applyScaleBar();
    test::settle();
    EXPECT_FALSE(alive);
}

TEST_F(PaletteDialogsTest, ADoubleClickOnTheBarOpensItsPropertiesBesideThePanel) {
    image("a", 60, 40);
    frmPic* w = open(request("a"));
    ASSERT_TRUE(w);
    w->gotFocus();
    // The state is filled directly, so the dialog can get 300 and kilometers only from the window
    // and not from an earlier dialog.
    w->state().lblUnitsTag = "300";
    w->state().lblMaxTag = "kilometers";
    w->state().chkScalebar = 1;
    w->drawScale();
    QTest::mouseDClick(w->picScalebar(), Qt::LeftButton, {}, QPoint(4, 4));
    test::settle();
    // Scale-bar dialogs are opened as new ones each time, so the visible ones are counted: the
    // double click must open exactly one.
    std::vector<frmScale*> open;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<frmScale*>(top); s && s->isVisible()) open.push_back(s);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->txtLength->text(), "300");
    EXPECT_EQ(open[0]->lstUnits->currentText(), "kilometers");
}

TEST_F(PaletteDialogsTest, TheScaleBarDialogWritesIntoTheWindowActiveAtOk) {
    image("a", 60, 40);
    image("b", 50, 30);
    frmPic* a = open(request("a"));
    frmPic* b = open(request("b"));
    ASSERT_TRUE(a && b);
    a->gotFocus();
    a->state().lblUnitsTag = "900";
    frmScale* d = frmScale::openBesidePanel();
    EXPECT_EQ(d->txtLength->text(), "900");
    // The target changes while the dialog is open. Its box still shows a's 900, but OK looks up
    // the active window afresh and writes into b.
    b->gotFocus();
    d->txtLength->setText("400");
    d->cmdOK->click();
    test::settle();
    EXPECT_EQ(b->state().lblUnitsTag, "400");
    EXPECT_EQ(b->state().chkScalebar, 1);
    EXPECT_EQ(a->state().lblUnitsTag, "900");
    EXPECT_EQ(a->state().chkScalebar, 0);
}

// ---- the grid dialog

TEST_F(PaletteDialogsTest, TheGridDialogStartsAfreshAndDrawsWhatItSets) {
    // West 25, east 120: spacing 10 from origin 0 gives the lines 30 .. 110.
    const fs::path header = wd / "g.dep";
    test::writeHeaderFile(header, 95, 20, 20, 0, 120, 25);
    // Four zero bytes for each of the 95 by 20 cells.
    test::writeTextFile(wd / "g.kuv", std::string(95 * 20 * 4, '\0'));
    frmPic* w = open(request("g"));
    ASSERT_TRUE(w);
    w->gotFocus();
    // Gives the window a grid of its own, spacing 7 in green (256 * 255), to show that the dialog
    // does not take its starting values from there.
    w->state().chkHSTag = "1";
    w->state().chkScalebarTag = "7";
    w->state().listVisibleTag = "65280";
    auto* g =
        qobject_cast<frmGrid*>(openTool({"frmGrid", Instance::Shared, {}, Placement::BesidePanel}));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->windowTitle(), "Grid Properties");
    EXPECT_EQ(dialogWidth(g), frmGrid::kWidth);
    EXPECT_EQ(dialogHeight(g), frmGrid::kHeight);
    EXPECT_EQ(g->txtGridSpace->text(), "1000");
    EXPECT_EQ(g->txtOriginX->text(), "0");
    EXPECT_EQ(g->txtOriginY->text(), "0");
    EXPECT_EQ(g->sampleColour(), 0);
    EXPECT_EQ(g->findChild<QLabel*>("Label4")->text(), "Line Colour:");
    // A second command only shows it again, with what it holds.
    g->txtGridSpace->setText("10");
    // Shared means that a second open returns the same dialog; a new one would show 1000 again.
    EXPECT_EQ(openTool({"frmGrid", Instance::Shared, {}, Placement::BesidePanel}), g);
    EXPECT_EQ(g->txtGridSpace->text(), "10");
    QTest::mousePress(g->Picture1, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(frmColour::instance());
    frmColour::instance()->takeBasicColour(3);
    frmColour::instance()->okClicked();
    test::settle();
    EXPECT_EQ(g->sampleColour(), 255);
    EXPECT_TRUE(test::nothingClipped(g));
    EXPECT_TRUE(test::savePicture(g, "grid_properties"));
    QTest::keyClick(g->txtOriginY, Qt::Key_Return);
    test::settle();
    EXPECT_EQ(frmGrid::loaded(), nullptr);
    // The state keeps the typed text, and under names that do not tell: spacing in chkScalebarTag,
    // colour in listVisibleTag, and chkHSTag for the grid being on.
    EXPECT_EQ(w->state().chkScalebarTag, "10");
    EXPECT_EQ(w->state().listVisibleTag, "255");
    EXPECT_EQ(w->state().chkHSTag, "1");
    EXPECT_TRUE(gridChecked);
    const MapExtent e =
        mapExtent(w->state().north, w->state().south, w->state().east, w->state().west);
    // Works the lines out again from the window's own extent. Both edges lie outside the result,
    // 120 included, which leaves the nine lines from 30 to 110.
    const GridLines lines = gridLines(10, 0, 0, e, 95, 20);
    EXPECT_EQ(lines.x.size(), 9u);
    // The line at x = 30 is drawn in red over the picture.
    const QPointF at = w->cellToPixel().map(QPointF(lines.x.front(), 10));
    EXPECT_TRUE(colourNear(w->picture(), at, QColor(255, 0, 0)));
    // The next opening starts again from its own values.
    g = static_cast<frmGrid*>(sharedDialog("frmGrid"));
    EXPECT_EQ(g->txtGridSpace->text(), "1000");
    EXPECT_EQ(g->sampleColour(), 0);
    g->cmdCancel->click();
    test::settle();
    EXPECT_EQ(w->state().chkScalebarTag, "10");
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
}

TEST_F(PaletteDialogsTest, RefusedGridEntriesKeepTheDialogOpen) {
    image("a", 30, 20);
    frmPic* w = open(request("a"));
    ASSERT_TRUE(w);
    w->gotFocus();
    frmGrid* g = static_cast<frmGrid*>(sharedDialog("frmGrid"));
    // Two wrong entries at once: the checks go on after the first refusal, so both messages come,
    // spacing first.
    g->txtGridSpace->setText("0");
    g->txtOriginX->setText("east");
    g->applyGrid();
    test::settle();
    EXPECT_EQ(rec.messageTexts(),
              (std::vector<std::string>{"Inappropriate grid spacing", "Inappropriate X origin"}));
    EXPECT_EQ(frmGrid::loaded(), g);
    // A refused dialog writes nothing, not even the entries that were valid.
    EXPECT_EQ(w->state().chkHSTag, "");
    EXPECT_FALSE(gridChecked);
    // With no image window OK closes without writing.
    w->close();
    test::settle();
    g->txtGridSpace->setText("100");
    g->txtOriginX->setText("0");
    g->applyGrid();
    test::settle();
    EXPECT_EQ(frmGrid::loaded(), nullptr);
}

// ---- the sample DEM with what the dialogs set

TEST_F(PaletteDialogsTest, GrabTheSampleDemWithTheGridAndScaleBarTheDialogsSet) {
    const fs::path samples = KUV_TEST_SAMPLES;
    // The header and its data file belong together, and the window is opened from the test's own
    // folder, so both are copied there.
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"}) fs::copy_file(samples / f, wd / f);
    frmPic* w = open(request("sample_dem", "high_relief", "300", "629.74"));
    ASSERT_TRUE(w);
    w->gotFocus();
    frmGrid* g = static_cast<frmGrid*>(sharedDialog("frmGrid"));
    g->txtGridSpace->setText("500");
    // Red, green and blue at 255 give white, 16777215.
    g->setSampleColour(255 + 256 * 255 + 65536 * 255);
    g->applyGrid();
    frmScale* s = frmScale::openBesidePanel();
    s->txtDivisions->setText("4");
    s->applyScaleBar();
    test::settle();
    EXPECT_EQ(w->picScalebar()->layout().ticks.size(), 5u);
    // Checks that a picture could be saved, not what it looks like; the looks are left to the eye.
    EXPECT_TRUE(test::savePicture(w, "sample_dem_grid_scale_bar"));
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
}

}  // namespace
}  // namespace kuv::gui
