/*
 * Lists the images or vector files of the working directory and shows, edits and manages the one
 * selected. A selection flows from the list through selectionChanged() to showAttributes(), which
 * reads the file and fills the panel. Typing in a box sets unsaved_, which is consulted before
 * another file is shown and when OK is clicked. Renaming and copying share one path: the button
 * sets pending_, saveAs() asks for a name and takeTarget() carries the operation out when the
 * answer arrives. After a rename, copy or delete, the list is rebuilt before the panel is read
 * again.
 */
#include "io/frmFileAtts.h"

#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "dialogs/frmDialog.h"
#include "display/display_hooks.h"
#include "host/host.h"
#include "io/frmIE.h"
#include "raster/image_header.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"
#include "vector/frmIEVec.h"

namespace kuv::gui {

namespace fs = std::filesystem;

namespace {

// These two texts are more than captions: kind() compares the chosen entry with kVector to tell
// the file types apart.
constexpr const char* kRaster = "Raster Image";
constexpr const char* kVector = "Vector File";

// The panel's rows, in twips.
constexpr int kRightLeft = 4440;
constexpr int kBoxLeft = 6480;
constexpr int kFirstBoxTop = 1230;
// Eight rows run from 1230 to 1230 + 7 × 390 = 3960; the last box ends at 4305, just above the
// grid resolution line at 4395.
constexpr int kBoxStep = 390;

// Drops a three-letter extension with its dot, so "dem1.dep" gives "dem1". The length test keeps
// size() - 4 from wrapping round on a shorter name, which gives an empty text.
std::string less4(const std::string& s) {
    return s.size() >= 4 ? s.substr(0, s.size() - 4) : std::string();
}

// Searches from the start again after each removal, so an occurrence formed by joining the remains
// goes too: ".d.depep" without ".dep" becomes ".dep" and then empty. The part must not be empty,
// or the loop would not end.
std::string withoutEvery(std::string s, const std::string& part) {
    for (std::size_t p; (p = s.find(part)) != std::string::npos;) s.erase(p, part.size());
    return s;
}

}  // namespace

frmFileAtts::frmFileAtts()
    : ToolDialog("frmFileAtts", "File Attributes", 9360, 5370, true, ChildFrame::Sizeable) {
    Label2 = place(new QLabel("File Type:", this), "Label2", 120, 165, 1000, 285);
    cboFileType = place(new QComboBox(this), "cboFileType", 1200, 120, 3000, 345);
    File1 = place(new QListWidget(this), "File1", 120, 570, 4080, 3405);
    Command2 = place(new QPushButton("Refresh File List", this), "Command2", 120, 4050, 1950, 375);
    cmdRename = place(new QPushButton("Rename", this), "cmdRename", 2160, 4050, 975, 375);
    Command1 = place(new QPushButton("Copy", this), "Command1", 3225, 4050, 975, 375);
    cmdDelete = place(new QPushButton("Delete", this), "cmdDelete", 120, 4500, 1290, 375);
    cmdExport = place(new QPushButton("Export", this), "cmdExport", 1515, 4500, 1290, 375);
    cmdDisplay = place(new QPushButton("Display", this), "cmdDisplay", 2910, 4500, 1290, 375);

    const struct {
        const char* caption;
        const char* labelName;
        QLabel** value;
        const char* valueName;
        int top;
    } panel[] = {{"File Name:", "Label3", &lblName, "lblName", 165},
                 {"Date Created:", "Label4", &lblDate, "lblDate", 495},
                 {"File Size:", "Label5", &lblFileSize, "lblFileSize", 825}};
    for (const auto& row : panel) {
        place(new QLabel(row.caption, this), row.labelName, kRightLeft, row.top, 1900, 285);
        *row.value = place(new QLabel(this), row.valueName, kBoxLeft, row.top, 2760, 285);
    }
    const struct {
        const char* caption;
        const char* labelName;
        QLineEdit** box;
        const char* boxName;
    } rows[] = {{"Minimum Value:", "Label6", &txtMinVal, "txtMinVal"},
                {"Maximum Value:", "Label7", &txtMaxVal, "txtMaxVal"},
                {"Minimum X:", "Label8", &txtMinX, "txtMinX"},
                {"Maximum X:", "Label9", &txtMaxX, "txtMaxX"},
                {"Minimum Y:", "Label10", &txtMinY, "txtMinY"},
                {"Maximum Y:", "Label11", &txtMaxY, "txtMaxY"},
                {"Rows:", "Label12", &txtRows, "txtRows"},
                {"Columns:", "Label13", &txtCols, "txtCols"}};
    int k = 0;
    for (const auto& r : rows) {
        const int top = kFirstBoxTop + kBoxStep * k;
        place(new QLabel(r.caption, this), r.labelName, kRightLeft, top + 30, 1900, 285);
        *r.box = place(new QLineEdit(this), r.boxName, kBoxLeft, top, 2760, 345);
        (*r.box)->setAlignment(Qt::AlignRight);
        (*r.box)->installEventFilter(this);
        // textEdited is emitted for the user's typing but not for setText() or clear(), so filling
        // the panel from a file does not count as an unsaved change.
        connect(*r.box, &QLineEdit::textEdited, this, [this] { unsaved_ = true; });
        // boxes_ gets the eight boxes in row order; clearPanel() and eventFilter() walk it, so a
        // row added here needs room there as well.
        boxes_[k++] = *r.box;
    }
    place(new QLabel("Grid Resolution:", this), "Label14", kRightLeft, 4395, 1900, 285);
    lblGridRes = place(new QLabel(this), "lblGridRes", kBoxLeft, 4395, 2760, 285);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 2730, 4920, 1215, 375);
    cmdSave = place(new QPushButton("Save Changes", this), "cmdSave", 4065, 4920, 1455, 375);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 5640, 4920, 1215, 375);

    // activated answers the user's choice only, not setCurrentIndex(), which is why the opening
    // code below calls typeSelected() itself.
    connect(cboFileType, QOverload<int>::of(&QComboBox::activated), this,
            [this] { typeSelected(); });
    connect(File1, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    File1->installEventFilter(this);
    // Passing the present entry keeps it selected after the rebuild, if the file is still there.
    connect(Command2, &QPushButton::clicked, this, [this] { refreshList(selectedEntry()); });
    connect(cmdRename, &QPushButton::clicked, this, [this] {
        pending_ = Pending::Rename;
        saveAs();
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        pending_ = Pending::Copy;
        saveAs();
    });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { deleteClicked(); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { exportClicked(); });
    connect(cmdDisplay, &QPushButton::clicked, this, [this] { displayClicked(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { saveAttributes(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { unload(); });

    // Opening: the list of images, the one the Display Image dialog names.
    const QDir dir(QString::fromLocal8Bit(host().workingDirectory().string().c_str()));
    // Leaving here keeps the type box and the list empty. The signals are already connected, and
    // the handlers that act on a file stop when no entry is selected.
    if (!dir.exists() || !dir.isReadable()) {
        refuse(kTitleError, "Working directory not found. Please re-set.");
        return;
    }
    cboFileType->addItems({kRaster, kVector});
    cboFileType->setCurrentIndex(0);
    typeSelected();
    // The name comes without its extension, while the list shows full file names, so ".dep" is
    // added for the exact match. Without a match, the first entry chosen by refreshList() stays
    // selected.
    const std::string name = trimmed(displayDialogImage());
    if (!name.empty()) {
        const auto found =
            File1->findItems(QString::fromLocal8Bit((name + ".dep").c_str()), Qt::MatchExactly);
        if (!found.isEmpty()) File1->setCurrentItem(found.front());
    }
    showAttributes();
}

// An empty type box, as after a failed opening, counts as Image.
FileKind frmFileAtts::kind() const {
    return cboFileType->currentText() == kVector ? FileKind::Vector : FileKind::Image;
}

// An empty result means that nothing is selected; callers test for it before they act.
std::string frmFileAtts::selectedEntry() const {
    const auto items = File1->selectedItems();
    return items.isEmpty() ? std::string() : toBytes(items.front()->text());
}

// Needs a selected entry: with an empty one the path would be the working directory itself.
fs::path frmFileAtts::selectedPath() const {
    return host().workingDirectory() / selectedEntry();
}

void frmFileAtts::clearPanel() {
    for (QLineEdit* box : boxes_) box->clear();
    lblName->clear();
    lblDate->clear();
    lblGridRes->clear();
    lblFileSize->clear();
}

// A vector file has only its minimum and maximum open to editing, so the other six boxes are
// disabled. The panel is emptied first because a directory without vector files selects nothing
// that would overwrite the old texts.
void frmFileAtts::typeSelected() {
    const bool vector = kind() == FileKind::Vector;
    if (vector) {
        clearPanel();
        lblFileSize->setText("0 KB");
    }
    for (QLineEdit* box : {txtMinX, txtMaxX, txtMinY, txtMaxY, txtRows, txtCols})
        box->setEnabled(!vector);
    refreshList();
}

void frmFileAtts::refreshList(const std::string& entry) {
    // Clearing and refilling the list can emit selection signals; listing_ makes
    // selectionChanged() ignore them. It is reset before setCurrentItem() below, whose signal has
    // to get through to show the new entry.
    listing_ = true;
    File1->clear();
    const QDir dir(QString::fromLocal8Bit(host().workingDirectory().string().c_str()));
    const QString pattern = kind() == FileKind::Vector ? "*.vtr" : "*.dep";
    File1->addItems(dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase));
    listing_ = false;
    if (File1->count() == 0) {
        // Forgetting the shown entry lets a file of the same name be shown afresh when it turns up
        // in a later listing.
        shownEntry_.clear();
        return;
    }
    // The first entry is the fallback when no entry is asked for or the one asked for has gone.
    QListWidgetItem* item = File1->item(0);
    if (!entry.empty()) {
        const auto found =
            File1->findItems(QString::fromLocal8Bit(entry.c_str()), Qt::MatchExactly);
        if (!found.isEmpty()) item = found.front();
    }
    File1->setCurrentItem(item);
}

void frmFileAtts::selectionChanged() {
    if (listing_) return;
    const std::string entry = selectedEntry();
    // An entry already shown is not read again, so refreshing the list with the same file selected
    // leaves typed changes in the boxes.
    if (entry.empty() || entry == shownEntry_) return;
    // This only informs: the new file is shown afterwards and its texts replace the typed ones, so
    // the flag is reset with them.
    if (unsaved_) {
        host().message(MessageIcon::None, kTitleWarning,
                       "The changes that you have made to this file have not been saved.");
        unsaved_ = false;
    }
    showAttributes();
}

void frmFileAtts::showAttributes() {
    const std::string entry = selectedEntry();
    // Recorded before reading, so selectionChanged() can compare the next selection with it.
    shownEntry_ = entry;
    if (entry.empty()) return;
    const std::optional<FileAttributes> a = readFileAttributes(selectedPath(), kind());
    if (!a) return;
    const auto set = [](QLineEdit* box, const std::string& text) {
        box->setText(QString::fromStdString(text));
    };
    // The name holds file name bytes in the local encoding and is converted as such, like the
    // names looked up in the list.
    lblName->setText(QString::fromLocal8Bit(a->name.c_str()));
    lblDate->setText(QString::fromStdString(a->date));
    lblFileSize->setText(QString::fromStdString(a->fileSize));
    set(txtMinVal, a->minVal);
    set(txtMaxVal, a->maxVal);
    set(txtMinX, a->minX);
    set(txtMaxX, a->maxX);
    set(txtMinY, a->minY);
    set(txtMaxY, a->maxY);
    set(txtRows, a->rows);
    set(txtCols, a->cols);
    lblGridRes->setText(QString::fromStdString(a->gridRes));
}

// Returns false when nothing is selected or the save fails; the typed texts and unsaved_ then stay
// as they are, which okClicked() relies on to keep the window open.
bool frmFileAtts::saveAttributes() {
    if (selectedEntry().empty()) return false;
    bool saved = false;
    if (kind() == FileKind::Image) {
        ImageAttributeTexts t{textOf(txtMinVal), textOf(txtMaxVal), textOf(txtMinX),
                              textOf(txtMaxX),   textOf(txtMinY),   textOf(txtMaxY),
                              textOf(txtRows),   textOf(txtCols)};
        saved = saveImageAttributes(selectedPath(), t);
    } else {
        saved = saveVectorAttributes(selectedPath(), textOf(txtMinVal), textOf(txtMaxVal));
    }
    if (saved) {
        // Reading the file back shows the values as stored, which can differ in form from those
        // typed.
        unsaved_ = false;
        showAttributes();
    }
    return saved;
}

void frmFileAtts::saveAs() {
    const std::string entry = selectedEntry();
    if (entry.empty()) return;
    FileRequest request;
    request.requester = this;
    request.filter =
        kind() == FileKind::Image ? "|KUV Palette File (*.dep)|" : "|KUV Palette File (*.vtr)|";
    request.caption = "Save File";
    request.proposedName = less4(entry);
    // The answer arrives through a callback, by which time this window may be gone or closing. The
    // guarded pointer becomes null when the window is destroyed, and the answer is then dropped.
    QPointer<frmFileAtts> self(this);
    request.onResult = [self](const std::string& answer) {
        if (self && !self->unloading()) self->takeTarget(answer);
    };
    frmDialog::request(std::move(request));
}

// Works on the entry selected when the answer arrives. pending_ must have been set by the Rename
// or Copy button before saveAs() was called.
void frmFileAtts::takeTarget(const std::string& answer) {
    const std::string entry = selectedEntry();
    if (entry.empty()) return;
    const FileKind k = kind();
    const fs::path from = selectedPath();
    const fs::path target = fileTargetOf(answer, k);
    if (targetInUse(from, target, k)) {
        if (!host().askYesNo(kTitleWarning,
                             "Are you sure you want to overwrite: " + target.string(), false,
                             MessageIcon::None)) {
            // The pending operation stays: ask for another name.
            QTimer::singleShot(0, this, [this] { saveAs(); });
            return;
        }
    }
    if (pending_ == Pending::Rename)
        renameFilePair(from, target, k);
    else
        copyFilePair(from, target, k);
    refreshList();
    // Called directly because selectionChanged() skips an entry that is already shown, although
    // its file may just have been replaced.
    showAttributes();
}

void frmFileAtts::deleteClicked() {
    const std::string entry = selectedEntry();
    if (entry.empty()) return;
    if (!host().askYesNo(kTitleWarning, "Are you sure you want to delete: " + less4(entry), false,
                         MessageIcon::None))
        return;
    deleteFilePair(selectedPath(), kind());
    refreshList();
    showAttributes();
}

void frmFileAtts::exportClicked() {
    const std::string entry = selectedEntry();
    if (entry.empty()) return;
    if (kind() == FileKind::Image)
        frmIE::openForExport(entry);
    else
        frmIEVec::openForExport(entry);
}

void frmFileAtts::displayClicked() {
    const std::string entry = selectedEntry();
    if (entry.empty()) return;
    // The display range is read from the header on disk, so values typed but not yet saved have no
    // effect on it.
    if (kind() == FileKind::Image) {
        ImageHeader h;
        readHeader(selectedPath(), h);
        displayImageFile(withoutEvery(entry, ".dep"), formatSingle(h.min), formatSingle(h.max));
    } else {
        displayVectorFile(withoutEvery(entry, ".vtr"));
    }
}

// Answering yes saves first, and a failed save keeps the window open. Answering no drops the
// changes. The Cancel button calls unload() directly and does not ask.
void frmFileAtts::okClicked() {
    if (unsaved_) {
        if (host().askYesNo(kTitleWarning, "Would you like to save the changes that you have made.",
                            true, MessageIcon::None) &&
            !saveAttributes())
            return;  // the failure has been shown; nothing is lost
        unsaved_ = false;
    }
    unload();
}

bool frmFileAtts::eventFilter(QObject* watched, QEvent* event) {
    // Delete acts when the key is released over the list, through the same confirmation as the
    // button; returning true ends the handling of that event.
    if (watched == File1 && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        deleteClicked();
        return true;
    }
    // The filter sees the event before the box does, and the box's own focus and mouse handling
    // could undo a selection made now. The zero timer selects the text afterwards; with the box as
    // its context, the call lapses if the box is destroyed first.
    if (event->type() == QEvent::FocusIn)
        for (QLineEdit* box : boxes_)
            if (watched == box) QTimer::singleShot(0, box, [box] { box->selectAll(); });
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
