#pragma once
// frmSTA: "Secondary Terrain Attributes". The user names a DEM, picks its
// elevation unit, speed or memory mode, one of seven flow routings and the
// indices to write (wetness index, relative stream power with its
// exponent, length-slope factor); OK (or Enter in the DEM box) runs
// calcSecondaryAttributes. One shared instance; the Compound Terrain
// Attributes menu items and the toolbar button tick the output they name.
//
// The routing options show the number boxes their routing reads (p for
// FD8, FRho8 and FD8-Quinn, which sets it to 3; CIT for FD8-Quinn) and open
// the shared ADRA options dialog for ADRA, closing it for any other
// routing. Every ADRA run closes it too.

#include "dialogs/tool_dialog.h"
#include "hydrology/run_secondary_attributes.h"
#include "hydrology/secondary_attributes.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kuv::gui {

class frmSTA : public ToolDialog {
    Q_OBJECT
  public:
    frmSTA();

    // What the controls hold (the ADRA values from the shared options dialog).
    SecondaryAttributesOptions options() const;

    // OK: runs the tool. The dialog is hidden once the entries have passed
    // the checks and closed after a run that wrote its outputs, unless
    // "Keep dialog boxes open" is on; a refused or failed run leaves it
    // shown with its entries. Does nothing while a run is in progress.
    void calcSecondaryAttributes();
    // "..." or a double click in the DEM box: the file dialog, whose answer
    // goes into txtDEM of this dialog.
    void OpenFile();

    QGroupBox* Frame1;  // "Input DEM"
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;  // "Elevation Units"
    QRadioButton* optMeters;
    QRadioButton* optDec;
    QRadioButton* optCent;
    QRadioButton* optFeet;
    QGroupBox* Frame3;  // "Options"
    QRadioButton* optSpeed;
    QRadioButton* optMemory;
    QGroupBox* Frame4;  // "Flow Algorithm"
    QRadioButton* optD8;
    QRadioButton* optFD8;
    QRadioButton* optRho8;
    QRadioButton* optFRho8;
    QRadioButton* optDinf;
    QRadioButton* optFD8Quinn;
    QRadioButton* optADRA;
    QLabel* Label5;  // "p: "
    QLineEdit* txtMaxMu;
    QLabel* Label3;  // "CIT:                   m^2"
    QLineEdit* txtCIT;
    QGroupBox* Frame5;  // "Outputs"
    QCheckBox* checkWI;
    QCheckBox* checkRSP;
    QLineEdit* txtRSP;
    QCheckBox* checkLS;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

    // The form's outer size and the openers' Top, in twips.
    static constexpr int kWidth = 9375;
    static constexpr int kHeight = 3855;
    static constexpr int kTop = 1000;
    // The client area inside the fixed frame.
    static constexpr int kClientWidth = 9255;
    static constexpr int kClientHeight = 3345;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void algorithmClicked(FlowAlgorithm algorithm);
    void closeAdraOptions();

    bool adraOptionsShown_ = false;
    UnitOptions units_;
};

}  // namespace kuv::gui
