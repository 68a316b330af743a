/*
 * Drives the display dialog through its own widgets and checks what it reports and which image
 * windows it opens. A test fills the boxes, triggers displayImage directly, by the OK button or by
 * Enter, then reads the recorded messages and the ImageWindows registry. A successful display
 * outside batch mode closes the dialog, so a test that goes on fetches a new one with instance().
 * Closing is deferred: test::settle() has to run before loaded() is null.
 */
#include "display/frmDisplay.h"

#include <QTest>

#include "raster/image_header.h"
#include "raster/number_text.h"
#include "window_fixture.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;

// The pointer d is borrowed and goes stale once the dialog closes after a display or unload. The
// base SetUp runs first, because loading the dialog already reads the settings, for example the
// default palette path.
struct DisplayDialogTest : WindowFixture {
    frmDisplay* d = nullptr;
    void SetUp() override {
        WindowFixture::SetUp();
        d = frmDisplay::instance();
    }
    // Sets the image and range boxes but leaves the palette box alone, so a test picks the palette
    // itself or keeps the default.
    void fill(const std::string& dem, const std::string& mn, const std::string& mx) {
        d->txtDEM->setText(QString::fromStdString(dem));
        d->txtMin->setText(QString::fromStdString(mn));
        d->txtMax->setText(QString::fromStdString(mx));
    }
};

TEST_F(DisplayDialogTest, LoadingTakesTheDefaultPaletteFromTheSettings) {
    EXPECT_EQ(d->defaultPalette(), "high_relief");
    EXPECT_EQ(d->txtPalette->text(), "high_relief");
    EXPECT_TRUE(d->optImage->isChecked());
    EXPECT_TRUE(d->checkScale->isChecked());
    EXPECT_TRUE(rec.messages.empty());
}

// The dialog from SetUp has already read a good path, so it is unloaded and settled before the
// setting changes; instance() then loads a new one that meets the missing file. The replaced hook
// counts the call instead of opening a settings dialog. The palette name is still taken from the
// path: "gone.plt" gives "gone".
TEST_F(DisplayDialogTest, AMissingDefaultPaletteWarnsAndOpensTheSettings) {
    d->unload();
    test::settle();
    int settingsOpened = 0;
    displayHooks().openSettingsDialog = [&] { ++settingsOpened; };
    settings.imagePalettePath = prog.path() / "palettes" / "gone.plt";
    frmDisplay* e = frmDisplay::instance();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "Default palette not located. Finding new palette.");
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(e->defaultPalette(), "gone");
}

// Each row holds one fault, with its other boxes valid, and must give exactly one message and no
// window. Titles are compared exactly, including the differing capital in "has".
TEST_F(DisplayDialogTest, DisplayChecksInOrder) {
    image("dem", 20, 10);
    struct Case {
        const char* dem;
        const char* mn;
        const char* mx;
        const char* palette;
        const char* message;
        const char* title;
    } cases[] = {
        {"", "0", "1", "grey", "DEM file or path does not exist.", "An Error Has Occurred"},
        {"none", "0", "1", "grey", "DEM file or path does not exist.", "An Error Has Occurred"},
        {"dem", "", "1", "grey", "You must specify a Display Min and Display Max.",
         "An Error has Occurred"},
        {"dem", "5", "4", "grey", "Display Min must be less then Display Max.",
         "An Error has Occurred"},
        {"dem", "1.2.3", "4", "grey", "Invalid minimum or maximum value", "An Error Has Occurred"},
        {"dem", "-", "4", "grey", "Invalid minimum or maximum value", "An Error Has Occurred"},
        {"dem", "0", "4", "nopal", "Palette file does not exist.", "An Error Has Occurred"},
        {"dem", "0", "4", "rgb_missing", "Palette file does not exist.", "An Error Has Occurred"},
    };
    for (const Case& c : cases) {
        rec.clear();
        fill(c.dem, c.mn, c.mx);
        // Set again for each row, since a failed palette check empties the box.
        d->txtPalette->setText(c.palette);
        EXPECT_EQ(d->displayImage(), LoadResult::Failed) << c.message;
        ASSERT_EQ(rec.messages.size(), 1u) << c.message;
        EXPECT_EQ(rec.messages[0].text, c.message);
        EXPECT_EQ(rec.messages[0].title, c.title);
        EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(ImageWindows::count(), 0);
    }
    EXPECT_TRUE(d->txtPalette->text().isEmpty());  // emptied by the palette check
    // Equal values pass; the dialog closes after a display.
    rec.clear();
    // The dialog refuses a minimum above the maximum but lets 4 and 4 through; the image window
    // then lowers the minimum itself.
    fill("dem", "4", "4");
    d->txtPalette->setText("grey");
    EXPECT_EQ(d->displayImage(), LoadResult::Shown);
    EXPECT_EQ(ImageWindows::count(), 1);
    test::settle();
    EXPECT_EQ(frmDisplay::loaded(), nullptr);
}

// Choosing a palette option writes its name into the palette box, and the name decides the
// scaling: "qual" and "bw" switch it off, "light quant" leaves it as it was. Equalisation depends
// on scaling, so losing the scaling disables or unchecks it. Scaling is switched back on between
// steps so that the next change can be seen.
TEST_F(DisplayDialogTest, PaletteOptionsScalingAndEqualisation) {
    d->optQual->click();
    EXPECT_EQ(d->txtPalette->text(), "qual");
    EXPECT_FALSE(d->checkScale->isChecked());
    EXPECT_FALSE(d->chkEqualization->isEnabled());
    d->checkScale->setChecked(true);
    EXPECT_TRUE(d->chkEqualization->isEnabled());
    d->chkEqualization->setChecked(true);
    d->optBW->click();
    EXPECT_EQ(d->txtPalette->text(), "bw");
    EXPECT_FALSE(d->checkScale->isChecked());
    EXPECT_FALSE(d->chkEqualization->isChecked());
    d->checkScale->setChecked(true);
    d->optLightQuant->click();
    EXPECT_EQ(d->txtPalette->text(), "light quant");
    EXPECT_TRUE(d->checkScale->isChecked());
    // This option hides the palette box while its name is "rgb"; choosing Other empties the box
    // and shows it again for typing.
    d->Option1->click();
    EXPECT_EQ(d->txtPalette->text(), "rgb");
    EXPECT_TRUE(d->txtPalette->isHidden());
    d->optOther->click();
    EXPECT_TRUE(d->txtPalette->text().isEmpty());
    EXPECT_FALSE(d->txtPalette->isHidden());
    d->txtPalette->setText("QUAL");
    EXPECT_TRUE(d->checkScale->isChecked());  // typed upper case: scaling stays
    d->txtPalette->setText("qual");
    EXPECT_FALSE(d->checkScale->isChecked());
    d->optDefault->click();
    EXPECT_EQ(d->txtPalette->text(), "high_relief");
}

// A bare file name loses its ".plt" ending, while a full path stays whole so that a palette
// outside the palettes folder can still be found when the image is displayed.
TEST_F(DisplayDialogTest, PalettesFromTheFileDialogKeepFullPathsWhole) {
    d->takePaletteResult("earthtones.plt");
    EXPECT_EQ(d->txtPalette->text(), "earthtones");
    // Two colours are the least an image window accepts; a palette with one is refused.
    test::writeTextFile(wd / "mine.plt", "0\t0\t0\r\n255\t0\t0\r\n");
    const std::string full = (wd / "mine.plt").string();
    d->takePaletteResult(full);
    EXPECT_EQ(d->txtPalette->text().toStdString(), full);
    image("dem", 20, 10);
    fill("dem", "0", "10");
    EXPECT_EQ(d->displayImage(), LoadResult::Shown) << ::testing::PrintToString(rec.messageTexts());
    d = frmDisplay::instance();
    d->checkScale->setChecked(true);
    // A name from the file dialog switches scaling off even in capitals, unlike "QUAL" typed into
    // the box, which leaves it on.
    d->takePaletteResult("QUAL.plt");
    EXPECT_EQ(d->txtPalette->text(), "QUAL");
    EXPECT_FALSE(d->checkScale->isChecked());
}

TEST_F(DisplayDialogTest, EnterInTheImageBoxReadsTheHeaderRangeAndDisplays) {
    auto header = image("dem", 20, 10);
    ImageHeader h;
    // The header is read separately here, so the expected maximum comes from the file and not from
    // the dialog's own boxes.
    ASSERT_TRUE(readHeader(header, h));
    d->txtDEM->setText("dem");
    QTest::keyClick(d->txtDEM, Qt::Key_Return);
    EXPECT_EQ(ImageWindows::count(), 1);
    ASSERT_NE(ImageWindows::active(), nullptr);
    EXPECT_EQ(ImageWindows::active()->state().txtMaxVal, formatSingle(h.max));
    test::settle();
    d = frmDisplay::instance();
    rec.clear();
    // Enter on an unknown name stops at the range reading, with a different message from the one
    // displayImage gives. The count stays at 1 because the first window is still open.
    d->txtDEM->setText("nothing");
    QTest::keyClick(d->txtDEM, Qt::Key_Return);
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{"Image file does not exist."}));
    EXPECT_EQ(ImageWindows::count(), 1);
}

// Leaving the image box reads its range before the click that took the focus
// is handled: a name typed and OK clicked in the same event round opens the
// image.
TEST_F(DisplayDialogTest, ANameTypedAndOkClickedAtOnceOpensTheImage) {
    auto header = image("dem", 20, 10);
    ImageHeader h;
    ASSERT_TRUE(readHeader(header, h));
    frmDisplay::openDisplayImage();
    QWidget* window = d->window();
    // The range is read when the box loses focus, so the box must really hold it first, and that
    // needs an active window. Without the wait, the click on OK might cause no focus change and
    // the range boxes would not be filled.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    d->txtDEM->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(d->txtDEM->hasFocus());
    QTest::keyClicks(d->txtDEM, "dem");
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messageTexts());
    ASSERT_EQ(ImageWindows::count(), 1);
    EXPECT_EQ(ImageWindows::active()->state().txtMaxVal, formatSingle(h.max));
}

TEST_F(DisplayDialogTest, RangeBoxesTakeOnlyNumberKeys) {
    d->txtMin->setText("");
    QTest::keyClicks(d->txtMin, "-12.5");
    EXPECT_EQ(d->txtMin->text(), "-12.5");
    EXPECT_TRUE(rec.messages.empty());
    // A letter does more than get ignored: it empties the whole box, so "-12.5" is lost, and shows
    // the message.
    QTest::keyClick(d->txtMin, Qt::Key_A);
    EXPECT_TRUE(d->txtMin->text().isEmpty());
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{"Invalid minimum or maximum value"}));
    QTest::keyClicks(d->txtMax, "7");
    QTest::keyClick(d->txtMax, Qt::Key_Backspace);
    EXPECT_TRUE(d->txtMax->text().isEmpty());
}

// The range boxes are never filled here: batch mode takes the range from the header of each
// selected image. Items 0 and 2 are chosen so that b, lying between them, shows that unselected
// files are skipped.
TEST_F(DisplayDialogTest, BatchDisplaysEachSelectedImageWithItsOwnRange) {
    // All 200 cells hold 3, so minimum and maximum are equal and the window starts at 3 - 1 = 2.
    image("a", 20, 10, std::vector<float>(200, 3.0f));
    image("b", 20, 10);
    image("c", 20, 10);
    d->chkBatch->setChecked(true);
    d->refreshFileList();
    ASSERT_EQ(d->fileDisplay->count(), 3);
    d->fileDisplay->item(0)->setSelected(true);
    d->fileDisplay->item(2)->setSelected(true);
    d->txtPalette->setText("grey");
    d->cmdOK->click();
    ASSERT_EQ(ImageWindows::count(), 2);
    EXPECT_EQ(ImageWindows::all()[0]->caption(), "a.dep");
    EXPECT_EQ(ImageWindows::all()[1]->caption(), "c.dep");
    EXPECT_EQ(ImageWindows::all()[0]->state().txtMinVal, "2");  // flat: minimum lowered by 1
    EXPECT_EQ(frmDisplay::loaded(), d);                         // batch keeps the dialog
}

TEST_F(DisplayDialogTest, DeleteAsksFirstAndRemovesHeaderAndData) {
    image("a", 4, 4);
    image("b", 4, 4);
    d->chkBatch->setChecked(true);
    d->refreshFileList();
    d->fileDisplay->item(0)->setSelected(true);
    // Answers are queued before the action, since the question is asked and answered inside the
    // click.
    rec.queueAnswer(MessageAnswer::No);
    d->cmdDelete->click();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "Are you sure you want to delete file(s)");
    EXPECT_EQ(rec.messages[0].title, "Warning");
    EXPECT_EQ(rec.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(fs::exists(wd / "a.dep"));
    rec.queueAnswer(MessageAnswer::Yes);
    // The Delete key takes the same path as the button. The file is not selected again, so this
    // also shows that answering No keeps the selection.
    QTest::keyClick(d->fileDisplay, Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(wd / "a.dep"));
    EXPECT_FALSE(fs::exists(wd / "a.kuv"));
    EXPECT_TRUE(fs::exists(wd / "b.kuv"));
    EXPECT_EQ(d->fileDisplay->count(), 1);
}

TEST_F(DisplayDialogTest, ACompositionOpensWithItsOwnPaletteAndRange) {
    image("dem", 20, 10);
    test::writeTextFile(
        wd / "comp.kvc",
        "dem.dep\r\nearthtones\r\n1\r\n900\r\nAutoscale\r\nNo Hillshading\r\n\r\n"
        "Histo Equalize\r\nNo Scalebar\r\n\r\n\r\n\r\n\r\nNo Grid\r\n\r\n\r\n\r\n\r\n0\r\n");
    d->optComposition->click();
    EXPECT_FALSE(d->Frame2->isEnabled());
    d->txtDEM->setText("comp");
    EXPECT_EQ(d->displayImage(), LoadResult::Shown) << ::testing::PrintToString(rec.messageTexts());
    frmPic* w = ImageWindows::active();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->state().txtPalette, "earthtones");
    EXPECT_EQ(w->state().txtMaxVal, "900");
    EXPECT_EQ(w->state().chkEqualize, 1);
    // A composition that is not there closes the dialog.
    d = frmDisplay::instance();
    d->optComposition->click();
    d->txtDEM->setText("absent");
    // This result closes the dialog, whereas after Failed it stays open for another try.
    EXPECT_EQ(d->displayImage(), LoadResult::CompositionMissing);
    test::settle();
    EXPECT_EQ(frmDisplay::loaded(), nullptr);
}

}  // namespace
}  // namespace kuv::gui
