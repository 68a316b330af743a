#pragma once
// frmExtract: "Generate Statistics", the descriptive statistics per feature.
// The user names a data image and a feature definition image, the outputs
// (text table, image or both) and their base name, a background value and
// one statistic; OK (or Enter in a name box) runs runExtract. The menu opens
// its one shared instance, which keeps its entries while it is loaded.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_extract.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmExtract : public ToolDialog {
    Q_OBJECT
  public:
    frmExtract();

    // What the controls hold, as the run procedure takes it.
    ExtractOptions options() const;

    // OK: validates and computes. Hidden while it runs and closed afterwards
    // unless "Keep dialog boxes open" is on; a refused run leaves the dialog
    // as it was. Does nothing while a run is in progress.
    void doYourThing();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtDEM2;
    QPushButton* Command1;
    QGroupBox* Frame3;
    QLabel* Label2;
    QLineEdit* txtBackground;
    QLabel* Label3;
    QLabel* Label4;
    QCheckBox* chkText;
    QCheckBox* chkImage;
    QLabel* Label1;
    QLineEdit* txtOutputImage;
    QGroupBox* Frame4;
    QRadioButton* optAvg;
    QRadioButton* optMin;
    QRadioButton* optMax;
    QRadioButton* optRange;
    QRadioButton* optStDev;
    QRadioButton* optTotal;
    QRadioButton* optAll;
    QRadioButton* optPercentile;
    QLineEdit* txtPercentile;
    QLabel* Label5;
    QRadioButton* optDiversity;
    QRadioButton* optDominant;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // At least one output type stays checked: a click that would clear both
    // checks `clicked` again. Label1 names the output box after the types.
    void outputTypeClicked(QCheckBox* clicked);
    void updateOutputLabel();
    void statisticClicked(QRadioButton* option);
};

}  // namespace kuv::gui
