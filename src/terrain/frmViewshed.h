#pragma once
// frmViewshed: the viewshed dialog. The user names a DEM and its elevation
// unit, the stations (an observation-points image whose cells other than
// the background are stations, or one station by row and column), the
// observer's height and the output type, and an output image; OK (or Enter
// in the DEM, observation or output box) runs runViewshed.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"
#include "terrain/run_viewshed.h"

namespace kuv::gui {

class frmViewshed : public ToolDialog {
    Q_OBJECT
  public:
    frmViewshed();

    // What the controls hold, as the run procedure takes it.
    ViewshedOptions options() const;
    // OK: validates and runs. A refused run leaves the dialog as it was,
    // but for the focus and the emptied box of its refusal.
    void doYourThing();
    // Asks the file dialog for an image; the answer goes to txtObservation
    // (whichTextbox 1) or txtDEM (2).
    void OpenFile();

    int whichTextbox = 0;

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenDEM;
    QLabel* Label2;
    QRadioButton* optMeters;
    QRadioButton* optCent;
    QRadioButton* optDec;
    QRadioButton* optFeet;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QRadioButton* optImage;
    QRadioButton* optRowCol;
    QLabel* lblImageName;
    QLineEdit* txtObservation;
    QPushButton* cmdOpenObservation;
    QLabel* lblBack;
    QLineEdit* txtBackground;
    QLabel* lblRow;
    QLineEdit* txtRow;
    QLabel* lblCol;
    QLineEdit* txtCol;
    QGroupBox* Frame4;
    QLabel* Label1;
    QLineEdit* txtObsHeight;
    QLabel* Label4;
    QRadioButton* optBoolean;
    QRadioButton* optViewingStations;
    QRadioButton* optBelowHorizon;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showStationMode(bool image);
    void openFor(int box);
    UnitOptions units_;
};

}  // namespace kuv::gui
