/*
 * Builds a dialog that collects an input image, an output name, one of three outputs and a
 * reduction factor, then runs the aggregation on them. The constructor creates the controls and
 * ties the OK button and the Enter key to one run method, which gathers the controls into an
 * options struct and passes it to runAggregation. The controls are the only state, so a run sees
 * whatever they hold when it starts.
 */
#include "analysis/frmAggregation.h"

namespace kuv::gui {

frmAggregation::frmAggregation() : ToolDialog("frmAggregation", "Pixel Aggregation", 4320, 4200) {
    // The callback reaches txtDEM through this only when it runs, so the member can still be unset
    // here.
    const FileFrame input = placeFileFrame({"Input Image:",
                                            "Frame3",
                                            {120, 60, 4080, 690},
                                            "txtDEM",
                                            {120, 270, 3360, 315},
                                            "cmdOpenFile",
                                            {3585, 270, 375, 315}},
                                           [this] { OpenFile(); });
    Frame3 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;
    const FileFrame output = placeNameFrame({"Output Image Name:",
                                             "Frame2",
                                             {120, 810, 4080, 690},
                                             "txtOutput",
                                             {120, 270, 3840, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;
    Frame1 = place(new QGroupBox("Output Options:", this), "Frame1", 120, 1560, 4080, 1290);
    // Sharing Frame1 as parent makes the three buttons exclusive. Their positions count from the
    // frame's corner: the last ends at 900 + 285 = 1185, within the height of 1290.
    optAggregation =
        place(new QRadioButton("Pixel Aggregation", Frame1), "optAggregation", 240, 300, 3720, 285);
    optRMS = place(new QRadioButton("Sub-grid Variability (RMS)", Frame1), "optRMS", 240, 600, 3720,
                   285);
    optPattern = place(new QRadioButton("Spatial Pattern of Sub-grid Variability", Frame1),
                       "optPattern", 240, 900, 3720, 285);
    optAggregation->setChecked(true);
    Label1 = place(new QLabel("Reduction Factor:", this), "Label1", 240, 3030, 1800, 285);
    txtAggFactor = place(new QLineEdit("2", this), "txtAggFactor", 2100, 3000, 900, 315);
    txtAggFactor->setAlignment(Qt::AlignRight);

    const OkCancel buttons = placeOkCancel({1440, 3510, 1275, 390}, "cmdExit",
                                           {2925, 3510, 1275, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(txtAggFactor, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optAggregation);
    setTabOrder(optAggregation, txtAggFactor);
    setTabOrder(txtAggFactor, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

AggregationOptions frmAggregation::options() const {
    AggregationOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    // The factor goes on as typed text; nothing here parses it or checks its range.
    o.factorText = textOf(txtAggFactor);
    // Mean is the fallback when neither other button is checked, so a further output button needs
    // its own test here.
    o.output = optRMS->isChecked()       ? AggregationOutput::Rms
               : optPattern->isChecked() ? AggregationOutput::Pattern
                                         : AggregationOutput::Mean;
    return o;
}

void frmAggregation::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        AggregationOptions o = options();
        return runAggregation(o, onValidated);
    });
}

void frmAggregation::OpenFile() {
    openImageFile(txtDEM);
}

}  // namespace kuv::gui
