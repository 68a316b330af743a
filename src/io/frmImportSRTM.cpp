/*
 * Builds a dialog that imports one SRTM height tile as an image. OK and Enter in the output box
 * both lead to doYourThing, which reads the controls into ImportSRTMOptions and passes them to
 * runImportSRTM; OpenFile only fills the input box.
 */
#include "io/frmImportSRTM.h"

namespace kuv::gui {

namespace {

// The box ends at 120 + 3135 = 3255, which leaves a gap of 90 before the button at 3345; widening
// one means moving the other.
const FileFrameLayout kSrtmInput = {
    "Input File:",         "Frame3",      {120, 60, 3855, 735}, "txtDEM",
    {120, 300, 3135, 345}, "cmdOpenFile", {3345, 300, 375, 345}};
// The output has no "..." button, so the button's fields are left out and take their defaults.
const FileFrameLayout kSrtmOutput = {
    "Output Image Name:", "Frame2", {120, 855, 3855, 735}, "txtOutput", {120, 300, 3600, 345}};

}  // namespace

frmImportSRTM::frmImportSRTM() : ToolDialog("frmImportSRTM", "Import SRTM Data", 4095, 2970) {
    const FileFrame input = placeFileFrame(kSrtmInput, [this] { OpenFile(); });
    Frame3 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;
    const FileFrame output = placeNameFrame(kSrtmOutput);
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame1 = place(new QGroupBox("Options:", this), "Frame1", 120, 1650, 3855, 690);
    opt1Arcsecond =
        place(new QRadioButton("SRTM-1 arcsecond", Frame1), "opt1Arcsecond", 240, 300, 1740, 300);
    opt3Arcsecond =
        place(new QRadioButton("SRTM-3 arcsecond", Frame1), "opt3Arcsecond", 2040, 300, 1740, 300);
    opt1Arcsecond->setChecked(true);

    const OkCancel buttons = placeOkCancel({780, 2460, 1215, 390}, "cmdExit",
                                           {2100, 2460, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, opt1Arcsecond);
    setTabOrder(opt1Arcsecond, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

ImportSRTMOptions frmImportSRTM::options() const {
    ImportSRTMOptions o;
    o.inputName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    // The two buttons share Frame1 and exclude each other, so testing one is enough; anything but
    // a checked opt3Arcsecond means one arcsecond.
    o.kind = opt3Arcsecond->isChecked() ? SrtmKind::ThreeArcsecond : SrtmKind::OneArcsecond;
    return o;
}

void frmImportSRTM::doYourThing() {
    // The options are read inside the callback, when the run begins, and onValidated is handed on
    // so that runImportSRTM decides when the input counts as accepted.
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        ImportSRTMOptions o = options();
        return runImportSRTM(o, onValidated);
    });
}

void frmImportSRTM::OpenFile() {
    requestFile("|SRTM Data File (*.hgt)|", "", [this](const std::string& answer) {
        txtDEM->setText(QString::fromLocal8Bit(answer.c_str()));
    });
}

}  // namespace kuv::gui
