#pragma once
// frmIEVec: "Import/Export Vector File". The user names an input file and
// an output name and picks one of three imports or three exports; OK (or
// Enter in the output box) runs runIEVec. The GRASS and XYZ menu commands
// open the shared instance, the Idrisi commands a new one.

#include <string>

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"
#include "vector/run_ievec.h"

namespace kuv::gui {

class frmIEVec : public ToolDialog {
    Q_OBJECT
  public:
    frmIEVec();

    // The file attributes manager's "Export": a new instance at top 1000,
    // shown, with `fileName` (every ".vtr" removed) in txtDEM and the Idrisi
    // export selected.
    static frmIEVec* openForExport(const std::string& fileName);

    // What the controls hold, as the run procedure takes it.
    IEVecOptions options() const;

    // OK: converts. Hidden while it runs and closed afterwards unless "Keep
    // dialog boxes open" is on. Does nothing while a run is in progress.
    void doYourThing();
    // "...": the file dialog with the selected option's filter; the answer
    // goes into txtDEM.
    void OpenFile();
    // The filter OpenFile uses for the selected option.
    std::string fileFilter() const;

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QLabel* Label1;
    QRadioButton* optGtoT;
    QRadioButton* optItoT;
    QRadioButton* optXYZtoT;
    QLabel* Label2;
    QRadioButton* optTtoG;
    QRadioButton* optTtoI;
    QRadioButton* optTtoXYZ;
    QFrame* Line1;
    QFrame* Line2;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
    QPushButton* cmdRasterIE;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace kuv::gui
