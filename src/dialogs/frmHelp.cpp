/*
 * Shows help topics from a folder, chosen from a contents list or a keyword index that share the
 * list lstContents. mode_ tells which is in front, "1" for contents and "0" for the index, and so
 * whether a row stands for an entry of contentsTable or for a keyword whose places fill
 * placesTable and lstWhere. Topics are loaded through showTopic, which also resets search_, the
 * state that find and next continue from. programmatic_ is set while code changes the list, so
 * that the row-change handler reacts to the user alone.
 */
#include "dialogs/frmHelp.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/dialog_registry.h"
#include "dialogs/text_printer.h"
#include "host/host.h"
#include "raster/input_file.h"
#include "raster/message_texts.h"

namespace kuv::gui {

namespace {

constexpr const char* kContentsFile = "contents.hlp";
constexpr const char* kIndexFile = "index.hlp";
constexpr const char* kNotFoundInText = "String not found in Text";
constexpr const char* kMessageTitle = "KUV";

void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

// `out` is left as it was when the file cannot be read.
bool readWhole(const std::filesystem::path& path, std::string& out) {
    std::optional<std::string> text = readInputFile(path);
    if (!text) return false;
    out = std::move(*text);
    return true;
}

// Plain topics use "\n" between lines, whatever their file's line ends.
std::string plainTopicText(const std::string& text) {
    std::string out;
    for (const std::string& line : helpLines(text)) {
        out += line;
        out += '\n';
    }
    // Drops the newline after the last line, so lines "a" and "b" give "a\nb". With no lines at
    // all `out` is empty, and pop_back on it would be undefined.
    if (!out.empty()) out.pop_back();
    return out;
}

// Goes by what follows the last dot, in any case: "Intro.HTM" is HTML, "a.htm.txt" and a name
// without a dot are not.
bool isHtmlName(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    QString ext = QString::fromLatin1(name.substr(dot + 1).c_str()).toLower();
    return ext == "htm" || ext == "html";
}

}  // namespace

frmHelp::frmHelp(std::filesystem::path helpFolder) : helpFolder_(std::move(helpFolder)) {
    // An empty folder argument selects help_files beside the program.
    if (helpFolder_.empty()) helpFolder_ = host().programFolder() / "help_files";
    setObjectName("frmHelp");
    setWindowTitle("KUV Help");
    resize(twips(10455), twips(6960));

    lblContents = new QLabel("Contents", this);
    lblContents->setObjectName("lblContents");
    lblContents->setAlignment(Qt::AlignCenter);
    place(lblContents, 240, 210, 735, 255);
    lblIndex = new QLabel("Index", this);
    lblIndex->setObjectName("lblIndex");
    lblIndex->setAlignment(Qt::AlignCenter);
    place(lblIndex, 1200, 230, 495, 255);
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName("txtSearch");
    txtSearch->setEnabled(false);
    place(txtSearch, 240, 600, 2055, 285);
    lstContents = new QListWidget(this);
    lstContents->setObjectName("lstContents");
    place(lstContents, 240, 960, 2055, 5325);
    // This label and lstWhere lie within the tall contents list, which runs from 960 to 6285
    // twips. They stay hidden until clickIndex shortens that list to end at 5115.
    Label1 = new QLabel("Found in:", this);
    Label1->setObjectName("Label1");
    place(Label1, 240, 5160, 855, 255);
    Label1->hide();
    lstWhere = new QListWidget(this);
    lstWhere->setObjectName("lstWhere");
    place(lstWhere, 240, 5400, 2055, 840);
    lstWhere->hide();
    cmdDisplay = new QPushButton("Display", this);
    cmdDisplay->setObjectName("cmdDisplay");
    place(cmdDisplay, 240, 6360, 930, 315);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    place(cmdCancel, 1365, 6360, 930, 315);
    cmdPrint = new QPushButton("Print Topic", this);
    cmdPrint->setObjectName("cmdPrint");
    place(cmdPrint, 2400, 120, 1215, 315);
    cmdCopy = new QPushButton("Copy Topic", this);
    cmdCopy->setObjectName("cmdCopy");
    place(cmdCopy, 3720, 120, 1095, 315);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName("txtFind");
    place(txtFind, 6000, 120, 2055, 285);
    cmdFind = new QPushButton("Find in Text", this);
    cmdFind->setObjectName("cmdFind");
    place(cmdFind, 8160, 120, 1215, 315);
    cmdNext = new QPushButton("Next", this);
    cmdNext->setObjectName("cmdNext");
    cmdNext->setEnabled(false);
    place(cmdNext, 9480, 120, 855, 315);
    txtHelp = new QTextBrowser(this);
    txtHelp->setObjectName("txtHelp");
    // A click on a link does not load its target, so the text shown stays the one showTopic put
    // there.
    txtHelp->setOpenLinks(false);
    place(txtHelp, 2400, 600, 7815, 6135);

    // The tab labels take the room their text needs in this font.
    contentsTab_ =
        QRect(twips(240), 0, std::max(twips(735), lblContents->sizeHint().width() + 8), twips(255));
    // Starts at its design place or 14 pixels past the contents tab, whichever is further right. A
    // "Contents" text 50 pixels wide makes that tab 58 wide from 16, its right() 73, and the index
    // starts at 87 instead of 80. The top is 0 because setTabFront adds the height.
    indexTab_ = QRect(std::max(twips(1200), contentsTab_.right() + 14), 0,
                      std::max(twips(495), lblIndex->sizeHint().width() + 8), twips(255));

    // QLabel has no click signal, so presses on the two tabs are caught in eventFilter.
    lblContents->installEventFilter(this);
    lblIndex->installEventFilter(this);
    txtSearch->installEventFilter(this);
    txtFind->installEventFilter(this);

    // Moving through the index lists the places of each keyword at once. In the contents list a
    // row change loads nothing; that takes a double click or Display.
    connect(lstContents, &QListWidget::currentRowChanged, this, [this] {
        if (!programmatic_ && mode_ == "0") showEntry();
    });
    // In contents mode showEntry already opens the topic. In index mode it fills the places and
    // selects the first, which showPlace then opens.
    connect(lstContents, &QListWidget::itemDoubleClicked, this, [this] {
        showEntry();
        if (mode_ == "0") showPlace();
    });
    connect(lstWhere, &QListWidget::itemDoubleClicked, this, [this] { showPlace(); });
    connect(cmdDisplay, &QPushButton::clicked, this, [this] { display(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { closeChild(this); });
    connect(cmdCopy, &QPushButton::clicked, this, [this] { copyTopic(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { printTopic(); });
    connect(cmdFind, &QPushButton::clicked, this, [this] { findInText(); });
    connect(txtFind, &QLineEdit::returnPressed, this, [this] { findInText(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { findNext(); });
    connect(txtSearch, &QLineEdit::returnPressed, this, [this] { searchEnter(); });

    setTabFront(true);
    loadContents();
}

frmHelp* frmHelp::showHelp() {
    auto* h = qobject_cast<frmHelp*>(existingSharedDialog("frmHelp"));
    // A window already closing is not reused. One still open is kept with its topic, but goes back
    // to the standard size and place.
    if (!h || h->closing_) {
        h = new frmHelp;
        adoptChild(h, ChildFrame::SizeableNoMaximise);
        setSharedDialog("frmHelp", h);
    }
    setContentSize(h, twips(10455), twips(6960));
    openAtStandardPlace(h);
    return h;
}

bool frmHelp::fileFound(const std::string& name) const {
    std::error_code ec;
    // The error_code form returns false for a path that cannot be examined, where the other form
    // would throw.
    return std::filesystem::is_regular_file(helpFolder_ / name, ec);
}

void frmHelp::helpFileNotFound() {
    host().message(MessageIcon::None, kTitleError, "Help file not found");
}

bool frmHelp::readList(const std::string& name, std::string& text) const {
    return fileFound(name) && readWhole(helpFolder_ / name, text);
}

void frmHelp::showTopic(const std::string& file) {
    // Cleared before the file is tried, so a missing topic leaves an empty view and an empty
    // shownTopic_ instead of the previous text under a new entry.
    txtHelp->clear();
    shownTopic_.clear();
    std::string content;
    if (!file.empty() && fileFound(file) && readWhole(helpFolder_ / file, content)) {
        if (isHtmlName(file))
            txtHelp->setHtml(
                QString::fromUtf8(content.data(), static_cast<qsizetype>(content.size())));
        else
            txtHelp->setPlainText(fromBytes(plainTopicText(content)));
        shownTopic_ = file;
    } else {
        helpFileNotFound();
    }
    // The search position belonged to the old text, so Next stays disabled until findInText has a
    // hit in the new one.
    cmdNext->setEnabled(false);
    search_.reset();
    txtFind->clear();
}

void frmHelp::loadContents() {
    programmatic_ = true;
    lstContents->clear();
    programmatic_ = false;
    // Emptied together with the list, because row i of the list is read as contentsTable[i]; if
    // the contents file is missing, both stay empty.
    contentsTable.clear();
    mode_ = "1";
    std::string text;
    if (!readList(kContentsFile, text)) {
        helpFileNotFound();
        return;
    }
    contentsTable = parseContents(text);
    programmatic_ = true;
    for (const ContentsEntry& e : contentsTable) lstContents->addItem(fromBytes(e.title));
    if (!contentsTable.empty()) lstContents->setCurrentRow(0);
    programmatic_ = false;
    if (contentsTable.empty()) return;
    showTopic(contentsTable.front().file);
    txtSearch->setText(fromBytes(contentsTable.front().title));
}

void frmHelp::showEntry() {
    const int row = lstContents->currentRow();
    if (mode_ == "1") {
        // The current row is -1 when nothing is selected.
        if (row < 0 || row >= static_cast<int>(contentsTable.size())) return;
        const ContentsEntry& e = contentsTable[static_cast<std::size_t>(row)];
        showTopic(e.file);
        txtSearch->setText(fromBytes(e.title));
        return;
    }
    std::string text;
    if (!readList(kIndexFile, text)) {
        helpFileNotFound();
        return;
    }
    // List and table are emptied together, as row i of lstWhere is placesTable[i]. Without a
    // current keyword both stay empty.
    lstWhere->clear();
    placesTable.clear();
    if (row < 0) return;
    placesTable = placesOf(text, toBytes(lstContents->item(row)->text()));
    for (const HelpPlace& p : placesTable) lstWhere->addItem(fromBytes(p.title));
    if (!placesTable.empty()) lstWhere->setCurrentRow(0);
}

// Opens the selected place and highlights the keyword in it. The topic has to be loaded first,
// since that resets search_ and supplies the text searched. If the keyword is not in the text, the
// topic is shown without a selection and without a message.
void frmHelp::showPlace() {
    const int row = lstWhere->currentRow();
    if (row < 0 || row >= static_cast<int>(placesTable.size())) return;
    showTopic(placesTable[static_cast<std::size_t>(row)].file);
    QListWidgetItem* keywordItem = lstContents->currentItem();
    const QString keyword = keywordItem ? keywordItem->text() : QString();
    txtSearch->setText(keyword);
    const std::u16string needle = keyword.toStdU16String();
    const TopicSearch::Result r = search_.find(topicText(), needle);
    if (r.outcome == TopicSearch::Outcome::Found) selectInTopic(r.position, needle.size());
}

// The front label sits one pixel higher, at 14 instead of 15. update merely schedules the repaint,
// so mode_, which paintEvent reads, must be right by the time control is back in the event loop.
void frmHelp::setTabFront(bool contents) {
    lblContents->setGeometry(contentsTab_.translated(0, twips(contents ? 210 : 230)));
    lblIndex->setGeometry(indexTab_.translated(0, twips(contents ? 230 : 210)));
    update();
}

// Goes back to the tall list and reads the contents file again, so its first topic replaces
// whatever was shown, even if this tab was already in front.
void frmHelp::clickContents() {
    lstWhere->hide();
    Label1->hide();
    place(lstContents, 240, 960, 2055, 5325);
    mode_ = "1";
    setTabFront(true);
    if (lstContents->count() > 0) {
        programmatic_ = true;
        lstContents->setCurrentRow(0);
        programmatic_ = false;
        txtSearch->setText(lstContents->item(0)->text());
    }
    txtSearch->setEnabled(false);
    loadContents();
}

void frmHelp::clickIndex() {
    lstWhere->show();
    Label1->show();
    place(lstContents, 240, 960, 2055, 4155);
    mode_ = "0";
    setTabFront(false);
    txtSearch->clear();
    txtSearch->setEnabled(true);
    std::string text;
    if (!readList(kIndexFile, text)) {
        helpFileNotFound();
        return;
    }
    // mode_ is already "0" here, so without the flag a row change during the refill would run
    // showEntry on a half-built list.
    programmatic_ = true;
    lstContents->clear();
    for (const std::string& k : indexKeywords(text)) lstContents->addItem(fromBytes(k));
    if (lstContents->count() > 0) lstContents->setCurrentRow(0);
    programmatic_ = false;
    // Called by hand, as the flag held the handler back. It fills the places of the first keyword
    // and leaves the topic on view alone.
    showEntry();
    txtSearch->setFocus(Qt::OtherFocusReason);
}

// In index mode the places are already listed for the current keyword, so the button opens the
// selected one.
void frmHelp::display() {
    if (mode_ == "1")
        showEntry();
    else
        showPlace();
}

void frmHelp::copyTopic() {
    txtHelp->setFocus(Qt::OtherFocusReason);
    QTextCursor c = txtHelp->textCursor();
    // With nothing selected the whole topic is taken, and it stays selected afterwards. The
    // clipboard gets plain text, so the formatting of an HTML topic is lost.
    if (!c.hasSelection()) {
        c.select(QTextCursor::Document);
        txtHelp->setTextCursor(c);
    }
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(c.selection().toPlainText());
}

void frmHelp::printTopic() {
    QString text = txtHelp->toPlainText();
    // toPlainText ends its lines with a bare "\n"; the printer routine is given "\r\n". The whole
    // topic is printed, whatever is selected.
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    printTextPages(toBytes(text), currentTextPrintSettings());
}

// UTF-16 units are also what QTextCursor counts in, so a position found in this text can be used
// in the document directly.
std::u16string frmHelp::topicText() const {
    return txtHelp->toPlainText().toStdU16String();
}

// `position` counts from 1 and the cursor from 0: position 5 with length 3 selects from 4 to 7. A
// position of 0 would wrap around, so callers come here after a Found outcome, not otherwise.
void frmHelp::selectInTopic(std::size_t position, std::size_t length) {
    QTextCursor c(txtHelp->document());
    c.setPosition(static_cast<int>(position - 1));
    c.setPosition(static_cast<int>(position - 1 + length), QTextCursor::KeepAnchor);
    txtHelp->setFocus(Qt::OtherFocusReason);
    txtHelp->setTextCursor(c);
    txtHelp->ensureCursorVisible();
}

void frmHelp::findInText() {
    const std::u16string needle = txtFind->text().toStdU16String();
    const TopicSearch::Result r = search_.find(topicText(), needle);
    if (r.outcome != TopicSearch::Outcome::Found) {
        host().message(MessageIcon::None, kMessageTitle, kNotFoundInText);
        txtFind->clear();
        return;
    }
    selectInTopic(r.position, needle.size());
    // findNext passes no position of its own; it goes on from what search_ kept of this hit.
    cmdNext->setEnabled(true);
}

void frmHelp::findNext() {
    const std::u16string needle = txtFind->text().toStdU16String();
    const std::u16string text = topicText();
    TopicSearch::Result r = search_.next(text, needle);
    // The end of the text was reached. Any answer but Yes leaves the present selection as it is;
    // Yes searches from the top, and that result goes through the same test below.
    if (r.outcome == TopicSearch::Outcome::AskRestart) {
        if (host().message(MessageIcon::None, kMessageTitle, "Start from beginning?",
                           MessageButtons::YesNo, MessageAnswer::Yes) != MessageAnswer::Yes)
            return;
        r = search_.restart(text, needle);
    }
    if (r.outcome != TopicSearch::Outcome::Found) {
        host().message(MessageIcon::None, kMessageTitle, kNotFoundInText);
        return;
    }
    selectInTopic(r.position, needle.size());
}

// Selects the keyword that matches what has been typed. The entries are collected in row order, so
// the index of the match is its row; without a match the selection stays.
void frmHelp::typeAhead() {
    if (mode_ != "0") return;
    std::vector<std::string> entries;
    for (int i = 0; i < lstContents->count(); ++i)
        entries.push_back(toBytes(lstContents->item(i)->text()));
    const auto match = typeAheadMatch(entries, toBytes(txtSearch->text()));
    if (!match) return;
    programmatic_ = true;
    lstContents->setCurrentRow(static_cast<int>(*match));
    programmatic_ = false;
    // Runs once for the new row, in place of the handler the flag kept quiet.
    showEntry();
}

void frmHelp::searchEnter() {
    // Completes a partly typed word to the full keyword of the current row before its place is
    // opened.
    if (QListWidgetItem* item = lstContents->currentItem()) txtSearch->setText(item->text());
    showPlace();
}

bool frmHelp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == lblContents) {
            clickContents();
            return true;
        }
        if (watched == lblIndex) {
            clickIndex();
            return true;
        }
    }
    if (watched == txtSearch) {
        // Acts on release because the box then holds the typed character; at the press it would
        // still have the old text. Enter is left to searchEnter, and the repeats of a held key are
        // skipped.
        if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && !key->isAutoRepeat())
                typeAhead();
        } else if (event->type() == QEvent::FocusIn ||
                   event->type() == QEvent::MouseButtonRelease) {
            // The filter runs before the box handles the event, and that handling may set the
            // cursor and drop a selection. The zero timer selects the text afterwards.
            QTimer::singleShot(0, txtSearch, &QLineEdit::selectAll);
        }
    }
    if (watched == txtFind && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtFind, &QLineEdit::selectAll);
    return QWidget::eventFilter(watched, event);
}

void frmHelp::paintEvent(QPaintEvent*) {
    // The frame of the two tabs: the front tab is taller and opens into the
    // panel below it.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    const bool contentsFront = mode_ == "1";
    const int panelLeft = twips(120), panelRight = twips(2415);
    const int panelTop = twips(510), panelBottom = twips(6780);
    // The tabs meet halfway between their labels.
    const int split = (contentsTab_.right() + indexTab_.left()) / 2;
    const int tabsRight = indexTab_.right() + 6;
    const int frontTop = twips(150), backTop = twips(190);
    const int frontLeft = contentsFront ? panelLeft : split;
    const int frontRight = contentsFront ? split : tabsRight;
    const int backLeft = contentsFront ? split : panelLeft;
    const int backRight = contentsFront ? tabsRight : split;
    // The back tab gets just its outer side; its inner side is the edge of the front tab, drawn
    // below.
    const int backOuter = contentsFront ? backRight : backLeft;
    p.drawLine(backLeft, backTop, backRight, backTop);
    p.drawLine(backOuter, backTop, backOuter, panelTop);
    p.drawLine(frontLeft, frontTop, frontRight, frontTop);
    p.drawLine(frontLeft, frontTop, frontLeft, panelTop);
    p.drawLine(frontRight, frontTop, frontRight, panelTop);
    // The panel's top line leaves out the stretch under the front tab. With the index in front it
    // runs from the panel's left edge to the split, then from the right end of the tabs to the
    // panel's right edge.
    p.drawLine(panelLeft, panelTop, frontLeft, panelTop);
    p.drawLine(frontRight, panelTop, panelRight, panelTop);
    p.drawLine(panelLeft, panelTop, panelLeft, panelBottom);
    p.drawLine(panelRight, panelTop, panelRight, panelBottom);
    p.drawLine(panelLeft, panelBottom, panelRight, panelBottom);
}

void frmHelp::closeEvent(QCloseEvent* event) {
    // showHelp checks this flag, so a call made while the window is going away builds a new one.
    closing_ = true;
    QWidget::closeEvent(event);
}

void openHelp() {
    frmHelp::showHelp();
}

}  // namespace kuv::gui
