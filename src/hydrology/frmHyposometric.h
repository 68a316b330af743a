#pragma once
// frmHyposometric: "Hypsometric Analysis", the hypsometric curve and
// integral of one basin of a DEM (or of the whole DEM) as a chart and/or a
// report. Terrain Analysis › Basin Morphometry opens its one shared
// instance. Only OK runs runHypsometric; Enter in the basin value box is an
// invalid key.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"
#include "hydrology/run_hypsometric.h"

namespace kuv::gui {

class frmHyposometric : public ToolDialog {
    Q_OBJECT
  public:
    frmHyposometric();

    HypsometricOptions options() const;
    void doYourThing();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* frameMask;
    QLabel* Label3;
    QCheckBox* chkChart;
    QCheckBox* chkText;
    QLabel* Label2;
    QRadioButton* optYes;
    QRadioButton* optNo;
    QLineEdit* txtMask;
    QPushButton* cmdOpen2;
    QLabel* Label1;
    QLineEdit* txtStreamValue;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    void showMaskBoxes(bool shown);
};

}  // namespace kuv::gui
