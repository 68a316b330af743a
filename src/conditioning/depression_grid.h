#pragma once
// DepressionGrid: the window of 17 rows × 8 columns over the depression
// table of selective depression removal. A fixed set of 136 cells, 17 row
// buttons and 8 column buttons shows the part of the table at (topRow,
// leftCol); scrolling rewrites the cells from the table. The scroll bars
// mark the current row and column and move the window only when their
// value passes its edge. The user's edits in a cell, and Enter in the value
// box, store text into the table; what the grid writes into its cells to
// show the table stores nothing, so viewing never changes the table.

#include <array>

#include <QWidget>

#include "conditioning/selective_removal.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace kuv::gui {

class DepressionGrid : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kVisibleRows = 17;
    static constexpr int kVisibleCols = 8;
    static constexpr int kCells = kVisibleRows * kVisibleCols;
    // The grid's own origin in its dialog, in twips: the controls' places
    // below are given in the dialog's twips.
    static constexpr int kLeft = 4200;
    static constexpr int kTop = 90;

    // The grid over `table`, laid out in `dialog` (its parent).
    DepressionGrid(DepressionTable* table, QWidget* dialog);

    // The table the grid shows (owned by the dialog); the view is not reset.
    void setTable(DepressionTable* table);
    DepressionTable* table() const { return table_; }
    int tableRows() const;

    // Writes the window of the table into the cells by the display rule and
    // renumbers the row buttons. Stores nothing into the table.
    void fillGrid();
    // Paints the cells of the selection in the selection colour, the others
    // white.
    void highlightSelection();
    // The window back at the table's first row, the bars' range the table's
    // rows (and, with `columns`, its columns), the selection collapsed onto
    // the first entry and the focus in the first cell.
    void resetView(bool columns = false);
    // The whole table selected.
    void selectAll();
    // Makes cell k the current cell (the cell's focus handler).
    void selectCell(int k);

    int topRow() const { return topRow_; }
    int leftCol() const { return leftCol_; }
    int currentCell() const { return current_; }
    int anchorRow() const { return anchorRow_; }
    int anchorCol() const { return anchorCol_; }
    int selEndRow() const { return selEndRow_; }
    int selEndCol() const { return selEndCol_; }

    std::array<QLineEdit*, kCells> txtField{};
    std::array<QPushButton*, kVisibleRows> cmdRow{};
    std::array<QPushButton*, kVisibleCols> cmdCol{};
    QScrollBar* VScroll1 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QPushButton* cmdCorner = nullptr;
    QLabel* lblValue = nullptr;
    QLineEdit* txtValue = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int cellIndex(QObject* o) const;
    int rowButtonIndex(QObject* o) const;
    int colButtonIndex(QObject* o) const;
    int maxTopRow() const;
    int maxLeftCol() const;
    bool cellKey(int k, int key);
    void cellPress(int k, QPoint pos);
    void cellMove(QPoint pos);
    void headerPress(bool row, int i);
    void headerMove(bool row, QPoint pos);
    void headerRelease(bool row);
    void cellEdited(int k, const QString& text);
    void storeValue();
    void setBarsSilently(int row, int col);
    void verticalChanged(int v);
    void horizontalChanged(int v);
    void paintCell(int k, bool selected);
    void setBoldCell(int k);

    DepressionTable* table_;
    int topRow_ = 0;
    int leftCol_ = 0;
    int anchorRow_ = 0, anchorCol_ = 0, selEndRow_ = 0, selEndCol_ = 0;
    int current_ = -1;
    bool dragging_ = false;
    int pressX_ = 0, pressY_ = 0;  // twips, in the pressed cell
    bool scrollEventsOn_ = true;
    // The colour each cell was last painted in: -1 unknown, 0 white, 1 selected.
    std::array<signed char, kCells> painted_{};
};

}  // namespace kuv::gui
