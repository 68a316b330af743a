#pragma once
// frmImportSRTM: "Import SRTM Data". One height tile (.hgt) and an output
// image name; OK (or Enter in the output box) runs runImportSRTM. Each
// opening makes a new instance.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"
#include "io/run_srtm.h"

namespace kuv::gui {

class frmImportSRTM : public ToolDialog {
    Q_OBJECT
  public:
    frmImportSRTM();

    ImportSRTMOptions options() const;
    // OK: imports; hidden while it runs and closed afterwards unless "Keep
    // dialog boxes open" is on. Nothing while a run is in progress.
    void doYourThing();
    // "...": the file dialog for "|SRTM Data File (*.hgt)|"; the answer goes
    // into txtDEM.
    void OpenFile();

    QGroupBox* Frame3;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame1;
    QRadioButton* opt1Arcsecond;
    QRadioButton* opt3Arcsecond;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
