/*
 * Completes the shared depression dialog with a choice of filling method and a flats option, and
 * gives the result to runFill. The layout is built once in the constructor; doYourThing gathers
 * fresh options for a run.
 */
#include "conditioning/frmRemoveDeps.h"

namespace kuv::gui {

frmRemoveDeps::frmRemoveDeps()
    : DepressionDialog("frmRemoveDeps", "Remove Topographic Depressions", 5400, 5100) {
    placeUnitFrame();

    Frame4 = place(new QGroupBox("Options:", this), "Frame4", 120, 2835, 5160, 1620);
    Label4 = place(new QLabel("Filling Method:", Frame4), "Label4", 240, 330, 3000, 300);
    optPlanchon = place(new QRadioButton("Planchon and Darboux  (Recommended)", Frame4),
                        "optPlanchon", 480, 630, 4560, 300);
    optJenson =
        place(new QRadioButton("Jenson and Domingue ", Frame4), "optJenson", 480, 930, 4560, 300);
    optPlanchon->setChecked(true);
    chkFlats =
        place(new QCheckBox("Enforce drainage on flats", Frame4), "chkFlats", 240, 1245, 4800, 300);
    chkFlats->setChecked(true);

    // The options frame ends at 2835 + 1620 = 4455, and 4575 puts the buttons 120 below it.
    placeButtons(4575, {optPlanchon, chkFlats});
}

FillOptions frmRemoveDeps::options() const {
    FillOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.unit = units_.elevationUnit();
    // The two radio buttons exclude each other, so testing one is enough; anything but optJenson
    // means Planchon and Darboux.
    o.method = optJenson->isChecked() ? FillMethod::JensonDomingue : FillMethod::PlanchonDarboux;
    o.fixFlats = chkFlats->isChecked();
    return o;
}

void frmRemoveDeps::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        FillOptions o = options();
        return runFill(o, onValidated);
    });
}

}  // namespace kuv::gui
