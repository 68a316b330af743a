#pragma once
// frmEnforceFlats: "Enforce Flat Area Drainage". The user names a DEM and an
// output and may change the increment, which the dialog suggests from the
// DEM's header maximum whenever the focus leaves the DEM box or its "..."
// button for another control; OK (or Enter in either name box) runs
// enforceFlatDrainage. A new instance for every use of the menu item; the
// breaching tools drain flats through flatDrainageWorker instead.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "conditioning/flat_drainage.h"
#include "conditioning/run_flat_drainage.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmEnforceFlats : public ToolDialog {
    Q_OBJECT
  public:
    frmEnforceFlats();

    FlatDrainageOptions options() const;

    // OK: validates and drains the flats. Hidden while it runs and closed
    // afterwards unless "Keep dialog boxes open" is on; a refused run leaves
    // the dialog as it was. Does nothing while a run is in progress.
    void doYourThing();
    // "...": the file dialog, whose answer goes into txtDEM (the focus then
    // rests on "..." again, so leaving it suggests the increment).
    void OpenFile();
    // The increment suggestion for the DEM box's name: written into
    // txtIncrement when the DEM exists (nothing for an empty box, a message
    // for a missing DEM).
    void suggestIncrement();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QRadioButton* optJandD;
    QRadioButton* optGandM;
    QLabel* Label1;
    QLineEdit* txtIncrement;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void openFileFrom(QWidget* asking);
};

}  // namespace kuv::gui
