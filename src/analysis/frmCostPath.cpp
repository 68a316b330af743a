/*
 * Builds a dialog that collects an accumulation surface, a destination image and an output name,
 * and passes them to runCostPath. The constructor places three frames and keeps their controls in
 * the members; doYourThing then reads the three boxes through options() on each run.
 */
#include "analysis/frmCostPath.h"

namespace kuv::gui {

frmCostPath::frmCostPath() : ToolDialog("frmCostPath", "Cost Pathway Analysis", 4065, 3090) {
    // The surface goes into txtFriction and the destination image into txtDEM, whatever caption
    // the dialog is opened under.
    const FileFrame surface = placeFileFrame({"Cost Accumulation Image:",
                                              "Frame3",
                                              {120, 120, 3855, 735},
                                              "txtFriction",
                                              {120, 240, 3135, 315},
                                              "cmdOpen2",
                                              {3360, 270, 300, 255}},
                                             [this] { openImageFile(txtFriction); });
    Frame3 = surface.frame;
    txtFriction = surface.box;
    cmdOpen2 = surface.button;

    // As with the surface, the lambda looks up its box when called, so it may be passed before
    // txtDEM is set below.
    const FileFrame destination = placeFileFrame({"Destination Image",
                                                  "Frame1",
                                                  {120, 960, 3855, 735},
                                                  "txtDEM",
                                                  {120, 240, 3135, 315},
                                                  "cmdOpenFile",
                                                  {3360, 270, 300, 255}},
                                                 [this] { openImageFile(txtDEM); });
    Frame1 = destination.frame;
    txtDEM = destination.box;
    cmdOpenFile = destination.button;

    const FileFrame output = placeNameFrame(
        {"Output Name:", "Frame2", {120, 1800, 3855, 735}, "txtOutput", {120, 240, 3615, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    const OkCancel buttons = placeOkCancel({750, 2640, 1215, 315}, "cmdExit",
                                           {2100, 2640, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // Each call puts the second control after the first. A new control needs the link at its place
    // split in two, or Tab will miss its turn.
    setTabOrder(txtFriction, cmdOpen2);
    setTabOrder(cmdOpen2, txtDEM);
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    // The destination box is left out, so Enter there is not connected to a run here.
    for (QLineEdit* box : {txtFriction, txtOutput})
        connect(box, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

CostPathOptions frmCostPath::options() const {
    // Filled by position: surface, destination, output. All three are texts, so the compiler would
    // not notice a swap.
    return {textOf(txtFriction), textOf(txtDEM), textOf(txtOutput)};
}

void frmCostPath::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        CostPathOptions o = options();
        return runCostPath(o, onValidated);
    });
}

}  // namespace kuv::gui
