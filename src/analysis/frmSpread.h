#pragma once
// frmSpread: "Spread (Distance)", the dialog of spread and cost
// accumulation. The user names a seeding image, an output and, for a spread
// with friction, a friction image; OK (or Enter in the friction or output
// box) runs runSpread. Each opener makes a new instance; the cost
// accumulation command re-lays it out as "Cost Accumulation" with friction
// forced.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_spread.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmSpread : public ToolDialog {
    Q_OBJECT
  public:
    frmSpread();

    SpreadOptions options() const;
    // OK: validates and spreads; hidden while it runs and closed afterwards
    // unless "Keep dialog boxes open" is on.
    void doYourThing();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QRadioButton* optIso;
    QRadioButton* optNoniso;
    QLabel* Label1;
    QLineEdit* txtFriction;
    QPushButton* cmdOpen2;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    // Shows or hides the friction box, its "..." and its label.
    void showFriction(bool shown);
};

}  // namespace kuv::gui
