#pragma once
// frmArea: "Area", the area of every class of an image as an image or a
// report, in pixels or square meters. The GIS Analysis menu and the toolbar
// open its one shared instance, Polygon Analysis › Area a new one. Only OK
// runs runArea; Enter in a box does not.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_area.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmArea : public ToolDialog {
    Q_OBJECT
  public:
    frmArea();

    AreaOptions options() const;
    void doYourThing();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QRadioButton* optImage;
    QRadioButton* optText;
    QGroupBox* Frame3;
    QRadioButton* optPixels;
    QRadioButton* optMeters;
    QGroupBox* Frame4;
    QLineEdit* txtOutput;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
