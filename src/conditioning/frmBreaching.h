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

#include "conditioning/depression_frames.h"
#include "conditioning/run_breaching.h"

namespace kuv::gui {

class frmBreaching : public DepressionDialog {
    Q_OBJECT
  public:
    frmBreaching();

    // What the controls hold, as the run procedure takes it.
    BreachingOptions options() const;

    // OK: validates and breaches. Hidden while it runs and closed afterwards
    // unless "Keep dialog boxes open" is on; a refused run leaves the dialog
    // as it was. Does nothing while a run is in progress.
    void doYourThing() override;

    QGroupBox* Frame4;
    QRadioButton* optRegularBreach;
    QRadioButton* optFastBreach;
};

}  // namespace kuv::gui
