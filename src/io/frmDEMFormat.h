#pragma once
// frmDEMFormat: "Format DEM 'End of Line' Characters". One text file named
// in txtDEM is rewritten with CR LF line ends by runDEMFormat. The output
// frame is present and hidden; nothing reads it. One shared instance.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/tool_dialog.h"
#include "io/run_dem_format.h"

namespace kuv::gui {

class frmDEMFormat : public ToolDialog {
    Q_OBJECT
  public:
    frmDEMFormat();

    DEMFormatOptions options() const;
    // OK: repairs the file; hidden while it runs and closed afterwards
    // unless "Keep dialog boxes open" is on.
    void doYourThing();
    // "...": the file dialog for "|All Files (*.*)|"; the answer goes into txtDEM.
    void OpenFile();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
