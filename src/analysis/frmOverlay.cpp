/*
 * Builds the overlay dialog and turns its state into an OverlayOptions for runOverlay. The seven
 * operations come from a local table that creates the radio buttons, and options() maps the
 * checked one back to an OverlayOperation. The table and that mapping are separate, so they have
 * to be kept in step. A run starts in doYourThing, which reads the controls at that moment.
 */
#include "analysis/frmOverlay.h"

namespace kuv::gui {

frmOverlay::frmOverlay() : ToolDialog("frmOverlay", "Overlay", 4200, 5040) {
    // The lambda reads txtDEM when the button is used; passing the pointer's value now would hand
    // over a member that isn't assigned until after this call.
    const FileFrame first = placeFileFrame({"First Image:",
                                            "Frame1",
                                            {120, 60, 3960, 690},
                                            "txtDEM",
                                            {120, 270, 3240, 315},
                                            "cmdOpenFile",
                                            {3465, 270, 375, 315}},
                                           [this] { OpenFile(txtDEM); });
    Frame1 = first.frame;
    txtDEM = first.box;
    cmdOpenFile = first.button;
    // Here cmdOpenFile2 names the group box and Command1 is the button that opens the file dialog.
    const FileFrame second = placeFileFrame({"Second Image:",
                                             "cmdOpenFile2",
                                             {120, 810, 3960, 690},
                                             "txtDEM2",
                                             {120, 270, 3240, 315},
                                             "Command1",
                                             {3465, 270, 375, 315}},
                                            [this] { OpenFile(txtDEM2); });
    cmdOpenFile2 = second.frame;
    txtDEM2 = second.box;
    Command1 = second.button;
    const FileFrame output = placeNameFrame({"Output Image Name:",
                                             "Frame2",
                                             {120, 1560, 3960, 690},
                                             "txtOutput",
                                             {120, 270, 3720, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    // Each row holds the address of a member, not its value, so the loop can store the new button
    // there although the members are still unset at this point.
    const struct {
        QRadioButton** option;
        const char* caption;
        const char* name;
    } operations[] = {
        {&optAddition, "First + Second", "optAddition"},
        {&optSubtraction, "First - Second", "optSubtraction"},
        {&optMultiplication, "First x Second", "optMultiplication"},
        {&optDivision, "First / Second", "optDivision"},
        {&optMinimum, "Minimum", "optMinimum"},
        {&optMaximum, "Maximum", "optMaximum"},
        {&optFirstCoversSecond, "First covers Second except where zero", "optFirstCoversSecond"},
    };
    // Rows are 285 high and follow without a gap: the seventh starts at 2340 + 6 × 285 = 4050 and
    // ends at 4335, above the buttons at 4500. An eighth would end at 4620 and run into them.
    int top = 2340;
    for (const auto& op : operations) {
        *op.option = place(new QRadioButton(op.caption, this), op.name, 240, top, 3840, 285);
        top += 285;
    }
    // The buttons share the dialog as parent, so Qt keeps them exclusive and checking one unchecks
    // the rest. This has to wait until the loop has created them.
    optAddition->setChecked(true);

    const OkCancel buttons = placeOkCancel({1320, 4500, 1275, 390}, "cmdExit",
                                           {2805, 4500, 1275, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtDEM2);
    setTabOrder(txtDEM2, Command1);
    setTabOrder(Command1, txtOutput);
    setTabOrder(txtOutput, optAddition);
    setTabOrder(optAddition, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

OverlayOptions frmOverlay::options() const {
    OverlayOptions o;
    o.firstName = textOf(txtDEM);
    o.secondName = textOf(txtDEM2);
    o.outputName = textOf(txtOutput);
    // At most one button is checked, so the order of the tests doesn't matter. Addition is the
    // fallback: a new operation added to the table but not here would run as an addition.
    o.operation = optSubtraction->isChecked()         ? OverlayOperation::Subtraction
                  : optMultiplication->isChecked()    ? OverlayOperation::Multiplication
                  : optDivision->isChecked()          ? OverlayOperation::Division
                  : optMinimum->isChecked()           ? OverlayOperation::Minimum
                  : optMaximum->isChecked()           ? OverlayOperation::Maximum
                  : optFirstCoversSecond->isChecked() ? OverlayOperation::FirstCoversSecond
                                                      : OverlayOperation::Addition;
    return o;
}

void frmOverlay::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        OverlayOptions o = options();
        return runOverlay(o, onValidated);
    });
}

void frmOverlay::OpenFile(QLineEdit* box) {
    openImageFile(box);
}

}  // namespace kuv::gui
