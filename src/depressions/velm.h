#pragma once
// Velm: "Depression Morphometrics and Connectivity". The user names a DEM,
// picks its elevation unit and whether single-cell pits are removed first;
// OK runs runDepressionMorphometrics. The menu opens one shared instance.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "depressions/run_morphometrics.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class Velm : public ToolDialog {
    Q_OBJECT
  public:
    Velm();

    // What the controls hold, as the run procedure takes it.
    DepressionMorphometricsOptions options() const;

    // OK: validates and runs. Hidden while it runs and closed afterwards
    // unless "Keep dialog boxes open" is on; a refused run leaves the dialog
    // as it was. Does nothing while a run is in progress.
    void doYourThing();
    // "..." and a double-click in txtDEM: the file dialog, whose answer goes
    // into txtDEM.
    void OpenFile();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QLabel* Label1;
    QRadioButton* optMeters;
    QRadioButton* optDec;
    QRadioButton* optCent;
    QRadioButton* optFeet;
    QCheckBox* checkPitFill;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    UnitOptions units_;
};

}  // namespace kuv::gui
