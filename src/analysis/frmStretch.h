#pragma once
// frmStretch: "Contrast Stretch". The user names an input and an output
// image, the method (linear, linear with saturation, histogram
// equalisation) and the output range, and for saturation the percentage
// cut from each tail and whether zeros are ignored; OK (or Enter in the
// output box) runs runStretch. A new instance per opening.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_stretch.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmStretch : public ToolDialog {
    Q_OBJECT
  public:
    frmStretch();

    StretchOptions options() const;
    void doYourThing();

    QGroupBox* Frame3;
    QLineEdit* txtRed;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame1;
    QRadioButton* optLinear;
    QRadioButton* optLinearSat;
    QRadioButton* optHisto;
    QLabel* Label1;
    QLineEdit* txtMin;
    QLabel* Label2;
    QLineEdit* txtMax;
    QLabel* lblSaturation;
    QLineEdit* txtSaturation;
    QCheckBox* chkZero;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The saturation controls stand only under linear saturation.
    void showSaturation(bool shown);
};

}  // namespace kuv::gui
