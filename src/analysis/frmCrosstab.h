#pragma once
// frmCrosstab: "Cross Tabulation". The user names two class images, an
// optional mask with its background value, an optional pair-code image and
// the text file that takes the tables and the statistics; OK (or Enter in
// either output box) runs runCrossTabulation. Each menu click opens a new
// instance.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "analysis/run_crosstab.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmCrosstab : public ToolDialog {
    Q_OBJECT
  public:
    frmCrosstab();

    CrossTabOptions options() const;
    void doYourThing();

    QGroupBox* Frame3;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame1;
    QLineEdit* txtDEM2;
    QPushButton* cmdOpen2;
    QGroupBox* Frame5;
    QLineEdit* txtMaskImage;
    QPushButton* cmdOpen3;
    QLabel* Label3;
    QLineEdit* txtBackgroundValue;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame4;
    QCheckBox* chkTables;
    QCheckBox* chkStats;
    QLabel* Label4;
    QLineEdit* txtOutputText;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
