#pragma once
// frmDepShape: "Stochastic Depression Shape Analysis". The user names a DEM,
// an output and an optional mask, the elevation error (RMSE) and its degree
// of spatial autocorrelation, the flats and depth options, and the stopping
// conditions; OK (or Enter in the output, RMSE or realizations box) runs
// runStochasticAnalysis. A new instance per opening.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "depressions/run_stochastic.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmDepShape : public ToolDialog {
    Q_OBJECT
  public:
    frmDepShape();

    StochasticOptions options() const;
    void doYourThing();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame4;
    QLineEdit* txtMask;
    QPushButton* cmdOpen2;
    QGroupBox* frameMask;
    QLabel* Label2;
    QLineEdit* txtMaxValue;
    QLabel* Label5;
    QComboBox* cmbAutoCor;
    QCheckBox* chkFlats;
    QCheckBox* chkDepthInSink;
    QGroupBox* Frame3;
    QLabel* Label1;
    QLineEdit* txtRealizations;
    QCheckBox* chkMaxError;
    QLabel* Label4;
    QLineEdit* txtMaxError;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kuv::gui
