#pragma once
// frmBurnStreams: "Burn in Streams". The user names a DEM, a stream image
// (every non-zero cell a stream cell) and an output, chooses a plain
// decrement of the stream cells or a decrement that decays with distance
// from the streams, and presses OK (or Enter in the DEM or stream box) to
// run burnStreams. A new instance for every use of the menu item.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "conditioning/run_burn_streams.h"
#include "conditioning/stream_burning.h"
#include "dialogs/tool_dialog.h"

namespace kuv::gui {

class frmBurnStreams : public ToolDialog {
    Q_OBJECT
  public:
    frmBurnStreams();

    BurnStreamsOptions options() const;

    // OK: validates and burns. The dialog stays visible while it runs and
    // closes after a run that wrote the output, unless "Keep dialog boxes
    // open" is on; a refused or failed run leaves it as it was. Does nothing
    // while a run is in progress.
    void burnStreams();
    // The "..." buttons: the file dialog's answer goes into txtDEM or
    // txtStreams, whichever asked.
    void OpenFile(QLineEdit* box);

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtStreams;
    QPushButton* cmdOpen2;
    QGroupBox* Frame3;
    QLineEdit* txtOutput;
    QGroupBox* Frame4;
    QRadioButton* optSimple;
    QRadioButton* optComplex;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label1;
    QLineEdit* txtDecrement;
    QLabel* Label4;
    QLineEdit* txtDecayCoeff;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void chooseGradient(bool gradient);
};

}  // namespace kuv::gui
