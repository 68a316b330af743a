#pragma once
// frmReclass: "Reclass". The user names an image and an output, chooses a
// method (rules typed in the rule box, auto-define by class size and
// starting value, or a number of classes over the header's range) and runs
// runReclass. The rule box is saved to and loaded from .rcl files. The menu
// item and the toolbar button open one shared instance, which keeps its
// entries while it is loaded.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysis/run_reclass.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmReclass : public ToolDialog {
    Q_OBJECT
  public:
    frmReclass();

    // What the controls hold, as the run procedure takes it (the rule box's
    // lines joined with CR LF).
    ReclassOptions options() const;

    // OK: validates and reclasses; hidden while it runs and closed
    // afterwards unless "Keep dialog boxes open" is on.
    void doYourThing();
    // The file dialog for the input image (request "1").
    void OpenDEMFile();
    // "Open .rcl File": loads a rule file into the rule box.
    void openRuleFile();
    // "Save As .rcl File": saves the rule box to a rule file.
    void saveRuleFile();
    // Reads the rule file at `path` (a name without a folder is in the
    // working directory) into the rule box; a missing file gives "Digitize
    // file not found." and leaves the box as it was.
    void loadRules(const std::string& name);
    // Writes the rule box to `name` (a name without a folder is in the
    // working directory).
    void saveRules(const std::string& name);

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame4;
    QRadioButton* optUser;
    QRadioButton* optAuto;
    QRadioButton* optNumClass;
    QLabel* Label7;
    QLabel* Label8;
    QLineEdit* txtClassSize;
    QLineEdit* txtStartingValue;
    QLineEdit* txtNumClass;
    QGroupBox* Frame3;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QPlainTextEdit* Text1;
    QPushButton* cmdClear;
    QPushButton* Command2;
    QPushButton* Command1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

  private:
    void methodChosen();
};

}  // namespace kuv::gui
