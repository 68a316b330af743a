#pragma once
// frmContourDepressions: "Find Depressions in Contours". The user names a
// vector contour file, the contour interval and an output vector file; OK
// (or Enter in the output or interval box) runs runContourDepressions. A
// new instance per opening.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "depressions/run_contour_depressions.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmContourDepressions : public ToolDialog {
    Q_OBJECT
  public:
    frmContourDepressions();

    ContourDepressionOptions options() const;
    void doYourThing();
    // "...": the file dialog for a vector file, whose answer goes into
    // txtDEM without its ".vtr" ending.
    void OpenFile();

    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QPushButton* cmdExit;
    QPushButton* cmdOK;
    QGroupBox* Frame3;
    QLineEdit* txtContourInterval;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QLabel* Label1;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kuv::gui
