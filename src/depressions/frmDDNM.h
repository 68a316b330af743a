#pragma once
// frmDDNM: "Dynamic Drainage Network Modeller". The user names a DEM and
// the depression information file a morphometrics run wrote for it, a
// cumulative runoff depth, an optional outlet depression, the flow
// algorithm, the elevation unit, the outputs and options; OK runs
// runDrainageNetworkModeller. The menu opens one shared instance.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "depressions/run_drainage_modeller.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmDDNM : public ToolDialog {
    Q_OBJECT
  public:
    frmDDNM();

    // What the controls hold, as the run procedure takes it.
    DrainageModellerOptions options() const;

    // OK: validates and runs. Hidden once the entries pass their checks,
    // whatever "Keep dialog boxes open" says, and closed after the run; a
    // refused run leaves the dialog as it was.
    void doYourThing();
    // "..." and a double-click in a box: the file dialog, whose answer goes
    // into that box.
    void OpenDEMFile();
    void OpenInfoFile();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenDEMFile;
    QGroupBox* Frame2;
    QLineEdit* txtInfoFile;
    QPushButton* cmdOpenInfoFile;
    QLabel* Label4;
    QLineEdit* txtThreshold;
    QLabel* Label5;
    QLineEdit* txtOutlet;
    QLabel* Label6;
    QGroupBox* Frame6;
    QRadioButton* optD8;
    QRadioButton* optFD8;
    QRadioButton* optRho8;
    QRadioButton* optFRho8;
    QGroupBox* Frame3;
    QLabel* Label1;
    QRadioButton* optMeters;
    QRadioButton* optDec;
    QRadioButton* optCent;
    QRadioButton* optFeet;
    QLabel* Label2;
    QCheckBox* checkCA;
    QCheckBox* checkPointer;
    QLabel* Label3;
    QCheckBox* checkLnCA;
    QCheckBox* checkPitFill;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

  private:
    UnitOptions units_;
};

}  // namespace kuv::gui
