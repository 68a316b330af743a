/*
 * Builds a dialog that collects an input image, an output type, the units and an output name, then
 * runs the area calculation on them. Clicks on the type buttons show or hide the output name
 * frame, and OK leads through the run method, which reads the controls into an options struct for
 * runArea.
 */
#include "analysis/frmArea.h"

namespace kuv::gui {

frmArea::frmArea() : ToolDialog("frmArea", "Area", 4110, 3630) {
    const FileFrame input = placeFileFrame({"Input Image:",
                                            "Frame1",
                                            {120, 120, 3855, 735},
                                            "txtDEM",
                                            {120, 240, 3135, 315},
                                            "cmdOpenFile",
                                            {3360, 270, 300, 255}},
                                           [this] { openImageFile(txtDEM); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    Frame2 = place(new QGroupBox("Output Type:", this), "Frame2", 120, 960, 1860, 1000);
    optImage = place(new QRadioButton("Image", Frame2), "optImage", 240, 300, 1500, 255);
    optText = place(new QRadioButton("Text", Frame2), "optText", 240, 600, 1500, 255);
    optImage->setChecked(true);

    // The units need a frame of their own: radio buttons with one parent exclude each other, so in
    // Frame2 a choice of units would clear the output type.
    Frame3 = place(new QGroupBox("Output Units:", this), "Frame3", 2115, 960, 1860, 1000);
    optPixels = place(new QRadioButton("Pixels", Frame3), "optPixels", 240, 300, 1500, 255);
    optMeters = place(new QRadioButton("Square meters", Frame3), "optMeters", 240, 600, 1500, 255);
    optPixels->setChecked(true);

    const FileFrame output = placeNameFrame(
        {"Output Image:", "Frame4", {120, 2040, 3855, 735}, "txtOutput", {120, 240, 3615, 315}});
    Frame4 = output.frame;
    txtOutput = output.box;
    // The signal is clicked, which setChecked does not emit, so code that changes the type must
    // also show or hide Frame4. At the start they agree: Image is checked and the frame is not
    // hidden.
    connect(optImage, &QRadioButton::clicked, this, [this] {
        Frame4->setTitle("Output Image:");
        Frame4->show();
    });
    connect(optText, &QRadioButton::clicked, this, [this] { Frame4->hide(); });

    const OkCancel buttons = placeOkCancel({758, 3000, 1215, 315}, "cmdExit",
                                           {2108, 3000, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, optImage);
    setTabOrder(optImage, optPixels);
    setTabOrder(optPixels, txtOutput);
    setTabOrder(txtOutput, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

AreaOptions frmArea::options() const {
    AreaOptions o;
    // Each pair of buttons becomes one flag: optImage false means text, optMeters false means
    // pixels. The output name is copied even while its frame is hidden, since hiding keeps the
    // text.
    o.txtDEM = textOf(txtDEM);
    o.txtOutput = textOf(txtOutput);
    o.optImage = optImage->isChecked();
    o.optMeters = optMeters->isChecked();
    return o;
}

void frmArea::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        AreaOptions o = options();
        return runArea(o, onValidated);
    });
}

}  // namespace kuv::gui
