#pragma once
// frmPolygon: "Convert Raster Image to Vector Polygon". The user names an input image, an
// output vector file and a background value; OK (or Enter in the output or
// background box) runs runPolygons. Every menu command opens a new instance.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "vector/run_polygons.h"

namespace kuv::gui {

class frmPolygon : public ToolDialog {
    Q_OBJECT
  public:
    frmPolygon();

    // What the controls hold, as the run procedure takes it.
    PolygonOptions options() const;

    // OK: validates and converts. Hidden while it runs and closed afterwards
    // unless "Keep dialog boxes open" is on; a refused run leaves the dialog
    // as it was. Does nothing while a run is in progress.
    void doYourThing();
    // "...": the file dialog, whose answer goes into txtDEM.
    void OpenFile();

    QGroupBox* Frame3;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame1;
    QLabel* Label3;
    QLineEdit* txtBackVal;
    QCheckBox* chkGeneralize;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
