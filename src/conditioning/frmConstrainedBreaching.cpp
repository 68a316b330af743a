/*
 * Sets up the constrained variant of the depression dialog and passes its names, unit and flats
 * choice to runConstrainedBreaching. The breach length controls are created but stay out of sight,
 * and options() does not read them.
 */
#include "conditioning/frmConstrainedBreaching.h"

#include "conditioning/run_breaching.h"

namespace kuv::gui {

frmConstrainedBreaching::frmConstrainedBreaching()
    : DepressionDialog("frmConstrainedBreaching", "Constrained Depression Breaching", 5400, 4260) {
    placeBreachingUnitFrame("Label3");
    breachUnits.lengthUnits->addItem("pixels");
    breachUnits.lengthUnits->addItem("meters");
    breachUnits.lengthUnits->setCurrentIndex(0);

    Frame4 = place(new QGroupBox("Options:", this), "Frame4", 120, 2835, 5160, 1035);
    Label4 = place(new QLabel("Max breach length inside depression:", Frame4), "Label4", 240, 330,
                   3600, 255);
    txtMaxLenIn = place(new QLineEdit("2", Frame4), "txtMaxLenIn", 3960, 330, 700, 285);
    Label5 = place(new QLabel("Max breach length ouside depression:", Frame4), "Label5", 240, 645,
                   3600, 255);
    txtMaxLenOut = place(new QLineEdit("2", Frame4), "txtMaxLenOut", 3960, 645, 700, 285);
    // Hiding the frame hides the labels and boxes inside it. chkFlats is therefore a child of the
    // dialog itself, placed where the frame would be; inside Frame4 it would vanish too.
    Frame4->hide();

    chkFlats =
        place(new QCheckBox("Enforce drainage on flats", this), "chkFlats", 240, 2880, 4800, 300);
    chkFlats->setChecked(true);

    placeButtons(3375, {chkFlats});
}

ConstrainedBreachingOptions frmConstrainedBreaching::options() const {
    ConstrainedBreachingOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.unit = units_.elevationUnit();
    o.fixFlats = chkFlats->isChecked();
    return o;
}

// The options are collected inside the callback, so they reflect the controls at the moment the
// run starts, and onValidated is passed through to the run.
void frmConstrainedBreaching::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        ConstrainedBreachingOptions o = options();
        return runConstrainedBreaching(o, onValidated);
    });
}

}  // namespace kuv::gui
