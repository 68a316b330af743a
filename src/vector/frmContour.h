#pragma once
// frmContour: "Derive Contours". The user names a DEM, an output vector
// file, the contour interval and the lowest and highest contour elevations;
// OK or Enter in any of the five boxes runs runContours. One shared
// instance.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "vector/run_contours.h"

namespace kuv::gui {

class frmContour : public ToolDialog {
    Q_OBJECT
  public:
    frmContour();

    ContourOptions options() const;
    void doYourThing();
    void OpenFile();

    QGroupBox* Frame3;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame1;
    QLineEdit* txtOutput;
    QGroupBox* Frame2;
    QLabel* Label3;
    QLineEdit* txtContInt;
    QLabel* Label1;
    QLineEdit* txtLowestCont;
    QLabel* Label2;
    QLineEdit* txtHighestCont;
    QCheckBox* chkGeneralize;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kuv::gui
