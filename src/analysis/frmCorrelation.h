#pragma once
// frmCorrelation: "Image Correlation". The user names two images of one
// size and, for each, a background value to leave out (blank for none); OK
// (or Enter in the second name box) runs runCorrelation, which shows the
// report. A new instance per opening.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "analysis/run_correlation.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmCorrelation : public ToolDialog {
    Q_OBJECT
  public:
    frmCorrelation();

    CorrelationOptions options() const;
    void doYourThing();

    QGroupBox* Frame3;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QLabel* Label2;
    QLineEdit* txtBackground1;
    QGroupBox* Frame1;
    QLineEdit* txtDEM2;
    QPushButton* cmdOpen2;
    QLabel* Label1;
    QLineEdit* txtBackground2;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
