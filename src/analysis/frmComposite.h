#pragma once
// frmComposite: "RGB Colour Composite". The user names the red, green and
// blue band images and the output, and chooses the stretch (none, linear,
// linear with saturation, with its percentage and whether zeros are left
// out); OK or Enter in the output box runs runComposite. A new instance per
// menu click.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_composite.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmComposite : public ToolDialog {
    Q_OBJECT
  public:
    frmComposite();

    CompositeOptions options() const;
    void doYourThing();
    // The file dialog for band 1 (red), 2 (green) or 3 (blue).
    void OpenFile(int band);

    QGroupBox* Frame3;
    QLabel* Label1;
    QLineEdit* txtRed;
    QPushButton* cmdOpenFile;
    QLabel* Label2;
    QLineEdit* txtGreen;
    QPushButton* cmdOpenFile2;
    QLabel* Label3;
    QLineEdit* txtBlue;
    QPushButton* cmdOpenFile3;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame1;
    QRadioButton* optNoStretch;
    QRadioButton* optLinear;
    QRadioButton* optLinearSat;
    QLabel* lblSaturation;
    QLineEdit* txtSaturation;
    QCheckBox* chkZero;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    void stretchChosen();
    QLineEdit* bandBox(int band) const;
};

}  // namespace kuv::gui
