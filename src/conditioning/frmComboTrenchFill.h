#pragma once
// frmComboTrenchFill: "Impact Reduction Approach". The user names an input
// and an output DEM, picks the elevation unit, the criteria the choice
// between breaching and filling minimizes and whether flats get drainage; OK
// (or Enter in the output box) runs runImpactReduction. Every menu click
// opens a new instance.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "conditioning/impact_reduction.h"
#include "conditioning/run_impact_reduction.h"
#include "dialogs/ToolDialog.h"

namespace kuv::gui {

class frmComboTrenchFill : public ToolDialog {
    Q_OBJECT
  public:
    frmComboTrenchFill();

    // What the controls hold, as the run procedure takes it.
    ImpactReductionOptions options() const;

    // OK: validates and runs. Hidden while it runs and closed afterwards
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
    // Never shown and never read.
    QLabel* Label1;
    QLineEdit* txtBreachLen;
    QLabel* Label2;
    QLineEdit* txtMaxDepth;
    QLabel* Label4;
    QComboBox* cboUnits;
    QGroupBox* Frame4;
    QLabel* Label3;
    QCheckBox* chkNMC;
    QCheckBox* chkMAD;
    QFrame* Line1;
    QCheckBox* chkFlats;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    UnitOptions units_;
};

}  // namespace kuv::gui
