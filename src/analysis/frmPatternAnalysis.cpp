/*
 * Builds the polygon analysis dialog and passes its entries to runPatternAnalysis. The "Image"
 * check box governs the output name, since without an image there is no file to name. Besides the
 * result, the run reports through the options whether the input was missing, and doYourThing then
 * puts the cursor back in the input box. That last step must allow for the dialog being gone by
 * then.
 */
#include "analysis/frmPatternAnalysis.h"

#include <QFont>
#include <QPointer>

namespace kuv::gui {

frmPatternAnalysis::frmPatternAnalysis()
    : ToolDialog("frmPatternAnalysis", "Polygon Analysis", 4800, 4800) {
    const FileFrame input = placeFileFrame({"Input Image:",
                                            "Frame1",
                                            {120, 120, 4560, 1035},
                                            "txtInput",
                                            {120, 240, 3840, 315},
                                            "cmdOpenFile",
                                            {4065, 270, 300, 255}},
                                           [this] { openImageFile(txtInput); });
    Frame1 = input.frame;
    txtInput = input.box;
    cmdOpenFile = input.button;
    // The frame is 1035 high to make room for this line under the name box; it ends at 660 + 255 =
    // 915.
    Label1 = place(new QLabel("Input image must be integer level data", Frame1), "Label1", 120, 660,
                   4320, 255);
    // Starts from the label's own font, so family and size stay and the weight alone changes.
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    const FileFrame output = placeNameFrame(
        {"Output Image:", "Frame2", {120, 1260, 4560, 735}, "txtOutput", {120, 240, 4320, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame3 = place(new QGroupBox("Options:", this), "Frame3", 120, 2100, 4560, 2040);
    optPerimeter =
        place(new QRadioButton("Calculate Perimeter", Frame3), "optPerimeter", 240, 300, 4200, 255);
    optArea = place(new QRadioButton("Calculate area", Frame3), "optArea", 240, 600, 4200, 255);
    optDominantNeighbour =
        place(new QRadioButton("Find the neighbour with the longest shared border", Frame3),
              "optDominantNeighbour", 240, 900, 4200, 255);
    optPerimeter->setChecked(true);
    Label2 = place(new QLabel("Output Type:", Frame3), "Label2", 240, 1320, 1500, 255);
    chkImageOutput = place(new QCheckBox("Image", Frame3), "chkImageOutput", 240, 1620, 1500, 255);
    chkTextOutput = place(new QCheckBox("Text", Frame3), "chkTextOutput", 1920, 1620, 1500, 255);
    chkImageOutput->setChecked(true);
    // Disabling the frame also disables the name box inside it. The name is cleared on each click,
    // whether the box is being ticked or unticked, so a name typed earlier doesn't come back.
    connect(chkImageOutput, &QCheckBox::clicked, this, [this] {
        Frame2->setEnabled(chkImageOutput->isChecked());
        txtOutput->clear();
    });

    const OkCancel buttons = placeOkCancel({1080, 4320, 1215, 315}, "cmdExit",
                                           {2520, 4320, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtInput, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optPerimeter);
    setTabOrder(optPerimeter, chkImageOutput);
    setTabOrder(chkImageOutput, chkTextOutput);
    setTabOrder(chkTextOutput, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

PatternAnalysisOptions frmPatternAnalysis::options() const {
    PatternAnalysisOptions o;
    o.txtInput = textOf(txtInput);
    o.txtOutput = textOf(txtOutput);
    // Perimeter is the fallback, so a further measure needs its own test here or it would run as a
    // perimeter.
    o.measure = optDominantNeighbour->isChecked() ? PolygonMeasure::DominantNeighbour
                : optArea->isChecked()            ? PolygonMeasure::Area
                                                  : PolygonMeasure::Perimeter;
    o.chkImageOutput = chkImageOutput->isChecked();
    o.chkTextOutput = chkTextOutput->isChecked();
    return o;
}

void frmPatternAnalysis::doYourThing() {
    // The run may close the dialog, and its widgets may be deleted with it. A QPointer turns null
    // when its widget is destroyed, and like the flag below it is a local, so nothing after the
    // call reads a member.
    QPointer<QLineEdit> input = txtInput;
    bool missing = false;
    runHidingOnceValidated(cmdOK, [this, &missing](const std::function<void()>& onValidated) {
        PatternAnalysisOptions o = options();
        const bool written = runPatternAnalysis(o, onValidated);
        // The run sets inputMissing in the options it was given, and o ends with this lambda, so
        // the flag is copied out before returning.
        missing = o.inputMissing;
        return written;
    });
    if (missing && input) input->setFocus();
}

}  // namespace kuv::gui
