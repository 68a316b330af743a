/*
 * Adds the criteria and the flats option to the frames that DepressionDialog supplies, and hands
 * the combined settings to runImpactReduction. The constructor places the shared frames first,
 * then its own options, then the buttons; doYourThing reads the controls back through options()
 * when a run starts.
 */
#include "conditioning/frmComboTrenchFill.h"

#include "conditioning/run_impact_reduction.h"

namespace kuv::gui {

frmComboTrenchFill::frmComboTrenchFill()
    : DepressionDialog("frmComboTrenchFill", "Impact Reduction Approach", 5400, 5595) {
    // The criteria heading below uses the name Label3, so the shared frame gets Label4 here.
    placeBreachingUnitFrame("Label4");

    Frame4 = place(new QGroupBox("Options:", this), "Frame4", 120, 2835, 5160, 2115);
    Label3 = place(new QLabel("Minimize based on the following criteria:", Frame4), "Label3", 240,
                   330, 4800, 255);
    chkNMC =
        place(new QCheckBox("Number of modified cells", Frame4), "chkNMC", 480, 645, 4560, 300);
    chkMAD = place(new QCheckBox("Mean absolute elevation difference", Frame4), "chkMAD", 480, 1005,
                   4560, 300);
    chkNMC->setChecked(true);
    chkMAD->setChecked(true);
    Line1 = place(new QFrame(Frame4), "Line1", 240, 1425, 4680, 30);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    chkFlats =
        place(new QCheckBox("Enforce drainage on flats", Frame4), "chkFlats", 240, 1605, 4800, 300);
    chkFlats->setChecked(true);

    // Frame4 ends at 2835 + 2115 = 4950, so 5070 leaves a gap of 120 above the buttons. Change
    // both together.
    placeButtons(5070, {chkNMC, chkMAD, chkFlats});
}

// The two criteria are copied independently, so both can arrive as false; nothing is checked here.
ImpactReductionOptions frmComboTrenchFill::options() const {
    ImpactReductionOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.unit = units_.elevationUnit();
    o.minimizeCells = chkNMC->isChecked();
    o.minimizeDifference = chkMAD->isChecked();
    o.fixFlats = chkFlats->isChecked();
    return o;
}

void frmComboTrenchFill::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        ImpactReductionOptions o = options();
        return runImpactReduction(o, onValidated);
    });
}

}  // namespace kuv::gui
