/*
 * Shows plain text in a child window with File and Edit menus, for tool reports, one shared text
 * and free editing. The static openers create or fetch the window, adopt it into a frame, place
 * it, fill it where there is text and show it. Text passes through toWidgetText on its way in and
 * fromWidgetText on its way out, so callers get CR LF. Open and Save As run in two halves:
 * requestFile notes the mode and hands over a callback, and takeFileDialogResult finishes the
 * work. textChanged_ decides whether leaving the text asks first, and loading_ keeps the window's
 * own replacements from setting it.
 */
#include "dialogs/frmValue.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/dialog_registry.h"
#include "dialogs/editor_text_file.h"
#include "dialogs/frmDialog.h"
#include "dialogs/text_printer.h"
#include "host/host.h"
#include "raster/message_texts.h"

namespace kuv::gui {

namespace {

constexpr const char* kEditorCaption = "ASCII Text Editor";
constexpr const char* kOpenFilter =
    "|Text File (*.txt)|ASCII file (*.asc)|KUV Image File (*.dep)|Raster Calc Script (*.rcs)|"
    "KUV Depression Info File (*.dif)|All Files (*.*)|";
constexpr const char* kSaveFilter =
    "|Text File (*.txt)|ASCII File (*.asc)|KUV Image File (*.dep)|Raster Calc Script (*.rcs)|"
    "All Files (*.*)|";

// Editor text uses "\n" between lines; files and reports use CR LF (a lone
// CR also ends a line).
QString toWidgetText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // The LF of a CR LF pair is skipped, otherwise each line end would give two:
            // "a\r\nb\rc" becomes "a\nb\nc". The bound check covers a CR as the last character.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return fromBytes(out);
}

// Expects a document's raw text, where Qt separates paragraphs by U+2029 and soft line breaks by
// U+2028; both become CR LF. Nothing is added after the last line.
std::string fromWidgetText(QString text) {
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return toBytes(text);
}

}  // namespace

frmValue::frmValue() {
    setObjectName("frmValue");
    setWindowTitle(kEditorCaption);
    resize(twips(kReportWindowWidthTwips), twips(kReportWindowHeightTwips));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);

    txtEditor = new QPlainTextEdit(this);
    txtEditor->setObjectName("txtEditor");
    txtEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font("Arial");
    font.setPointSizeF(9.75);
    txtEditor->setFont(font);
    txtEditor->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char('x')) * 8);
    layout->addWidget(txtEditor);
    // Qt emits textChanged for replacements made by code too, so setEditorText and closeEvent
    // raise loading_ around theirs. appendText does not, which is why a fresh report counts as
    // changed.
    connect(txtEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) textChanged_ = true;
    });

    mnuFile = menuBar->addMenu("&File");
    mnuOpen = mnuFile->addAction("&Open", this, [this] { OpenASCIIFile(); });
    mnuFile->addSeparator();
    mnuSave = mnuFile->addAction("&Save", this, [this] { save(); });
    mnuSaveAs = mnuFile->addAction("Save &As", this, [this] { saveAs(); });
    mnuPrint = mnuFile->addAction("&Print", this, [this] { printText(); });
    mnuFile->addSeparator();
    mnuClose = mnuFile->addAction("&Close", this, [this] { closeText(); });
    mnuExit = mnuFile->addAction("&Exit", this, [this] { exitWindow(); });

    mnuEdit = menuBar->addMenu("&Edit");
    mnuCut = mnuEdit->addAction("Cu&t", this, [this] {
        // The clipboard is emptied first, so Cut without a selection leaves it empty instead of
        // keeping its former content.
        QApplication::clipboard()->clear();
        if (txtEditor->textCursor().hasSelection()) txtEditor->cut();
    });
    mnuCopy = mnuEdit->addAction("&Copy", this, [this] {
        QApplication::clipboard()->clear();
        if (txtEditor->textCursor().hasSelection()) txtEditor->copy();
    });
    mnuPaste = mnuEdit->addAction("&Paste", this, [this] { txtEditor->paste(); });
    mnuDelete = mnuEdit->addAction("&Delete", this, [this] {
        // textCursor() returns a copy, so the cursor is set back after the removal. Without a
        // selection nothing is deleted.
        QTextCursor c = txtEditor->textCursor();
        c.removeSelectedText();
        txtEditor->setTextCursor(c);
    });
    mnuEdit->addSeparator();
    mnuSelectAll = mnuEdit->addAction("&Select All", this, [this] { txtEditor->selectAll(); });
}

frmValue* frmValue::openReport(const std::string& title, const std::string& text, ReportSize size) {
    auto* w = new frmValue;
    adoptChild(w, ChildFrame::Sizeable);
    if (!title.empty()) w->setWindowTitle(fromBytes(title));
    // The size applies to the frame around the editor, so adoptChild has to come first. A
    // dimension of 0 keeps the frame's present one: 6000 by 0 changes only the width. Centring
    // follows because it depends on the final size.
    if (size.widthTwips > 0 || size.heightTwips > 0) {
        QWidget* frame = frameOf(w);
        frame->resize(size.widthTwips > 0 ? twips(size.widthTwips) : frame->width(),
                      size.heightTwips > 0 ? twips(size.heightTwips) : frame->height());
    }
    placeInClientCentre(w);
    w->setTag("");
    w->appendText(text);
    showChild(w);
    return w;
}

frmValue* frmValue::showSharedText(const std::string& text, int widthTwips, int heightTwips) {
    frmValue* w = sharedDialog<frmValue>("frmValue", [] {
        auto* made = new frmValue;
        adoptChild(made, ChildFrame::Sizeable);
        return made;
    });
    setDialogSize(w, widthTwips, heightTwips);
    placeInClientCentre(w);
    w->setEditorText(text);
    // Has to follow setEditorText, which clears the flag. Set here, it makes closing the shared
    // text ask about saving, as it does for a report.
    w->textChanged_ = true;
    w->setTag("");
    showChild(w);
    return w;
}

frmValue* frmValue::openTextEditor() {
    auto* w = new frmValue;
    adoptChild(w, ChildFrame::Sizeable);
    placeInClientCentre(w);
    showChild(w);
    w->setTag("");
    return w;
}

std::string frmValue::caption() const {
    return toBytes(windowTitle());
}

void frmValue::appendText(const std::string& text) {
    // A cursor of its own inserts at the end of the document, wherever the user's cursor or
    // selection stands.
    QTextCursor c(txtEditor->document());
    c.movePosition(QTextCursor::End);
    c.insertText(toWidgetText(text));
}

std::string frmValue::editorText() const {
    // toRawText keeps the separators that fromWidgetText looks for, and leaves non-breaking spaces
    // as they are; toPlainText would replace both.
    return fromWidgetText(txtEditor->document()->toRawText());
}

void frmValue::setEditorText(const std::string& text) {
    // loading_ must be up while setPlainText emits its signal. Afterwards the new text counts as
    // unchanged, so a caller that wants it offered for saving sets textChanged_ itself.
    loading_ = true;
    txtEditor->setPlainText(toWidgetText(text));
    loading_ = false;
    textChanged_ = false;
}

void frmValue::resetToNoFile() {
    setEditorText("");
    tag_.clear();
    setWindowTitle(kEditorCaption);
}

bool frmValue::offerToSave() {
    // Clears the flag for good, not only for this question: an emptied editor counts as unchanged
    // until the next edit.
    if (editorText().empty()) textChanged_ = false;
    if (!textChanged_) return true;
    switch (host().message(MessageIcon::Exclamation, caption(),
                           "The text has changed.\nDo you want to save the changes?",
                           MessageButtons::YesNoCancel, MessageAnswer::Yes)) {
        case MessageAnswer::Yes:
            // Saving ends in takeFileDialogResult, so the caller is told to stop here. Once the
            // file is written textChanged_ is false, and repeating Open, Close or Exit passes
            // without a question.
            saveAs();
            return false;
        case MessageAnswer::No:
            return true;
        default:
            return false;
    }
}

void frmValue::requestFile(const std::string& mode) {
    // takeFileDialogResult chooses its branch by this value, so it is stored before the request
    // goes out. Any mode but "Open" gets the save filter and caption.
    editorMode_ = mode;
    FileRequest r;
    r.requester = this;
    r.filter = mode == "Open" ? kOpenFilter : kSaveFilter;
    r.caption = std::string(mode == "Open" ? kCaptionOpenForEditor : kCaptionSaveTextAs);
    r.onResult = [this](const std::string& path) { takeFileDialogResult(path); };
    frmDialog::request(std::move(r));
}

void frmValue::OpenASCIIFile() {
    // A changed text is offered for saving first; the editor keeps its text
    // until another file has been read.
    if (offerToSave()) requestFile("Open");
}

void frmValue::saveAs() {
    requestFile("Save As");
}

void frmValue::save() {
    if (tag_.empty()) {
        saveAs();
        return;
    }
    // A failed write leaves the flag set, so the text is still offered for saving later.
    if (writeTo(tag_)) textChanged_ = false;
}

void frmValue::printText() {
    // Prints the editor's present text, unsaved edits included, not the file in tag_.
    printTextPages(editorText(), currentTextPrintSettings());
}

void frmValue::closeText() {
    // On Yes or Cancel the text, file and caption stay as they are.
    if (offerToSave()) resetToNoFile();
}

void frmValue::exitWindow() {
    closeChild(this);
}

// Tells the user about a failure itself, so callers only act on the result. It leaves tag_ and
// textChanged_ to them.
bool frmValue::writeTo(const std::string& path) {
    if (writeEditorFile(path, editorText())) return true;
    host().message(MessageIcon::Exclamation, kTitleError,
                   "The text could not be saved as " + path + ".");
    return false;
}

void frmValue::takeFileDialogResult(const std::string& path) {
    // An empty path means no file was chosen; text, file and caption stay untouched.
    if (path.empty()) return;
    if (editorMode_ == "Open") {
        std::string text;
        switch (readEditorFile(path, text)) {
            case EditorReadStatus::Ok:
                // Text, file and caption change together, and only after a successful read. The
                // two failure cases just show a message and keep the old text with its file.
                setEditorText(text);
                tag_ = path;
                setWindowTitle(fromBytes(std::string(kEditorCaption) + ": " + path));
                break;
            case EditorReadStatus::TooLarge:
                host().message(MessageIcon::None, "KUV", "Text Editor out of memory.");
                break;
            case EditorReadStatus::Unreadable:
                host().message(MessageIcon::Exclamation, kTitleError,
                               "The file " + path + " could not be read.");
                break;
        }
    } else if (editorMode_ == "Save As") {
        // The window takes over the new path only once the file is written, so after a failure
        // Save still goes to the former file.
        if (writeTo(path)) {
            tag_ = path;
            setWindowTitle(fromBytes(std::string(kEditorCaption) + ": " + path));
            textChanged_ = false;
        }
    }
}

void frmValue::closeEvent(QCloseEvent* event) {
    if (!offerToSave()) {
        // Ignoring the event keeps the window open. That happens on Cancel and also on Yes, where
        // the text is still needed for Save As.
        event->ignore();
        return;
    }
    // Clearing the editor would otherwise mark the text as changed while the window is closing.
    loading_ = true;
    txtEditor->clear();
    loading_ = false;
    tag_.clear();
    textChanged_ = false;
    // A closed shared window is not reused; the next shared text loads a new one.
    forgetSharedDialog(this);
    event->accept();
}

void installReportWindow() {
    // The openers return the window, but these callbacks drop the pointer.
    setReportOpener([](const std::string& title, const std::string& text, ReportSize size) {
        frmValue::openReport(title, text, size);
    });
    setSharedTextOpener([](const std::string& text, int widthTwips, int heightTwips) {
        frmValue::showSharedText(text, widthTwips, heightTwips);
    });
}

}  // namespace kuv::gui
