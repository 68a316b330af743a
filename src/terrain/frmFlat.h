#pragma once
// frmFlat: "Common Terrain Attributes". The user names a DEM, its elevation
// unit, an output image and one of six derivatives (slope in degrees or
// percent, aspect, shaded relief with its sun angle, plan, profile or
// tangential curvature); OK runs runTerrainAttributes. The Slope, Aspect and
// curvature menu items and the toolbar's slope button open a new instance
// with their option chosen; Shaded Relief opens the one shared instance.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"
#include "terrain/run_terrain_attributes.h"

namespace kuv::gui {

class frmFlat : public ToolDialog {
    Q_OBJECT
  public:
    frmFlat();

    // What the controls hold, as the run procedure takes it.
    TerrainAttributesOptions options() const;

    // OK: validates and computes the chosen output. Hidden while it runs
    // and closed afterwards unless "Keep dialog boxes open" is on; a refused
    // run leaves the dialog as it was. Does nothing while a run is in
    // progress.
    void doYourThing();
    // "..." and a double click in txtDEM: the file dialog, whose answer goes
    // into txtDEM.
    void OpenFile();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QLabel* Label1;  // "Elev. units:"
    QRadioButton* optMeters;
    QRadioButton* optDec;
    QRadioButton* optCent;
    QRadioButton* optFeet;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QRadioButton* optSlope;
    QRadioButton* optAspect;
    QRadioButton* optShadedRelief;
    QRadioButton* optPlanCurv;
    QRadioButton* optProfileCurv;
    QRadioButton* optTangentialCurv;
    QGroupBox* Frame4;
    QLabel* Label3;  // "Slope measured in:"
    QRadioButton* optDegrees;
    QRadioButton* optPercent;
    QLabel* Label2;  // "angle of sun above horizon:           deg."
    QLineEdit* txtSunAngle;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    UnitOptions units_;
};

}  // namespace kuv::gui
