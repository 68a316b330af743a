/*
 * Builds the crop dialog and passes three image names to runSubregion: the input, the sub-region
 * image and the output. Both browse buttons go through OpenFile, each with its own box. OK leads
 * to doYourThing, which reads the names through options() and runs the job inside
 * runHidingOnceValidated.
 */
#include "analysis/frmSubregion.h"

namespace kuv::gui {

frmSubregion::frmSubregion() : ToolDialog("frmSubregion", "Crop to a Sub-region", 4320, 3360) {
    const FileFrame input = placeFileFrame({"Input Image:",
                                            "Frame1",
                                            {120, 60, 4080, 690},
                                            "txtDEM",
                                            {120, 270, 3360, 315},
                                            "cmdOpenFile",
                                            {3585, 270, 375, 315}},
                                           [this] { OpenFile(txtDEM); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;
    // The callback looks up txtMask when it is called, so the assignment from mask.box below comes
    // in time.
    const FileFrame mask = placeFileFrame({"Sub-region Image:",
                                           "frameMask",
                                           {120, 810, 4080, 690},
                                           "txtMask",
                                           {120, 270, 3360, 315},
                                           "cmdOpen2",
                                           {3585, 270, 375, 315}},
                                          [this] { OpenFile(txtMask); });
    frameMask = mask.frame;
    txtMask = mask.box;
    cmdOpen2 = mask.button;
    const FileFrame output = placeNameFrame({"Output Image Name:",
                                             "Frame2",
                                             {120, 1560, 4080, 690},
                                             "txtOutput",
                                             {120, 270, 3840, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;
    Label2 =
        place(new QLabel("Crop from an existing image?", this), "Label2", 120, 2340, 2400, 285);
    optYes = place(new QRadioButton("Yes", this), "optYes", 2640, 2340, 900, 285);
    optYes->setChecked(true);
    Label2->hide();
    optYes->hide();

    const OkCancel buttons = placeOkCancel({1440, 2760, 1275, 390}, "cmdExit",
                                           {2925, 2760, 1275, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;
    // The chain follows the frames from top to bottom: input, sub-region, output, then the
    // buttons.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtMask);
    setTabOrder(txtMask, cmdOpen2);
    setTabOrder(cmdOpen2, txtOutput);
    setTabOrder(txtOutput, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

// Filled by position, so the order must match the members of SubregionOptions: input, mask,
// output. All three come from textOf, so swapping two would still compile and crop the wrong
// image.
SubregionOptions frmSubregion::options() const {
    return {textOf(txtDEM), textOf(txtMask), textOf(txtOutput)};
}

void frmSubregion::doYourThing() {
    // The names are read when the lambda runs, and the result of runSubregion is handed back to
    // the helper along with the use of onValidated.
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        SubregionOptions o = options();
        return runSubregion(o, onValidated);
    });
}

// The chosen name belongs in the box passed in, which lets one method serve both the input and the
// sub-region image.
void frmSubregion::OpenFile(QLineEdit* box) {
    openImageFile(box);
}

}  // namespace kuv::gui
