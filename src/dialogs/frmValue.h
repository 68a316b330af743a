#pragma once
// frmValue: the report and text-editor window ("ASCII Text Editor").
//
// Tools show a report in a new window of their own: openReport() creates
// one, gives it the report title, centres it in the main window, leaves it
// without a file, appends the text (lines ending in CR LF, columns separated
// by TABs) and shows it. Because appending changes the text, closing a
// report asks whether to save it. The user can edit the text, open a text
// file into the window, save it, print it and use the clipboard.

#include <string>

#include <QWidget>

#include "host/host.h"

class QAction;
class QMenu;
class QMenuBar;
class QPlainTextEdit;

namespace kuv::gui {

class frmValue : public QWidget {
    Q_OBJECT
  public:
    frmValue();

    // A new report window showing `text` (the report contract), captioned
    // `title` ("ASCII Text Editor" when empty).
    static frmValue* openReport(const std::string& title, const std::string& text,
                                ReportSize size = {});
    // The one shared text window (loaded at its design size when it is
    // not), its text replaced by `text`, sized widthTwips × heightTwips,
    // centred in the main window, belonging to no file, shown.
    static frmValue* showSharedText(const std::string& text, int widthTwips, int heightTwips);
    // A new, empty editor window without a file (the Text Editor command).
    static frmValue* openTextEditor();

    // Appends text whose lines end in CR LF.
    void appendText(const std::string& text);
    void appendLine(const std::string& line) { appendText(line + "\r\n"); }
    // The whole text, lines separated by CR LF.
    std::string editorText() const;
    bool textChanged() const { return textChanged_; }
    // The file the text belongs to; "" for none.
    const std::string& tag() const { return tag_; }
    void setTag(const std::string& path) { tag_ = path; }
    // What the file dialog was last asked for: "Open", "Save As" or "".
    const std::string& editorMode() const { return editorMode_; }
    std::string caption() const;

    // Menu commands.
    void OpenASCIIFile();  // File, Open
    void saveAs();         // File, Save As
    void save();           // File, Save
    void printText();      // File, Print
    void closeText();      // File, Close: empties the editor, keeps the window
    void exitWindow();     // File, Exit: closes the window

    // Takes the file dialog's answer for the last Open or Save As.
    void takeFileDialogResult(const std::string& path);

    QPlainTextEdit* txtEditor = nullptr;
    QMenuBar* menuBar = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuClose = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuCut = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuPaste = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuSelectAll = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Asks whether to save a changed text (nothing is asked for an empty or
    // unchanged text). True when the caller may go on: the answer was No, or
    // nothing was asked. Yes starts Save As instead; Yes and Cancel give false.
    bool offerToSave();
    void setEditorText(const std::string& text);
    bool writeTo(const std::string& path);
    void resetToNoFile();
    void requestFile(const std::string& mode);

    bool textChanged_ = false;
    bool loading_ = false;
    std::string editorMode_;
    std::string tag_;
};

// Registers the report window as the opener of reports (Host::showReport in
// the GUI host ends in kuv::gui::openReport).
void installReportWindow();

}  // namespace kuv::gui
