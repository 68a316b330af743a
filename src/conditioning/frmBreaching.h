#pragma once
// frmBreaching: "Depression Breaching". The user names an input and an
// output DEM, picks the elevation unit, regular or fast breaching and
// whether flats get drainage; OK (or Enter in the output box) runs
// runBreaching. Every menu click opens a new instance.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "conditioning/run_breaching.h"
#include "dialogs/ToolDialog.h"

namespace kuv::gui {

class frmBreaching : public ToolDialog {
    Q_OBJECT
  public:
    frmBreaching();

    // What the controls hold, as the run procedure takes it.
    BreachingOptions options() const;

    // OK: validates and breaches. Hidden while it runs and closed afterwards
    // unless "Keep dialog boxes open" is on; a refused run leaves the dialog
    // as it was. Does nothing while a run is in progress.
    void doYourThing();
    // "...": the file dialog, whose answer goes into txtDEM.
    void OpenFile();

    QGroupBox* Frame1;
    QLineEdit* txtDEM;
    QPushButton* cmdOpenFile;
    QGroupBox* Frame2;
    QLineEdit* txtOutput;
    QGroupBox* Frame3;
    QRadioButton* optMeters;
    QRadioButton* optDec;
    QRadioButton* optCent;
    QRadioButton* optFeet;
    // Never shown: their texts only pass the run's blank test.
    QLabel* Label1;
    QLineEdit* txtBreachLen;
    QLabel* Label2;
    QLineEdit* txtMaxDepth;
    QLabel* Label3;
    QComboBox* cboUnits;
    QGroupBox* Frame4;
    QRadioButton* optRegularBreach;
    QRadioButton* optFastBreach;
    QCheckBox* chkFlats;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    UnitOptions units_;
};

}  // namespace kuv::gui
