#pragma once
// frmMetrics: "Shape Indicies", the shape and relief indices of every basin
// of a watershed image against a depressionless DEM, shown as a report.
// Terrain Analysis › Basin Morphometry opens its one shared instance. Only
// OK runs runShapeIndices; Enter in the background box is an invalid key.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "hydrology/run_shape_indices.h"

namespace kuv::gui {

class frmMetrics : public ToolDialog {
    Q_OBJECT
  public:
    frmMetrics();

    ShapeIndexOptions options() const;
    void doYourThing();

    QGroupBox* frameMask;
    QLineEdit* txtMask;
    QPushButton* cmdOpen2;
    QLabel* Label1;
    QLineEdit* txtStreamValue;
    QLabel* Label2;
    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
