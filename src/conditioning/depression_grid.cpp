/*
 * Shows a window of line edits onto a larger table and lets the user edit single cells or fill a
 * selected block with one value. topRow_ and leftCol_ map a window cell k to its table cell, while
 * the selection (anchor and end) is kept in table coordinates and so survives scrolling. The event
 * filter receives the keys, mouse and focus of the cells and headings and turns them into moves of
 * the window, the selection and the current cell. After the window moves, fillGrid() must run
 * before highlightSelection() or selectCell(), so that texts and colours belong to the same rows.
 */
#include "conditioning/depression_grid.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

namespace {

// The cell size in twips, which the drag measures in.
constexpr int kCellWidth = 975;
constexpr int kCellHeight = 360;
constexpr int kPitchX = 960;  // cells overlap by 15 twips
constexpr int kPitchY = 345;
constexpr int kFirstCellLeft = 4800;
constexpr int kFirstCellTop = 780;
constexpr int kBarThickness = 255;
// Where a ninth column would start: 4800 + 8 * 960 = 12480.
constexpr int kVBarLeft = 12480;
// The bottom edge of a seventeenth row: 780 + 16 * 345 + 360 = 6660.
constexpr int kHBarTop = 6660;

const QColor kSelected(200, 220, 255);

// Floor division for twips that may be negative.
int floorDiv(int a, int b) {
    // Integer division rounds towards zero, so -100 / 360 gives 0; the correction makes it -1, the
    // cell before. Without it a drag just above or left of its starting cell would count as still
    // inside it.
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

template <class W>
W* placeInGrid(W* w, const std::string& name, int left, int top, int width, int height) {
    // Positions are given in the dialog's twips, but the parent is this widget, so its own origin
    // is taken off.
    return ToolDialog::place(w, name.c_str(), left - DepressionGrid::kLeft,
                             top - DepressionGrid::kTop, width, height);
}

}  // namespace

DepressionGrid::DepressionGrid(DepressionTable* table, QWidget* dialog)
    : QWidget(dialog), table_(table) {
    setObjectName("DepressionGrid");
    setGeometry(twips(kLeft), twips(kTop), twips(kVBarLeft + kBarThickness - kLeft),
                twips(kHBarTop + kBarThickness - kTop));
    lblValue = placeInGrid(new QLabel("Value:", this), "Label1", 4800, 120, 615, 255);
    txtValue = placeInGrid(new QLineEdit(this), "txtValue", 5400, 90, 1335, 300);
    txtValue->setAlignment(Qt::AlignRight);
    txtValue->installEventFilter(this);
    connect(txtValue, &QLineEdit::returnPressed, this, [this] { storeValue(); });

    for (int j = 0; j < kVisibleCols; ++j) {
        cmdCol[static_cast<std::size_t>(j)] =
            placeInGrid(new QPushButton(kDepressionColumns[j], this), "cmdCol_" + std::to_string(j),
                        kFirstCellLeft + j * kPitchX, 540, kCellWidth, 255);
        // A heading must not take the focus from the cells; headerRelease() hands it to a cell
        // itself.
        cmdCol[static_cast<std::size_t>(j)]->setFocusPolicy(Qt::NoFocus);
        cmdCol[static_cast<std::size_t>(j)]->installEventFilter(this);
    }
    for (int i = 0; i < kVisibleRows; ++i) {
        QPushButton* b =
            placeInGrid(new QPushButton(QString::number(i), this), "cmdRow_" + std::to_string(i),
                        4200, kFirstCellTop + i * kPitchY, 600, kCellHeight);
        b->setFocusPolicy(Qt::NoFocus);
        b->installEventFilter(this);
        cmdRow[static_cast<std::size_t>(i)] = b;
    }
    for (int k = 0; k < kCells; ++k) {
        QLineEdit* cell =
            placeInGrid(new QLineEdit(this), "txtField_" + std::to_string(k),
                        kFirstCellLeft + (k % kVisibleCols) * kPitchX,
                        kFirstCellTop + (k / kVisibleCols) * kPitchY, kCellWidth, kCellHeight);
        cell->setAlignment(Qt::AlignRight);
        cell->installEventFilter(this);
        // Only the user's edits (typed, pasted, cut) reach the table.
        connect(cell, &QLineEdit::textEdited, this,
                [this, k](const QString& text) { cellEdited(k, text); });
        txtField[static_cast<std::size_t>(k)] = cell;
    }
    VScroll1 = placeInGrid(new QScrollBar(Qt::Vertical, this), "VScroll1", kVBarLeft, kFirstCellTop,
                           kBarThickness, 17 * kCellHeight - (17 * 15 - 1));
    HScroll1 = placeInGrid(new QScrollBar(Qt::Horizontal, this), "HScroll1", kFirstCellLeft,
                           kHBarTop, 8 * kCellWidth - (8 * 15 - 1), kBarThickness);
    for (QScrollBar* bar : {VScroll1, HScroll1}) {
        bar->setSingleStep(1);
        bar->setPageStep(1);
        // A dragged thumb acts when it is released.
        bar->setTracking(false);
        bar->setFocusPolicy(Qt::NoFocus);
    }
    // The bars stand for the current cell's row and column, not for the window's first ones, so
    // their ranges count cells.
    VScroll1->setRange(0, kVisibleRows - 1);
    HScroll1->setRange(0, kVisibleCols - 1);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { verticalChanged(v); });
    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) { horizontalChanged(v); });
    cmdCorner = placeInGrid(new QPushButton(this), "cmdCorner", kVBarLeft, kHBarTop, kBarThickness,
                            kBarThickness);
    cmdCorner->setEnabled(false);
    // -1 matches neither painted state, so the first highlightSelection() sets the colour of every
    // cell.
    painted_.fill(-1);
    fillGrid();
    highlightSelection();
}

// Only swaps the table: texts, scroll range and selection stay as they were until resetView() is
// called.
void DepressionGrid::setTable(DepressionTable* table) {
    table_ = table;
}

// No table counts as zero rows, which makes fillGrid() blank the window and leave it read-only.
int DepressionGrid::tableRows() const {
    return table_ ? static_cast<int>(table_->rowCount()) : 0;
}

// The last row the window may start at. With 17 visible rows a table of 40 gives 23, and a table
// of 5 gives 0, so a short table does not scroll.
int DepressionGrid::maxTopRow() const {
    return std::max(0, tableRows() - kVisibleRows);
}

int DepressionGrid::maxLeftCol() const {
    return 0;  // 8 table columns in a window of 8
}

void DepressionGrid::fillGrid() {
    const int rows = tableRows();
    for (int c = 0; c < kVisibleCols; ++c) {
        for (int r = 0; r < kVisibleRows; ++r) {
            QLineEdit* cell = txtField[static_cast<std::size_t>(r * kVisibleCols + c)];
            const int row = topRow_ + r, col = leftCol_ + c;
            // Window rows past the table's end show nothing and take no typing.
            const bool inTable = row < rows && col < 8;
            const QString text =
                inTable ? fromBytes(displayText(table_->rows[static_cast<std::size_t>(row)]
                                                            [static_cast<std::size_t>(col)]))
                        : QString();
            // setText() would drop the cell's cursor position, selection and undo history, so
            // equal text is left alone. It does not emit textEdited, so filling the window never
            // writes back to the table.
            if (cell->text() != text) cell->setText(text);
            // Equal flags mean the wrong state, since a cell is to be read-only exactly when it
            // lies outside the table.
            if (cell->isReadOnly() == inTable) cell->setReadOnly(!inTable);
        }
    }
    for (int i = 0; i < kVisibleRows; ++i) {
        const QString caption = QString::number(topRow_ + i);
        QPushButton* b = cmdRow[static_cast<std::size_t>(i)];
        if (b->text() != caption) b->setText(caption);
    }
}

// The last painted state is remembered per cell, so a drag changes the palettes of just those
// cells that enter or leave the selection.
void DepressionGrid::paintCell(int k, bool selected) {
    signed char& state = painted_[static_cast<std::size_t>(k)];
    const signed char wanted = selected ? 1 : 0;
    if (state == wanted) return;
    state = wanted;
    QLineEdit* cell = txtField[static_cast<std::size_t>(k)];
    QPalette p = cell->palette();
    p.setColor(QPalette::Base, selected ? kSelected : QColor(Qt::white));
    cell->setPalette(p);
}

// The end may lie before the anchor, so both are sorted first. Window rows past the table's end
// stay white even when the selection reaches over them.
void DepressionGrid::highlightSelection() {
    const int r0 = std::min(anchorRow_, selEndRow_), r1 = std::max(anchorRow_, selEndRow_);
    const int c0 = std::min(anchorCol_, selEndCol_), c1 = std::max(anchorCol_, selEndCol_);
    const int rows = tableRows();
    for (int k = 0; k < kCells; ++k) {
        const int row = topRow_ + k / kVisibleCols, col = leftCol_ + k % kVisibleCols;
        paintCell(k, row < rows && row >= r0 && row <= r1 && col >= c0 && col <= c1);
    }
}

// setValue() emits valueChanged at once; with the flag off the handlers ignore it, so placing the
// bars cannot scroll the window in turn.
void DepressionGrid::setBarsSilently(int row, int col) {
    scrollEventsOn_ = false;
    VScroll1->setValue(row);
    HScroll1->setValue(col);
    scrollEventsOn_ = true;
}

// current_ is a window index, not a table cell: after scrolling, the bold font stays at the same
// place in the window. A negative value means no cell is bold yet.
void DepressionGrid::setBoldCell(int k) {
    if (current_ == k) return;
    if (current_ >= 0) {
        QLineEdit* old = txtField[static_cast<std::size_t>(current_)];
        QFont f = old->font();
        f.setBold(false);
        old->setFont(f);
    }
    QLineEdit* cell = txtField[static_cast<std::size_t>(k)];
    QFont f = cell->font();
    f.setBold(true);
    cell->setFont(f);
    current_ = k;
}

// Makes a window cell current without changing the selected block, which is why headerRelease()
// can use it and keep a whole row or column selected. With 8 columns, k = 19 and topRow_ = 5 put
// the bars at row 5 + 2 = 7 and column leftCol_ + 3.
void DepressionGrid::selectCell(int k) {
    QLineEdit* cell = txtField[static_cast<std::size_t>(k)];
    cell->selectAll();
    setBarsSilently(topRow_ + k / kVisibleCols, leftCol_ + k % kVisibleCols);
    setBoldCell(k);
    txtValue->setText(cell->text());
}

void DepressionGrid::resetView(bool columns) {
    topRow_ = leftCol_ = 0;
    // Lowering a maximum can pull the bar's value down and emit valueChanged, which must not
    // scroll while the view is being reset.
    scrollEventsOn_ = false;
    VScroll1->setMaximum(std::max(0, tableRows() - 1));
    if (columns) HScroll1->setMaximum(7);
    scrollEventsOn_ = true;
    fillGrid();
    anchorRow_ = anchorCol_ = selEndRow_ = selEndCol_ = 0;
    highlightSelection();
    QLineEdit* first = txtField[0];
    // When the focus arrives, the event filter's FocusIn branch calls selectCell(); the test below
    // covers the case where it does not.
    first->setFocus();
    // A dialog that is not the active window gets the focus later; the
    // first cell is current already.
    if (!first->hasFocus()) selectCell(0);
}

void DepressionGrid::selectAll() {
    anchorRow_ = anchorCol_ = 0;
    // An empty table gives -1 here. highlightSelection() then finds no row to colour, and the loop
    // in storeValue() runs from 0 to -1, that is, not at all.
    selEndRow_ = tableRows() - 1;
    selEndCol_ = 7;
    highlightSelection();
}

void DepressionGrid::cellEdited(int k, const QString& text) {
    // With 8 columns, k = 10 is the second window row and third column: topRow_ + 1, leftCol_ + 2.
    const int row = topRow_ + k / kVisibleCols, col = leftCol_ + k % kVisibleCols;
    if (!table_ || row >= tableRows() || col >= 8) return;
    table_->rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = toBytes(text);
}

// Writes the value box's text to the whole selected block, including rows scrolled out of view.
// The limits are clamped because a drag can leave the selection's end outside the table: anchor 3
// and end 9 in a table of 6 rows fill rows 3 to 5.
void DepressionGrid::storeValue() {
    if (!table_) return;
    const std::string text = toBytes(txtValue->text());
    const int r0 = std::max(0, std::min(anchorRow_, selEndRow_));
    const int r1 = std::min(tableRows() - 1, std::max(anchorRow_, selEndRow_));
    const int c0 = std::max(0, std::min(anchorCol_, selEndCol_));
    const int c1 = std::min(7, std::max(anchorCol_, selEndCol_));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            table_->rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = text;
    fillGrid();
}

// Handles a key pressed in window cell k. A navigation key moves the current cell inside the
// window, or scrolls the window when the cell is already at its edge, and returns true so that the
// line edit never sees it. Other keys return false and go on to the line edit as typing.
bool DepressionGrid::cellKey(int k, int key) {
    const int r = k / kVisibleCols, c = k % kVisibleCols;
    int target = k;
    switch (key) {
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (r < kVisibleRows - 1)
                target = k + kVisibleCols;
            else
                topRow_ = std::min(topRow_ + 1, maxTopRow());
            break;
        case Qt::Key_Up:
            if (r > 0)
                target = k - kVisibleCols;
            else if (topRow_ > 0)
                --topRow_;
            break;
        case Qt::Key_Right:
            if (c < kVisibleCols - 1)
                target = k + 1;
            else
                leftCol_ = std::min(leftCol_ + 1, maxLeftCol());
            break;
        case Qt::Key_Left:
            if (c > 0)
                target = k - 1;
            else if (leftCol_ > 0)
                --leftCol_;
            break;
        case Qt::Key_Home:
            topRow_ = leftCol_ = 0;
            target = 0;
            break;
        case Qt::Key_End:
            topRow_ = maxTopRow();
            leftCol_ = maxLeftCol();
            target = kCells - 1;
            break;
        case Qt::Key_PageDown:
            // A full page keeps the cell's place in the window. If the page would pass the end,
            // the window stops at its last position and the cell goes to the bottom row in the
            // same column: with 40 rows, 17 visible and topRow_ 10, 27 exceeds 23, so the window
            // starts at 23 and the cell is row 39.
            topRow_ += kVisibleRows;
            if (topRow_ > maxTopRow()) {
                topRow_ = maxTopRow();
                target = (kVisibleRows - 1) * kVisibleCols + c;
            }
            break;
        case Qt::Key_PageUp:
            topRow_ -= kVisibleRows;
            if (topRow_ < 0) {
                topRow_ = 0;
                target = c;
            }
            break;
        default:
            // The value box shows the cell's text from before the key.
            txtValue->setText(txtField[static_cast<std::size_t>(k)]->text());
            return false;
    }
    // Must come before selectCell(), which copies the cell's text into the value box.
    fillGrid();
    if (target != k) {
        QLineEdit* cell = txtField[static_cast<std::size_t>(target)];
        cell->setFocus();
        if (!cell->hasFocus()) selectCell(target);
    }
    // A key move reduces the selection to the single cell reached. The bars are set here as well
    // because a move that only scrolls changes no focus and so does not pass through selectCell().
    const int row = topRow_ + target / kVisibleCols, col = leftCol_ + target % kVisibleCols;
    anchorRow_ = selEndRow_ = row;
    anchorCol_ = selEndCol_ = col;
    highlightSelection();
    setBarsSilently(row, col);
    return true;
}

void DepressionGrid::cellPress(int k, QPoint pos) {
    anchorRow_ = selEndRow_ = topRow_ + k / kVisibleCols;
    anchorCol_ = selEndCol_ = leftCol_ + k % kVisibleCols;
    // Kept in twips relative to the pressed cell, the same origin that cellMove() gets its
    // positions in, as Qt sends a drag's moves to the widget that was pressed.
    pressX_ = pos.x() * kTwipsPerPixel;
    pressY_ = pos.y() * kTwipsPerPixel;
    highlightSelection();
    dragging_ = true;
}

void DepressionGrid::cellMove(QPoint pos) {
    const int x = pos.x() * kTwipsPerPixel, y = pos.y() * kTwipsPerPixel;
    // Whole cells between press and pointer: pressed at 200 twips, a pointer at 1200 gives 1000 /
    // 975 = 1 column to the right, and one at -100 gives -300 / 975, floored to -1.
    selEndCol_ = anchorCol_ + floorDiv(x - pressX_, kCellWidth);
    selEndRow_ = anchorRow_ + floorDiv(y - pressY_, kCellHeight);
    bool moved = false;
    if (selEndCol_ < leftCol_) {
        leftCol_ = selEndCol_;
        // Moving the press point along with the window makes the next mouse move reach one cell
        // further, so a drag held outside keeps scrolling. For rows: at 100 twips above the press
        // point with anchor and topRow_ 5, the end is 4; after the shift of 360, -460 / 360 floors
        // to -2 and the end is 3. At the table's edge the shift is taken back, so the end stops
        // running away.
        pressX_ += kCellWidth;
        if (leftCol_ < 0) {
            leftCol_ = 0;
            pressX_ -= kCellWidth;
        }
        moved = true;
    }
    if (selEndCol_ > leftCol_ + kVisibleCols - 1) {
        leftCol_ = selEndCol_ - (kVisibleCols - 1);
        pressX_ -= kCellWidth;
        if (leftCol_ > maxLeftCol()) {
            leftCol_ = maxLeftCol();
            pressX_ += kCellWidth;
        }
        moved = true;
    }
    if (selEndRow_ < topRow_) {
        topRow_ = selEndRow_;
        pressY_ += kCellHeight;
        if (topRow_ < 0) {
            topRow_ = 0;
            pressY_ -= kCellHeight;
        }
        moved = true;
    }
    if (selEndRow_ > topRow_ + kVisibleRows - 1) {
        topRow_ = selEndRow_ - (kVisibleRows - 1);
        pressY_ -= kCellHeight;
        if (topRow_ > maxTopRow()) {
            topRow_ = maxTopRow();
            pressY_ += kCellHeight;
        }
        moved = true;
    }
    if (moved) fillGrid();
    highlightSelection();
}

// Selects a whole table row, or a whole column down to the table's last row, visible or not. The
// anchor is set to the pressed heading so that headerMove() can extend from it.
void DepressionGrid::headerPress(bool row, int i) {
    if (row) {
        anchorRow_ = selEndRow_ = topRow_ + i;
        anchorCol_ = 0;
        selEndCol_ = 7;
    } else {
        anchorCol_ = selEndCol_ = leftCol_ + i;
        anchorRow_ = 0;
        selEndRow_ = tableRows() - 1;
    }
    highlightSelection();
    dragging_ = true;
}

void DepressionGrid::headerMove(bool row, QPoint pos) {
    if (row)
        selEndRow_ = floorDiv(anchorRow_ * kCellHeight + pos.y() * kTwipsPerPixel, kCellHeight);
    else
        selEndCol_ = floorDiv(anchorCol_ * kCellWidth + pos.x() * kTwipsPerPixel, kCellWidth);
    if (anchorRow_ != selEndRow_ || anchorCol_ != selEndCol_) highlightSelection();
}

void DepressionGrid::headerRelease(bool row) {
    dragging_ = false;
    // The first window cell of the row, or the top window cell of the column, where the drag
    // began. The check below drops an index outside the window.
    const int k = row ? (anchorRow_ - topRow_) * kVisibleCols : anchorCol_ - leftCol_;
    if (k < 0 || k >= kCells) return;
    QLineEdit* cell = txtField[static_cast<std::size_t>(k)];
    cell->setFocus();
    if (!cell->hasFocus()) selectCell(k);
}

// v is the row the bar points at, so the window moves only when that row is outside it, and just
// far enough to show it: with 17 visible rows and topRow_ 0, v = 20 gives 20 - 16 = 4, which puts
// row 20 at the bottom.
void DepressionGrid::verticalChanged(int v) {
    if (!scrollEventsOn_) return;
    if (v < topRow_) {
        topRow_ = v;
        fillGrid();
    } else if (v > topRow_ + kVisibleRows - 1) {
        topRow_ = std::min(v - (kVisibleRows - 1), maxTopRow());
        fillGrid();
    }
    highlightSelection();
}

void DepressionGrid::horizontalChanged(int v) {
    if (!scrollEventsOn_) return;
    if (v < leftCol_) {
        leftCol_ = v;
        fillGrid();
    } else if (v > leftCol_ + kVisibleCols - 1) {
        leftCol_ = std::min(v - (kVisibleCols - 1), maxLeftCol());
        fillGrid();
    }
    highlightSelection();
}

// Finds a watched object by its address; -1 tells eventFilter() to try the headings next.
int DepressionGrid::cellIndex(QObject* o) const {
    for (int k = 0; k < kCells; ++k)
        if (txtField[static_cast<std::size_t>(k)] == o) return k;
    return -1;
}

int DepressionGrid::rowButtonIndex(QObject* o) const {
    for (int i = 0; i < kVisibleRows; ++i)
        if (cmdRow[static_cast<std::size_t>(i)] == o) return i;
    return -1;
}

int DepressionGrid::colButtonIndex(QObject* o) const {
    for (int j = 0; j < kVisibleCols; ++j)
        if (cmdCol[static_cast<std::size_t>(j)] == o) return j;
    return -1;
}

bool DepressionGrid::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == txtValue) {
        // Deferred until the event loop runs again, because the mouse click that brings the focus
        // would otherwise clear the selection as the line edit handles it.
        if (type == QEvent::FocusIn) QTimer::singleShot(0, txtValue, &QLineEdit::selectAll);
        return QWidget::eventFilter(watched, event);
    }
    if (const int k = cellIndex(watched); k >= 0) {
        switch (type) {
            case QEvent::FocusIn:
                selectCell(k);
                break;
            case QEvent::KeyPress:
                // The result decides whether the line edit still gets the key. The mouse cases
                // below break instead, so the line edit also handles its clicks and moves.
                return cellKey(k, static_cast<QKeyEvent*>(event)->key());
            case QEvent::MouseButtonPress: {
                auto* m = static_cast<QMouseEvent*>(event);
                if (m->button() == Qt::LeftButton) cellPress(k, m->position().toPoint());
                break;
            }
            case QEvent::MouseMove:
                // Moves count only after a left press in a cell or a press on a heading has set
                // dragging_.
                if (dragging_) cellMove(static_cast<QMouseEvent*>(event)->position().toPoint());
                break;
            case QEvent::MouseButtonRelease:
                dragging_ = false;
                break;
            default:
                break;
        }
        return QWidget::eventFilter(watched, event);
    }
    const int i = rowButtonIndex(watched), j = colButtonIndex(watched);
    if (i >= 0 || j >= 0) {
        const bool row = i >= 0;
        switch (type) {
            case QEvent::MouseButtonPress:
                headerPress(row, row ? i : j);
                break;
            case QEvent::MouseMove:
                if (dragging_)
                    headerMove(row, static_cast<QMouseEvent*>(event)->position().toPoint());
                break;
            case QEvent::MouseButtonRelease:
                if (dragging_) headerRelease(row);
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kuv::gui
