#pragma once
// frmPoints: "Convert to Vector Points". The user names an input image, an
// output vector file and a background value; OK (or Enter in the output or
// background box) runs runPoints. Every menu command opens a new instance.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "vector/run_points.h"

namespace kuv::gui {

class frmPoints : public ToolDialog {
    Q_OBJECT
  public:
    frmPoints();

    // What the controls hold, as the run procedure takes it.
    PointsOptions options() const;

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
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
