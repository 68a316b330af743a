#pragma once
// frmOverlay: "Overlay". The user names two images of the same size and an
// output and chooses one of seven cell-by-cell operations; OK runs
// runOverlay. The menu item opens one shared instance, which keeps its
// entries while it is loaded.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_overlay.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmOverlay : public ToolDialog {
    Q_OBJECT
  public:
    frmOverlay();

    OverlayOptions options() const;
    void doYourThing();
    // The file dialog for the first (request 1) or the second image.
    void OpenFile(QLineEdit* box);

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* cmdOpenFile2;
    QLineEdit* txtDEM2;
    QPushButton* Command1;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QRadioButton* optAddition;
    QRadioButton* optSubtraction;
    QRadioButton* optMultiplication;
    QRadioButton* optDivision;
    QRadioButton* optMinimum;
    QRadioButton* optMaximum;
    QRadioButton* optFirstCoversSecond;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
