#include "conditioning/frmConstrainedBreaching.h"

#include "conditioning/depression_frames.h"
#include "conditioning/run_breaching.h"

namespace kuv::gui {

frmConstrainedBreaching::frmConstrainedBreaching()
    : ToolDialog("frmConstrainedBreaching", "Constrained Depression Breaching", 5400, 4260) {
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
    cboUnits->addItem("pixels");
    cboUnits->addItem("meters");
    cboUnits->setCurrentIndex(0);

    Frame4 = place(new QGroupBox("Options:", this), "Frame4", 120, 2835, 5160, 1035);
    Label4 = place(new QLabel("Max breach length inside depression:", Frame4), "Label4", 240, 330,
                   3600, 255);
    txtMaxLenIn = place(new QLineEdit("2", Frame4), "txtMaxLenIn", 3960, 330, 700, 285);
    Label5 = place(new QLabel("Max breach length ouside depression:", Frame4), "Label5", 240, 645,
                   3600, 255);
    txtMaxLenOut = place(new QLineEdit("2", Frame4), "txtMaxLenOut", 3960, 645, 700, 285);
    Frame4->hide();

    chkFlats =
        place(new QCheckBox("Enforce drainage on flats", this), "chkFlats", 240, 2880, 4800, 300);
    chkFlats->setChecked(true);

    const OkCancel buttons = placeOkCancel({2655, 3375, 1215, 390}, "cmdExit",
                                           {4065, 3375, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optMeters);
    setTabOrder(optMeters, chkFlats);
    setTabOrder(chkFlats, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

ConstrainedBreachingOptions frmConstrainedBreaching::options() const {
    ConstrainedBreachingOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.unit = units_.elevationUnit();
    o.fixFlats = chkFlats->isChecked();
    return o;
}

void frmConstrainedBreaching::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        ConstrainedBreachingOptions o = options();
        runConstrainedBreaching(o, onValidated);
    });
}

void frmConstrainedBreaching::OpenFile() {
    openImageFile(txtDEM);
}

}  // namespace kuv::gui
