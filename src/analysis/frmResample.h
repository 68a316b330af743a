#pragma once
// frmResample: "Resample". The user names a source image and the
// destination image whose grid it is resampled onto (the destination is
// overwritten with the result) and chooses the method; OK or Enter in the
// destination box runs runResample. A new instance per menu click.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_resample.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmResample : public ToolDialog {
    Q_OBJECT
  public:
    frmResample();

    ResampleOptions options() const;
    void doYourThing();
    void OpenFile(QLineEdit* box);

    QGroupBox* Frame1;
    QLineEdit* txtSource;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtDestination;
    QPushButton* cmdOpenFile2;
    QGroupBox* Frame3;
    QRadioButton* optNN;
    QRadioButton* optBilinear;
    QRadioButton* optCubic;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
