#pragma once
// frmDRT: "Depressional Runoff Tracker". The user names a depression
// information file, a precipitation file and the outlet depression; OK runs
// runRunoffTracker. The menu opens one shared instance.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "depressions/run_runoff_tracker.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmDRT : public ToolDialog {
    Q_OBJECT
  public:
    frmDRT();

    // What the boxes hold, as the run procedure takes it.
    RunoffTrackerOptions options() const;

    // OK: validates and runs. Hidden once the entries pass their checks,
    // whatever "Keep dialog boxes open" says, and closed after the run; a
    // refused run leaves the dialog as it was.
    void doYourThing();
    // "..." and a double-click in a box: the file dialog, whose answer goes
    // into that box.
    void OpenInfoFile();
    void OpenPrecipFile();

    QGroupBox* frame2;
    QLineEdit* txtInfoFile;
    QPushButton* cmdOpenInfoFile;
    QGroupBox* Frame1;
    QLineEdit* txtPrecipFile;
    QPushButton* cmdOpenPrecipFile;
    QLabel* Label1;
    QLineEdit* txtOutlet;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
};

}  // namespace kuv::gui
