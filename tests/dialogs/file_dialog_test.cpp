/*
 * Drives a general file dialog and a palette file dialog through their methods and widgets, and
 * checks which string reaches the caller. A test sends a request, gets back the open dialog, picks
 * or types a name and confirms it; the answer arrives through the request's onResult callback. The
 * fixture's callbacks append to results_, so several dialogs in one test can be checked by one
 * comparison. Files are written before a dialog opens, and answers to questions are queued before
 * the action that asks them.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "dialogs/frmDialog.h"
#include "dialogs/frmDialog2.h"
#include "dialogs_gui_support.h"

namespace kuv::test {
namespace {

using gui::FileRequest;
using gui::frmDialog;
using gui::frmDialog2;
using gui::PaletteFileRequest;

// The expected file lists below are exact. Another file written to the working directory here
// changes what the *.* tests see, and another .plt file changes the palette lists.
class FileDialogTest : public DialogTest {
  protected:
    FileDialogTest() {
        writeTextFile(wdPath("dem1.dep"), "header");
        // Shares its base name with dem1.dep, which is how the deletion test sees that both files
        // go together.
        writeTextFile(wdPath("dem1.kuv"), "data");
        writeTextFile(wdPath("a.txt"), "a");
        writeTextFile(wdPath("s1.rcs"), "script");
        // A folder among the files: it does not appear in the *.* list, which holds files alone.
        std::filesystem::create_directory(wdPath("F"));
        writeTextFile(wdPath("F") / "x.dep", "header");
        writeTextFile(std::filesystem::path(palettes()) / "high_relief.plt", "0\t0\t0\r\n");
        writeTextFile(std::filesystem::path(palettes()) / "grey.plt", "0\t0\t0\r\n");
    }

    // Gives the open dialog, or null when the request is refused, so callers check the pointer
    // first. Without a caption the dialog titles itself by the filter.
    frmDialog* ask(const std::string& filter, std::string caption = "") {
        FileRequest r;
        r.requester = &requester_;
        r.filter = filter;
        r.caption = std::move(caption);
        // The callback captures the fixture, so it may run only while the fixture lives.
        r.onResult = [this](const std::string& name) { results_.push_back(name); };
        return frmDialog::request(std::move(r));
    }

    // A QWidget needs an existing QApplication, so one must be running before the fixture is
    // constructed.
    QWidget requester_;
    std::vector<std::string> results_;
};

TEST_F(FileDialogTest, ImageInTheWorkingDirectoryComesBackAsABareName) {
    frmDialog* d = ask("|KUV Image File (*.dep)|");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption(), "Open File");
    // The bars separate the entries and the empty pieces outside them count for nothing. The
    // pattern is the part in parentheses, here *.dep.
    EXPECT_EQ(d->typeEntries(), (std::vector<std::string>{"KUV Image File (*.dep)"}));
    EXPECT_EQ(d->pattern(), "*.dep");
    EXPECT_EQ(d->folder(), wd());
    EXPECT_EQ(d->fileEntries(), (std::vector<std::string>{"dem1.dep"}));
    ASSERT_TRUE(d->selectFile("dem1.dep"));
    // An image in the working directory loses its extension as soon as it is selected: dem1.dep
    // shows as dem1, and that is also the answer.
    EXPECT_EQ(d->typed(), "dem1");
    d->doYourThing();
    EXPECT_EQ(results_, (std::vector<std::string>{"dem1"}));
    // current() is cleared as part of confirming; no event processing is needed in between.
    EXPECT_EQ(frmDialog::current(), nullptr);
}

TEST_F(FileDialogTest, ImageInAnotherFolderComesBackAsAFullPath) {
    frmDialog* d = ask("|KUV Image File (*.dep)|");
    ASSERT_NE(d, nullptr);
    // Put there to show that changing the folder empties the name box.
    d->txtFileName->setText("stale");
    ASSERT_TRUE(d->changeFolder(wdPath("F").string()));
    EXPECT_EQ(d->typed(), "");
    ASSERT_TRUE(d->selectFile("x.dep"));
    // Outside the working directory a bare name would lose the folder, so the box holds the whole
    // path and keeps the extension.
    EXPECT_EQ(d->typed(), wdPath("F").string() + "/x.dep");
    // Return in the file list confirms the selection just as doYourThing does.
    QTest::keyClick(d->File1, Qt::Key_Return);
    EXPECT_EQ(results_, (std::vector<std::string>{wdPath("F").string() + "/x.dep"}));
}

TEST_F(FileDialogTest, TypedNameWithoutSelection) {
    frmDialog* d = ask("|KUV Image File (*.dep)|");
    ASSERT_NE(d, nullptr);
    // No such file exists, yet the name is returned as typed: this request does not require the
    // file to be there.
    QTest::keyClicks(d->txtFileName, "newdem");
    QTest::keyClick(d->txtFileName, Qt::Key_Return);
    EXPECT_EQ(results_, (std::vector<std::string>{"newdem"}));
}

TEST_F(FileDialogTest, ScriptsAndOtherTypes) {
    frmDialog* d = ask("|Raster Calc Script (*.rcs)|");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption(), "Open Raster Calculator Script");
    ASSERT_TRUE(d->selectFile("s1.rcs"));
    d->doYourThing();
    // The first dialog has closed by answering, so the variable can take the next one.
    d = ask("|All Files (*.*)|");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption(), "Open File");
    EXPECT_EQ(d->fileEntries(),
              (std::vector<std::string>{"a.txt", "dem1.dep", "dem1.kuv", "s1.rcs"}));
    ASSERT_TRUE(d->selectFile("a.txt"));
    // Under *.* the extension stays, while s1.rcs above is answered as s1.
    EXPECT_EQ(d->typed(), "a.txt");
    d->doYourThing();
    // A typed text name without a selection chooses nothing and closes.
    d = ask("|Text File (*.txt)|");
    ASSERT_NE(d, nullptr);
    d->txtFileName->setText("notes");
    d->doYourThing();
    EXPECT_EQ(frmDialog::current(), nullptr);
    // The two selections are there in order, and the typed notes has added nothing.
    EXPECT_EQ(results_, (std::vector<std::string>{"s1", "a.txt"}));
}

TEST_F(FileDialogTest, ChangingTheTypeEmptiesTheNameBoxAndRefiltersTheList) {
    // The last entry has no closing bar and is still counted, giving three types. The first one is
    // active when the dialog opens.
    frmDialog* d = ask("|Text File (*.txt)|KUV Image File (*.dep)|All Files (*.*)");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->typeEntries().size(), 3u);
    EXPECT_EQ(d->fileEntries(), (std::vector<std::string>{"a.txt"}));
    d->txtFileName->setText("x");
    // Types are numbered from zero, so 1 is the *.dep entry.
    d->changeType(1);
    EXPECT_EQ(d->typed(), "");
    EXPECT_EQ(d->pattern(), "*.dep");
    EXPECT_EQ(d->fileEntries(), (std::vector<std::string>{"dem1.dep"}));
    EXPECT_EQ(d->folder(), wd());
}

TEST_F(FileDialogTest, CaptionSetByTheCallerChoosesTheRule) {
    // The caption changes the answer, not just the title. Under "Save File" the typed rules gets
    // the folder in front and the filter's extension behind it, whereas newdem in the test above
    // came back bare.
    frmDialog* d = ask("|KUV Reclass File (*.rcl)|", "Save File");
    ASSERT_NE(d, nullptr);
    d->txtFileName->setText("rules");
    d->doYourThing();
    EXPECT_EQ(results_, (std::vector<std::string>{wd() + "/rules.rcl"}));
}

TEST_F(FileDialogTest, ProposedNameAndPreselection) {
    FileRequest r;
    // Built by hand because ask() takes no proposed name. No requester is set, and the request is
    // still accepted.
    r.filter = "|KUV Image File (*.dep)|";
    r.proposedName = "suggested";
    r.onResult = [this](const std::string& n) { results_.push_back(n); };
    frmDialog* d = frmDialog::request(r);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->typed(), "suggested");
    // A name that is not in the list selects nothing and leaves the proposed name in the box.
    d->initializeFileList("nothing.dep");
    EXPECT_EQ(d->typed(), "suggested");
    // A listed name is selected, and the selection overwrites the proposed name.
    d->initializeFileList("dem1.dep");
    EXPECT_EQ(d->selectedFile(), "dem1.dep");
    EXPECT_EQ(d->typed(), "dem1");
}

TEST_F(FileDialogTest, AnEmptyNameBoxKeepsTheDialogOpen) {
    frmDialog* d = ask("|KUV Image File (*.dep)|");
    ASSERT_NE(d, nullptr);
    // Nothing is selected or typed, so confirming shows a message instead of answering, and the
    // same dialog stays current for another try.
    d->doYourThing();
    ASSERT_EQ(rec_.messages.size(), 1u);
    EXPECT_EQ(rec_.messages[0].text, "You must select a file or press cancel.");
    EXPECT_EQ(rec_.messages[0].title, "An Error Has Occurred");
    EXPECT_EQ(rec_.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(frmDialog::current(), d);
    EXPECT_TRUE(results_.empty());
}

TEST_F(FileDialogTest, CancelAnswersNothing) {
    frmDialog* d = ask("|KUV Image File (*.dep)|");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->selectFile("dem1.dep"));
    // A QPointer becomes null when its object is destroyed, so the test can ask about the dialog
    // without touching a dangling pointer.
    QPointer<frmDialog> alive = d;
    d->cmdExit->click();
    EXPECT_EQ(frmDialog::current(), nullptr);
    // The dialog stops being current at once, but its destruction is checked only after settle().
    settle();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(results_.empty());
}

TEST_F(FileDialogTest, OnlyTheRequesterTakesTheAnswer) {
    std::vector<std::string> first, second;
    // On the heap because the test deletes it while a dialog that answers to it is open.
    auto* a = new QWidget;
    QWidget b;
    FileRequest ra;
    // No filter is set here, and the default one still lists dem1.dep and answers with dem1.
    ra.requester = a;
    ra.onResult = [&](const std::string& n) { first.push_back(n); };
    ASSERT_NE(frmDialog::request(ra), nullptr);
    // A second request replaces the first one.
    FileRequest rb;
    rb.requester = &b;
    rb.onResult = [&](const std::string& n) { second.push_back(n); };
    frmDialog* d = frmDialog::request(rb);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->selectFile("dem1.dep"));
    d->doYourThing();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, (std::vector<std::string>{"dem1"}));
    // A requester that closed meanwhile gets nothing.
    ra.onResult = [&](const std::string& n) { first.push_back(n); };
    d = frmDialog::request(ra);
    ASSERT_NE(d, nullptr);
    // Deleted between opening and confirming. The dialog still takes the selection and the
    // confirmation; just the answer is dropped.
    delete a;
    ASSERT_TRUE(d->selectFile("dem1.dep"));
    d->doYourThing();
    EXPECT_TRUE(first.empty());
}

TEST_F(FileDialogTest, DeleteAsksFirstAndTakesTheDataFileAlong) {
    frmDialog* d = ask("|All Files (*.*)|");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->selectFile("dem1.dep"));
    // Queued first, because the question is asked and answered while keyClick runs. After No the
    // file must still exist.
    rec_.queueAnswer(MessageAnswer::No);
    QTest::keyClick(d->File1, Qt::Key_Delete);
    ASSERT_EQ(rec_.messages.size(), 1u);
    EXPECT_EQ(rec_.messages[0].text, "Are you sure you want to delete file(s)");
    EXPECT_EQ(rec_.messages[0].title, "Warning");
    EXPECT_EQ(rec_.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(rec_.messages[0].icon, MessageIcon::None);
    EXPECT_TRUE(std::filesystem::exists(wdPath("dem1.dep")));

    rec_.queueAnswer(MessageAnswer::Yes);
    QTest::keyClick(d->File1, Qt::Key_Delete);
    EXPECT_FALSE(std::filesystem::exists(wdPath("dem1.dep")));
    // dem1.kuv was never selected; it goes because dem1.dep was deleted.
    EXPECT_FALSE(std::filesystem::exists(wdPath("dem1.kuv")));
    EXPECT_EQ(d->fileEntries(), (std::vector<std::string>{"a.txt", "s1.rcs"}));

    // An ordinary file is deleted alone: s1.rcs remains.
    ASSERT_TRUE(d->selectFile("a.txt"));
    rec_.queueAnswer(MessageAnswer::Yes);
    QTest::keyClick(d->File1, Qt::Key_Delete);
    EXPECT_FALSE(std::filesystem::exists(wdPath("a.txt")));
    EXPECT_TRUE(std::filesystem::exists(wdPath("s1.rcs")));
    EXPECT_EQ(rec_.messages.size(), 3u);  // the questions only
}

TEST_F(FileDialogTest, AFailedDeletionIsReported) {
    frmDialog* d = ask("|All Files (*.*)|");
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->selectFile("a.txt"));
    std::filesystem::remove(wdPath("a.txt"));  // gone behind the list's back
    rec_.queueAnswer(MessageAnswer::Yes);
    d->deleteSelectedFile();
    // The first message is the question, the second the failure.
    ASSERT_EQ(rec_.messages.size(), 2u);
    EXPECT_EQ(rec_.messages[1].title, "An Error Has Occurred");
    EXPECT_NE(rec_.messages[1].text.find("could not be deleted"), std::string::npos);
    // The list is read again even after a failure, so the vanished a.txt is no longer offered.
    EXPECT_EQ(d->fileEntries(), (std::vector<std::string>{"dem1.dep", "dem1.kuv", "s1.rcs"}));
}

TEST_F(FileDialogTest, AMissingWorkingDirectoryOpensNothing) {
    // This folder is never created, so the request is refused with a message and no dialog becomes
    // current.
    rec_.setWorkingDirectory(dir_ / "gone");
    EXPECT_EQ(ask("|KUV Image File (*.dep)|"), nullptr);
    ASSERT_EQ(rec_.messages.size(), 1u);
    EXPECT_EQ(rec_.messages[0].text, "Working directory not found. Please re-set.");
    EXPECT_EQ(frmDialog::current(), nullptr);
    // Palette files do not need the working directory.
    EXPECT_NE(ask("|KUV Palette File (*.plt)|"), nullptr);
}

TEST_F(FileDialogTest, PaletteFilesOpenInThePalettesFolder) {
    frmDialog* d = ask("|KUV Palette File (*.plt)|");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->folder(), palettes());
    EXPECT_TRUE(d->showsHome());
    ASSERT_TRUE(d->selectFile("high_relief.plt"));
    // The box hides the extension, but the answer has it again. It comes without the folder,
    // unlike the answer of the palette dialog below.
    EXPECT_EQ(d->typed(), "high_relief");
    d->doYourThing();
    EXPECT_EQ(results_, (std::vector<std::string>{"high_relief.plt"}));
}

// Takes over the files, requester_ and results_ of the base fixture, so the answers of frmDialog2
// land in the same vector. They are full paths throughout.
class PaletteDialogTest : public FileDialogTest {
  protected:
    // The save flag selects between the "Open Palette File" and "Save Palette File As" captions.
    frmDialog2* askPalette(bool save, std::string proposed = "") {
        PaletteFileRequest r;
        r.requester = &requester_;
        r.save = save;
        r.proposedName = std::move(proposed);
        r.onResult = [this](const std::string& p) { results_.push_back(p); };
        return frmDialog2::request(std::move(r));
    }
};

TEST_F(PaletteDialogTest, OpenGivesTheFullPath) {
    frmDialog2* d = askPalette(false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption(), "Open Palette File");
    EXPECT_EQ(d->folder(), palettes());
    EXPECT_EQ(d->fileEntries(), (std::vector<std::string>{"grey.plt", "high_relief.plt"}));
    ASSERT_TRUE(d->selectFile("high_relief.plt"));
    EXPECT_EQ(d->typed(), "high_relief");
    d->doYourThing();
    // The box shows high_relief, and the answer is put together from the folder, a slash, that
    // name and .plt.
    EXPECT_EQ(results_, (std::vector<std::string>{palettes() + "/high_relief.plt"}));
}

TEST_F(PaletteDialogTest, OpenElsewhereAndTypedNames) {
    std::filesystem::create_directory(dir_ / "F");
    writeTextFile(dir_ / "F" / "p.plt", "1\t2\t3\r\n");
    frmDialog2* d = askPalette(false);
    ASSERT_TRUE(d->changeFolder((dir_ / "F").string()));
    ASSERT_TRUE(d->selectFile("p.plt"));
    // Away from the palettes folder the box shows the whole path with its extension, and this is
    // answered unchanged.
    EXPECT_EQ(d->typed(), (dir_ / "F" / "p.plt").string());
    d->doYourThing();
    d = askPalette(false);
    // The new dialog starts in the palettes folder again, not in F where the last one ended. The
    // name abc, which has no file, therefore becomes abc.plt in that folder.
    d->txtFileName->setText("abc");
    d->doYourThing();
    EXPECT_EQ(results_,
              (std::vector<std::string>{(dir_ / "F" / "p.plt").string(), palettes() + "/abc.plt"}));
}

TEST_F(PaletteDialogTest, SaveAsAddsTheExtensionAndLeavesTheOldFileToTheWriter) {
    frmDialog2* d = askPalette(true, "grey");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption(), "Save Palette File As");
    EXPECT_EQ(d->typed(), "grey");
    d->doYourThing();
    // A name that already has an extension keeps it: mypal.txt does not become mypal.txt.plt.
    d = askPalette(true, "mypal.txt");
    d->doYourThing();
    EXPECT_EQ(results_,
              (std::vector<std::string>{palettes() + "/grey.plt", palettes() + "/mypal.txt"}));
    // Choosing an existing name to save under does not remove the file; the dialog just hands over
    // the path.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(palettes()) / "grey.plt"));
}

TEST_F(PaletteDialogTest, CancelAndDelete) {
    frmDialog2* d = askPalette(false);
    ASSERT_TRUE(d->selectFile("grey.plt"));
    rec_.queueAnswer(MessageAnswer::Yes);
    QTest::keyClick(d->File1, Qt::Key_Delete);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(palettes()) / "grey.plt"));
    EXPECT_EQ(d->fileEntries(), (std::vector<std::string>{"high_relief.plt"}));
    // Deleting a file is not an answer, so cancelling afterwards leaves results_ empty.
    d->cancel();
    EXPECT_EQ(frmDialog2::current(), nullptr);
    EXPECT_TRUE(results_.empty());
}

}  // namespace
}  // namespace kuv::test
