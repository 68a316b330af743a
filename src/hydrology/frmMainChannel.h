#pragma once
// frmMainChannel: "Find the Main Channel", the main channel of every stream
// network of a stream image as a new image. Terrain Analysis › Stream
// Network Analysis › Find Main Channel opens a new instance. OK and Enter
// in the output name box run runMainChannel.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "hydrology/run_main_channel.h"

namespace kuv::gui {

class frmMainChannel : public ToolDialog {
    Q_OBJECT
  public:
    frmMainChannel();

    MainChannelOptions options() const;
    void doYourThing();

    QGroupBox* Frame1;
    QLabel* Label1;
    QGroupBox* Frame3;
    QGroupBox* Frame4;
    // txtInput0..2 and cmdOpenFile0..2: stream image, DEM, contributing area.
    QLineEdit* txtInput[3];
    QPushButton* cmdOpenFile[3];
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
