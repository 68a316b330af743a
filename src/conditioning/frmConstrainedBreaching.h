#pragma once
// frmConstrainedBreaching: "Constrained Depression Breaching". The user
// names an input and an output DEM, picks the elevation unit and whether
// flats get drainage; OK (or Enter in the output box) runs
// runConstrainedBreaching. Every menu click opens a new instance.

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

class frmConstrainedBreaching : public ToolDialog {
    Q_OBJECT
  public:
    frmConstrainedBreaching();

    ConstrainedBreachingOptions options() const;

    // OK: validates and breaches; as frmBreaching's.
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
    // Never shown and never read.
    QLabel* Label1;
    QLineEdit* txtBreachLen;
    QLabel* Label2;
    QLineEdit* txtMaxDepth;
    QLabel* Label3;
    QComboBox* cboUnits;
    QGroupBox* Frame4;
    QLabel* Label4;
    QLineEdit* txtMaxLenIn;
    QLabel* Label5;
    QLineEdit* txtMaxLenOut;
    QCheckBox* chkFlats;
    QPushButton* cmdOK;
    QPushButton* cmdExit;

  private:
    UnitOptions units_;
};

}  // namespace kuv::gui
