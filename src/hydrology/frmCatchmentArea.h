#pragma once
// frmCatchmentArea: "Flow Routing Algorithms", the flow routing dialog. The
// user names a DEM, picks its elevation unit, a routing method, memory or
// speed mode and the outputs (pointer file, catchment area, dispersal area,
// the area's unit, its logarithm); OK (or Enter in the DEM box) runs
// runFlowRouting. Every opener makes a new instance.
//
// The area boxes keep the output options consistent: unticking the last
// ticked area box disables the mode, logarithm and output-type controls and
// clears the output type; ticking one enables them again without choosing a
// type. The routing options show the number boxes their method reads (p for
// FD8, FRho8 and FD8-Quinn, which sets it to 3; CIT for FD8-Quinn) and open
// the shared ADRA options dialog for ADRA, closing it for any other method.
// Presets and user clicks run the same behaviour: the area boxes react to
// toggled, the options to clicked.

#include "dialogs/tool_dialog.h"
#include "hydrology/run_flow_routing.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kuv::gui {

class frmCatchmentArea : public ToolDialog {
    Q_OBJECT
  public:
    frmCatchmentArea();

    // What the controls hold (the ADRA values from the shared options dialog).
    FlowRoutingOptions options() const;

    // OK: runs the tool. The dialog is hidden once the options have passed
    // the checks and closed after the run, unless "Keep dialog boxes open"
    // is on; a refused run leaves it as it was. The area boxes then show
    // the state the run left. Does nothing while a run is in progress (OK
    // is disabled meanwhile).
    void doYourThing();
    // "..." or a double click in the DEM box: the file dialog, whose answer
    // goes into txtDEM of this dialog.
    void OpenFile();

    QGroupBox* Frame1;  // "Input DEM"
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QLabel* Label1;  // "Elevation Units:"
    QRadioButton* optMeters;
    QRadioButton* optDec;
    QRadioButton* optCent;
    QRadioButton* optFeet;

    QGroupBox* Frame2;  // "Flow Algorithm"
    QRadioButton* optD8;
    QRadioButton* optRho8;
    QRadioButton* optFD8;
    QRadioButton* optFRho8;
    QRadioButton* optFD8Quinn;
    QRadioButton* optADRA;
    QRadioButton* optDinf;
    QRadioButton* optMCS;
    QLabel* Label5;  // "p: "
    QLineEdit* txtMaxMu;
    QLabel* Label3;  // "CIT:                   m^2"
    QLineEdit* txtCIT;
    QLabel* Label4;  // "RMS error:              m"
    QLineEdit* txtRMSError;

    QGroupBox* Frame3;  // "Options"
    QRadioButton* optMemory;
    QRadioButton* optSpeed;
    QCheckBox* checkLnCA;

    QGroupBox* Frame4;  // "Outputs"
    QCheckBox* checkPointer;
    QCheckBox* checkCA;
    QCheckBox* chkDA;
    QLabel* Label2;  // "Output type:"
    QRadioButton* checkUCA;
    QRadioButton* checkSCA;
    QRadioButton* checkNUE;

    QPushButton* cmdOK;
    QPushButton* cmdExit;

    // The form's outer size and the openers' Top, in twips.
    static constexpr int kWidth = 7740;
    static constexpr int kHeight = 4410;
    static constexpr int kTop = 750;
    // The client area inside the fixed frame.
    static constexpr int kClientWidth = 7620;
    static constexpr int kClientHeight = 3900;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void areaBoxToggled(QCheckBox* box, QCheckBox* other);
    void algorithmClicked(FlowAlgorithm algorithm);
    void openAdraOptions();
    void closeAdraOptions();

    // True while this dialog has the ADRA options dialog open (it stays set
    // when the ADRA run closes that dialog).
    bool adraOptionsShown_ = false;
    UnitOptions units_;
};

}  // namespace kuv::gui
