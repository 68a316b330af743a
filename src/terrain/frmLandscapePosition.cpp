/*
 * Builds the dialog for the relative landscape position measures and hands its contents to
 * runLandscapePosition. The constructor lays out three frames and wires the buttons; both "..."
 * buttons go through openFor, which notes the asking box before OpenFile requests a name. On OK or
 * Enter in the output box, doYourThing gathers the controls with options() and starts the run,
 * with the window's tag choosing the measure.
 */
#include "terrain/frmLandscapePosition.h"

namespace kuv::gui {

namespace {

constexpr const char* kImageFilter = "|KUV Image File (*.dep)|";

}  // namespace

frmLandscapePosition::frmLandscapePosition()
    : ToolDialog("frmLandscapePosition", "Elevation Above Pit", 4320, 3165) {
    const FileFrame input = placeFileFrame({"Input DEM:",
                                            "Frame1",
                                            {240, 120, 3855, 735},
                                            "txtDEM",
                                            {120, 240, 3135, 315},
                                            "cmdOpenFile",
                                            {3360, 270, 300, 255}},
                                           [this] { openFor(1); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    const FileFrame second = placeFileFrame({"Input Watershed Image:",
                                             "Frame3",
                                             {240, 960, 3855, 735},
                                             "txtWatershed",
                                             {120, 240, 3135, 315},
                                             "cmdOpenFile2",
                                             {3360, 270, 300, 255}},
                                            [this] { openFor(2); });
    Frame3 = second.frame;
    txtWatershed = second.box;
    cmdOpenFile2 = second.button;
    // Hidden by default, which leaves a gap between 855 and the output frame at 1800; an opener
    // whose mode needs a second image has to show the frame.
    Frame3->hide();

    const FileFrame output = placeNameFrame({"Output Image Name:",
                                             "Frame2",
                                             {240, 1800, 3855, 735},
                                             "txtOutput",
                                             {120, 240, 3615, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    const OkCancel buttons = placeOkCancel({878, 2640, 1215, 315}, "cmdExit",
                                           {2228, 2640, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // The chain includes the second frame's controls even though they start hidden: Qt passes over
    // hidden widgets, so one order serves every mode.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtWatershed);
    setTabOrder(txtWatershed, cmdOpenFile2);
    setTabOrder(cmdOpenFile2, txtOutput);
    setTabOrder(txtOutput, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

LandscapePositionOptions frmLandscapePosition::options() const {
    LandscapePositionOptions o;
    o.mode = tag(this).toStdString();
    o.demName = textOf(txtDEM);
    // Read whether or not Frame3 is shown, so the mode decides if this name means anything.
    o.secondName = textOf(txtWatershed);
    o.outputName = textOf(txtOutput);
    return o;
}

void frmLandscapePosition::doYourThing() {
    // A second OK or Enter during a run must not start another one.
    if (running()) return;
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        LandscapePositionOptions o = options();
        return runLandscapePosition(o, onValidated);
    });
}

void frmLandscapePosition::openFor(int box) {
    // Must be set before the request, because the answer handler reads askingBox when the name
    // arrives.
    askingBox = box;
    OpenFile();
}

void frmLandscapePosition::OpenFile() {
    requestFile(kImageFilter, "", [this](const std::string& answer) {
        if (askingBox == 1)
            txtDEM->setText(fromBytes(answer));
        else if (askingBox == 2)
            txtWatershed->setText(fromBytes(answer));
    });
}

}  // namespace kuv::gui
