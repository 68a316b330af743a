#pragma once
// frmADRA: "ADRA Flow Routing Options", the options of the ADRA flow routing
// method (the transition bounds, the form of the transition, whether a
// streams image is made). One shared instance, loaded hidden; the flow
// routing dialog shows it when the ADRA option is chosen and closes it
// again when another option is. Continue hides it keeping its values,
// Cancel closes it. Whoever reads the options while it is not loaded gets
// the design defaults.

#include <string>

#include "dialogs/tool_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kuv::gui {

class frmADRA : public ToolDialog {
    Q_OBJECT
  public:
    // The values the ADRA routing reads, as the boxes hold them.
    struct Values {
        std::string lowerBound = "0";    // txtLB
        std::string upperBound = "200";  // txtUB
        bool sigmoid = false;            // optSigmoid (otherwise linear)
        bool createStreams = true;       // chkChannels
    };

    // The loaded shared instance, or nullptr.
    static frmADRA* shared();
    // The shared instance, loaded (hidden) when there is none.
    static frmADRA* load();
    // Closes the shared instance, if one is loaded; its values are gone.
    static void unloadShared();
    // The values of the loaded instance, or the defaults.
    static Values values();

    // Places the dialog at the standard place with Top 1000 twips and shows it.
    void showOptions();

    QGroupBox* Frame1;
    QLabel* Label1;  // the explanation
    QLabel* Label2;  // "Transition boundaries:"
    QLabel* Label3;  // "Lower bound:               m"
    QLineEdit* txtLB;
    QLabel* Label4;  // "Upper bound:               m"
    QLineEdit* txtUB;
    QLabel* Label5;  // "Transition function form:"
    QRadioButton* optLinear;
    QRadioButton* optSigmoid;
    QCheckBox* chkChannels;
    QPushButton* cmdContinue;
    QPushButton* cmdExit;

    // Client area in twips.
    static constexpr int kWidth = 5040;
    static constexpr int kHeight = 3780;

  private:
    frmADRA();
    ~frmADRA() override;
};

}  // namespace kuv::gui
