#pragma once
// frmDN: "Derive Stream Network". The user names a DEM (with its elevation
// unit), for the two area-threshold methods a specific contributing area
// image (and whether it holds logarithms), for Montgomery a slope image, an
// output name and the method's options; OK (or Enter in the output box)
// runs runDeriveNetwork. The menu opens one shared instance.
//
// The method options show and enable the inputs their method reads, by the
// table in methodControls(): the threshold methods show the Options frame
// and the SCA box, Montgomery also the slope box and the slope-area line;
// the three valley methods need the DEM alone.

#include <string>

#include "dialogs/tool_dialog.h"
#include "hydrology/run_derive_network.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kuv::gui {

class frmDN : public ToolDialog {
    Q_OBJECT
  public:
    frmDN();

    // What the controls hold, as the run procedure takes it.
    DeriveNetworkOptions options() const;

    // OK: validates and runs the chosen method. Hidden once the entries
    // have passed the checks and closed after the run unless "Keep dialog
    // boxes open" is on; a refused run leaves the dialog as it was. Does
    // nothing while a run is in progress (OK is disabled meanwhile).
    void doYourThing();
    // The file dialog for the box that `fileButton` names ("1" SCA, "2"
    // slope, "3" DEM); its answer goes into that box of this dialog only.
    void OpenFile();
    // A method option's click: shows, enables and clears the controls as
    // the method needs them.
    void methodClicked(NetworkMethod method);

    QGroupBox* Frame2;  // "DEM:"
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile3;
    QLabel* Label8;  // "Elev. units:"
    QRadioButton* optMeters;
    QRadioButton* optDec;
    QRadioButton* optCent;
    QRadioButton* optFeet;

    QGroupBox* Frame5;  // "D8 Specific Contributing Area Image:"
    QLineEdit* txtSCA;
    QPushButton* cmdOpenFile;
    QLabel* Label10;  // "Is SCA  Ln transformed?"
    QRadioButton* optYes;
    QRadioButton* optNo;

    QGroupBox* Frame6;  // "Slope Image:"
    QLineEdit* txtSlope;
    QPushButton* cmdOpenFile2;

    QGroupBox* Frame7;  // "Output File Name:"
    QLineEdit* txtOutput;

    QGroupBox* Frame4;  // "Method of Channel Delineation:"
    QRadioButton* optOandM;
    QRadioButton* optMontgomery;
    QRadioButton* optPandD;
    QRadioButton* optD;
    QRadioButton* optJandR;

    QGroupBox* Frame3;  // "Options:"
    QLabel* Label7;     // "Minimum stream length:"
    QLineEdit* txtMinLen;
    QLabel* Label9;  // "SCA threshold:"
    QLineEdit* txtThreshold;
    QLabel* Label2;  // "SCA x S^"
    QLineEdit* txtAlpha;
    QLabel* Label3;  // ">"
    QLineEdit* txtThreshold2;

    QPushButton* cmdOK;
    QPushButton* cmdExit;

    // The box the next file answer is for: "1", "2" or "3", and its name.
    std::string fileButton;
    std::string fileTarget;

    // Client area in twips (the frame is 7830 × 4290).
    static constexpr int kClientWidth = 7710;
    static constexpr int kClientHeight = 3870;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    UnitOptions units_;
};

// What a method option does to the other controls. An empty optional leaves
// the control as it is.
struct MethodControls {
    bool optionsFrame;  // Frame3 shown
    bool scaBox;        // txtSCA cleared, white and enabled (else cleared, grey, disabled);
                        // cmdOpenFile enabled likewise
    bool slopeBox;      // txtSlope white and enabled with its text kept (else cleared,
                        // grey, disabled); cmdOpenFile2 enabled likewise
    bool lnOptions;     // optYes and optNo shown
    std::optional<bool> thresholdBox;   // txtThreshold shown
    std::optional<bool> slopeAreaLine;  // Label2, txtAlpha, Label3, txtThreshold2 shown
};
const MethodControls& methodControls(NetworkMethod method);

}  // namespace kuv::gui
