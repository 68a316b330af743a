#pragma once
// frmFuzzy: "Fuzzy Membership". The user names an input image and an
// output, chooses the model (both boundaries, upper only, lower only), the
// output type (probabilities or percentages) and the boundaries b1, d1, b2,
// d2; OK, Enter in the output box or in a boundary box runs
// runFuzzyMembership. The diagram shows the chosen model's curve. A new
// instance per menu click.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/fuzzy_diagram.h"
#include "analysis/run_fuzzy_membership.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmFuzzy : public ToolDialog {
    Q_OBJECT
  public:
    frmFuzzy();

    FuzzyMembershipOptions options() const;
    void doYourThing();
    void OpenFile();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QRadioButton* optBoth;
    QRadioButton* optUpper;
    QRadioButton* optLower;
    FuzzyDiagram* Picture1;
    QGroupBox* Frame4;
    QRadioButton* optProb;
    QRadioButton* optPercent;
    QGroupBox* frameLB;
    QLabel* lblLB[2];
    QLineEdit* txtLB[2];  // b1, d1
    QGroupBox* frameUB;
    QLabel* lblUB[2];
    QLineEdit* txtUB[2];  // b2, d2
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    void modelChosen();
};

}  // namespace kuv::gui
