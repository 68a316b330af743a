#pragma once
// frmDisplayVec, "Display Vector File": one shared instance. OK draws the
// chosen vector file alone in a new chart window, or, while its caption is
// "Choose a file to overlay", adds it as a layer of the active image window
// and gives that window the focus (whose redraw draws it).

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmDisplayVec : public ToolDialog {
    Q_OBJECT
  public:
    static constexpr const char* kOverlayCaption = "Choose a file to overlay";

    // The shared instance (loaded when none is).
    static frmDisplayVec* shared();
    // The file attributes manager's Display: the shared instance, not
    // shown, with `name` (every ".vtr" removed) in its vector box, runs
    // displayImage.
    static void displayFile(const std::string& name);

    // Public operations.
    void displayImage();
    void OpenDEMFile();
    void openPalette();

    std::string whichOpen() const { return whichOpen_; }

    QGroupBox *Frame1, *Frame2, *Frame3;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenDEMFile;
    QLineEdit* txtPalette;
    QPushButton* cmdPalette;
    QLabel *Label6, *Label7;
    QComboBox *cboLineWidth, *cboPointSize;
    QCheckBox* chkFill;
    QPushButton *cmdOK, *cmdCancel;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    frmDisplayVec();
    void loadDefaultPalette();
    // The file dialog over this dialog; its answer goes into `box` only.
    void openFileFor(QLineEdit* box, const char* filter, bool focusBox);
    void showStandalone(const std::string& vectorPath, const std::string& palettePath);
    bool overlay(const std::string& vectorPath, const std::string& palettePath);
    // True when the run was started by the file attributes manager: the
    // dialog is not shown.
    bool unattended_ = false;
    std::string whichOpen_;
};

}  // namespace kuv::gui
