/*
 * Shows an image's values in a fixed block of text boxes that acts as a window onto a larger grid,
 * and lets the user edit and save them. image_ holds the data and the edits; top_ and left_ say
 * which cell the first box shows, and the boxes are refilled whenever these change. current_ is
 * the cell in use, while anchor_ and end_ are opposite corners of the selection. Keys, the mouse
 * and focus arrive through eventFilter, and the scroll bars through barMoved. Opening, closing and
 * leaving the window first pass settleEdits.
 */
#include "analysis/frmDataGrid.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

#include "dialogs/child_windows.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/tool_input.h"

namespace kuv::gui {

namespace {

constexpr int kBoxes = frmDataGrid::kBoxRows * frmDataGrid::kBoxCols;
const QColor kSelected(200, 220, 255);

// Falls back to the system's general font when the family is not installed. The size is set last
// so that it applies to either font.
QFont faceOf(const char* family, double points) {
    QFont f(family);
    if (!QFontInfo(f).exactMatch()) f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(points);
    return f;
}

}  // namespace

frmDataGrid::frmDataGrid() : ToolDialog("frmDataGrid", "Data Grid", 14865, 10005, false) {
    const QFont cells = faceOf("Arial", 9.75);
    const QFont small = faceOf("MS Sans Serif", 8.25);
    Label3 = place(new QLabel("Value:", this), "Label3", 240, 240, 735, 255);
    txtValue = place(new QLineEdit(this), "txtValue", 840, 217, 1335, 300);
    txtValue->setFont(small);
    txtOpen = place(new QLineEdit(this), "txtOpen", 2640, 210, 3135, 315);
    txtOpen->setFont(cells);
    cmdOpenFile = place(new QPushButton("...", this), "cmdOpenFile", 5880, 240, 300, 255);
    cmdOpen = place(new QPushButton("Open", this), "cmdOpen", 6360, 180, 975, 375);
    cmdSave = place(new QPushButton("Save", this), "cmdSave", 7440, 180, 975, 375);
    cmdClose = place(new QPushButton("Close", this), "cmdClose", 8520, 180, 975, 375);
    // Buttons and boxes are 975 wide but placed 960 apart, so neighbours overlap by 15 and share a
    // border. Rows do the same with 360 and 345.
    for (int i = 0; i < kBoxCols; ++i) {
        cmdCol[i] = place(new QPushButton(QString(QChar('A' + i)), this),
                          ("cmdCol" + std::to_string(i)).c_str(), 840 + 960 * i, 720, 975, 255);
        cmdCol[i]->setFont(small);
        cmdCol[i]->installEventFilter(this);
    }
    for (int i = 0; i < kBoxRows; ++i) {
        cmdRow[i] = place(new QPushButton(QString::number(i), this),
                          ("cmdRow" + std::to_string(i)).c_str(), 240, 960 + 345 * i, 600, 360);
        cmdRow[i]->setFont(small);
        cmdRow[i]->installEventFilter(this);
    }
    // Boxes are numbered row by row: k / kBoxCols is the row in the view and k % kBoxCols the
    // column. cellOf and boxOf rely on the same numbering.
    for (int k = 0; k < kBoxes; ++k) {
        QLineEdit* box = place(new QLineEdit(this), ("txtField" + std::to_string(k)).c_str(),
                               840 + 960 * (k % kBoxCols), 960 + 345 * (k / kBoxCols), 975, 360);
        box->setAlignment(Qt::AlignRight);
        box->setFont(cells);
        box->setAutoFillBackground(true);
        box->installEventFilter(this);
        // The cell is worked out at the time of typing, since the same box stands for another cell
        // after a scroll.
        connect(box, &QLineEdit::textEdited, this, [this, k](const QString& text) {
            const GridCell c = cellOf(k);
            image_.edit(c.row, c.column, toBytes(text));
        });
        txtField[k] = box;
    }
    // The bar sizes are written for 14 columns and 24 rows of boxes and must change with kBoxCols
    // and kBoxRows. Column 13 ends at 840 + 13 * 960 + 975 = 14295, and the bar starts 15 before
    // that.
    VScroll1 = place(new QScrollBar(Qt::Vertical, this), "VScroll1", 840 + 13 * 960 + 975 - 15, 960,
                     255, 24 * 345 + 1);
    HScroll1 = place(new QScrollBar(Qt::Horizontal, this), "HScroll1", 840, 960 + 23 * 345 + 360,
                     14 * 960 + 1, 255);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { barMoved(); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { barMoved(); });

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { openGridFile(); });
    openOnDoubleClick(txtOpen, [this] { openGridFile(); });
    connect(cmdOpen, &QPushButton::clicked, this, [this] { openGridImage(); });
    connect(txtOpen, &QLineEdit::returnPressed, this, [this] { openGridImage(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { save(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { closeImage(); });
    connect(txtValue, &QLineEdit::returnPressed, this, [this] { giveValueToSelection(); });

    // reset() ends up in fillGrid, which writes numbers on the column buttons and sets named_. The
    // letters and the flag are therefore put right after it, not before.
    reset();
    named_ = false;
    for (int i = 0; i < kBoxCols; ++i) cmdCol[i]->setText(QString(QChar('A' + i)));
    frameMaximisedWhenActive();
    // Edits not saved are asked about before the window closes.
    frameOf(this)->installEventFilter(this);
    // barMoved returns at once while this is false, so it is set when everything that barMoved
    // touches is in place.
    barsHandled_ = true;
}

// Counts the box rows in use: an image of 10 rows gives 10, a larger one than the view gives
// kBoxRows.
int frmDataGrid::viewRows() const {
    return std::min(image_.rows, kBoxRows);
}

int frmDataGrid::viewCols() const {
    return std::min(image_.cols, kBoxCols);
}

// Adds the view's corner to the box's place. With 14 columns, top_ 100 and left_ 5, box 15 is row
// 1, column 1 of the view and so cell (101, 6).
GridCell frmDataGrid::cellOf(int box) const {
    return {top_ + box / kBoxCols, left_ + box % kBoxCols};
}

// The reverse of cellOf. It gives -1 for a cell outside the view, which callers must test before
// using it as an index.
int frmDataGrid::boxOf(GridCell cell) const {
    const int r = cell.row - top_, c = cell.column - left_;
    if (r < 0 || r >= viewRows() || c < 0 || c >= viewCols()) return -1;
    return r * kBoxCols + c;
}

// The corners may lie in any order, as a drag can go up or left, so both are sorted here.
bool frmDataGrid::inSelection(GridCell cell) const {
    return cell.row >= std::min(anchor_.row, end_.row) &&
           cell.row <= std::max(anchor_.row, end_.row) &&
           cell.column >= std::min(anchor_.column, end_.column) &&
           cell.column <= std::max(anchor_.column, end_.column);
}

// With no image open the grid is a blank sheet: a cell shows what was typed into it, or nothing.
std::string frmDataGrid::cellText(GridCell cell) const {
    if (image_.open()) return image_.text(cell.row, cell.column);
    const auto it = image_.edits.find(image_.index(cell.row, cell.column));
    return it == image_.edits.end() ? std::string() : it->second;
}

// Returns to an empty sheet of exactly the view's size. image_ has to be set first, because the
// layout, the bars and the texts are all worked out from its rows and columns.
void frmDataGrid::reset() {
    image_ = GridImage{};
    image_.cols = kBoxCols;
    image_.rows = kBoxRows;
    image_.values.assign(static_cast<std::size_t>(kBoxes), 0.0f);
    top_ = left_ = 0;
    anchor_ = end_ = current_ = {};
    layoutGrid();
    setBars();
    fillGrid();
    highlightSelection();
}

void frmDataGrid::layoutGrid() {
    // The boxes and buttons of the view; an image smaller than the view
    // shows only its own rows and columns.
    for (int k = 0; k < kBoxes; ++k)
        txtField[k]->setVisible(k / kBoxCols < viewRows() && k % kBoxCols < viewCols());
    for (int i = 0; i < kBoxRows; ++i) cmdRow[i]->setVisible(i < viewRows());
    for (int i = 0; i < kBoxCols; ++i) cmdCol[i]->setVisible(i < viewCols());
}

// The bars show the current cell, not the corner of the view, so 100 rows give a range of 0 to 99.
// Signals are blocked because a change made here would otherwise call barMoved and could scroll
// the view.
void frmDataGrid::setBars() {
    const QSignalBlocker v(VScroll1), h(HScroll1);
    VScroll1->setRange(0, image_.rows - 1);
    HScroll1->setRange(0, image_.cols - 1);
    VScroll1->setValue(current_.row);
    HScroll1->setValue(current_.column);
}

void frmDataGrid::fillGrid() {
    for (int k = 0; k < kBoxes; ++k) {
        // isVisibleTo asks whether the box would show along with the dialog, so this also works in
        // the constructor, before the window is on screen.
        if (!txtField[k]->isVisibleTo(this)) continue;
        // Showing a value never stores it: only typing does (textEdited).
        txtField[k]->setText(fromBytes(cellText(cellOf(k))));
        // Makes a value longer than its box show its beginning.
        txtField[k]->setCursorPosition(0);
    }
    for (int i = 0; i < kBoxRows; ++i) cmdRow[i]->setText(QString::number(top_ + i));
    for (int i = 0; i < kBoxCols; ++i) cmdCol[i]->setText(QString::number(left_ + i));
    named_ = true;
}

// Colours by the cell behind each box, so it must run again after a scroll as well as after a
// change of selection.
void frmDataGrid::highlightSelection() {
    for (int k = 0; k < kBoxes; ++k) {
        QPalette p = txtField[k]->palette();
        p.setColor(QPalette::Base, inSelection(cellOf(k)) ? kSelected : QColor(Qt::white));
        txtField[k]->setPalette(p);
    }
}

// Makes a box the current one; it runs when the box gains focus. It leaves anchor_ and end_ alone,
// so focus by itself does not change the selection.
void frmDataGrid::selectCell(int box) {
    txtField[box]->selectAll();
    current_ = cellOf(box);
    setBars();
    // One box at a time is bold. A negative boldBox_ means that none is yet.
    if (boldBox_ >= 0 && boldBox_ != box) {
        QFont f = txtField[boldBox_]->font();
        f.setBold(false);
        txtField[boldBox_]->setFont(f);
    }
    QFont f = txtField[box]->font();
    f.setBold(true);
    txtField[box]->setFont(f);
    boldBox_ = box;
    txtValue->setText(txtField[box]->text());
}

// Makes a cell current and selects it alone. The view scrolls just far enough to show it: with 24
// rows and top_ 0, a move to row 30 gives top_ = 30 - 24 + 1 = 7.
void frmDataGrid::moveTo(GridCell cell, bool viewFollows) {
    const int oldTop = top_, oldLeft = left_;
    if (viewFollows) {
        if (cell.row < top_) top_ = cell.row;
        if (cell.row > top_ + viewRows() - 1) top_ = cell.row - viewRows() + 1;
        if (cell.column < left_) left_ = cell.column;
        if (cell.column > left_ + viewCols() - 1) left_ = cell.column - viewCols() + 1;
    }
    current_ = cell;
    // The boxes must hold their new texts before selectCell runs, since it copies the box's text
    // into txtValue.
    if (top_ != oldTop || left_ != oldLeft) fillGrid();
    setBars();
    anchor_ = end_ = cell;
    highlightSelection();
    const int box = boxOf(cell);
    if (box < 0) return;
    // A box that already has the focus gets no new FocusIn event, so selectCell is called directly
    // for it.
    if (txtField[box]->hasFocus())
        selectCell(box);  // the view scrolled under the box that keeps the focus
    else
        txtField[box]->setFocus();
}

// Returns true when the key was used for moving, so that the text box never sees it. Targets are
// held within the image, so an arrow at the edge stays on its cell.
bool frmDataGrid::cellKey(int box, QKeyEvent* key) {
    const GridCell at = cellOf(box);
    const int rows = image_.rows, cols = image_.cols;
    GridCell to = at;
    switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            to.row = std::min(rows - 1, at.row + 1);
            break;
        case Qt::Key_Up:
            to.row = std::max(0, at.row - 1);
            break;
        case Qt::Key_Right:
            to.column = std::min(cols - 1, at.column + 1);
            break;
        case Qt::Key_Left:
            to.column = std::max(0, at.column - 1);
            break;
        case Qt::Key_Home:
            // moveTo refills the boxes only if it scrolls the view itself. Cases that set top_ or
            // left_ beforehand have to call fillGrid themselves.
            top_ = left_ = 0;
            fillGrid();
            to = {0, 0};
            break;
        case Qt::Key_End:
            top_ = rows - viewRows();
            left_ = cols - viewCols();
            fillGrid();
            to = {rows - 1, cols - 1};
            break;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
            // The current cell moves with the view (the same box); held at
            // the end, it goes to the last (first) box row.
            const bool down = key->key() == Qt::Key_PageDown;
            // With 100 rows, a view of 24 and top_ 60, Page Down wants 84 but is held at 76, and
            // the cell goes to row 76 + 24 - 1 = 99. From top_ 10 it reaches 34, and the cell
            // moves down by 24.
            const int wanted = top_ + (down ? kBoxRows : -kBoxRows);
            const int held = down ? rows - viewRows() : 0;
            const bool atLimit = down ? wanted > held : wanted < held;
            const int newTop = atLimit ? held : wanted;
            to.row = atLimit ? (down ? newTop + viewRows() - 1 : newTop) : at.row + (newTop - top_);
            top_ = newTop;
            fillGrid();
            break;
        }
        default:
            // Any other key: the value box takes the box's text first.
            txtValue->setText(txtField[box]->text());
            return false;
    }
    moveTo(to);
    return true;
}

// Stores the text in all selected cells, in view or not. The bounds are cut to the image because a
// drag may leave end_ beyond its edges.
void frmDataGrid::giveValueToSelection() {
    const std::string text = textOf(txtValue);
    for (int r = std::max(0, std::min(anchor_.row, end_.row));
         r <= std::min(image_.rows - 1, std::max(anchor_.row, end_.row)); ++r)
        for (int c = std::max(0, std::min(anchor_.column, end_.column));
             c <= std::min(image_.cols - 1, std::max(anchor_.column, end_.column)); ++c)
            image_.edit(r, c, text);
    // The edits went into image_, so the boxes must be refilled to show them.
    fillGrid();
}

// A bar's value is a cell position, and the view scrolls just enough to include it: with 24 rows
// and top_ 0, a value of 30 gives top_ 7. The current cell and the selection stay as they are.
void frmDataGrid::barMoved() {
    if (!barsHandled_) return;
    const int v = VScroll1->value(), h = HScroll1->value();
    bool moved = false;
    if (v < top_) top_ = v, moved = true;
    if (v > top_ + viewRows() - 1) top_ = v - (viewRows() - 1), moved = true;
    if (h < left_) left_ = h, moved = true;
    if (h > left_ + viewCols() - 1) left_ = h - (viewCols() - 1), moved = true;
    if (moved) fillGrid();
    highlightSelection();
}

void frmDataGrid::openGridFile() {
    openImageFile(txtOpen);
}

// Returns true when the caller may discard the image: nothing changed, the user declined to save,
// or the save worked. Cancel and a failed save both return false, and callers then stop.
bool frmDataGrid::settleEdits() {
    if (!image_.open() || !image_.changed()) return true;
    const MessageAnswer a = host().message(
        MessageIcon::Question, kTitleWarning,
        "The values of " + image_.header.filename().string() + " have been changed. Save them?",
        MessageButtons::YesNoCancel, MessageAnswer::Cancel);
    if (a == MessageAnswer::Cancel) return false;
    if (a == MessageAnswer::Yes) return save();
    return true;
}

void frmDataGrid::openGridImage() {
    if (trimmed(textOf(txtOpen)).empty()) {
        refuse(kTitleErrorLowerHas, "It is necessary to enter an input image name.");
        return;
    }
    // The name and the file are tested before settleEdits, so a mistyped name does not bring up
    // the question about saving.
    const std::filesystem::path header = resolveName(textOf(txtOpen));
    if (!fileExists(header)) {
        refuse(kTitleError, kImageFileMissing);
        return;
    }
    if (!settleEdits()) return;
    // Read into a separate image and moved into image_ on success. After a failed read the grid
    // becomes the empty sheet; the earlier image is not kept.
    GridImage read;
    if (!readGridImage(header, read)) {
        reset();
        return;
    }
    image_ = std::move(read);
    top_ = left_ = 0;
    current_ = anchor_ = end_ = {};
    layoutGrid();
    setBars();
    fillGrid();
    highlightSelection();
    txtField[0]->setFocus();
    // Called even after setFocus, because no FocusIn comes if box 0 had the focus already. The new
    // value would then not reach txtValue.
    selectCell(0);
}

bool frmDataGrid::save() {
    // Row -1 means that no cell was reported. If saveGridImage fills in a cell, the view moves
    // there so that the user can correct it.
    GridCell bad{-1, -1};
    if (saveGridImage(image_, &bad)) return true;
    if (bad.row >= 0) moveTo(bad);
    return false;
}

void frmDataGrid::closeImage() {
    if (!settleEdits()) return;
    reset();
    txtOpen->clear();
    txtValue->clear();
}

// Returning true ends an event here; otherwise it goes on to ToolDialog and the control. Presses
// and moves in the text boxes are passed on, while those that select by row or column buttons are
// kept.
bool frmDataGrid::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Ignoring the event and returning true keeps the window open when the user cancels or the
    // save fails. The question is skipped while unloading() holds.
    if (type == QEvent::Close && watched == frameOf(this) && !unloading()) {
        if (!settleEdits()) {
            event->ignore();
            return true;
        }
    }
    for (int k = 0; k < kBoxes; ++k) {
        if (watched != txtField[k]) continue;
        if (type == QEvent::FocusIn) {
            selectCell(k);
        } else if (type == QEvent::KeyPress) {
            if (cellKey(k, static_cast<QKeyEvent*>(event))) return true;
        } else if (type == QEvent::MouseButtonPress &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A press starts a selection of one cell. Qt sends the moves that follow to the
            // pressed box until release, so press_ and later positions share that box's
            // coordinates even when the pointer is far outside it.
            anchor_ = end_ = cellOf(k);
            press_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            pressed_ = k;
            drag_ = Drag::Cells;
            highlightSelection();
        } else if (type == QEvent::MouseMove && drag_ == Drag::Cells && pressed_ == k) {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            const int w = txtField[k]->width(), h = txtField[k]->height();
            // Turns the distance from the press into cells: from column 3, a move of two and a
            // half box widths to the right gives floor(5.5) = 5. The result may lie outside the
            // image.
            end_.column = static_cast<int>(
                std::floor(anchor_.column + static_cast<double>(p.x() - press_.x()) / w));
            end_.row = static_cast<int>(
                std::floor(anchor_.row + static_cast<double>(p.y() - press_.y()) / h));
            // The view follows the end cell, never past the image's edges.
            const int lastLeft = image_.cols - viewCols(), lastTop = image_.rows - viewRows();
            bool moved = false;
            // After a scroll press_ shifts by one box width, so at the next move the same pointer
            // position gives a column one further on. Holding the pointer beyond the edge and
            // moving it slightly thus keeps the view going.
            if (end_.column < left_ && left_ > 0) {
                left_ = std::max(0, end_.column);
                press_.rx() += w;
                moved = true;
            } else if (end_.column > left_ + viewCols() - 1 && left_ < lastLeft) {
                left_ = std::min(lastLeft, end_.column - viewCols() + 1);
                press_.rx() -= w;
                moved = true;
            }
            if (end_.row < top_ && top_ > 0) {
                top_ = std::max(0, end_.row);
                press_.ry() += h;
                moved = true;
            } else if (end_.row > top_ + viewRows() - 1 && top_ < lastTop) {
                top_ = std::min(lastTop, end_.row - viewRows() + 1);
                press_.ry() -= h;
                moved = true;
            }
            if (moved) fillGrid();
            highlightSelection();
        } else if (type == QEvent::MouseButtonRelease && drag_ == Drag::Cells) {
            drag_ = Drag::None;
        }
        return ToolDialog::eventFilter(watched, event);
    }
    // One loop covers both sets of buttons: the column buttons come first, then the row buttons
    // with kBoxCols taken off the index.
    for (int i = 0; i < kBoxCols + kBoxRows; ++i) {
        const bool column = i < kBoxCols;
        QPushButton* button = column ? cmdCol[i] : cmdRow[i - kBoxCols];
        if (watched != button) continue;
        const int index = column ? i : i - kBoxCols;
        if (type == QEvent::MouseButtonPress) {
            // Selects the whole column or row of the image, including the cells out of view.
            if (column) {
                anchor_ = {0, left_ + index};
                end_ = {image_.rows - 1, left_ + index};
            } else {
                anchor_ = {top_ + index, 0};
                end_ = {top_ + index, image_.cols - 1};
            }
            drag_ = column ? Drag::Column : Drag::Row;
            highlightSelection();
            return true;
        }
        if (type == QEvent::MouseMove && drag_ != Drag::None) {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Positions count from the button's own edge, so 2.4 widths to the right adds 2 and
            // anything left of the button gives at least one less. A column drag changes just the
            // columns, and a row drag just the rows.
            if (column)
                end_.column = static_cast<int>(
                    std::floor(anchor_.column + static_cast<double>(p.x()) / button->width()));
            else
                end_.row = static_cast<int>(
                    std::floor(anchor_.row + static_cast<double>(p.y()) / button->height()));
            if (anchor_.row != end_.row || anchor_.column != end_.column) highlightSelection();
            return true;
        }
        if (type == QEvent::MouseButtonRelease && drag_ != Drag::None) {
            drag_ = Drag::None;
            // The first visible cell of the pressed column or row takes the focus and so becomes
            // current. The corners are saved and put back around this, so the whole selection
            // outlives the change of focus.
            const GridCell keep = anchor_, keepEnd = end_;
            const int box = column ? boxOf({top_, keep.column}) : boxOf({keep.row, left_});
            if (box >= 0) txtField[box]->setFocus();
            anchor_ = keep;
            end_ = keepEnd;
            highlightSelection();
            return true;
        }
        break;
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
