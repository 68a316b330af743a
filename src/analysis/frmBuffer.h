#pragma once
// frmBuffer: "Buffer", the cells within a distance of target cells. The
// user names an input and an output image and gives the buffer size, the
// background value and the buffer value; OK (or Enter in the output box or
// a value box) runs runBuffer. Each opener makes a new instance.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "analysis/run_buffer.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmBuffer : public ToolDialog {
    Q_OBJECT
  public:
    frmBuffer();

    BufferOptions options() const;
    void doYourThing();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QLabel* Label1;
    QLineEdit* txtBufferSize;
    QLabel* Label2;
    QLineEdit* txtBackground;
    QLabel* Label3;
    QLineEdit* txtBufferVal;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
