/*
 * Builds the flow routing dialog, keeps its controls consistent with each other, and turns them
 * into a FlowRoutingOptions record for runFlowRouting(). Clicking an algorithm shows the number
 * boxes it uses and opens or closes the separate ADRA options, while ticking or clearing an area
 * box enables or disables the area options. OK, or Enter in the DEM box, takes a snapshot with
 * options(), starts the run and afterwards copies the two area flags back into the boxes. The run
 * works on that snapshot, so edits to the controls after it is taken do not reach it.
 */
#include "hydrology/frmCatchmentArea.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/child_windows.h"
#include "host/host.h"
#include "hydrology/frmADRA.h"

namespace kuv::gui {

frmCatchmentArea::frmCatchmentArea()
    : ToolDialog("frmCatchmentArea", "Flow Routing Algorithms", kClientWidth, kClientHeight) {
    Frame1 = place(new QGroupBox("Input DEM", this), "Frame1", 90, 30, 7440, 960);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 255, 6780, 315);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 6960, 255, 360, 315);
    Label1 = place(new QLabel("Elevation Units:", Frame1), "Label1", 120, 645, 1350, 255);
    units_ = buildUnitOptions(Frame1, {{"m", "dm", "cm", "feet"},
                                       {1560, 2400, 3240, 4080},
                                       {630, 630, 630, 630},
                                       {720, 720, 720, 900},
                                       255});
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;

    Frame2 = place(new QGroupBox("Flow Algorithm", this), "Frame2", 90, 1050, 2835, 2250);
    // Radio buttons exclude each other per parent in Qt, so each group box is a separate choice.
    // Moving a button to another parent would change which choices it clears.
    optD8 = place(new QRadioButton("D8", Frame2), "optD8", 90, 270, 900, 255);
    optRho8 = place(new QRadioButton("Rho8", Frame2), "optRho8", 90, 570, 900, 255);
    optFD8 = place(new QRadioButton("FD8", Frame2), "optFD8", 90, 870, 900, 255);
    optFRho8 = place(new QRadioButton("FRho8", Frame2), "optFRho8", 90, 1170, 900, 255);
    optFD8Quinn =
        place(new QRadioButton("FD8-Quinn (1995)", Frame2), "optFD8Quinn", 1050, 270, 1725, 255);
    optADRA = place(new QRadioButton("ADRA", Frame2), "optADRA", 1050, 570, 1725, 255);
    optDinf = place(new QRadioButton("D-Infinity", Frame2), "optDinf", 1050, 870, 1725, 255);
    optMCS = place(new QRadioButton("Monte Carlo Sim.", Frame2), "optMCS", 1050, 1170, 1725, 255);
    optD8->setChecked(true);
    // The Monte Carlo option is never shown.
    optMCS->setVisible(false);

    Label5 = place(new QLabel("p: ", Frame2), "Label5", 240, 1560, 300, 255);
    txtMaxMu = place(new QLineEdit("6", Frame2), "txtMaxMu", 540, 1530, 600, 315);
    // The CIT and RMS error rows occupy the same spot (240, 1920). They can share it because
    // algorithmClicked() shows the first for FD8-Quinn and the second for Monte Carlo, never both.
    Label3 =
        place(new QLabel("CIT:                   m^2", Frame2), "Label3", 240, 1920, 2400, 255);
    txtCIT = boxInLabel("100000", Frame2, "txtCIT", Label3, "CIT: ");
    Label4 = place(new QLabel("RMS error:              m", Frame2), "Label4", 240, 1920, 2400, 255);
    txtRMSError = boxInLabel("0.05", Frame2, "txtRMSError", Label4, "RMS error: ");
    // D8 is selected at the start and uses none of these values, so they stay hidden until
    // algorithmClicked() shows the ones that apply.
    for (QWidget* w : {static_cast<QWidget*>(Label5), static_cast<QWidget*>(txtMaxMu),
                       static_cast<QWidget*>(Label3), static_cast<QWidget*>(txtCIT),
                       static_cast<QWidget*>(Label4), static_cast<QWidget*>(txtRMSError)})
        w->setVisible(false);

    Frame3 = place(new QGroupBox("Options", this), "Frame3", 3015, 1050, 4515, 1140);
    optMemory = place(new QRadioButton("Optimize for memory (for large DEMs)", Frame3), "optMemory",
                      90, 270, 4000, 255);
    optSpeed =
        place(new QRadioButton("Optimize for speed", Frame3), "optSpeed", 90, 570, 4000, 255);
    checkLnCA = place(new QCheckBox("Ln(catchment area) (for display only)", Frame3), "checkLnCA",
                      90, 870, 4000, 255);
    optMemory->setChecked(true);

    Frame4 = place(new QGroupBox("Outputs", this), "Frame4", 3015, 2250, 4515, 1140);
    checkPointer = place(new QCheckBox("pointer file", Frame4), "checkPointer", 90, 270, 1200, 255);
    checkCA = place(new QCheckBox("catchment area", Frame4), "checkCA", 1380, 270, 1440, 255);
    chkDA = place(new QCheckBox("dispersal area", Frame4), "chkDA", 3000, 270, 1440, 255);
    Label2 = place(new QLabel("Output type:", Frame4), "Label2", 90, 585, 1140, 255);
    checkUCA = place(new QRadioButton("total area", Frame4), "checkUCA", 1380, 570, 1440, 255);
    checkSCA = place(new QRadioButton("specific area", Frame4), "checkSCA", 3000, 570, 1440, 255);
    checkNUE = place(new QRadioButton("number of upslope elements", Frame4), "checkNUE", 1380, 870,
                     2800, 255);
    // These defaults are set before the signals are connected, so areaBoxToggled() does not run
    // for them. It need not, because the area options start out enabled, which is the right state
    // for a ticked area box.
    checkCA->setChecked(true);
    checkSCA->setChecked(true);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 5010, 3480, 1215, 345);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 6315, 3480, 1215, 345);
    cmdOK->setDefault(false);

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, optMeters);
    setTabOrder(optMeters, optD8);
    setTabOrder(optD8, txtMaxMu);
    setTabOrder(txtMaxMu, txtCIT);
    setTabOrder(txtCIT, txtRMSError);
    setTabOrder(txtRMSError, optMemory);
    setTabOrder(optMemory, checkLnCA);
    setTabOrder(checkLnCA, checkPointer);
    setTabOrder(checkPointer, checkCA);
    setTabOrder(checkCA, chkDA);
    setTabOrder(chkDA, checkUCA);
    setTabOrder(checkUCA, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    txtDEM->installEventFilter(this);
    connect(txtDEM, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { doYourThing(); });
    // Cancel is ignored during a run, so it cannot unload the dialog while doYourThing() is still
    // using it. After unload() the handler touches no member of the dialog.
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        if (running()) return;
        unload();
        host().processEvents();
    });
    // toggled also fires when code changes a box, so the changes doYourThing() makes after a run
    // update the area options too. Each connection passes its own box first and the other one
    // second.
    connect(checkCA, &QCheckBox::toggled, this, [this] { areaBoxToggled(checkCA, chkDA); });
    connect(chkDA, &QCheckBox::toggled, this, [this] { areaBoxToggled(chkDA, checkCA); });
    const std::pair<QRadioButton*, FlowAlgorithm> algorithms[] = {
        {optD8, FlowAlgorithm::D8},
        {optRho8, FlowAlgorithm::Rho8},
        {optFD8, FlowAlgorithm::FD8},
        {optFRho8, FlowAlgorithm::FRho8},
        {optFD8Quinn, FlowAlgorithm::FD8Quinn},
        {optADRA, FlowAlgorithm::ADRA},
        {optDinf, FlowAlgorithm::DInfinity},
        {optMCS, FlowAlgorithm::MonteCarlo},
    };
    // clicked fires on user action only, and not for the button that loses the selection, so one
    // choice gives one call. It also fires when the selected button is clicked again. The
    // algorithm is copied into the handler because the table is gone once the constructor returns.
    for (const auto& [option, algorithm] : algorithms)
        connect(option, &QRadioButton::clicked, this,
                [this, a = algorithm] { algorithmClicked(a); });
}

FlowRoutingOptions frmCatchmentArea::options() const {
    FlowRoutingOptions o;
    o.demName = toBytes(txtDEM->text());
    o.unitFactor = units_.multiplier();
    // At most one algorithm button is on, so the order of these tests does not matter. D8 is what
    // remains when none of the others is checked.
    o.algorithm = optRho8->isChecked()       ? FlowAlgorithm::Rho8
                  : optFD8->isChecked()      ? FlowAlgorithm::FD8
                  : optFRho8->isChecked()    ? FlowAlgorithm::FRho8
                  : optFD8Quinn->isChecked() ? FlowAlgorithm::FD8Quinn
                  : optADRA->isChecked()     ? FlowAlgorithm::ADRA
                  : optDinf->isChecked()     ? FlowAlgorithm::DInfinity
                  : optMCS->isChecked()      ? FlowAlgorithm::MonteCarlo
                                             : FlowAlgorithm::D8;
    o.optimizeForMemory = optMemory->isChecked();
    o.lnOutput = checkLnCA->isChecked();
    o.pointerFile = checkPointer->isChecked();
    o.catchmentArea = checkCA->isChecked();
    o.dispersalArea = chkDA->isChecked();
    // None is a real case: areaBoxToggled() deselects all three types when both area boxes are
    // cleared.
    o.outputType = checkUCA->isChecked()   ? AreaOutputType::TotalArea
                   : checkSCA->isChecked() ? AreaOutputType::SpecificArea
                   : checkNUE->isChecked() ? AreaOutputType::UpslopeElements
                                           : AreaOutputType::None;
    o.exponentText = toBytes(txtMaxMu->text());
    o.channelThresholdText = toBytes(txtCIT->text());
    o.rmsErrorText = toBytes(txtRMSError->text());
    // Taken once, so the four ADRA fields come from the same state of that dialog. They are filled
    // whatever the algorithm, with the defaults when the dialog is not loaded.
    const frmADRA::Values adra = frmADRA::values();
    o.lowerBoundText = adra.lowerBound;
    o.upperBoundText = adra.upperBound;
    o.sigmoidTransition = adra.sigmoid;
    o.createStreamsFile = adra.createStreams;
    return o;
}

void frmCatchmentArea::doYourThing() {
    // Becomes null if the dialog is destroyed before the call below returns, which is checked
    // before any member is used again.
    QPointer<frmCatchmentArea> self(this);
    FlowRoutingOptions o;
    bool ran = false;
    const bool accepted =
        runHidingOnceValidated(cmdOK, [&](const std::function<void()>& onValidated) {
            // Stays false when the helper returns without calling this function. In that case o
            // still holds its built-in defaults (catchment on, dispersal off), and copying those
            // back would overwrite the user's ticks.
            ran = true;
            o = options();
            return runFlowRouting(o, onValidated);
        });
    if (!self || !ran) return;
    // The area boxes as the run left them (a dispersal-only run ticks
    // catchment area).
    checkCA->setChecked(o.catchmentArea);
    // setChecked() emits toggled only on a real change. After a dispersal-only run the catchment
    // box goes from clear to ticked and this one keeps its tick, so areaBoxToggled() runs once and
    // finds the options already enabled.
    chkDA->setChecked(o.dispersalArea);
    // The ADRA routing closes its options dialog when its catchment run ends,
    // so the next ADRA run starts from the defaults again.
    if (accepted && o.algorithm == FlowAlgorithm::ADRA && o.catchmentArea) frmADRA::unloadShared();
}

void frmCatchmentArea::OpenFile() {
    openImageFile(txtDEM);
}

bool frmCatchmentArea::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the double click, so the line edit does not also select a word.
    // Everything else goes on to the base class.
    if (watched == txtDEM && event->type() == QEvent::MouseButtonDblClick) {
        OpenFile();
        return true;
    }
    return ToolDialog::eventFilter(watched, event);
}

// Handles three cases: a box was ticked, so the options are enabled; a box was cleared while the
// other is still ticked, so nothing changes; or both are now clear, so the options are disabled.
// Ticking a box again enables the output types but selects none, leaving that choice to the user.
void frmCatchmentArea::areaBoxToggled(QCheckBox* box, QCheckBox* other) {
    if (box->isChecked()) {
        for (QWidget* w : {static_cast<QWidget*>(checkLnCA), static_cast<QWidget*>(checkUCA),
                           static_cast<QWidget*>(checkSCA), static_cast<QWidget*>(checkNUE),
                           static_cast<QWidget*>(optSpeed), static_cast<QWidget*>(optMemory)})
            w->setEnabled(true);
    } else if (!other->isChecked()) {
        // No area is wanted: the area options are disabled and no output
        // type stays selected (the logarithm keeps its tick).
        checkLnCA->setEnabled(false);
        for (QRadioButton* type : {checkUCA, checkSCA, checkNUE}) {
            // Qt ignores setChecked(false) on the checked button of an exclusive group, so
            // clearing the type goes through a helper.
            deselect(type);
            type->setEnabled(false);
        }
        optSpeed->setEnabled(false);
        optMemory->setEnabled(false);
    }
}

void frmCatchmentArea::algorithmClicked(FlowAlgorithm a) {
    const bool monteCarlo = a == FlowAlgorithm::MonteCarlo;
    const bool quinn = a == FlowAlgorithm::FD8Quinn;
    const bool exponent = a == FlowAlgorithm::FD8 || a == FlowAlgorithm::FRho8 || quinn;
    txtRMSError->setVisible(monteCarlo);
    Label4->setVisible(monteCarlo);
    checkPointer->setEnabled(!monteCarlo);
    txtMaxMu->setVisible(exponent);
    Label5->setVisible(exponent);
    // Replaces whatever was typed on each click of FD8-Quinn. The box is shared with FD8 and
    // FRho8, so the 3 stays there when one of those is chosen next.
    if (quinn) txtMaxMu->setText("3");
    txtCIT->setVisible(quinn);
    Label3->setVisible(quinn);
    if (a == FlowAlgorithm::ADRA)
        openAdraOptions();
    else
        closeAdraOptions();
}

void frmCatchmentArea::openAdraOptions() {
    adraOptionsShown_ = true;
    // load() returns the existing instance if there is one, so clicking ADRA again brings back the
    // values entered before, even after Continue has hidden them.
    frmADRA::load()->showOptions();
}

void frmCatchmentArea::closeAdraOptions() {
    // The flag records that this dialog opened the options, so switching between other algorithms
    // leaves alone an instance it did not open. It can still be set after the options were closed
    // by their own Cancel or at the end of a run, and unloadShared() then does nothing.
    if (!adraOptionsShown_) return;
    frmADRA::unloadShared();
    adraOptionsShown_ = false;
}

}  // namespace kuv::gui
