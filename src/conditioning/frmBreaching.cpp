#include "conditioning/frmBreaching.h"

#include "conditioning/depression_frames.h"
#include "conditioning/run_breaching.h"

namespace kuv::gui {

frmBreaching::frmBreaching() : ToolDialog("frmBreaching", "Depression Breaching", 5400, 5100) {
    const FileFrame input = placeFileFrame(kDepressionInput, [this] { OpenFile(); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    const FileFrame output = placeNameFrame(kDepressionOutput);
    Frame2 = output.frame;
    txtOutput = output.box;

    const BreachUnitFrame unitFrame = placeBreachUnitFrame(this, "Label3");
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
    Label3 = unitFrame.unitsLabel;
    cboUnits = unitFrame.lengthUnits;

    Frame4 = place(new QGroupBox("Options:", this), "Frame4", 120, 2835, 5160, 1620);
    optRegularBreach = place(new QRadioButton("Regular breaching (slower but less impact)", Frame4),
                             "optRegularBreach", 240, 330, 4800, 300);
    optFastBreach = place(new QRadioButton("Fast breaching (faster but greater impact)", Frame4),
                          "optFastBreach", 240, 690, 4800, 300);
    optRegularBreach->setChecked(true);
    chkFlats =
        place(new QCheckBox("Enforce drainage on flats", Frame4), "chkFlats", 240, 1110, 4800, 300);
    chkFlats->setChecked(true);

    const OkCancel buttons = placeOkCancel({2655, 4575, 1215, 390}, "cmdExit",
                                           {4065, 4575, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optMeters);
    setTabOrder(optMeters, optRegularBreach);
    setTabOrder(optRegularBreach, chkFlats);
    setTabOrder(chkFlats, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

BreachingOptions frmBreaching::options() const {
    BreachingOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.unit = units_.elevationUnit();
    o.method = optFastBreach->isChecked() ? BreachingMethod::Fast : BreachingMethod::Regular;
    o.fixFlats = chkFlats->isChecked();
    o.breachLengthText = textOf(txtBreachLen);
    o.maxDepthText = textOf(txtMaxDepth);
    return o;
}

void frmBreaching::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        BreachingOptions o = options();
        runBreaching(o, onValidated);
    });
}

void frmBreaching::OpenFile() {
    openImageFile(txtDEM);
}

}  // namespace kuv::gui
