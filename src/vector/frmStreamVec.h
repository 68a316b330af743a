#pragma once
// frmStreamVec: "Convert Raster Stream File to Vector". The user names a
// stream raster and its background value, the DEM whose D8 pointer gives the
// streams their course, and the output vector file; OK or Enter in the
// output box runs runStreamVec. One shared instance.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "vector/run_streamvec.h"

namespace kuv::gui {

class frmStreamVec : public ToolDialog {
    Q_OBJECT
  public:
    frmStreamVec();

    StreamVecOptions options() const;
    void doYourThing();
    // The file dialog, whose answer goes into the box that asked.
    void OpenFile(QLineEdit* askingBox);

    QGroupBox* frameMask;
    QLineEdit* txtMask;
    QPushButton* cmdOpen2;
    QLabel* Label1;
    QLineEdit* txtNonStreamValue;
    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kuv::gui
