/*
 * Builds the runoff tracker's dialog, which takes a depression information file, a precipitation
 * file and an outlet, and passes them to runRunoffTracker. The Open methods put a chosen file name
 * into its box, and doYourThing gathers the three entries through options() when OK is pressed.
 * They stay plain text here, so a blank or malformed entry is left to the run.
 */
#include "depressions/frmDRT.h"

#include "depressions/file_answer.h"

namespace kuv::gui {

frmDRT::frmDRT() : ToolDialog("frmDRT", "Depressional Runoff Tracker", 4245, 3045) {
    const FileFrame info = placeFileFrame({"Depression Infomation File:",
                                           "frame2",
                                           {195, 120, 3855, 735},
                                           "txtInfoFile",
                                           {120, 240, 3135, 315},
                                           "cmdOpenInfoFile",
                                           {3360, 270, 300, 255}},
                                          [this] { OpenInfoFile(); });
    frame2 = info.frame;
    txtInfoFile = info.box;
    cmdOpenInfoFile = info.button;

    // As in the frame above, the inner rectangles are relative to the frame, so moving the frame
    // takes its box and button along.
    const FileFrame precip = placeFileFrame({"Precipitation File:",
                                             "Frame1",
                                             {195, 960, 3855, 735},
                                             "txtPrecipFile",
                                             {120, 210, 3135, 315},
                                             "cmdOpenPrecipFile",
                                             {3360, 240, 300, 255}},
                                            [this] { OpenPrecipFile(); });
    Frame1 = precip.frame;
    txtPrecipFile = precip.box;
    cmdOpenPrecipFile = precip.button;

    Label1 =
        place(new QLabel("Non-nested Depression or Outlet:", this), "Label1", 540, 1980, 2535, 195);
    txtOutlet = place(new QLineEdit(this), "txtOutlet", 3180, 1920, 510, 315);
    txtOutlet->setAlignment(Qt::AlignRight);

    const OkCancel buttons = placeOkCancel({840, 2520, 1215, 315}, "cmdExit",
                                           {2160, 2520, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // Follows the form from top to bottom; each call links one pair, so a new control means
    // splitting a pair in two.
    setTabOrder(txtInfoFile, cmdOpenInfoFile);
    setTabOrder(cmdOpenInfoFile, txtPrecipFile);
    setTabOrder(txtPrecipFile, cmdOpenPrecipFile);
    setTabOrder(cmdOpenPrecipFile, txtOutlet);
    setTabOrder(txtOutlet, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

RunoffTrackerOptions frmDRT::options() const {
    // Filled by position: information file, precipitation file, outlet. All three come from
    // textOf, so a swapped pair would still compile.
    return {textOf(txtInfoFile), textOf(txtPrecipFile), textOf(txtOutlet)};
}

void frmDRT::doYourThing() {
    runHidingOnceValidated(
        cmdOK,
        [this](const std::function<void()>& onValidated) {
            // Read afresh for each run, so corrections made after a refused run are picked up.
            RunoffTrackerOptions o = options();
            return runRunoffTracker(o, onValidated);
        },
        false);
}

void frmDRT::OpenInfoFile() {
    requestFile("|Depression Info File (*.dif)|", "", into(txtInfoFile));
}

void frmDRT::OpenPrecipFile() {
    requestFile("|Text File (*.txt)|", "", into(txtPrecipFile));
}

}  // namespace kuv::gui
