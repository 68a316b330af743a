#include "conditioning/frmComboTrenchFill.h"

#include "conditioning/depression_frames.h"
#include "conditioning/run_impact_reduction.h"

namespace kuv::gui {

frmComboTrenchFill::frmComboTrenchFill()
    : ToolDialog("frmComboTrenchFill", "Impact Reduction Approach", 5400, 5595) {
    const FileFrame input = placeFileFrame(kDepressionInput, [this] { OpenFile(); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    const FileFrame output = placeNameFrame(kDepressionOutput);
    Frame2 = output.frame;
    txtOutput = output.box;

    const BreachUnitFrame unitFrame = placeBreachUnitFrame(this, "Label4");
    Frame3 = unitFrame.frame;
    units_ = unitFrame.units;
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;
    Label1 = unitFrame.lengthLabel;
    txtBreachLen = unitFrame.length;
    Label2 = unitFrame.depthLabel;
    txtMaxDepth = unitFrame.depth;
    Label4 = unitFrame.unitsLabel;
    cboUnits = unitFrame.lengthUnits;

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

    const OkCancel buttons = placeOkCancel({2655, 5070, 1215, 390}, "cmdExit",
                                           {4065, 5070, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optMeters);
    setTabOrder(optMeters, chkNMC);
    setTabOrder(chkNMC, chkMAD);
    setTabOrder(chkMAD, chkFlats);
    setTabOrder(chkFlats, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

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
        runImpactReduction(o, onValidated);
    });
}

void frmComboTrenchFill::OpenFile() {
    openImageFile(txtDEM);
}

}  // namespace kuv::gui
