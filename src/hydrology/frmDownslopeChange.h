#pragma once
// frmDownslopeChange: "Rate of Downslope Change". The user names a DEM, an
// attribute image and an output; OK (or Enter in the DEM or attribute box)
// runs calcDownslopeChange. The dialog stays on screen while it runs, with
// its buttons disabled. Each menu click opens a new instance.

#include "dialogs/tool_dialog.h"
#include "hydrology/downslope_change.h"
#include "hydrology/run_downslope_change.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kuv::gui {

class frmDownslopeChange : public ToolDialog {
    Q_OBJECT
  public:
    frmDownslopeChange();

    DownslopeChangeOptions options() const;

    // OK: runs the tool; closes the dialog after a run that wrote its output
    // unless "Keep dialog boxes open" is on. Does nothing while a run is in
    // progress.
    void calcDownslopeChange();

    QGroupBox* Frame1;  // "Input DEM:"
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;  // "Attribute Image:"
    QLineEdit* txtStreams;
    QPushButton* cmdOpen2;
    QGroupBox* Frame3;  // "Output Image Name:"
    QLineEdit* txtOutput;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

    static constexpr int kClientWidth = 4695;
    static constexpr int kClientHeight = 3105;
};

}  // namespace kuv::gui
