#include "conditioning/frmRemoveDeps.h"

#include "conditioning/depression_frames.h"

namespace kuv::gui {

frmRemoveDeps::frmRemoveDeps()
    : ToolDialog("frmRemoveDeps", "Remove Topographic Depressions", 5400, 5100) {
    const FileFrame input = placeFileFrame(kDepressionInput, [this] { OpenFile(); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    const FileFrame output = placeNameFrame(kDepressionOutput);
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame3 = place(new QGroupBox("Elevation Units:", this), "Frame3", 120, 1740, 5160, 1035);
    units_ = buildUnitOptions(Frame3, kDepressionUnits);
    optMeters = units_.optMeters;
    optDec = units_.optDec;
    optCent = units_.optCent;
    optFeet = units_.optFeet;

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

    const OkCancel buttons = placeOkCancel({2655, 4575, 1215, 390}, "cmdExit",
                                           {4065, 4575, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optMeters);
    setTabOrder(optMeters, optPlanchon);
    setTabOrder(optPlanchon, chkFlats);
    setTabOrder(chkFlats, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

FillOptions frmRemoveDeps::options() const {
    FillOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.unit = units_.elevationUnit();
    o.method = optJenson->isChecked() ? FillMethod::JensonDomingue : FillMethod::PlanchonDarboux;
    o.fixFlats = chkFlats->isChecked();
    return o;
}

void frmRemoveDeps::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        FillOptions o = options();
        runFill(o, onValidated);
    });
}

void frmRemoveDeps::OpenFile() {
    openImageFile(txtDEM);
}

}  // namespace kuv::gui
