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

#include "conditioning/depression_frames.h"
#include "conditioning/run_breaching.h"

namespace kuv::gui {

class frmConstrainedBreaching : public DepressionDialog {
    Q_OBJECT
  public:
    frmConstrainedBreaching();

    ConstrainedBreachingOptions options() const;

    // OK: validates and breaches; as frmBreaching's.
    void doYourThing() override;

    QGroupBox* Frame4;
    QLabel* Label4;
    QLineEdit* txtMaxLenIn;
    QLabel* Label5;
    QLineEdit* txtMaxLenOut;
};

}  // namespace kuv::gui
