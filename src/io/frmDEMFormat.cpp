/*
 * Takes the name of one text file and passes it to runDEMFormat. The file dialog's answer or typed
 * text ends up in txtDEM, options() copies it, and doYourThing() hands that copy to the run on OK.
 */
#include "io/frmDEMFormat.h"

namespace kuv::gui {

namespace {

const FileFrameLayout kInput = {
    "Input ASCII DEM:",    "Frame1",      {120, 60, 4215, 735}, "txtDEM",
    {120, 300, 3495, 345}, "cmdOpenFile", {3705, 300, 375, 345}};
const FileFrameLayout kOutput = {
    "Output DEM Name:", "Frame2", {120, 855, 4215, 735}, "txtOutput", {120, 300, 3975, 345}};

}  // namespace

frmDEMFormat::frmDEMFormat()
    : ToolDialog("frmDEMFormat", "Format DEM 'End of Line' Characters", 4455, 1425) {
    const FileFrame input = placeFileFrame(kInput, [this] { OpenFile(); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;
    const FileFrame output = placeNameFrame(kOutput);
    Frame2 = output.frame;
    txtOutput = output.box;
    // The frame covers 855 to 1590 twips from the top, where the buttons stand at 900, and reaches
    // past the window's height of 1425. Showing it would need the buttons moved and the window
    // made taller.
    Frame2->hide();
    const OkCancel buttons = placeOkCancel({975, 900, 1215, 390}, "cmdExit", {2265, 900, 1215, 390},
                                           [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;
    // The hidden output box is left out of the tab chain.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

DEMFormatOptions frmDEMFormat::options() const {
    DEMFormatOptions o;
    o.inputName = textOf(txtDEM);
    return o;
}

void frmDEMFormat::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        DEMFormatOptions o = options();
        return runDEMFormat(o, onValidated);
    });
}

void frmDEMFormat::OpenFile() {
    requestFile("|All Files (*.*)|", "", [this](const std::string& answer) {
        txtDEM->setText(QString::fromLocal8Bit(answer.c_str()));
    });
}

}  // namespace kuv::gui
