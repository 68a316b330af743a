/*
 * Lays out the modeller's dialog and turns its controls into one DrainageModellerOptions for
 * runDrainageNetworkModeller. The constructor creates the controls, sets the starting choices and
 * then links the tab order, which needs the controls to exist. The two Open methods fill the file
 * boxes, and doYourThing reads everything back through options() when OK is pressed. Nothing is
 * parsed here: the runoff and outlet go to the run as text.
 */
#include "depressions/frmDDNM.h"

#include <QButtonGroup>

#include "depressions/file_answer.h"

namespace kuv::gui {

namespace {

// The lists match by position: the fourth entry of each belongs to "Feet". Keep them the same
// length and in the same order.
const UnitLayout kDdnmUnits = {{"Meters", "Decimeters", "Centimeters", "Feet"},
                               {240, 240, 240, 240},
                               {480, 780, 1080, 1380},
                               {1800, 1800, 1800, 1800},
                               255};

}  // namespace

frmDDNM::frmDDNM() : ToolDialog("frmDDNM", "Dynamic Drainage Network Modeller", 6600, 6720) {
    // The inner rectangles are measured from the frame and not from the dialog, so both file
    // frames can use the same ones. The button starts at 5880 and is 360 wide, ending at 6240
    // within a frame 6360 wide.
    const FileFrame dem = placeFileFrame({"Input DEM:",
                                          "Frame1",
                                          {120, 60, 6360, 735},
                                          "txtDEM",
                                          {120, 270, 5640, 315},
                                          "cmdOpenDEMFile",
                                          {5880, 270, 360, 315}},
                                         [this] { OpenDEMFile(); });
    // The members only point at widgets that already belong to the dialog's widget tree, so the
    // copies carry no ownership.
    Frame1 = dem.frame;
    txtDEM = dem.box;
    cmdOpenDEMFile = dem.button;

    const FileFrame info = placeFileFrame({"Input Depression Information File:",
                                           "Frame2",
                                           {120, 900, 6360, 735},
                                           "txtInfoFile",
                                           {120, 270, 5640, 315},
                                           "cmdOpenInfoFile",
                                           {5880, 270, 360, 315}},
                                          [this] { OpenInfoFile(); });
    Frame2 = info.frame;
    txtInfoFile = info.box;
    cmdOpenInfoFile = info.button;

    Label4 =
        place(new QLabel("Amount of Cumulative Runoff (m):", this), "Label4", 240, 1815, 3960, 255);
    txtThreshold = place(new QLineEdit(this), "txtThreshold", 4440, 1755, 2040, 315);
    txtThreshold->setAlignment(Qt::AlignRight);
    Label5 =
        place(new QLabel("Non-nested Depression or Outlet:", this), "Label5", 240, 2235, 3960, 255);
    // Starts empty, and an empty box is a valid entry: it asks for the entire DEM, as Label6 tells
    // the user.
    txtOutlet = place(new QLineEdit(this), "txtOutlet", 4440, 2175, 2040, 315);
    txtOutlet->setAlignment(Qt::AlignRight);
    Label6 = place(new QLabel("(Leave blank to process entire DEM)", this), "Label6", 3120, 2535,
                   3360, 255);
    Label6->setAlignment(Qt::AlignRight);

    Frame6 = place(new QGroupBox("Flow Algorithm", this), "Frame6", 120, 2940, 6360, 615);
    optD8 = place(new QRadioButton("D8", Frame6), "optD8", 240, 270, 1320, 255);
    optFD8 = place(new QRadioButton("FD8", Frame6), "optFD8", 1800, 270, 1320, 255);
    optRho8 = place(new QRadioButton("Rho8", Frame6), "optRho8", 3360, 270, 1320, 255);
    optFRho8 = place(new QRadioButton("FRho8", Frame6), "optFRho8", 4920, 270, 1320, 255);
    // The group is exclusive by default, so checking FD8 unchecks D8. Frame6 is its parent and
    // deletes it.
    auto* algorithms = new QButtonGroup(Frame6);
    for (QRadioButton* b : {optD8, optFD8, optRho8, optFRho8}) algorithms->addButton(b);
    // Gives the exclusive group a choice from the start; without it no algorithm would appear
    // selected.
    optD8->setChecked(true);

    Frame3 = place(new QGroupBox(this), "Frame3", 120, 3660, 6360, 1860);
    Label1 = place(new QLabel("Input DEM Elevation Units:", Frame3), "Label1", 120, 180, 2160, 255);
    // units_ is kept whole because options() asks it for the chosen unit. The four members below
    // point at the same buttons, which sit in Frame3 and so do not interfere with the algorithm
    // choice in Frame6.
    units_ = buildUnitOptions(Frame3, kDdnmUnits);
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;
    Label2 = place(new QLabel("Outputs:", Frame3), "Label2", 2400, 180, 1800, 255);
    checkCA = place(new QCheckBox("cathcment area", Frame3), "checkCA", 2400, 480, 1800, 255);
    // The one output ticked at the start; the pointer file has to be asked for.
    checkCA->setChecked(true);
    checkPointer =
        place(new QCheckBox("pointer file", Frame3), "checkPointer", 2400, 780, 1800, 255);
    Label3 = place(new QLabel("Options:", Frame3), "Label3", 4320, 180, 1920, 255);
    checkLnCA =
        place(new QCheckBox("ln(catchment area)?", Frame3), "checkLnCA", 4320, 480, 1920, 255);
    checkPitFill = place(new QCheckBox("fill single pixel pits?", Frame3), "checkPitFill", 4320,
                         780, 1920, 255);

    const OkCancel buttons = placeOkCancel({3600, 5700, 1335, 375}, "cmdCancel",
                                           {5145, 5700, 1335, 375}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdCancel = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenDEMFile);
    setTabOrder(cmdOpenDEMFile, txtInfoFile);
    setTabOrder(txtInfoFile, cmdOpenInfoFile);
    setTabOrder(cmdOpenInfoFile, txtThreshold);
    setTabOrder(txtThreshold, txtOutlet);
    // The chain names just the first radio button of each set, since the arrow keys move within a
    // set. A control added to the form needs its place in this chain.
    setTabOrder(txtOutlet, optD8);
    setTabOrder(optD8, optMeters);
    setTabOrder(optMeters, checkCA);
    setTabOrder(checkCA, checkPointer);
    setTabOrder(checkPointer, checkLnCA);
    setTabOrder(checkLnCA, checkPitFill);
    setTabOrder(checkPitFill, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
}

DrainageModellerOptions frmDDNM::options() const {
    DrainageModellerOptions o;
    o.demName = textOf(txtDEM);
    o.infoFileName = textOf(txtInfoFile);
    o.runoffText = textOf(txtThreshold);
    o.outletText = textOf(txtOutlet);
    // D8 is the fallback and not tested: with Rho8 checked, the FD8 test fails and the second one
    // decides, and with none of the three checked the result is D8.
    o.algorithm = optFD8->isChecked()     ? FlowAlgorithm::FD8
                  : optRho8->isChecked()  ? FlowAlgorithm::Rho8
                  : optFRho8->isChecked() ? FlowAlgorithm::FRho8
                                          : FlowAlgorithm::D8;
    o.unit = units_.elevationUnit();
    o.catchmentArea = checkCA->isChecked();
    o.pointerFile = checkPointer->isChecked();
    o.lnOutput = checkLnCA->isChecked();
    o.fillSinglePixelPits = checkPitFill->isChecked();
    return o;
}

void frmDDNM::doYourThing() {
    // onValidated is passed through to the run procedure, which checks the entries and so knows
    // when the dialog may hide. A refused run leaves the form up with its entries.
    runHidingOnceValidated(
        cmdOK,
        [this](const std::function<void()>& onValidated) {
            // Collected at the start of the run into a local that lives until the run returns.
            DrainageModellerOptions o = options();
            return runDrainageNetworkModeller(o, onValidated);
        },
        false);
}

void frmDDNM::OpenDEMFile() {
    // The answer goes in unchanged, with its ending if it has one. The target is held through a
    // QPointer, so an answer that arrives after the box is gone is dropped.
    requestFile("|KUV Image File (*.dep)|", "", into(txtDEM));
}

void frmDDNM::OpenInfoFile() {
    requestFile("|Depression Info File (*.dif)|", "", into(txtInfoFile));
}

}  // namespace kuv::gui
