/*
 * Builds the form for the secondary attributes, shows the parameter boxes that fit the chosen flow
 * algorithm, and drives the run. algorithmClicked() controls the exponent and CIT boxes and opens
 * or closes the separate frmADRA window, whose values options() merges with the entries made here.
 * calcSecondaryAttributes() snapshots all of it, runs the free function of the same name and then
 * restores or unloads the dialog. frmADRA is shared, so adraOptionsShown_ records that this dialog
 * asked for it to be shown.
 */
#include "hydrology/frmSTA.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/child_windows.h"
#include "dialogs/form_controls.h"
#include "host/host.h"
#include "hydrology/frmADRA.h"
#include "hydrology/run_secondary_attributes.h"

namespace kuv::gui {

frmSTA::frmSTA()
    : ToolDialog("frmSTA", "Secondary Terrain Attributes", kClientWidth, kClientHeight) {
    Frame1 = place(new QGroupBox("Input DEM", this), "Frame1", 90, 30, 4500, 900);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 360, 3840, 315);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 4020, 360, 360, 315);

    Frame2 = place(new QGroupBox("Elevation Units", this), "Frame2", 4680, 30, 4485, 900);
    // Left and top edges follow the order of the captions and form a grid of two by two: Meters at
    // 120, 270 and Decimeters at 2280, 270, with Centimeters and Feet below them at 570.
    units_ = buildUnitOptions(Frame2, {{"Meters", "Decimeters", "Centimeters", "Feet"},
                                       {120, 2280, 120, 2280},
                                       {270, 270, 570, 570},
                                       {2040, 2040, 2040, 2040},
                                       255});
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;

    Frame3 = place(new QGroupBox("Options", this), "Frame3", 90, 990, 4500, 780);
    optSpeed =
        place(new QRadioButton("Optimize for speed", Frame3), "optSpeed", 120, 210, 4200, 255);
    optMemory = place(new QRadioButton("Optimize for memory (for large DEMs)", Frame3), "optMemory",
                      120, 480, 4200, 255);
    optSpeed->setChecked(true);

    Frame4 = place(new QGroupBox("Flow Algorithm", this), "Frame4", 90, 1830, 4500, 1440);
    optD8 = place(new QRadioButton("D8", Frame4), "optD8", 120, 270, 1200, 255);
    optFD8 = place(new QRadioButton("FD8", Frame4), "optFD8", 120, 540, 1200, 255);
    optRho8 = place(new QRadioButton("Rho8", Frame4), "optRho8", 120, 810, 1200, 255);
    optFRho8 = place(new QRadioButton("FRho8", Frame4), "optFRho8", 1380, 270, 1200, 255);
    optDinf = place(new QRadioButton("D-Infinity", Frame4), "optDinf", 1380, 540, 1200, 255);
    optFD8Quinn =
        place(new QRadioButton("FD8-Quinn (1995)", Frame4), "optFD8Quinn", 2640, 270, 1800, 255);
    optADRA = place(new QRadioButton("ADRA", Frame4), "optADRA", 2640, 540, 1800, 255);
    optD8->setChecked(true);
    Label5 = place(new QLabel("p: ", Frame4), "Label5", 120, 1140, 300, 255);
    txtMaxMu = place(new QLineEdit("6", Frame4), "txtMaxMu", 420, 1110, 600, 285);
    // The run of spaces in the caption leaves the gap for txtCIT. The "CIT: " passed to boxInLabel
    // repeats the start of this caption, so the two have to be changed together.
    Label3 =
        place(new QLabel("CIT:                   m^2", Frame4), "Label3", 1380, 1140, 2400, 255);
    txtCIT = boxInLabel("100000", Frame4, "txtCIT", Label3, "CIT: ");
    // D8 is preselected and takes neither parameter. setChecked() emits no clicked signal, so
    // algorithmClicked() has not run and the boxes must be hidden here.
    for (QWidget* w : {static_cast<QWidget*>(Label5), static_cast<QWidget*>(txtMaxMu),
                       static_cast<QWidget*>(Label3), static_cast<QWidget*>(txtCIT)})
        w->setVisible(false);

    Frame5 = place(new QGroupBox("Outputs", this), "Frame5", 4680, 990, 4485, 2040);
    checkWI = place(new QCheckBox("Wetness Index", Frame5), "checkWI", 120, 270, 2340, 255);
    // The fixed labels are not kept in members; their parent Frame5 owns them and deletes them
    // with itself.
    place(new QLabel("WI = ln(As/tanS)", Frame5), "Label6", 2520, 270, 1900, 255);
    checkRSP =
        place(new QCheckBox("Relative Stream Power", Frame5), "checkRSP", 120, 600, 2340, 255);
    place(new QLabel("RSP = As^", Frame5), "Label7", 2520, 600, 840, 255);
    txtRSP = place(new QLineEdit("1.0", Frame5), "txtRSP", 3360, 570, 450, 285);
    place(new QLabel("* tanS", Frame5), "Label8", 3870, 600, 560, 255);
    checkLS = place(new QCheckBox("Sediment Transport Capacity Index", Frame5), "checkLS", 120, 930,
                    4200, 255);
    place(new QLabel("(Equivalent to the RUSLE Length-Slope Factor)", Frame5), "Label9", 390, 1200,
          3960, 255);
    place(new QLabel("LS = (As/22.13)^0.6 x (sinS/0.0896)^1.3", Frame5), "Label10", 390, 1470, 3960,
          255);
    place(new QLabel("As = specific catchment area", Frame5), "Label11", 120, 1740, 2340, 255);
    place(new QLabel("S = local slope.", Frame5), "Label12", 2520, 1740, 1900, 255);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 6630, 3045, 1215, 285);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 7950, 3045, 1215, 285);
    cmdOK->setDefault(false);

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, optMeters);
    setTabOrder(optMeters, optSpeed);
    setTabOrder(optSpeed, optD8);
    // txtMaxMu and txtCIT are linked in although they start hidden. Qt skips invisible widgets
    // when tabbing, so the chain works for every choice of algorithm.
    setTabOrder(optD8, txtMaxMu);
    setTabOrder(txtMaxMu, txtCIT);
    setTabOrder(txtCIT, checkWI);
    setTabOrder(checkWI, checkRSP);
    setTabOrder(checkRSP, txtRSP);
    setTabOrder(txtRSP, checkLS);
    setTabOrder(checkLS, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    // Needed for the double click on the box, which eventFilter() turns into the file picker.
    txtDEM->installEventFilter(this);
    connect(txtDEM, &QLineEdit::returnPressed, this, [this] { calcSecondaryAttributes(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { calcSecondaryAttributes(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        // A run in progress must not lose its dialog. After that, closeAdraOptions() comes before
        // unload() because it reads and writes a member of this dialog.
        if (running()) return;
        closeAdraOptions();
        unload();
        host().processEvents();
    });
    // D8 is in the table too, although it has no parameters: its click has to hide the boxes of
    // the algorithm chosen before and close the ADRA options.
    const std::pair<QRadioButton*, FlowAlgorithm> algorithms[] = {
        {optD8, FlowAlgorithm::D8},          {optFD8, FlowAlgorithm::FD8},
        {optRho8, FlowAlgorithm::Rho8},      {optFRho8, FlowAlgorithm::FRho8},
        {optDinf, FlowAlgorithm::DInfinity}, {optFD8Quinn, FlowAlgorithm::FD8Quinn},
        {optADRA, FlowAlgorithm::ADRA},
    };
    // The init capture a = algorithm makes a copy; C++17 does not allow a structured binding to be
    // captured by name.
    for (const auto& [option, algorithm] : algorithms)
        connect(option, &QRadioButton::clicked, this,
                [this, a = algorithm] { algorithmClicked(a); });
}

SecondaryAttributesOptions frmSTA::options() const {
    SecondaryAttributesOptions o;
    o.demName = toBytes(txtDEM->text());
    // A factor, not a unit name, is handed over, so the choice among the four unit buttons is
    // already resolved here.
    o.unitFactor = units_.multiplier();
    // The buttons are exclusive, so at most one test succeeds; with optRho8 checked the first
    // fails and the second gives Rho8. D8 is what remains when none does, so a new algorithm needs
    // its own test or it would run as D8.
    o.algorithm = optFD8->isChecked()        ? FlowAlgorithm::FD8
                  : optRho8->isChecked()     ? FlowAlgorithm::Rho8
                  : optFRho8->isChecked()    ? FlowAlgorithm::FRho8
                  : optDinf->isChecked()     ? FlowAlgorithm::DInfinity
                  : optFD8Quinn->isChecked() ? FlowAlgorithm::FD8Quinn
                  : optADRA->isChecked()     ? FlowAlgorithm::ADRA
                                             : FlowAlgorithm::D8;
    o.optimizeForMemory = optMemory->isChecked();
    o.wetnessIndex = checkWI->isChecked();
    o.streamPower = checkRSP->isChecked();
    o.lsFactor = checkLS->isChecked();
    // The numbers go over as typed text; nothing is converted or checked here, and the exponent
    // and CIT texts are copied even while their boxes are hidden.
    o.rspExponentText = toBytes(txtRSP->text());
    o.exponentText = toBytes(txtMaxMu->text());
    o.channelThresholdText = toBytes(txtCIT->text());
    // Read whichever algorithm is checked, and taken from frmADRA, not from a control of this
    // dialog. The values must therefore be fetched before unloadShared() is called.
    const frmADRA::Values adra = frmADRA::values();
    o.lowerBoundText = adra.lowerBound;
    o.upperBoundText = adra.upperBound;
    o.sigmoidTransition = adra.sigmoid;
    return o;
}

void frmSTA::calcSecondaryAttributes() {
    // Becomes null if the dialog is destroyed during the run, so that the code after the run can
    // tell.
    QPointer<frmSTA> self(this);
    guardedRun(cmdOK, [&] {
        const bool keepOpen = keepDialogsOpen();
        const SecondaryAttributesOptions o = options();
        // The run works on its own copy. The algorithm test after it uses the constant o, so it
        // sees the user's choice whatever happens to the copy.
        SecondaryAttributesOptions run = o;
        bool accepted = false;
        // The return value tells whether the output was written, while accepted tells whether the
        // entries passed; a false result alone could mean either a refusal or a later stop.
        const bool written = kuv::calcSecondaryAttributes(run, [&] {
            accepted = true;
            if (self) hideForRun(keepOpen);
        });
        // Refused entries leave here, before the ADRA options are unloaded, so the user can
        // correct them without entering those again. Once accepted, an ADRA run drops them even if
        // it stops later, since the unloading comes before the test of written.
        if (!self || !accepted) return;
        // The ADRA routing has read its options; the next ADRA run starts
        // from the defaults again.
        if (o.algorithm == FlowAlgorithm::ADRA) frmADRA::unloadShared();
        if (!written) {
            // A run that stopped (its message has been shown) gives the
            // entries back to the user.
            frameOf(this)->show();
            return;
        }
        if (!keepOpen) unload();
    });
}

void frmSTA::OpenFile() {
    openImageFile(txtDEM);
}

bool frmSTA::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the double click from the box, which would otherwise select a word in
    // it.
    if (watched == txtDEM && event->type() == QEvent::MouseButtonDblClick) {
        OpenFile();
        return true;
    }
    return ToolDialog::eventFilter(watched, event);
}

void frmSTA::algorithmClicked(FlowAlgorithm a) {
    // FD8 and FRho8 show only the exponent, FD8Quinn shows the exponent and CIT, and the other
    // algorithms show neither.
    const bool quinn = a == FlowAlgorithm::FD8Quinn;
    const bool exponent = a == FlowAlgorithm::FD8 || a == FlowAlgorithm::FRho8 || quinn;
    txtMaxMu->setVisible(exponent);
    Label5->setVisible(exponent);
    // Replaces whatever was typed, each time FD8Quinn is clicked; the other choices leave the text
    // alone.
    if (quinn) txtMaxMu->setText("3");
    txtCIT->setVisible(quinn);
    Label3->setVisible(quinn);
    if (a == FlowAlgorithm::ADRA) {
        // Set together with the opening, so that a later change of algorithm or Cancel knows there
        // is a window to close.
        adraOptionsShown_ = true;
        frmADRA::load()->showOptions();
    } else {
        closeAdraOptions();
    }
}

void frmSTA::closeAdraOptions() {
    // Does nothing unless this dialog has shown the options, so choosing D8 and then FD8 never
    // touches the shared frmADRA.
    if (!adraOptionsShown_) return;
    frmADRA::unloadShared();
    adraOptionsShown_ = false;
}

}  // namespace kuv::gui
