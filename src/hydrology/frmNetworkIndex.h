#pragma once
// frmNetworkIndex: "Network Index". The user names a DEM, a wetness index
// image and an output, picks the network index or the re-infiltration
// zones, and optionally a mask image with its background value; OK (or
// Enter in the output box or the background value) runs calcNetworkIndex.
// Each menu click opens a new instance.
//
// The background value box takes digits, minus and the decimal point as
// they are typed (Shift with a digit types a symbol and is refused), the
// editing keys and Enter; any other key shows "Invalid value" and empties
// the box.

#include "dialogs/tool_dialog.h"
#include "hydrology/network_index.h"
#include "hydrology/run_network_index.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kuv::gui {

class frmNetworkIndex : public ToolDialog {
    Q_OBJECT
  public:
    frmNetworkIndex();

    NetworkIndexOptions options() const;

    // OK: runs the tool. The dialog is hidden once the entries have passed
    // the checks and closed after a run that wrote its output, unless "Keep
    // dialog boxes open" is on; a refused or failed run shows it again with
    // its entries. Does nothing while a run is in progress.
    void calcNetworkIndex();

    QGroupBox* Frame1;  // "Input DEM:"
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;  // "Wetness Index Image:"
    QLineEdit* txtWetnessIndex;
    QPushButton* cmdOpenFile2;
    QGroupBox* Frame3;  // "Output Options:"
    QRadioButton* optNI;
    QRadioButton* optReinfiltrateZones;
    QGroupBox* Frame4;  // "Output Name:"
    QLineEdit* txtOutput;
    QGroupBox* frameMask;  // "Use Masking Image?"
    QRadioButton* optYes;
    QRadioButton* optNo;
    QLineEdit* txtMask;
    QPushButton* cmdOpen2;
    QLabel* Label1;  // "Background Value:"
    QLineEdit* txtStreamValue;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

    static constexpr int kClientWidth = 5400;
    static constexpr int kClientHeight = 5340;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void maskClicked(bool use);
};

}  // namespace kuv::gui
