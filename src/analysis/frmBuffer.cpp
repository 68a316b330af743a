/*
 * Builds a dialog that collects two image names and three numbers as text and hands them to
 * runBuffer. The constructor creates the controls, stores their pointers in the members and wires
 * the actions that lead to doYourThing. That method reads the boxes through options() at the
 * moment of each run, so the dialog keeps no second copy of what the user typed.
 */
#include "analysis/frmBuffer.h"

namespace kuv::gui {

frmBuffer::frmBuffer() : ToolDialog("frmBuffer", "Buffer", 4800, 3960) {
    // The lambda reads txtDEM when it is called, not here. That matters because the member gets
    // its value from the returned frame, after this call.
    const FileFrame input = placeFileFrame({"Input Image:",
                                            "Frame1",
                                            {120, 120, 4560, 735},
                                            "txtDEM",
                                            {120, 240, 3840, 315},
                                            "cmdOpenFile",
                                            {4065, 270, 300, 255}},
                                           [this] { openImageFile(txtDEM); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    const FileFrame output = placeNameFrame(
        {"Output Name:", "Frame2", {120, 960, 4560, 735}, "txtOutput", {120, 240, 4320, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    // Frame3 has to exist before the labels and boxes below, which take it as parent; their
    // positions count from the frame's corner.
    Frame3 = place(new QGroupBox("Options:", this), "Frame3", 120, 1800, 4560, 1575);
    Label1 = place(new QLabel("Buffer size (meters):", Frame3), "Label1", 240, 330, 3000, 255);
    txtBufferSize = place(new QLineEdit(Frame3), "txtBufferSize", 3360, 300, 1080, 315);
    Label2 = place(new QLabel("Background value in input image:", Frame3), "Label2", 240, 765, 3000,
                   255);
    txtBackground = place(new QLineEdit("0", Frame3), "txtBackground", 3360, 735, 1080, 315);
    Label3 =
        place(new QLabel("Buffer value in output image:", Frame3), "Label3", 240, 1200, 3000, 255);
    txtBufferVal = place(new QLineEdit("1", Frame3), "txtBufferVal", 3360, 1170, 1080, 315);
    // These three boxes get doYourThing through the key filter. The output box takes any text, so
    // it stays out of this loop and has its own returnPressed connection below.
    for (QLineEdit* box : {txtBufferSize, txtBackground, txtBufferVal}) {
        box->setAlignment(Qt::AlignRight);
        selectTextOnFocus(box);
        filterNumberKeys(
            box, kDigitsAndPoint, [this] { doYourThing(); }, BadKey::WarnAndType);
    }

    const OkCancel buttons = placeOkCancel({1080, 3480, 1215, 315}, "cmdExit",
                                           {2520, 3480, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, txtBufferSize);
    setTabOrder(txtBufferSize, txtBackground);
    setTabOrder(txtBackground, txtBufferVal);
    setTabOrder(txtBufferVal, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

BufferOptions frmBuffer::options() const {
    // The values are matched to BufferOptions by position, so this order must follow the order of
    // its members.
    return {textOf(txtDEM), textOf(txtOutput), textOf(txtBufferSize), textOf(txtBackground),
            textOf(txtBufferVal)};
}

void frmBuffer::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        BufferOptions o = options();
        return runBuffer(o, onValidated);
    });
}

}  // namespace kuv::gui
