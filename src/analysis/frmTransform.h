#pragma once
// frmTransform: "Rotate and Reflect Image". The user names an input image
// and an output and chooses a rotation or reflection; OK or Enter in the
// output box runs runTransform. A new instance per menu click.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_transform.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmTransform : public ToolDialog {
    Q_OBJECT
  public:
    frmTransform();

    TransformOptions options() const;
    void doYourThing();
    void OpenFile();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* frameMask;
    QRadioButton* opt90CW;
    QRadioButton* opt90CCW;
    QRadioButton* opt180;
    QRadioButton* optReflectHorizontal;
    QRadioButton* optReflectVertical;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
