#pragma once
// frmRemoveDeps: "Remove Topographic Depressions", the fill dialog. The user
// names an input and an output DEM, picks the elevation unit, the filling
// method and whether flats get drainage; OK (or Enter in the output box)
// runs runFill. The menu opens one shared instance of it; other tools fill
// through runFillWorker and never use this window.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "conditioning/run_fill_worker.h"
#include "dialogs/ToolDialog.h"

namespace kuv::gui {

class frmRemoveDeps : public ToolDialog {
    Q_OBJECT
  public:
    frmRemoveDeps();

    // What the controls hold, as the run procedure takes it.
    FillOptions options() const;

    // OK: validates and fills. Hidden while it runs and closed afterwards
    // unless "Keep dialog boxes open" is on; a refused run leaves the dialog
    // as it was. Does nothing while a run is in progress.
    void doYourThing();
    // "...": the file dialog, whose answer goes into txtDEM.
    void OpenFile();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QRadioButton* optMeters;
    QRadioButton* optDec;
    QRadioButton* optCent;
    QRadioButton* optFeet;
    QGroupBox* Frame4;
    QLabel* Label4;
    QRadioButton* optPlanchon;
    QRadioButton* optJenson;
    QCheckBox* chkFlats;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    UnitOptions units_;
};

}  // namespace kuv::gui
