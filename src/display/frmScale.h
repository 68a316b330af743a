#pragma once
// frmScale, "Scale Bar Properties": the length, number of divisions, units
// caption and corner of the scale bar of the active image window. A new
// instance per opening; it shows the settings of the window active when it
// opens and writes into the window active at OK.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/tool_dialog.h"
#include "display/annotation_settings.h"

namespace kuv::gui {

class frmScale : public ToolDialog {
    Q_OBJECT
  public:
    // The outer size in twips.
    static constexpr int kWidth = 2790;
    static constexpr int kHeight = 3555;

    frmScale();

    // A new dialog placed just right of the attributes panel at its top,
    // shown and active.
    static frmScale* openBesidePanel();

    // OK and Enter: checks the entries and writes them into the active
    // image window, which draws its bar; the dialog then closes. A refused
    // length leaves it open; with no image window it closes at once.
    void applyScaleBar();
    ScaleBarEntries entries() const;

    QComboBox* lstUnits;
    QLineEdit* txtLength;
    QLineEdit* txtDivisions;
    QRadioButton *optTopLeft, *optTopRight, *optBotLeft, *optBotRight;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kuv::gui
