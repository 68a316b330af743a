#pragma once
// frmIE: "Import/Export Raster". The user picks one of eight imports or six
// exports, names an input file and an output name, or switches to batch
// mode and selects files of the working directory; OK (or Enter in a
// non-blank output box) runs runIE. The SRTM option opens the Import SRTM
// Data dialog instead; "I/E Vector" opens the vector dialog.

#include <string>

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"
#include "io/run_ie.h"

namespace kuv::gui {

class frmIE : public ToolDialog {
    Q_OBJECT
  public:
    frmIE();

    // The file attributes manager's "Export": a new instance at top 1000,
    // shown, with `fileName` less ".dep" in txtDEM and the Idrisi binary
    // export selected.
    static frmIE* openForExport(const std::string& fileName);

    // What the controls hold, as the run procedure takes it.
    IEOptions options() const;
    // The selected option.
    IEConversion conversion() const;

    // OK: converts. In single mode the dialog hides while it runs and closes
    // afterwards unless "Keep dialog boxes open" is on; in batch mode it
    // stays visible and closes afterwards likewise. Nothing while a run is
    // in progress.
    void doYourThing();
    // "...": the file dialog with the selected option's filter; the answer
    // goes into txtDEM.
    void OpenFile();
    // The filter OpenFile uses for the selected option.
    std::string fileFilter() const;
    // The file list's pattern.
    std::string pattern() const { return pattern_; }
    // Fills the file list with the working directory's files of the pattern.
    void refreshFileList();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QLabel* Label1;
    QLabel* Label2;
    QRadioButton* optIbinToT;
    QRadioButton* optItoT;
    QRadioButton* optGtoT;
    QRadioButton* optArcBintoT;
    QRadioButton* optArcAsciiToT;
    QRadioButton* optSurfToKUV;
    QRadioButton* optSRTM;
    QRadioButton* optBMPtoKUV;
    QRadioButton* optTtoIbin;
    QRadioButton* optTtoI;
    QRadioButton* optTtoG;
    QRadioButton* optTtoArcBin;
    QRadioButton* optTtoArcAscii;
    QRadioButton* optXYZ;
    QFrame* Line1;
    QFrame* Line2;
    QCheckBox* chkBatch;
    QLabel* Label4;
    QListWidget* fileImport;
    QLabel* Label3;
    QPushButton* cmdOK;
    QPushButton* cmdExit;
    QPushButton* cmdRasterIE;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void optionClicked(IEConversion conversion);
    void batchClicked();
    QRadioButton* optionButton(IEConversion conversion) const;

    std::string pattern_ = "*.rst";
};

}  // namespace kuv::gui
