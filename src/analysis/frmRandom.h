#pragma once
// frmRandom: "Generate a Random Number Field". The user names a base image
// (whose grid the field takes) and an output, picks the distribution and
// its two values and the degree of spatial autocorrelation on the slider;
// OK (or Enter in the output box) runs runRandom. A new instance per
// opening.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "analysis/run_random.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmRandom : public ToolDialog {
    Q_OBJECT
  public:
    frmRandom();

    RandomOptions options() const;
    void doYourThing();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QRadioButton* optUniform;
    QRadioButton* optNormal;
    QLabel* Label1;
    QLineEdit* txtMinValue;
    QLabel* Label2;
    QLineEdit* txtMaxValue;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label4;
    QSlider* Slider1;
    QLabel* Label3;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
