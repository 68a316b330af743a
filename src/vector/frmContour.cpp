/*
 * Builds the contour dialog and hands what its controls hold to runContours. The constructor lays
 * out the controls and ties OK, and Enter in a box, to doYourThing, which collects the values
 * through options. The button beside the DEM box and a double click in that box both lead to
 * OpenFile. eventFilter sees key presses before the three number boxes do and objects to
 * characters that cannot belong to a number.
 */
#include "vector/frmContour.h"

#include <QEvent>
#include <QKeyEvent>

#include "raster/message_texts.h"
#include "raster/tool_input.h"

namespace kuv::gui {

frmContour::frmContour() : ToolDialog("frmContour", "Derive Contours", 4320, 4785) {
    // A control inside a frame is placed from the frame's own corner, so moving a frame takes its
    // contents along. txtDEM at 330 with height 345 ends at 675, inside the frame's 780.
    Frame3 = place(new QGroupBox("Input DEM:", this), "Frame3", 120, 60, 4080, 780);
    txtDEM = place(new QLineEdit(Frame3), "txtDEM", 120, 330, 3360, 345);
    cmdOpenFile = place(new QPushButton("...", Frame3), "cmdOpenFile", 3570, 330, 390, 345);

    Frame1 = place(new QGroupBox("Output Vector File Name:", this), "Frame1", 120, 900, 4080, 780);
    txtOutput = place(new QLineEdit(Frame1), "txtOutput", 120, 330, 3840, 345);

    Frame2 = place(new QGroupBox("Options:", this), "Frame2", 120, 1740, 4080, 2280);
    Label3 = place(new QLabel("Contour Interval:", Frame2), "Label3", 240, 375, 2280, 300);
    txtContInt = place(new QLineEdit(Frame2), "txtContInt", 2640, 330, 1320, 345);
    Label1 = place(new QLabel("Lowest contour elevation:", Frame2), "Label1", 240, 855, 2280, 300);
    txtLowestCont = place(new QLineEdit(Frame2), "txtLowestCont", 2640, 810, 1320, 345);
    Label2 =
        place(new QLabel("Highest contour elevation:", Frame2), "Label2", 240, 1335, 2280, 300);
    txtHighestCont = place(new QLineEdit(Frame2), "txtHighestCont", 2640, 1290, 1320, 345);
    chkGeneralize = place(new QCheckBox("Smooth Contours (Generalize)", Frame2), "chkGeneralize",
                          240, 1800, 3720, 300);
    chkGeneralize->setChecked(true);
    // The filter goes on only after these boxes and txtDEM are assigned, because eventFilter
    // compares the watched object with those members.
    for (QLineEdit* box : {txtContInt, txtLowestCont, txtHighestCont}) {
        box->setAlignment(Qt::AlignRight);
        box->installEventFilter(this);
    }

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 1575, 4215, 1215, 390);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 2985, 4215, 1215, 390);

    // Each call puts the second control after the first, so the pairs must stay one chain from top
    // to bottom. A control added in between needs its neighbours' pair split in two.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, txtContInt);
    setTabOrder(txtContInt, txtLowestCont);
    setTabOrder(txtLowestCont, txtHighestCont);
    setTabOrder(txtHighestCont, chkGeneralize);
    setTabOrder(chkGeneralize, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    for (QLineEdit* box : {txtDEM, txtOutput, txtContInt, txtLowestCont, txtHighestCont})
        connect(box, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { doYourThing(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { unload(); });
    txtDEM->installEventFilter(this);
}

// The values fill ContourOptions by position. The lowest and highest elevations have the same
// type, so swapping them would still compile.
ContourOptions frmContour::options() const {
    return {textOf(txtDEM),        textOf(txtOutput),      textOf(txtContInt),
            textOf(txtLowestCont), textOf(txtHighestCont), chkGeneralize->isChecked()};
}

void frmContour::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        // Read inside the callback, so that the run gets what the boxes hold when it starts.
        ContourOptions o = options();
        return runContours(o, onValidated);
    });
}

void frmContour::OpenFile() {
    openImageFile(txtDEM);
}

bool frmContour::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtDEM && event->type() == QEvent::MouseButtonDblClick) {
        OpenFile();
        // Taking the event here keeps the line edit from also selecting a word.
        return true;
    }
    if (event->type() == QEvent::KeyPress &&
        (watched == txtContInt || watched == txtLowestCont || watched == txtHighestCont)) {
        // Only typed characters are filtered; a key that types nothing (the
        // arrows, Enter) passes. A rejected character empties the box after
        // the message and is then entered as usual.
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (typed.size() == 1) {
            const QChar ch = typed.at(0);
            // Characters are judged singly, not the number they form: 1.2.3 draws no message here,
            // a comma does. Control characters, such as those from Ctrl shortcuts, are not
            // printable and so draw none.
            const bool passes = (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' ||
                                ch == QChar(8) || ch == QChar(13) || ch == QChar(10);
            if (!passes && ch.isPrint()) {
                kuv::refuse(kTitleError, kInvalidValue);
                static_cast<QLineEdit*>(watched)->clear();
            }
        }
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
