#pragma once
// frmSelectiveDepRemoval: "Selective Depression Removal". One button runs
// two stages: "Continue" fills the DEM once in memory and lists its
// depressions in the table on the right, marked by the fill-status filters;
// "OK" then writes a DEM in which only the depressions marked "Yes" are
// filled. Cancel in the second stage goes back to the first (the table
// stays); in the first it closes the dialog. The table can be edited,
// filtered again, sorted and copied to the clipboard in between.

#include <array>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "conditioning/depression_grid.h"
#include "conditioning/run_selective_removal.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmSelectiveDepRemoval : public ToolDialog {
    Q_OBJECT
  public:
    frmSelectiveDepRemoval();

    // What the boxes hold, as the run procedures take it.
    SelectiveRemovalOptions options() const;
    // The filter boxes as the evaluation reads them.
    FilterRows filterRows() const;

    // OK ("Continue" or "OK"): the first stage, or the second once the
    // table is ready. Inert while a stage runs.
    void selectiveFill();
    // Cancel: back to the first stage when the table is ready, else closes.
    void cancel();
    // "Update Fill Status", and Enter in a value box.
    void updateFilters();
    // The sort buttons, by the column the sort box names.
    void sortRows(bool descending);
    // "Copy": the whole table on the clipboard, then all of it selected.
    void copyTable();

    const SelectiveRemovalState& state() const { return state_; }
    SelectiveRemovalState& state() { return state_; }

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpen2;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QLabel* Label2;                      // "Fill a depression if:"
    QLabel* Label3;                      // the note on sequential filters
    std::array<QComboBox*, 6> Combo1{};  // attributes 0..4, the sort box 5
    std::array<QComboBox*, 4> Combo2{};  // joins
    std::array<QComboBox*, 5> Combo3{};  // operators
    std::array<QLineEdit*, 5> txtFilterVal{};
    QPushButton* cmdUpdateFilter;
    QPushButton* cmdSortAscending;
    QPushButton* cmdSortDescending;
    QLabel* Label4;  // "Sort based on:"
    QPushButton* cmdCopy;
    DepressionGrid* grid;
    QPushButton* cmdOK;
    QPushButton* Command1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildFilters();
    void joinChosen(int j);
    void setStageControlsEnabled(bool enabled);
    void firstStage();
    void secondStage();

    SelectiveRemovalState state_;
    bool loadingFilters_ = true;
};

}  // namespace kuv::gui
