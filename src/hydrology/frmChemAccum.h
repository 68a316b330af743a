#pragma once
// frmChemAccum: "Mass Accumulation". The user names a DEM with its
// elevation unit, a loading image, an efficiency image (per cent passed on)
// and an output, and picks D8, D-infinity or FD8 (with its exponent p); OK
// (or Enter in the output box) runs runMassAccumulation. Each menu click
// opens a new instance.

#include "dialogs/tool_dialog.h"
#include "hydrology/mass_accumulation.h"
#include "hydrology/run_mass_accumulation.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kuv::gui {

class frmChemAccum : public ToolDialog {
    Q_OBJECT
  public:
    frmChemAccum();

    MassAccumulationOptions options() const;

    // OK: runs the tool. The dialog is hidden once the entries have passed
    // their checks and closed after a run that wrote its output, unless
    // "Keep dialog boxes open" is on; a refused or failed run shows it again
    // with its entries. Does nothing while a run is in progress.
    void doYourThing();

    QGroupBox* Frame6;  // "Inputs and Outputs:"
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile1;
    QLineEdit* txtLoading;
    QPushButton* cmdOpenFile2;
    QLineEdit* txtEfficiency;
    QPushButton* cmdOpenFile4;
    QRadioButton* optMeters;
    QRadioButton* optDec;
    QRadioButton* optCent;
    QRadioButton* optFeet;
    QLineEdit* txtOutput;
    QGroupBox* Frame1;  // "Options:"
    QRadioButton* optD8;
    QRadioButton* optDinf;
    QRadioButton* optFD8;
    QLabel* lblPValue;
    QLineEdit* txtPValue;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

    static constexpr int kClientWidth = 6600;
    static constexpr int kClientHeight = 4230;

  private:
    void methodClicked(bool fd8);

    UnitOptions units_;
};

}  // namespace kuv::gui
