#pragma once
// frmDataGrid: "Data Grid", the Change Pixel Values editor. The user opens
// one image, reads its values in a view of 24 rows by 14 columns of boxes,
// selects a cell or a block with the mouse or the keyboard, changes values
// by typing into a box or by giving the value box's text to the selection,
// and saves them into the same image pair. A new window per menu click,
// maximised whenever it is activated.

#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QScrollBar>

#include "analysis/grid_image_file.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmDataGrid : public ToolDialog {
    Q_OBJECT
  public:
    frmDataGrid();

    static constexpr int kBoxRows = 24;
    static constexpr int kBoxCols = 14;

    // The procedures of the editor.
    void layoutGrid();
    void openGridFile();
    void openGridImage();
    void fillGrid();
    void highlightSelection();
    void selectCell(int box);
    // Save: refuses an entry that is no number (the view moves to it).
    bool save();
    // Close: the editor without an image; edits not saved are asked about.
    void closeImage();

    // The matrix cell box `box` shows, and the box showing a cell (-1 when
    // it is not in view).
    GridCell cellOf(int box) const;
    int boxOf(GridCell cell) const;
    const GridImage& image() const { return image_; }
    int topRow() const { return top_; }
    int leftColumn() const { return left_; }
    GridCell anchor() const { return anchor_; }
    GridCell end() const { return end_; }
    bool inSelection(GridCell cell) const;
    // What the box of a cell shows.
    std::string cellText(GridCell cell) const;

    QLabel* Label3;
    QLineEdit* txtValue;
    QLineEdit* txtOpen;
    QPushButton* cmdOpenFile;
    QPushButton* cmdOpen;
    QPushButton* cmdSave;
    QPushButton* cmdClose;
    QPushButton* cmdCol[kBoxCols];
    QPushButton* cmdRow[kBoxRows];
    QLineEdit* txtField[kBoxRows * kBoxCols];
    QScrollBar* VScroll1;
    QScrollBar* HScroll1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Drag { None, Cells, Column, Row };
    int viewRows() const;
    int viewCols() const;
    // Asks whether edits not saved are to be saved: true to go on (saved or
    // discarded), false to keep the editor as it is.
    bool settleEdits();
    void reset();
    void setBars();
    // Makes `cell` current: the view follows it, the bars show it, the
    // selection becomes it, and its box takes the focus.
    void moveTo(GridCell cell, bool viewFollows = true);
    bool cellKey(int box, QKeyEvent* key);
    void giveValueToSelection();
    void barMoved();

    GridImage image_;
    bool named_ = false;  // the column buttons show numbers once filled
    int top_ = 0, left_ = 0;
    GridCell anchor_, end_, current_;
    Drag drag_ = Drag::None;
    QPoint press_;
    int pressed_ = -1;
    int boldBox_ = -1;
    bool barsHandled_ = false;
};

}  // namespace kuv::gui
