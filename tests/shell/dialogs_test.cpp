/*
 * Opens the About box, the working-directory dialog and the System Settings dialog against a
 * temporary program folder, and checks what they show, what they write to disk and what they
 * change in memory. Each test starts with a Shell, which installs a recording host, resets the
 * shared settings and replaces the list of installed printers. The dialogs are single instances,
 * so tests close them and call test::settle() before checking that an instance is gone. Several
 * tests separate what takes effect at once from what waits for OK, by comparing settings(), the
 * host and the lines of the settings file. Where a main window exists, the dialogs open inside it
 * as sub-windows.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "dialogs/form_style.h"
#include "dialogs/printers.h"
#include "display/frmColour.h"
#include "gui_fixture.h"
#include "host/recording_host.h"
#include "settings/settings_file.h"
#include "settings/working_directory.h"
#include "shell/frmAbout.h"
#include "shell/frmKUV.h"
#include "shell/frmSetWD.h"
#include "shell/frmSysSettings.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;
using test::ProgramFolderCopy;
using test::readTextFile;
using test::TempDir;
using test::writeTextFile;

// A recording host with the program folder and working directory set.
struct Shell {
    // The order of these members matters: they are destroyed in reverse, so the scope ends before
    // its host, and the folders go last.
    ProgramFolderCopy folder;
    TempDir work;
    RecordingHost host;
    ScopedHost scope{host};
    Shell() {
        host.setProgramFolder(folder.path());
        host.setWorkingDirectory(work.path());
        // settings() is shared by the whole program, so values left by an earlier test have to be
        // cleared here.
        settings() = Settings{};
        applyPrinterDefaults(settings().printerSettings);
        // With no printers by default, results do not depend on the machine. Tests that need some
        // install their own list after this.
        setPrinterNamesSource([] { return std::vector<std::string>{}; });
    }
    // This body runs before any member is destroyed, so events still pending are handled while the
    // host and the folders exist.
    ~Shell() {
        setPrinterNamesSource({});
        test::settle();
    }
    // The settings file stores palettes by this path text, while the lists in the dialog show just
    // the file name.
    std::string palette(const std::string& name) const {
        return palettePathText(folder.path(), name);
    }
};

// Every child control lies inside its parent: nothing is clipped.
void expectInsideParents(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        // Windows are skipped because their geometry is not relative to the parent, hidden
        // controls because they may lie anywhere, and unnamed widgets because Qt creates such
        // helpers inside its own controls.
        if (!parent || w->isWindow() || !w->isVisibleTo(root) || w->objectName().isEmpty())
            continue;
        // Scroll bars that belong to lists and boxes are laid out by Qt; VScroll1 is a control of
        // the dialog itself and must be checked.
        if (qobject_cast<QScrollBar*>(w) && w->objectName() != "VScroll1") continue;
        // A widget's geometry is given in its parent's coordinates, so the parent's area has to
        // start at 0, 0 here.
        EXPECT_TRUE(QRect(QPoint(0, 0), parent->size()).contains(w->geometry()))
            << w->objectName().toStdString() << " leaves " << parent->objectName().toStdString();
    }
}

// ---- About box ----

TEST(About, ShowsThePictureAndClosesOnACharacterKey) {
    Shell shell;
    frmAbout* about = frmAbout::open();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About KUV");
    EXPECT_FALSE(about->Image1()->pixmap().isNull());
    EXPECT_EQ(about->Image1()->geometry(), QRect(0, 0, 650, 280));
    EXPECT_EQ(about->Label2()->text(), " Version 1.6.7");
    EXPECT_EQ(about->Label2()->pos(), QPoint(528, 184));
    EXPECT_TRUE(test::nothingClipped(about));
    EXPECT_TRUE(test::savePicture(about, "about"));

    // Opening again keeps the one box.
    EXPECT_EQ(frmAbout::open(), about);

    // An arrow key produces no character, so the box must stay open. Escape and Return both do,
    // and each closes it.
    QTest::keyClick(about, Qt::Key_Left);
    test::settle();
    EXPECT_EQ(frmAbout::instance(), about);
    QTest::keyClick(about, Qt::Key_Escape);
    test::settle();
    EXPECT_EQ(frmAbout::instance(), nullptr);

    about = frmAbout::open();
    QTest::keyClick(about, Qt::Key_Return);
    test::settle();
    EXPECT_EQ(frmAbout::instance(), nullptr);

    about = frmAbout::open();
    // A click on the picture has to close the box too, not just one on the form around it.
    QTest::mouseClick(about->Image1(), Qt::LeftButton, {}, QPoint(300, 200));
    test::settle();
    EXPECT_EQ(frmAbout::instance(), nullptr);
}

TEST(About, IsOneChildOfTheMainWindow) {
    Shell shell;
    frmKUV window;
    window.show();
    frmAbout::open();
    frmAbout::open();
    EXPECT_EQ(window.mdiArea()->subWindowList().size(), 1);
    // Inside the main window the parent is the sub-window frame, and that is what gets positioned.
    // At 15 twips to a pixel, 1000 twips are 66.7, cut to 66.
    QWidget* frame = frmAbout::instance()->parentWidget();
    // Centred on the main window, 1000 twips down.
    EXPECT_EQ(frame->y(), 66);
    EXPECT_NEAR(frame->x() + frame->width() / 2, window.width() / 2, 2);
    // Equal cache keys mean that both icons share the same data, which is stronger than looking
    // alike.
    EXPECT_EQ(frmAbout::instance()->windowIcon().cacheKey(), window.windowIcon().cacheKey());
    // The box is a child of the main window, so closing the window has to take it along.
    window.close();
    test::settle();
    EXPECT_EQ(frmAbout::instance(), nullptr);
}

TEST(About, WithoutItsPictureStillOpens) {
    Shell shell;
    // The work folder is empty, so the picture cannot be found below it.
    shell.host.setProgramFolder(shell.work.path());
    frmAbout* about = frmAbout::open();
    EXPECT_TRUE(about->Image1()->pixmap().isNull());
    about->close();
    test::settle();
}

// ---- Working-directory dialog ----

TEST(SetWD, OpensOnTheWorkingDirectoryAndMovesOnOneClick) {
    Shell shell;
    // Created in the reverse of the order expected below.
    fs::create_directory(shell.work / "beta");
    fs::create_directory(shell.work / "Alpha");
    frmSetWD* dialog = frmSetWD::open();
    EXPECT_EQ(dialog->windowTitle(), "Set Working Directory");
    EXPECT_EQ(dialog->size(), QSize(243, 231));
    EXPECT_EQ(dialog->folderPath(), shell.work.path());
    EXPECT_GE(dialog->drvWhichDrive()->currentIndex(), 0);
    expectInsideParents(dialog);
    EXPECT_TRUE(test::nothingClipped(dialog));
    EXPECT_TRUE(test::savePicture(dialog, "set_wd"));

    // The folder's ancestors, the folder itself (current), then its folders.
    QListWidget* list = dialog->dirFolder();
    // Counting from the end avoids depending on how deep the temporary folder lies. With 5 rows,
    // row 2 is the folder itself, row 3 Alpha and row 4 beta.
    const int n = list->count();
    ASSERT_GE(n, 3);
    EXPECT_EQ(list->item(n - 2)->text().trimmed(), "Alpha");
    EXPECT_EQ(list->item(n - 1)->text().trimmed(), "beta");
    EXPECT_EQ(list->currentRow(), n - 3);

    // Item rectangles are in viewport coordinates, so the click must go to the viewport and not to
    // the list widget.
    const QRect r = list->visualItemRect(list->item(n - 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(dialog->folderPath(), shell.work / "beta");

    QTest::mouseClick(dialog->cmdOK(), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(frmSetWD::instance(), nullptr);
    // OK updates both places: the host in memory and the file in the program folder.
    EXPECT_EQ(shell.host.workingDirectory(), shell.work / "beta");
    EXPECT_EQ(readTextFile(workingDirectoryFilePath(shell.folder.path())),
              (shell.work / "beta").string() + "\r\n");
}

TEST(SetWD, CancelChangesNothing) {
    Shell shell;
    fs::create_directory(shell.work / "sub");
    // Written beforehand, so that an unwanted save on Cancel would show as a changed line.
    writeTextFile(workingDirectoryFilePath(shell.folder.path()),
                  shell.work.path().string() + "\r\n");
    frmSetWD* dialog = frmSetWD::open();
    ASSERT_TRUE(dialog->setFolderPath(shell.work / "sub"));
    QTest::mouseClick(dialog->cmdExit(), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(frmSetWD::instance(), nullptr);
    EXPECT_EQ(shell.host.workingDirectory(), shell.work.path());
    EXPECT_EQ(readTextFile(workingDirectoryFilePath(shell.folder.path())),
              shell.work.path().string() + "\r\n");
}

TEST(SetWD, VanishedWorkingDirectoryOpensOnTheHomeFolder) {
    Shell shell;
    // The path was never created, so the dialog has to look for another folder to open on.
    shell.host.setWorkingDirectory(shell.work / "gone");
    frmSetWD* dialog = frmSetWD::open();
    const fs::path home = QDir::homePath().toStdString();
    EXPECT_EQ(dialog->folderPath(), home);
    // The file is already rewritten on opening, before any button is pressed.
    EXPECT_EQ(readTextFile(workingDirectoryFilePath(shell.folder.path())), home.string() + "\r\n");
    // The working directory in memory stays as it was.
    EXPECT_EQ(shell.host.workingDirectory(), shell.work / "gone");
    dialog->close();
}

TEST(SetWD, DriveThatIsNotAvailableLeavesTheList) {
    Shell shell;
    frmSetWD* dialog = frmSetWD::open();
    dialog->drvWhichDrive()->addItem(QStringLiteral("/no/such/volume"));
    // The entry was added by hand and is the last one, hence count - 1.
    dialog->chooseDrive(dialog->drvWhichDrive()->count() - 1);
    ASSERT_EQ(shell.host.messages.size(), 1u);
    EXPECT_EQ(shell.host.messages[0].text, "Drive not available.");
    EXPECT_EQ(shell.host.messages[0].icon, MessageIcon::Exclamation);
    // After the message the dialog goes back to the folder it showed before the failed choice.
    EXPECT_EQ(dialog->folderPath(), shell.work.path());
    // The drive list shows the drive of the folder shown again.
    EXPECT_NE(dialog->drvWhichDrive()->currentText(), "/no/such/volume");
    dialog->close();
}

TEST(SetWD, UnwritableChoiceKeepsTheDialogOpen) {
    Shell shell;
    frmSetWD* dialog = frmSetWD::open();
    // /proc can be opened and listed, but no file can be created in it even by root. Systems
    // without it skip the test.
    if (!dialog->setFolderPath("/proc")) GTEST_SKIP() << "no /proc here";
    QTest::mouseClick(dialog->cmdOK(), Qt::LeftButton);
    test::settle();
    // The dialog survives the refusal, so that another folder can be chosen.
    EXPECT_EQ(frmSetWD::instance(), dialog);
    ASSERT_EQ(shell.host.messages.size(), 1u);
    EXPECT_EQ(shell.host.messages[0].text,
              "You do not have write privileges on this directory. Please select another "
              "directory.");
    EXPECT_EQ(shell.host.workingDirectory(), shell.work.path());
    dialog->close();
}

// ---- System Settings dialog ----

void writeSettings(const Shell& shell, const std::string& image, const std::string& vector,
                   const Settings& s, const char* resolution = "96") {
    SettingsDialogLines lines;
    lines.imagePaletteFile = image;
    // 32768 is 256 * 128: green at 128, with red and blue at 0.
    lines.workspaceColour = 32768;
    lines.printerChoice = "Beta";
    lines.autoScaleText = "75";
    lines.vectorPaletteFile = vector;
    lines.resolutionText = resolution;
    ASSERT_TRUE(writeSettingsFile(shell.folder.path(), lines, s));
}

TEST(SysSettings, OpensWithTheSettingsOfTheFile) {
    Shell shell;
    // Beta must be among the installed printers for the list to be able to select it.
    setPrinterNamesSource([] { return std::vector<std::string>{"Alpha", "Beta"}; });
    Settings& s = settings();
    s.printerSettings.printerName = "Beta";
    s.printerSettings.paperSize = "A4";
    s.printerSettings.paperUnits = "cm";
    s.printerSettings.printQuality = "Low";
    s.printerSettings.paperBin = "Lower";
    s.printerSettings.orientation = "Landscape";
    s.printerSettings.colourMode = "Colour";
    s.printerSettings.copies = 4;
    s.printerSettings.leftMargin = 1.5f;
    s.recentreImages = true;
    writeSettings(shell, "grey.plt", "qual.plt", s, "110");
    s.recentreImages = false;  // the dialog re-reads it from the file

    frmSysSettings* d = frmSysSettings::open();
    EXPECT_TRUE(frmSysSettings::settingsOpen());
    EXPECT_EQ(d->windowTitle(), "System Settings");
    EXPECT_EQ(d->size(), QSize(489, 341));
    // Fatal, because the next line takes the first selected item.
    ASSERT_EQ(d->file1->selectedItems().size(), 1);
    EXPECT_EQ(d->file1->selectedItems()[0]->text(), "grey.plt");
    EXPECT_EQ(d->File2->selectedItems()[0]->text(), "qual.plt");
    // Tied to the palettes in the program folder, so adding or removing one there changes this
    // number.
    EXPECT_EQ(d->file1->count(), 12);
    EXPECT_EQ(d->sampleColour(), 32768);
    EXPECT_EQ(d->txtMaxScreenSize->text(), "75");
    EXPECT_EQ(d->txtDisplayRes->text(), "110");
    EXPECT_TRUE(d->chkDisplayCenter->isChecked());
    EXPECT_TRUE(settings().recentreImages);
    EXPECT_EQ(d->cboPrinter->currentText(), "Beta");
    EXPECT_EQ(d->cboQuality->currentText(), "Low");
    EXPECT_EQ(d->cboTray->currentText(), "Lower");
    EXPECT_EQ(d->cboPaperSize->currentText(), "A4");
    EXPECT_EQ(d->cboUnits->currentText(), "cm");
    EXPECT_TRUE(d->optColour->isChecked());
    EXPECT_TRUE(d->optLandscape->isChecked());
    EXPECT_EQ(d->txtLeftMargin->text(), "1.5");
    EXPECT_EQ(d->txtNumCopies->text(), "4");
    // The size loaded from the settings is shown with all its digits: 21 cm appears as converted,
    // not in the short form that a click on a paper size or unit gives.
    EXPECT_EQ(d->txtPaperWidth->text(), "20.9999996757507");
    EXPECT_EQ(d->txtPaperHeight->text(), "29.6999991607666");
    expectInsideParents(d);
    EXPECT_TRUE(test::nothingClipped(d));
    EXPECT_TRUE(test::savePicture(d, "sys_settings"));

    // The copies spin steps from the copies shown.
    d->VScroll1->setValue(d->VScroll1->value() - 1);
    // The bar runs the other way from the copies: one step down in value takes 4 to 5, and two
    // steps up take 5 to 3.
    EXPECT_EQ(d->txtNumCopies->text(), "5");
    d->VScroll1->setValue(d->VScroll1->value() + 2);
    EXPECT_EQ(d->txtNumCopies->text(), "3");

    d->close();
    test::settle();
    EXPECT_FALSE(frmSysSettings::settingsOpen());
    EXPECT_EQ(frmSysSettings::instance(), nullptr);
}

TEST(SysSettings, PaperChoicesShowInTheUnit) {
    Shell shell;
    settings().printerSettings.printerName = "Stored";
    writeSettings(shell, "grey.plt", "mono_black.plt", settings());
    frmSysSettings* d = frmSysSettings::open();
    EXPECT_EQ(d->cboUnits->currentText(), "Inches");
    // The handlers are called directly with a row number, which makes each step explicit.
    d->cboPaperSize->setCurrentIndex(1);
    d->paperSizeClicked(1);  // Legal
    EXPECT_EQ(d->txtPaperWidth->text(), "8.5");
    // A whole number keeps its decimal point, so 14 is shown as "14."
    EXPECT_EQ(d->txtPaperHeight->text(), "14.");
    d->paperSizeClicked(2);  // A4
    // A4 is 210 by 297 mm: 210 / 25.4 = 8.268 and 297 / 25.4 = 11.693.
    EXPECT_EQ(d->txtPaperWidth->text(), "8.268");
    EXPECT_EQ(d->txtPaperHeight->text(), "11.693");
    d->unitsClicked(0);  // mm
    EXPECT_EQ(d->txtPaperWidth->text(), "210.");
    EXPECT_EQ(d->txtPaperHeight->text(), "297.");
    d->paperSizeClicked(3);  // Custom
    // A custom size has no preset to show, so the box is emptied.
    EXPECT_EQ(d->txtPaperWidth->text(), "");
    // Paper choices take effect at once and stay after Cancel.
    QTest::mouseClick(d->cmdExit, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(settings().printerSettings.paperSize, "Custom");
    EXPECT_EQ(settings().printerSettings.paperUnits, "mm");
}

TEST(SysSettings, MissingPalettesAreReplacedAndSavedAtOnce) {
    Shell shell;
    settings().printerSettings.printerName = "Stored";
    // A deleted image palette with high_relief present: chosen, nothing written.
    writeSettings(shell, "deleted.plt", "mono_black.plt", settings());
    // Kept as text, so that any write on opening would show, even of a single line.
    const std::string before = readTextFile(settingsFilePath(shell.folder.path()));
    frmSysSettings* d = frmSysSettings::open();
    EXPECT_EQ(d->file1->selectedItems()[0]->text(), "high_relief.plt");
    EXPECT_EQ(readTextFile(settingsFilePath(shell.folder.path())), before);
    d->close();
    test::settle();

    // With high_relief gone too, earthtones is chosen and saved before OK.
    fs::remove(shell.folder / "palettes" / "high_relief.plt");
    d = frmSysSettings::open();
    EXPECT_EQ(d->file1->selectedItems()[0]->text(), "earthtones.plt");
    EXPECT_EQ(readSettingsLine(shell.folder.path(), 1), shell.palette("earthtones.plt"));
    EXPECT_EQ(readSettingsLine(shell.folder.path(), 5), shell.palette("mono_black.plt"));
    d->close();
    test::settle();
}

TEST(SysSettings, WithoutASettingsFileSaysSoAndCreatesIt) {
    Shell shell;
    // Nothing was written with writeSettings here, so the dialog meets a program folder without a
    // settings file.
    frmSysSettings* d = frmSysSettings::open();
    ASSERT_EQ(shell.host.messages.size(), 1u);
    EXPECT_EQ(shell.host.messages[0].text, "KUV_settings file not located");
    EXPECT_EQ(d->file1->selectedItems()[0]->text(), "earthtones.plt");
    EXPECT_EQ(d->File2->selectedItems()[0]->text(), "mono_black.plt");
    // The file exists as soon as the dialog is open, without OK having been pressed.
    EXPECT_EQ(readSettingsLine(shell.folder.path(), 1), shell.palette("earthtones.plt"));
    // No printer installed: the list is empty and the stored name is kept.
    EXPECT_EQ(d->cboPrinter->count(), 0);
    d->close();
    test::settle();
}

TEST(SysSettings, SwitchesTakeEffectAtOnceAndOkSavesTheRest) {
    Shell shell;
    frmKUV window;
    window.resize(900, 560);
    window.show();
    settings().printerSettings.printerName = "Stored";
    writeSettings(shell, "grey.plt", "mono_black.plt", settings());
    // A mid grey, 8421504, which differs from both the file's colour and the one chosen later, so
    // the final 255 can come only from OK.
    window.setWorkspaceColour(128 + 256 * 128 + 65536 * 128);
    frmSysSettings* d = frmSysSettings::open();
    // The same offset from the top as the About box: 1000 twips.
    EXPECT_EQ(d->parentWidget()->y(), 66);
    // Inside its sub-window the dialog keeps its whole client area.
    EXPECT_EQ(d->size(), QSize(489, 341));
    EXPECT_TRUE(d->parentWidget()->isVisible());
    EXPECT_TRUE(test::nothingClipped(&window));
    EXPECT_TRUE(test::savePicture(&window, "main_with_settings"));

    d->chkDialogsOpen->click();
    // Checked before OK is pressed, since this switch acts on settings() directly.
    EXPECT_TRUE(settings().keepDialogsOpen);

    // Just under the limit of 40. OK then reports it, corrects the box to 40 and stays open, so
    // the next OK can succeed.
    d->txtMaxScreenSize->setText("39.9");
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    ASSERT_EQ(shell.host.messages.size(), 1u);
    EXPECT_EQ(shell.host.messages[0].text, "Value too small");
    EXPECT_EQ(d->txtMaxScreenSize->text(), "40");
    EXPECT_EQ(frmSysSettings::instance(), d);

    // 255 is pure red: red 255, green 0, blue 0.
    d->setSampleColour(255);
    d->txtDisplayRes->setText("144");
    // Enter in the box runs OK.
    QTest::keyClick(d->txtMaxScreenSize, Qt::Key_Return);
    test::settle();
    EXPECT_EQ(frmSysSettings::instance(), nullptr);
    EXPECT_EQ(window.workspaceColour(), 255);
    // 40 itself is accepted; only smaller values are refused.
    EXPECT_EQ(settings().autoScalePercent, 40.0f);
    EXPECT_EQ(settings().displayResolution, 144);
    EXPECT_EQ(readSettingsLine(shell.folder.path(), 2), "255");
    EXPECT_EQ(readSettingsLine(shell.folder.path(), 6), "144");
    EXPECT_EQ(readSettingsLine(shell.folder.path(), 23), "True");
    // The stored printer name survives a machine without printers.
    EXPECT_EQ(readSettingsLine(shell.folder.path(), 3), "Stored");
    EXPECT_EQ(readSettingsLine(shell.folder.path(), 13), "Stored");
    window.close();
    test::settle();
}

TEST(SysSettings, KeysInTheAutoScaleBoxNeverEmptyIt) {
    Shell shell;
    settings().printerSettings.printerName = "Stored";
    writeSettings(shell, "grey.plt", "mono_black.plt", settings());
    frmSysSettings* d = frmSysSettings::open();
    d->txtMaxScreenSize->setText("66");
    // Shift, Tab and Home type no text but still reach the box as key presses, and none of them
    // may clear it or raise the "too small" message.
    for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Tab, Qt::Key_Home, Qt::Key_A})
        QTest::keyClick(d->txtMaxScreenSize, key);
    EXPECT_TRUE(shell.host.messages.empty());
    // Home puts the cursor in front of the text, so a letter that is accepted may land before 66.
    // Either end is allowed, as long as the number survives.
    EXPECT_TRUE(d->txtMaxScreenSize->text().startsWith("66") ||
                d->txtMaxScreenSize->text().endsWith("66"));
    d->close();
    test::settle();
}

TEST(SysSettings, ColourSampleAsksTheChooserAndTakesItsAnswer) {
    Shell shell;
    settings().printerSettings.printerName = "Stored";
    writeSettings(shell, "grey.plt", "mono_black.plt", settings());
    frmSysSettings* d = frmSysSettings::open();
    QTest::mouseClick(d->Picture1, Qt::LeftButton);
    frmColour* chooser = frmColour::instance();
    ASSERT_NE(chooser, nullptr);
    // The dialog itself is the requester, so the chooser's answer comes back to it.
    EXPECT_EQ(chooser->requester(), d);
    // The chooser starts from the sample in the dialog, which was read from the file.
    EXPECT_EQ(chooser->sampleValue(), 32768);
    // Basic colour 9 is red 186 with no green or blue, hence the 186 expected below.
    chooser->takeBasicColour(9);
    chooser->okClicked();
    test::settle();
    EXPECT_EQ(frmColour::instance(), nullptr);
    // Only the dialog's sample changes. settings() still holds its reset value of 0, so not even
    // the 32768 read from the file has been copied there.
    EXPECT_EQ(d->sampleColour(), 186);
    // The workspace takes it only at OK.
    EXPECT_EQ(settings().workspaceColour, 0);
    d->close();
    test::settle();
}

}  // namespace
}  // namespace kuv::gui
