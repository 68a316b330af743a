#pragma once
// frmSubregion: "Crop to a Sub-region". The user names an input image, a
// sub-region image whose edges give the crop and an output; OK runs
// runSubregion (no key does). A new instance per menu click.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_subregion.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmSubregion : public ToolDialog {
    Q_OBJECT
  public:
    frmSubregion();

    SubregionOptions options() const;
    void doYourThing();
    void OpenFile(QLineEdit* box);

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* frameMask;
    QLineEdit* txtMask;
    QPushButton* cmdOpen2;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QLabel* Label2;  // present and hidden
    QRadioButton* optYes;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
