/*
 * Builds three input frames and one output frame, then passes their texts to runMainChannel. The
 * inputs live in arrays, and a box's index is what ties it to its role from the constructor
 * through options() to the run. doYourThing() is the single way into a run, for the OK button and
 * for Enter in the output box.
 */
#include "hydrology/frmMainChannel.h"

namespace kuv::gui {

frmMainChannel::frmMainChannel()
    : ToolDialog("frmMainChannel", "Find the Main Channel", 4095, 4170) {
    struct InputFrame {
        const char* title;
        const char* frameName;
        int top;
        int height;
    };
    // Frames are stacked with a gap of 105: the first ends at 120 + 975 = 1095, the next starts at
    // 1200, ends at 1935, and the third starts at 2040. The first is taller to make room for
    // Label1, which ends at 630 + 255 = 885.
    const InputFrame frames[3] = {{"Stream File:", "Frame1", 120, 975},
                                  {"Depressionless DEM:", "Frame3", 1200, 735},
                                  {"Contributing Area File:", "Frame4", 2040, 735}};
    const char* boxNames[3] = {"txtInput0", "txtInput1", "txtInput2"};
    const char* buttonNames[3] = {"cmdOpenFile0", "cmdOpenFile1", "cmdOpenFile2"};
    QGroupBox* groups[3];
    for (int i = 0; i < 3; ++i) {
        // The lambda copies i, since the loop variable is gone by the time of a click, and looks
        // up txtInput[i] only then.
        const FileFrame f = placeFileFrame({frames[i].title,
                                            frames[i].frameName,
                                            {120, frames[i].top, 3855, frames[i].height},
                                            boxNames[i],
                                            {120, 240, 3135, 315},
                                            buttonNames[i],
                                            {3360, 270, 300, 255}},
                                           [this, i] { openImageFile(txtInput[i]); });
        groups[i] = f.frame;
        txtInput[i] = f.box;
        cmdOpenFile[i] = f.button;
    }
    Frame1 = groups[0];
    Frame3 = groups[1];
    Frame4 = groups[2];
    Label1 =
        place(new QLabel("Streams = 1 and background = 0", Frame1), "Label1", 120, 630, 3000, 255);

    const FileFrame output = placeNameFrame({"Output File Name:",
                                             "Frame2",
                                             {120, 2880, 3855, 735},
                                             "txtOutput",
                                             {120, 240, 3615, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });

    const OkCancel buttons = placeOkCancel({758, 3720, 1215, 315}, "cmdExit",
                                           {2108, 3720, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    QWidget* order[] = {txtInput[0],    cmdOpenFile[0], txtInput[1], cmdOpenFile[1], txtInput[2],
                        cmdOpenFile[2], txtOutput,      cmdOK,       cmdExit};
    // Starts at 1 because a link needs a predecessor: nine widgets give eight links. The array
    // copies the pointers, so it must be filled after the members are assigned.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

MainChannelOptions frmMainChannel::options() const {
    MainChannelOptions o;
    // Indices must match the order of the frames; swapping two would hand the run the wrong image
    // without a compile error.
    for (int i = 0; i < 3; ++i) o.txtInput[i] = textOf(txtInput[i]);
    o.txtOutput = textOf(txtOutput);
    return o;
}

void frmMainChannel::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        MainChannelOptions o = options();
        return runMainChannel(o, onValidated);
    });
}

}  // namespace kuv::gui
