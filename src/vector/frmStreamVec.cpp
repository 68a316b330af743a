/*
 * Collects a stream raster, its background value, a DEM and an output name for runStreamVec. Two
 * file buttons, and double clicks in the two raster boxes, share one OpenFile, which is told the
 * box to fill. OK, and Enter in the output box, start the run through doYourThing, while
 * eventFilter watches the typing in the background box and comments on it without blocking it.
 */
#include "vector/frmStreamVec.h"

#include <QEvent>
#include <QKeyEvent>

#include "raster/message_texts.h"
#include "raster/tool_input.h"

namespace kuv::gui {

frmStreamVec::frmStreamVec()
    : ToolDialog("frmStreamVec", "Convert Raster Stream File to Vector", 4320, 4080) {
    frameMask = place(new QGroupBox("Raster Stream File:", this), "frameMask", 120, 60, 4080, 1260);
    txtMask = place(new QLineEdit(frameMask), "txtMask", 120, 330, 3360, 345);
    cmdOpen2 = place(new QPushButton("...", frameMask), "cmdOpen2", 3570, 330, 390, 345);
    Label1 = place(new QLabel("Background (non-stream) value:", frameMask), "Label1", 120, 825,
                   2760, 300);
    txtNonStreamValue = place(new QLineEdit(frameMask), "txtNonStreamValue", 2880, 780, 1080, 345);

    Frame1 = place(new QGroupBox("Input DEM:", this), "Frame1", 120, 1380, 4080, 780);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 330, 3360, 345);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 3570, 330, 390, 345);

    Frame2 = place(new QGroupBox("Output Name:", this), "Frame2", 120, 2220, 4080, 780);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 120, 330, 3840, 345);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 1575, 3120, 1215, 390);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 2985, 3120, 1215, 390);

    // The chain follows the layout from top to bottom, with the stream raster ahead of the DEM.
    setTabOrder(txtMask, cmdOpen2);
    setTabOrder(cmdOpen2, txtNonStreamValue);
    setTabOrder(txtNonStreamValue, txtDEM);
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    // Each button names its own box; crossing the two would put the chosen file in the wrong
    // input.
    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(txtDEM); });
    connect(cmdOpen2, &QPushButton::clicked, this, [this] { OpenFile(txtMask); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { doYourThing(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { unload(); });
    // eventFilter sees only the objects it is installed on. A further box tested there must be
    // registered here as well.
    txtDEM->installEventFilter(this);
    txtMask->installEventFilter(this);
    txtNonStreamValue->installEventFilter(this);
}

StreamVecOptions frmStreamVec::options() const {
    // The order must match StreamVecOptions, whose members are filled by position. The stream
    // raster and the DEM have the same type, so exchanging them would still compile.
    return {textOf(txtMask), textOf(txtNonStreamValue), textOf(txtDEM), textOf(txtOutput)};
}

void frmStreamVec::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        StreamVecOptions o = options();
        return runStreamVec(o, onValidated);
    });
}

void frmStreamVec::OpenFile(QLineEdit* askingBox) {
    openImageFile(askingBox);
}

bool frmStreamVec::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == txtDEM || watched == txtMask) && event->type() == QEvent::MouseButtonDblClick) {
        // The cast holds because watched has just been found equal to one of two QLineEdit
        // members.
        OpenFile(static_cast<QLineEdit*>(watched));
        return true;
    }
    if (watched == txtNonStreamValue && event->type() == QEvent::KeyPress) {
        // Any typed character other than a digit, backspace or "." draws the
        // message and is then entered; Enter draws it too and does not run.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed.size() == 1) {
            const QChar ch = typed.at(0);
            const bool passes = (ch >= '0' && ch <= '9') || ch == '.' || ch == QChar(8);
            // Enter's characters are not printable, so they are named separately to draw the
            // message. Other control characters pass silently.
            if (!passes && (ch.isPrint() || ch == QChar(13) || ch == QChar(10))) {
                // The box is left alone and the key goes on to it: after 1, typing a shows the
                // message and the box then reads 1a.
                kuv::refuse(kTitleError, kInvalidValue);
            }
        }
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
