#pragma once
// frmDepit: the generic terrain-attribute dialog. One class serves many
// commands of the Pre-processing, Image Processing and Terrain Analysis
// menus and toolbar buttons; each command opens a new instance with its
// mode word (the Tag), captions and layout preset. The user names an input
// and an output and, in some modes, a second image, a value, a statistics
// switch or the elevation unit; OK runs runDepit, which looks the mode word
// up in the mode table (run_depit.h).

#include <string>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"
#include "terrain/run_depit.h"

namespace kuv::gui {

class frmDepit : public ToolDialog {
    Q_OBJECT
  public:
    frmDepit();

    // What the controls hold, as the run procedure takes it.
    DepitOptions options() const;

    // OK: validates and runs the mode. Hidden while it runs and closed
    // afterwards unless "Keep dialog boxes open" is on; a refused run
    // leaves the dialog as it was. Does nothing while a run is in progress.
    void doYourThing();
    // Asks the file dialog for an image ("Create TIN": a vector file); the
    // answer goes to the box named by whichBox ("1" txtDEM, "2" txtMask).
    void OpenFile();

    // Which box asked the file dialog: "1", "2" or "".
    std::string whichBox;

    QCheckBox* chkDiag;
    QGroupBox* frameMask;
    QCheckBox* chkStats;
    QRadioButton* optNo;
    QRadioButton* optYes;
    QLineEdit* txtStreamValue;
    QLineEdit* txtMask;
    QPushButton* cmdOpen2;
    QLabel* Label2;
    QLabel* Label1;
    QGroupBox* Frame3;
    QRadioButton* optMeters;
    QRadioButton* optDec;
    QRadioButton* optCent;
    QRadioButton* optFeet;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;

  private:
    void openFor(const char* box);
    UnitOptions units_;
};

// The filter of the file dialog for a dialog captioned `caption`.
std::string depitFileFilter(const QString& caption);

}  // namespace kuv::gui
