#pragma once
// frmCostPath: "Cost Pathway Analysis", the paths down a cost accumulation
// surface from destination cells; the drainage-path command opens it as
// "Drainage Path Analysis" (a DEM and its source cells). OK (or Enter in
// the surface or output box) runs runCostPath. Each opener makes a new
// instance.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "analysis/run_cost_path.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmCostPath : public ToolDialog {
    Q_OBJECT
  public:
    frmCostPath();

    CostPathOptions options() const;
    void doYourThing();

    QGroupBox* Frame3;
    QLineEdit* txtFriction;
    QPushButton* cmdOpen2;
    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
