/*
 * Drives the text window through its public methods and checks its text, caption, tag, changed
 * flag and the messages it raises. Answers to questions are queued in rec_ before the call that
 * will ask, and rec_.messages is examined afterwards. A file dialog is still open when the call
 * that raised it returns, so the test answers it in a second step through frmDialog::current(),
 * and only then does the window read or write the file. Where a window is expected to go away it
 * is held in a QPointer, with settle() called before the pointer is checked.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "dialogs/frmValue.h"
#include "dialogs_gui_support.h"

namespace kuv::test {
namespace {

using gui::frmDialog;
using gui::frmValue;

constexpr const char* kQuestion = "The text has changed.\nDo you want to save the changes?";

// The helpers differ in where the name comes from: one types any text, so it can name a file that
// does not exist yet, the other picks a file that the dialog must be able to select.
class ReportWindowTest : public DialogTest {
  protected:
    // Answers the open file dialog with a typed name.
    void answerDialog(const std::string& typed) {
        frmDialog* d = frmDialog::current();
        // A fatal assertion returns from this helper only; the test that called it carries on with
        // its next line.
        ASSERT_NE(d, nullptr);
        d->txtFileName->setText(QString::fromStdString(typed));
        d->doYourThing();
    }
    void chooseInDialog(const std::string& file) {
        frmDialog* d = frmDialog::current();
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->selectFile(file));
        d->doYourThing();
    }
};

TEST_F(ReportWindowTest, AReportIsAppendedShownAndCountsAsChanged) {
    frmValue* w = frmValue::openReport("Network Summary", "Order\tLinks\r\n1\t12\r\n2\t3\r\n");
    EXPECT_EQ(w->caption(), "Network Summary");
    // An empty tag means that the window has no file yet. A successful save or open puts the path
    // there.
    EXPECT_EQ(w->tag(), "");
    EXPECT_EQ(w->editorText(), "Order\tLinks\r\n1\t12\r\n2\t3\r\n");
    EXPECT_TRUE(w->textChanged());
    EXPECT_TRUE(w->isVisible());
    // appendLine adds its own line end: "3\t1" arrives as "3\t1\r\n".
    w->appendLine("3\t1");
    EXPECT_EQ(w->editorText(), "Order\tLinks\r\n1\t12\r\n2\t3\r\n3\t1\r\n");
}

TEST_F(ReportWindowTest, ReportsOpenedThroughTheInstalledOpener) {
    gui::installReportWindow();
    gui::openReport("Profile", "0\t\t12.5\r\n");
    frmValue* found = nullptr;
    // The search works because the report is a top-level widget here. With several frmValue
    // windows open, the last one in the list would be kept.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<frmValue*>(w)) found = v;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->caption(), "Profile");
    EXPECT_EQ(found->editorText(), "0\t\t12.5\r\n");
    // The opener is global, so it is taken out again for the tests that follow.
    gui::setReportOpener(nullptr);
}

TEST_F(ReportWindowTest, ClosingAChangedReportWithNoCloses) {
    QPointer<frmValue> w = frmValue::openReport("Report", "a\r\n");
    rec_.queueAnswer(MessageAnswer::No);
    // The question is asked inside close(), so the No must already be queued. True means that the
    // close was accepted.
    EXPECT_TRUE(gui::frameOf(w)->close());
    ASSERT_EQ(rec_.messages.size(), 1u);
    const MessageRequest& q = rec_.messages[0];
    EXPECT_EQ(q.text, kQuestion);
    EXPECT_EQ(q.title, "Report");
    EXPECT_EQ(q.icon, MessageIcon::Exclamation);
    EXPECT_EQ(q.buttons, MessageButtons::YesNoCancel);
    settle();
    EXPECT_TRUE(w.isNull());
}

TEST_F(ReportWindowTest, CancelKeepsTheWindowAndYesAsksForANameFirst) {
    QPointer<frmValue> w = frmValue::openReport("Report", "a\tb\r\nc\r\n");
    rec_.queueAnswer(MessageAnswer::Cancel);
    w->exitWindow();
    settle();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->textChanged());
    EXPECT_EQ(frmDialog::current(), nullptr);

    // Yes on a text without a file cannot write yet: it opens the save dialog, and the window
    // stays until a name arrives.
    rec_.queueAnswer(MessageAnswer::Yes);
    w->exitWindow();
    settle();
    ASSERT_FALSE(w.isNull());
    ASSERT_NE(frmDialog::current(), nullptr);
    EXPECT_EQ(frmDialog::current()->caption(), "Save Text File As");
    EXPECT_EQ(w->editorMode(), "Save As");
    EXPECT_EQ(w->editorText(), "a\tb\r\nc\r\n");

    answerDialog("rep");
    // The name typed was "rep", and .txt is added to it. The name "out.log" in the next test keeps
    // its own extension.
    const std::string path = wd() + "/rep.txt";
    // Saving writes one more CR LF after the text. This text already ends with one, so the file
    // ends with two.
    EXPECT_EQ(readTextFile(path), "a\tb\r\nc\r\n\r\n");
    EXPECT_EQ(w->tag(), path);
    EXPECT_EQ(w->caption(), "ASCII Text Editor: " + path);
    EXPECT_FALSE(w->textChanged());

    // Saved: a second close goes through without asking.
    const std::size_t asked = rec_.messages.size();
    w->exitWindow();
    settle();
    EXPECT_TRUE(w.isNull());
    // Counts are compared because the two earlier questions are still in the record.
    EXPECT_EQ(rec_.messages.size(), asked);
}

TEST_F(ReportWindowTest, SaveWithoutAFileAsksForOneAndWithAFileRewritesIt) {
    frmValue* w = frmValue::openReport("", "x\r\ny");
    EXPECT_EQ(w->caption(), "ASCII Text Editor");
    w->save();
    ASSERT_NE(frmDialog::current(), nullptr);
    EXPECT_EQ(frmDialog::current()->caption(), "Save Text File As");
    answerDialog("out.log");
    const std::string path = wd() + "/out.log";
    EXPECT_EQ(readTextFile(path), "x\r\ny\r\n");
    // appendText adds no line end, so z joins the last line and "x\r\ny" becomes "x\r\nyz". The CR
    // LF written by the save above went to the file only and not into the editor.
    w->appendText("z");
    EXPECT_TRUE(w->textChanged());
    w->save();
    EXPECT_EQ(frmDialog::current(), nullptr);
    EXPECT_EQ(readTextFile(path), "x\r\nyz\r\n");
    EXPECT_FALSE(w->textChanged());
    EXPECT_EQ(w->caption(), "ASCII Text Editor: " + path);
}

TEST_F(ReportWindowTest, AFailedSaveChangesNothing) {
    frmValue* w = frmValue::openReport("Report", "data\r\n");
    w->saveAs();
    answerDialog((dir_ / "no_such_folder" / "r.txt").string());
    ASSERT_EQ(rec_.messages.size(), 1u);
    EXPECT_EQ(rec_.messages[0].title, "An Error Has Occurred");
    // Tag, caption and changed flag may move only after the write has succeeded. Otherwise a later
    // close would drop the text without asking.
    EXPECT_EQ(w->tag(), "");
    EXPECT_EQ(w->caption(), "Report");
    EXPECT_TRUE(w->textChanged());
    EXPECT_EQ(w->editorText(), "data\r\n");
}

TEST_F(ReportWindowTest, OpenReadsAFileLineByLine) {
    writeTextFile(wdPath("abc.txt"), "a\r\nb\r\nc\r\n");
    frmValue* w = frmValue::openTextEditor();
    EXPECT_FALSE(w->textChanged());
    w->OpenASCIIFile();
    EXPECT_TRUE(rec_.messages.empty());  // nothing to save, nothing asked
    ASSERT_NE(frmDialog::current(), nullptr);
    EXPECT_EQ(frmDialog::current()->caption(), "Open File For Text Editor");
    EXPECT_EQ(frmDialog::current()->typeEntries().size(), 6u);
    chooseInDialog("abc.txt");
    const std::string path = wd() + "/abc.txt";
    // The line end after the last line is not taken into the editor. Since saving adds one,
    // opening and saving again gives back the same bytes.
    EXPECT_EQ(w->editorText(), "a\r\nb\r\nc");
    EXPECT_EQ(w->tag(), path);
    EXPECT_EQ(w->caption(), "ASCII Text Editor: " + path);
    EXPECT_FALSE(w->textChanged());
    // Saved back with its final line end.
    w->save();
    EXPECT_EQ(readTextFile(path), "a\r\nb\r\nc\r\n");
}

TEST_F(ReportWindowTest, AnEmptyFileOpensAsAnEmptyEditor) {
    writeTextFile(wdPath("empty.txt"), "");
    frmValue* w = frmValue::openTextEditor();
    w->OpenASCIIFile();
    chooseInDialog("empty.txt");
    EXPECT_EQ(w->editorText(), "");
    EXPECT_EQ(w->caption(), "ASCII Text Editor: " + wd() + "/empty.txt");
}

TEST_F(ReportWindowTest, OpenKeepsAChangedTextUntilAnotherFileIsRead) {
    writeTextFile(wdPath("abc.txt"), "a\r\n");
    frmValue* w = frmValue::openReport("Report", "precious\r\n");
    // Cancel at the question: nothing happens.
    rec_.queueAnswer(MessageAnswer::Cancel);
    w->OpenASCIIFile();
    EXPECT_EQ(frmDialog::current(), nullptr);
    // No: the file dialog opens and the text stays while it is open.
    rec_.queueAnswer(MessageAnswer::No);
    w->OpenASCIIFile();
    ASSERT_NE(frmDialog::current(), nullptr);
    EXPECT_EQ(w->editorText(), "precious\r\n");
    // Cancelling the dialog leaves the text, and closing still asks.
    frmDialog::current()->cancel();
    EXPECT_EQ(w->editorText(), "precious\r\n");
    EXPECT_TRUE(w->textChanged());
    // A file that cannot be read leaves it too.
    w->takeFileDialogResult((dir_ / "missing.txt").string());
    // The name was handed straight to the window, so a missing file is met by the reading step and
    // not by the dialog.
    EXPECT_EQ(w->editorText(), "precious\r\n");
    EXPECT_EQ(rec_.messages.back().title, "An Error Has Occurred");
    // Yes: the text is offered for saving first.
    rec_.queueAnswer(MessageAnswer::Yes);
    w->OpenASCIIFile();
    ASSERT_NE(frmDialog::current(), nullptr);
    // Both dialogs are frmDialog objects, so the caption tells that the save dialog is open and
    // not the one for opening.
    EXPECT_EQ(frmDialog::current()->caption(), "Save Text File As");
}

TEST_F(ReportWindowTest, CloseMenuEmptiesTheTextAndKeepsTheWindow) {
    writeTextFile(wdPath("abc.txt"), "a\r\n");
    QPointer<frmValue> w = frmValue::openTextEditor();
    w->OpenASCIIFile();
    chooseInDialog("abc.txt");
    w->closeText();  // unchanged: nothing asked
    EXPECT_TRUE(rec_.messages.empty());
    EXPECT_EQ(w->editorText(), "");
    // Closing the text also forgets the file, so a later save would ask for a name and not
    // overwrite abc.txt.
    EXPECT_EQ(w->tag(), "");
    EXPECT_EQ(w->caption(), "ASCII Text Editor");
    settle();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    // A changed text asks; No empties it.
    w->appendText("typed");
    rec_.queueAnswer(MessageAnswer::No);
    w->closeText();
    EXPECT_EQ(rec_.messages.size(), 1u);
    EXPECT_EQ(w->editorText(), "");
    EXPECT_FALSE(w->textChanged());
}

TEST_F(ReportWindowTest, AnEmptiedTextClosesWithoutAsking) {
    QPointer<frmValue> w = frmValue::openReport("Report", "a\r\n");
    w->txtEditor->clear();
    // Clearing the box counts as a change, yet exitWindow asks only when there is text to lose.
    EXPECT_TRUE(w->textChanged());
    w->exitWindow();
    settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(rec_.messages.empty());
}

TEST_F(ReportWindowTest, EditMenu) {
    frmValue* w = frmValue::openReport("Report", "alpha beta");
    w->mnuSelectAll->trigger();
    w->mnuCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha beta");
    QTextCursor c = w->txtEditor->textCursor();
    c.setPosition(0);
    c.setPosition(6, QTextCursor::KeepAnchor);
    // textCursor() gave a copy, so the selection takes effect only here. Positions 0 to 6 cover
    // "alpha " with its blank, which leaves "beta" after the cut.
    w->txtEditor->setTextCursor(c);
    w->mnuCut->trigger();
    EXPECT_EQ(w->editorText(), "beta");
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha ");
    // The cut left the cursor at position 0, so the paste puts "alpha " back in front of "beta".
    w->mnuPaste->trigger();
    EXPECT_EQ(w->editorText(), "alpha beta");
    w->mnuSelectAll->trigger();
    w->mnuDelete->trigger();
    EXPECT_EQ(w->editorText(), "");
}

TEST_F(ReportWindowTest, AReportInTheMainWindowIsCentred) {
    MainWindowScope main;
    frmValue* w = frmValue::openReport("Report", "a\r\n");
    QWidget* frame = gui::frameOf(w);
    ASSERT_NE(frame, w);
    // Both halves are integer divisions, so the order of the steps matters: a window 800 wide and
    // a frame 401 wide give 400 - 200 = 200, where (800 - 401) / 2 would give 199.
    EXPECT_EQ(frame->x(), main.window()->width() / 2 - frame->width() / 2);
    EXPECT_TRUE(frame->isVisible());
    // The report is still unsaved, so the close below asks. It is closed here while the main
    // window still exists.
    rec_.queueAnswer(MessageAnswer::No);
    frame->close();
    settle();
}

}  // namespace
}  // namespace kuv::test
