#pragma once
// frmKS: "Compare statistical distributions for differences". Two images,
// each with an optional mask and mask value, and the two tests to run; OK
// runs runDistributionComparison, whose report opens in a new report
// window. Each menu click opens a new dialog.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_distribution_comparison.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmKS : public ToolDialog {
    Q_OBJECT
  public:
    frmKS();

    // What the controls hold, as the run procedure takes it.
    DistributionOptions options() const;

    // OK: validates and compares. Hidden while it runs and closed afterwards
    // unless "Keep dialog boxes open" is on; a refused run leaves the dialog
    // as it was. Does nothing while a run is in progress.
    void doYourThing();

    QGroupBox* Frame3;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QLabel* Label1;
    QRadioButton* optYes1;
    QRadioButton* optNo1;
    QLineEdit* txtMask1;
    QPushButton* cmdMask1;
    QLabel* Label3;
    QLineEdit* txtMaskValue1;

    QGroupBox* Frame1;
    QLineEdit* txtDEM2;
    QPushButton* cmdOpenFile2;
    QLabel* Label2;
    QRadioButton* optYes2;
    QRadioButton* optNo2;
    QLineEdit* txtMask2;
    QPushButton* cmdMask2;
    QLabel* Label4;
    QLineEdit* txtMaskValue2;

    QGroupBox* Frame2;
    QCheckBox* chkKS;
    QCheckBox* chkMW;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    // One image's group: the frame, its image box and the mask controls.
    struct ImageGroup {
        QGroupBox* frame;
        QLineEdit* image;
        QPushButton* openImage;
        QLabel* useMask;
        QRadioButton* yes;
        QRadioButton* no;
        QLineEdit* mask;
        QPushButton* openMask;
        QLabel* valueLabel;
        QLineEdit* value;
    };
    ImageGroup buildGroup(const char* caption, const char* frameName, int left,
                          const char* const names[9]);
    // "No" empties the mask box and hides the mask controls; "Yes" shows them.
    static void showMaskControls(const ImageGroup& group, bool shown);
};

}  // namespace kuv::gui
