/*
 * Lets the user build a colour table row by row and keeps it in step with a strip picture and a
 * palette file. The buttons hand their text entries to command functions that edit table_, and
 * changed() then marks the edit and redraws the strip. Replacing the whole table goes through
 * rebuilt() instead, which also makes a pending colour choice stale. Anything that would discard
 * edits is passed as a continuation to whenEditsMayGo, and it may run at once or only after a file
 * dialog has answered, so the continuations hold a QPointer and test it first.
 */
#include "display/frmPalette.h"

#include <filesystem>

#include <QCloseEvent>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/form_style.h"
#include "dialogs/frmDialog2.h"
#include "display/frmColour.h"
#include "display/legend_bitmap.h"
#include "host/host.h"

namespace kuv::gui {

namespace {

constexpr const char* kFormName = "frmPalette";

QLabel* label(QWidget* parent, const char* text, const char* name, int left, int top, int width) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    ToolDialog::placeWidget(l, name, left, top, width, 255);
    return l;
}

QLineEdit* box(QWidget* parent, const char* name, int left, int top, const char* text = "") {
    auto* b = ToolDialog::place(new QLineEdit(QString::fromLatin1(text), parent), name, left, top,
                                615, 285);
    b->setAlignment(Qt::AlignRight);
    return b;
}

QPushButton* button(QWidget* parent, const char* text, const char* name, int left, int top,
                    int width) {
    return ToolDialog::place(new QPushButton(QString::fromLatin1(text), parent), name, left, top,
                             width, 315);
}

}  // namespace

frmPalette::frmPalette() : ToolDialog(kFormName, "Palette Manager", 7680, 3600, false) {
    adoptChild(this, ChildFrame::SizeableNoMaximise);
    setDialogSize(this, kWidth, kHeight);
    // A fixed border that can still be minimised.
    if (QWidget* frame = frameOf(this); frame != this) frame->setFixedSize(frame->size());

    menuBar = new QMenuBar(this);
    menuBar->setObjectName("mnuFile");
    QMenu* file = menuBar->addMenu("&File");
    mnuOpen = file->addAction("&Open", this, [this] { mnuOpenClick(); });
    mnuSave = file->addAction("&Save", this, [this] { mnuSaveClick(); });
    mnuSaveAs = file->addAction("Save &As", this, [this] { saveAs(); });
    mnuClose = file->addAction("&Close", this, [this] { mnuCloseClick(); });
    mnuExit = file->addAction("&Exit", this, [this] { mnuExitClick(); });
    // The body starts where the menu bar ends, so the twips positions below count from the bottom
    // of the menu, whatever height the style gives it.
    const int menuHeight = menuBar->sizeHint().height();
    menuBar->setGeometry(0, 0, width(), menuHeight);

    auto* body = new QWidget(this);
    body->setObjectName("body");
    body->setGeometry(0, menuHeight, width(), height() - menuHeight);

    label(body, "Palette Name:", "Label2", 120, 90, 1095);
    lblName = label(body, kNewPaletteName, "lblName", 1260, 90, 2175);
    label(body, "Click over palette region to display colour", "Label5", 3600, 90, 3735);
    Image1 = place(new QLabel(body), "Image1", 120, 390, 7215, 375);
    Image1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without tracking, Qt sends moves only while a button is held, and the row read-out would not
    // follow a bare pointer.
    Image1->setMouseTracking(true);
    Image1->setCursor(Qt::CrossCursor);
    Image1->installEventFilter(this);

    label(body, "Number of colours:", "Label6", 120, 930, 1455);
    txtNumColours = box(body, "txtNumColours", 1620, 900, "256");
    txtNumColours->resize(twips(735), txtNumColours->height());
    cmdNumColours = button(body, "Enter", "cmdNumColours", 2430, 885, 735);
    label(body, "Row:", "Label7", 3480, 930, 420);
    lblRow = label(body, "0", "lblRow", 3900, 930, 600);
    label(body, "Red: ", "Label8", 4620, 930, 450);
    lblRed = label(body, "0", "lblRed", 5070, 930, 420);
    label(body, "Green: ", "Label9", 5580, 930, 540);
    lblGreen = label(body, "0", "lblGreen", 6120, 930, 420);
    label(body, "Blue:", "Label10", 6660, 930, 420);
    lblBlue = label(body, "0", "lblBlue", 7080, 930, 420);

    Frame1 = place(new QGroupBox("Palette Tools:", body), "Frame1", 120, 1320, 7215, 1860);
    // Tops of the four tool rows. In a row the label sits 30 twips lower and the button 15 higher
    // than the box: for the first row the box spans 270 to 555 and the button 255 to 570, which
    // share one centre line.
    constexpr int kSetTop = 270, kBlendTop = 660, kCopyTop = 1050, kTableTop = 1440;
    label(Frame1, "Set colour:", "Label11", 120, kSetTop + 30, 1140);
    label(Frame1, "Row:", "Label1", 1320, kSetTop + 30, 420);
    txtRow = box(Frame1, "txtRow", 1800, kSetTop);
    label(Frame1, "Red: ", "Label12", 2520, kSetTop + 30, 450);
    txtRed = box(Frame1, "txtRed", 3000, kSetTop);
    label(Frame1, "Green: ", "Label13", 3720, kSetTop + 30, 540);
    txtGreen = box(Frame1, "txtGreen", 4320, kSetTop);
    label(Frame1, "Blue:", "Label14", 5040, kSetTop + 30, 420);
    txtBlue = box(Frame1, "txtBlue", 5520, kSetTop);
    cmdSet = button(Frame1, "Enter", "cmdSet", 6240, kSetTop - 15, 855);

    label(Frame1, "Blend colours:", "Label15", 120, kBlendTop + 30, 1140);
    label(Frame1, "From:", "Label3", 1320, kBlendTop + 30, 420);
    txtFrom = box(Frame1, "txtFrom", 1800, kBlendTop);
    label(Frame1, "To:", "Label4", 2520, kBlendTop + 30, 420);
    txtTo = box(Frame1, "txtTo", 3000, kBlendTop);
    cmdBlend = button(Frame1, "Blend", "cmdBlend", 6240, kBlendTop - 15, 855);

    label(Frame1, "Copy a colour:", "Label16", 120, kCopyTop + 30, 1140);
    label(Frame1, "Row:", "Label17", 1320, kCopyTop + 30, 420);
    txtClr = box(Frame1, "txtClr", 1800, kCopyTop);
    label(Frame1, "From:", "Label18", 2520, kCopyTop + 30, 420);
    txtFrom2 = box(Frame1, "txtFrom2", 3000, kCopyTop);
    label(Frame1, "To:", "Label19", 3720, kCopyTop + 30, 420);
    txtTo2 = box(Frame1, "txtTo2", 4320, kCopyTop);
    cmdCopy = button(Frame1, "copy", "cmdCopy", 6240, kCopyTop - 15, 855);

    cmdClear = button(Frame1, "Clear Palette", "cmdClear", 120, kTableTop, 1800);
    cmdInverse = button(Frame1, "Inverse Palette", "cmdInverse", 2040, kTableTop, 1800);
    cmdReverse = button(Frame1, "Reverse Palette", "cmdReverse", 3960, kTableTop, 1800);

    connect(cmdNumColours, &QPushButton::clicked, this, [this] { cmdNumColoursClick(); });
    connect(txtNumColours, &QLineEdit::returnPressed, this, [this] { cmdNumColoursClick(); });
    connect(cmdSet, &QPushButton::clicked, this, [this] { cmdSetClick(); });
    connect(cmdBlend, &QPushButton::clicked, this, [this] { cmdBlendClick(); });
    connect(cmdCopy, &QPushButton::clicked, this, [this] { cmdCopyClick(); });
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClearClick(); });
    connect(cmdInverse, &QPushButton::clicked, this, [this] { cmdInverseClick(); });
    connect(cmdReverse, &QPushButton::clicked, this, [this] { cmdReverseClick(); });
    // These boxes select their whole text on focus, through eventFilter. The count box is not
    // among them.
    for (QLineEdit* b :
         {txtRow, txtRed, txtGreen, txtBlue, txtFrom, txtTo, txtClr, txtFrom2, txtTo2})
        b->installEventFilter(this);

    // The load step: the count box's 256 white rows.
    table_.rebuild(256);
    // Called directly and not through changed(), so a fresh palette counts as unedited and closing
    // it asks nothing.
    showPalette();
}

frmPalette* frmPalette::loaded() {
    return loadedInstance<frmPalette>(kFormName);
}

// ---- the table commands

void frmPalette::changed() {
    unsaved_ = true;
    showPalette();
}

// For a table that replaces the former one. It leaves unsaved_ alone, so the callers set that flag
// themselves before calling.
void frmPalette::rebuilt() {
    ++tableGeneration_;
    showPalette();
}

void frmPalette::bind(const std::string& path) {
    palettePath_ = path;
    lblName->setText(fromBytes(paletteNameOf(std::filesystem::path(path))));
}

// With an empty path the next Save has no file to write to and goes to Save As.
void frmPalette::unbind() {
    palettePath_.clear();
    lblName->setText(kNewPaletteName);
}

// An unusable count ends the command before any question is asked. Otherwise the edits are settled
// first, and only then is the table rebuilt; after a Cancel the old table, name and file binding
// all stay.
void frmPalette::cmdNumColoursClick() {
    const std::optional<int> n = colourCountCommand(textOf(txtNumColours));
    if (!n) return;
    QPointer<frmPalette> self = this;
    whenEditsMayGo([self, n] {
        if (!self) return;
        self->table_.rebuild(*n);
        self->unbind();
        self->unsaved_ = false;
        self->rebuilt();
    });
}

// Refused entries stay in the boxes for correction. An accepted one counts as an edit even if the
// row already had that colour, unlike Blend and Copy, which compare the table before and after.
void frmPalette::cmdSetClick() {
    if (!setColourCommand(table_, textOf(txtRow), textOf(txtRed), textOf(txtGreen),
                          textOf(txtBlue)))
        return;
    for (QLineEdit* b : {txtRow, txtRed, txtGreen, txtBlue}) b->clear();
    changed();
}

void frmPalette::cmdBlendClick() {
    // Kept for the comparison below: a blend that leaves the colours as they were must not set
    // unsaved_ and so bring up a needless question later.
    const PaletteColours before = table_.colours;
    if (!blendCommand(table_, textOf(txtFrom), textOf(txtTo))) return;
    txtFrom->clear();
    txtTo->clear();
    if (table_.colours.rgb != before.rgb) changed();
}

void frmPalette::cmdCopyClick() {
    const PaletteColours before = table_.colours;
    if (!copyCommand(table_, textOf(txtClr), textOf(txtFrom2), textOf(txtTo2))) return;
    for (QLineEdit* b : {txtClr, txtFrom2, txtTo2}) b->clear();
    if (table_.colours.rgb != before.rgb) changed();
}

void frmPalette::cmdClearClick() {
    clearPalette(table_);
    changed();
}

void frmPalette::cmdInverseClick() {
    inversePalette(table_);
    changed();
}

void frmPalette::cmdReverseClick() {
    reversePalette(table_);
    changed();
}

// Draws the strip from table_, so it has to run after each change to the table. With 4 rows over
// 10 pixels, x from 0 to 2 shows row 0, 3 and 4 row 1, 5 to 7 row 2, and 8 and 9 row 3.
void frmPalette::showPalette() {
    stripBytes_ = paletteStripBitmap(table_.colours, table_.count());
    strip_ = QImage::fromData(stripBytes_.data(), static_cast<int>(stripBytes_.size()), "BMP");
    // The strip is widened column by column, not scaled (scaling blends
    // neighbouring rows): each slice floor(x * n / W) shows its row's colour
    // exactly, by the rule that picks the row under the pointer.
    const QSize size = Image1->contentsRect().size();
    QImage shown(size, QImage::Format_RGB32);
    // A picture that could not be decoded has width 0; the strip is then painted black and no row
    // is looked up.
    const int n = strip_.width();
    for (int x = 0; x < size.width(); ++x) {
        const QRgb colour = n > 0 ? strip_.pixel(rowUnderPointer(x, size.width(), n), 0) : 0;
        for (int y = 0; y < size.height(); ++y) shown.setPixel(x, y, colour);
    }
    Image1->setPixmap(QPixmap::fromImage(shown));
}

// ---- the strip

void frmPalette::showRowAt(int x) {
    const QRect inner = Image1->contentsRect();
    // The pointer's x includes the label's frame, while the slices were laid out inside it. Taking
    // off inner.left() makes the read-out name the row whose colour is under the pointer.
    const int row = rowUnderPointer(x - inner.left(), inner.width(), table_.count());
    const auto& c = table_.row(row);
    lblRow->setText(QString::number(row));
    lblRed->setText(QString::number(c[0]));
    lblGreen->setText(QString::number(c[1]));
    lblBlue->setText(QString::number(c[2]));
}

void frmPalette::pickRowAt(int x) {
    const QRect inner = Image1->contentsRect();
    const int row = rowUnderPointer(x - inner.left(), inner.width(), table_.count());
    frmColour::Request request;
    request.requester = this;
    request.startColour = table_.colourValue(row);
    request.focusRequesterOnClose = true;
    QPointer<frmPalette> self = this;
    // Copied by value to be compared when the answer comes. If the number of colours is changed,
    // or a file opened or closed, while the chooser is up, the counter has moved on and the answer
    // is dropped. Clear, Inverse and Reverse do not move it, so after those the choice still goes
    // into the same row number.
    const unsigned generation = tableGeneration_;
    request.onOk = [self, row, generation](std::int32_t colour) {
        if (!self || self->tableGeneration_ != generation || row >= self->table_.count()) return;
        // Choosing the colour the row already has is no edit and leaves unsaved_ as it was.
        if (self->table_.colourValue(row) == colour) return;
        self->table_.setColourValue(row, colour);
        self->changed();
    };
    frmColour::open(std::move(request));
}

// ---- files

MessageAnswer frmPalette::askToSave() {
    return host().message(MessageIcon::Question, "",
                          "Save changes to the palette " + toBytes(lblName->text()) + "?",
                          MessageButtons::YesNoCancel, MessageAnswer::Cancel);
}

// After Yes, next travels through save and possibly the file dialog, and it is dropped if the
// writing fails or the user backs out. Callers must therefore not assume it has run when this
// returns.
void frmPalette::whenEditsMayGo(std::function<void()> next) {
    if (!unsaved_) {
        next();
        return;
    }
    const MessageAnswer a = askToSave();
    if (a == MessageAnswer::Yes)
        save(std::move(next));
    else if (a == MessageAnswer::No)
        next();
}

bool frmPalette::writeTo(const std::string& path) {
    // The name, path and flag change only after a successful write; a failed one leaves the
    // palette unsaved and bound to its earlier file.
    if (!writePaletteFile(std::filesystem::path(path), table_)) return false;
    bind(path);
    unsaved_ = false;
    return true;
}

// A bound file that has since been deleted or moved counts as no file, so the user is asked for a
// name again. The error_code overload keeps a failing file check from throwing.
void frmPalette::save(std::function<void()> next) {
    std::error_code ec;
    if (palettePath_.empty() || !std::filesystem::is_regular_file(palettePath_, ec)) {
        saveAsThen(std::move(next));
        return;
    }
    if (writeTo(palettePath_) && next) next();
}

void frmPalette::mnuSaveClick() {
    save({});
}

void frmPalette::saveAs() {
    saveAsThen({});
}

void frmPalette::saveAsThen(std::function<void()> next) {
    PaletteFileRequest r;
    r.requester = this;
    r.save = true;
    r.proposedName = toBytes(lblName->text());
    QPointer<frmPalette> self = this;
    r.onResult = [self, next = std::move(next)](const std::string& path) {
        if (!self) return;
        std::error_code ec;
        // Declining the replacement ends the request without writing and without next, so a
        // pending Open or Close does not go ahead and the edits remain.
        if (std::filesystem::exists(path, ec) &&
            !host().askYesNo("", "The file " + path + " exists. Replace it?", false))
            return;
        if (self->writeTo(path) && next) next();
    };
    frmDialog2::request(std::move(r));
}

void frmPalette::mnuOpenClick() {
    QPointer<frmPalette> self = this;
    whenEditsMayGo([self] {
        if (!self) return;
        PaletteFileRequest r;
        r.requester = self.data();
        r.onResult = [self](const std::string& path) {
            if (self) self->openFile(path);
        };
        frmDialog2::request(std::move(r));
    });
}

void frmPalette::openFile(const std::string& path) {
    // Read into a separate table, so a file that fails to read leaves the current palette, its
    // name and its edits untouched.
    PaletteTable read;
    const PaletteFileRead result = readPaletteFile(std::filesystem::path(path), read);
    if (!result.ok) return;
    table_ = std::move(read);
    bind(path);
    // After an incomplete read the count box keeps its former number, although table_ now holds
    // what was read.
    if (result.complete) txtNumColours->setText(QString::number(table_.count()));
    unsaved_ = false;
    rebuilt();
}

void frmPalette::mnuCloseClick() {
    QPointer<frmPalette> self = this;
    whenEditsMayGo([self] {
        if (!self) return;
        self->table_.rebuild(256);
        self->unbind();
        self->unsaved_ = false;
        self->rebuilt();
    });
}

void frmPalette::mnuExitClick() {
    closeChild(this);
}

// Closing goes ahead when there are no unsaved edits, after No, or after Yes with a successful
// write. With no file to write to, this close is refused and a second one is started from the Save
// As continuation, where closeAccepted_ lets it pass without another question.
void frmPalette::closeEvent(QCloseEvent* event) {
    if (unsaved_ && !closeAccepted_) {
        // Asked here, so that the program's own closing hears the answer.
        const MessageAnswer a = askToSave();
        if (a == MessageAnswer::Cancel) {
            event->ignore();
            return;
        }
        std::error_code ec;
        const bool bound =
            !palettePath_.empty() && std::filesystem::is_regular_file(palettePath_, ec);
        if (a == MessageAnswer::Yes && bound && !writeTo(palettePath_)) {
            event->ignore();
            return;
        }
        if (a == MessageAnswer::Yes && !bound) {
            // Closed once the palette has a name and is written.
            event->ignore();
            QPointer<frmPalette> self = this;
            saveAsThen([self] {
                if (!self) return;
                self->closeAccepted_ = true;
                closeChild(self);
            });
            return;
        }
    }
    // Refused closes have returned above, so the shared instance is forgotten only when the dialog
    // really goes.
    QWidget::closeEvent(event);
    forgetSharedDialog(this);
}

bool frmPalette::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == Image1) {
        if (type == QEvent::MouseMove) {
            showRowAt(static_cast<QMouseEvent*>(event)->position().toPoint().x());
            return true;
        }
        if (type == QEvent::MouseButtonPress) {
            pickRowAt(static_cast<QMouseEvent*>(event)->position().toPoint().x());
            return true;
        }
    }
    if (type == QEvent::FocusIn) {
        // The selection is delayed by one turn of the event loop, because a mouse press that
        // brings the focus places the cursor afterwards and would undo it. With the box as the
        // timer's context, nothing runs if the box is destroyed first.
        if (auto* b = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, b, [b] { b->selectAll(); });
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
