#pragma once
// frmAggregation: "Pixel Aggregation". The user names an input image and an
// output, chooses the output (block mean, RMS variability, its spatial
// pattern) and the reduction factor; OK or Enter in the output or factor
// box runs runAggregation. A new instance per menu click.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_aggregation.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmAggregation : public ToolDialog {
    Q_OBJECT
  public:
    frmAggregation();

    AggregationOptions options() const;
    void doYourThing();
    void OpenFile();

    QGroupBox* Frame3;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame1;
    QRadioButton* optAggregation;
    QRadioButton* optRMS;
    QRadioButton* optPattern;
    QLabel* Label1;
    QLineEdit* txtAggFactor;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
