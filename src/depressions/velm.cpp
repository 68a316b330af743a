/*
 * Builds the depression morphometrics dialog and turns what its controls hold into one run. The
 * constructor lays out the DEM box, unit options, pit check box and buttons, and wires the buttons
 * to the methods below. Pressing OK leads through doYourThing() to options(), which collects the
 * settings, and on to runDepressionMorphometrics(), so the controls are the sole store of the
 * user's choices.
 */
#include "depressions/velm.h"

namespace kuv::gui {

namespace {

const UnitLayout kVelmUnits = {{"Meters", "Decimeters", "Centimeters", "Feet"},
                               {240, 2160, 240, 2160},
                               {1200, 1200, 1515, 1515},
                               {1800, 1800, 1800, 1800},
                               300};

}  // namespace

Velm::Velm() : ToolDialog("Velm", "Depression Morphometrics and Connectivity", 4395, 3180) {
    const FileFrame input = placeFileFrame({"Input DEM:",
                                            "Frame1",
                                            {120, 60, 4080, 780},
                                            "txtDEM",
                                            {120, 330, 3360, 345},
                                            "cmdOpenFile",
                                            {3570, 330, 390, 345}},
                                           [this] { OpenFile(); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    Label1 = place(new QLabel("Elevation Units:", this), "Label1", 120, 930, 2400, 255);
    units_ = buildUnitOptions(this, kVelmUnits);
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;

    checkPitFill = place(new QCheckBox("Remove single pixel pits", this), "checkPitFill", 120, 1890,
                         4080, 300);

    // Cancel gets its object name here but no callback; the lambda passed belongs to OK.
    const OkCancel buttons = placeOkCancel({1575, 2310, 1215, 390}, "cmdExit",
                                           {2985, 2310, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // Each call puts its second widget straight after its first, so the calls must follow the
    // chain from front to back. Of the four unit options optMeters alone is named in it.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, optMeters);
    setTabOrder(optMeters, checkPitFill);
    setTabOrder(checkPitFill, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

DepressionMorphometricsOptions Velm::options() const {
    DepressionMorphometricsOptions o;
    o.demName = textOf(txtDEM);
    o.unit = units_.elevationUnit();
    o.removeSinglePixelPits = checkPitFill->isChecked();
    return o;
}

void Velm::doYourThing() {
    // The validation callback is handed through to the run, which lets the helper hide the dialog
    // once the input has been accepted. A run that is refused before that point leaves it showing.
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        DepressionMorphometricsOptions o = options();
        return runDepressionMorphometrics(o, onValidated);
    });
}

void Velm::OpenFile() {
    openImageFile(txtDEM);
}

}  // namespace kuv::gui
