/*
 * Builds the dialog at fixed positions and turns its state into a TransformOptions for
 * runTransform. The constructor creates the widgets and wires the triggers: the OK button and
 * Enter in the output box share doYourThing, which calls options() for the current entries. The
 * choice lives only in the widgets, so a run takes what they show at that moment.
 */
#include "analysis/frmTransform.h"

namespace kuv::gui {

frmTransform::frmTransform() : ToolDialog("frmTransform", "Rotate and Reflect Image", 4320, 4500) {
    const FileFrame input = placeFileFrame({"Input DEM:",
                                            "Frame1",
                                            {120, 60, 4080, 690},
                                            "txtDEM",
                                            {120, 270, 3360, 315},
                                            "cmdOpenFile",
                                            {3585, 270, 375, 315}},
                                           [this] { OpenFile(); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;
    const FileFrame output = placeNameFrame(
        {"Output Name:", "Frame2", {120, 810, 4080, 690}, "txtOutput", {120, 270, 3840, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    // The radio buttons must be children of this one box: Qt makes sibling radio buttons
    // exclusive, and options() relies on at most one being checked.
    frameMask = place(new QGroupBox("Options:", this), "frameMask", 120, 1560, 4080, 2100);
    // Holds the addresses of the member pointers, so the loop below can fill in the members
    // themselves.
    const struct {
        QRadioButton** option;
        const char* caption;
        const char* name;
    } options[] = {
        {&opt90CW, "Rotate 90 degrees clockwise", "opt90CW"},
        {&opt90CCW, "Rotate 90 degrees counter-clockwise", "opt90CCW"},
        {&opt180, "Rotate 180 degrees", "opt180"},
        {&optReflectHorizontal, "Reflect in the horizontal axis", "optReflectHorizontal"},
        {&optReflectVertical, "Reflect in the vertical axis", "optReflectVertical"},
    };
    // Tops run 300, 630, 960, 1290, 1620; the last button ends at 1905, inside the frame's height
    // of 2100.
    int top = 300;
    for (const auto& o : options) {
        *o.option = place(new QRadioButton(o.caption, frameMask), o.name, 240, top, 3720, 285);
        top += 330;
    }
    opt90CW->setChecked(true);

    const OkCancel buttons = placeOkCancel({1440, 3840, 1275, 390}, "cmdExit",
                                           {2925, 3840, 1275, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    // Each call places its second widget after its first, so the pairs must be chained in this
    // order.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, opt90CW);
    setTabOrder(opt90CW, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

TransformOptions frmTransform::options() const {
    TransformOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    // Clockwise is the fallback, matching the button checked at construction; a new option needs
    // its own test here, or it would run as Rotate90CW.
    o.kind = opt90CCW->isChecked()               ? TransformKind::Rotate90CCW
             : opt180->isChecked()               ? TransformKind::Rotate180
             : optReflectHorizontal->isChecked() ? TransformKind::ReflectHorizontal
             : optReflectVertical->isChecked()   ? TransformKind::ReflectVertical
                                                 : TransformKind::Rotate90CW;
    return o;
}

void frmTransform::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        TransformOptions o = options();
        return runTransform(o, onValidated);
    });
}

void frmTransform::OpenFile() {
    openImageFile(txtDEM);
}

}  // namespace kuv::gui
