/*
 * Builds the breaching dialog, turns its controls into a BreachingOptions value and hands that to
 * runBreaching. The controls are the only state: they are read afresh for each run.
 */
#include "conditioning/frmBreaching.h"

#include "conditioning/run_breaching.h"

namespace kuv::gui {

frmBreaching::frmBreaching()
    : DepressionDialog("frmBreaching", "Depression Breaching", 5400, 5100) {
    placeBreachingUnitFrame("Label3");

    Frame4 = place(new QGroupBox("Options:", this), "Frame4", 120, 2835, 5160, 1620);
    // Both buttons have Frame4 as parent, and Qt makes radio buttons exclusive among siblings, so
    // this choice does not disturb radio buttons in other frames.
    optRegularBreach = place(new QRadioButton("Regular breaching (slower but less impact)", Frame4),
                             "optRegularBreach", 240, 330, 4800, 300);
    optFastBreach = place(new QRadioButton("Fast breaching (faster but greater impact)", Frame4),
                          "optFastBreach", 240, 690, 4800, 300);
    optRegularBreach->setChecked(true);
    chkFlats =
        place(new QCheckBox("Enforce drainage on flats", Frame4), "chkFlats", 240, 1110, 4800, 300);
    chkFlats->setChecked(true);

    placeButtons(4575, {optRegularBreach, chkFlats});
}

BreachingOptions frmBreaching::options() const {
    BreachingOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.unit = units_.elevationUnit();
    o.method = optFastBreach->isChecked() ? BreachingMethod::Fast : BreachingMethod::Regular;
    o.fixFlats = chkFlats->isChecked();
    // Length and depth are passed on as text, without being parsed here.
    o.breachLengthText = textOf(breachUnits.length);
    o.maxDepthText = textOf(breachUnits.depth);
    return o;
}

void frmBreaching::doYourThing() {
    // The callback is passed through to runBreaching, which leaves the moment of hiding to the run
    // itself.
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        BreachingOptions o = options();
        return runBreaching(o, onValidated);
    });
}

}  // namespace kuv::gui
