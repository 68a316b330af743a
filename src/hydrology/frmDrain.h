#pragma once
// frmDrain: "Drainage Density", the drainage density, constant of channel
// maintenance and length of overland flow of every basin of a watershed
// image (or of the whole image) from a stream image and a DEM. Terrain
// Analysis › Basin Morphometry and › Stream Network Analysis open its one
// shared instance. OK, Enter in the watershed name box and Enter in the
// background value box run runDrainageDensity; Enter in the stream value box
// is an invalid key.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"
#include "hydrology/run_drainage_density.h"

namespace kuv::gui {

class frmDrain : public ToolDialog {
    Q_OBJECT
  public:
    frmDrain();

    DrainageDensityOptions options() const;
    void doYourThing();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QLabel* Label3;
    QLineEdit* txtSV;
    QGroupBox* Frame2;
    QLineEdit* txtDEM2;
    QPushButton* Command1;
    QLabel* Label4;
    QRadioButton* optMeters;
    QRadioButton* optCent;
    QRadioButton* optDec;
    QRadioButton* optFeet;
    QRadioButton* optWatershed;
    QRadioButton* optWhole;
    QGroupBox* frameMask;
    QLineEdit* txtMask;
    QPushButton* cmdOpen2;
    QLabel* Label1;
    QLineEdit* txtStreamValue;
    QLabel* Label2;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    UnitOptions units_;
};

}  // namespace kuv::gui
