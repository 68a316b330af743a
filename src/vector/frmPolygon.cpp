#include "vector/frmPolygon.h"

#include <QEvent>

namespace kuv::gui {

frmPolygon::frmPolygon()
    : ToolDialog("frmPolygon", "Convert Raster Image to Vector Polygon", 4320, 3720) {
    Frame3 = place(new QGroupBox("Input Image:", this), "Frame3", 120, 60, 4080, 780);
    txtDEM = place(new QLineEdit(Frame3), "txtDEM", 120, 330, 3360, 345);
    cmdOpenFile = place(new QPushButton("...", Frame3), "cmdOpenFile", 3570, 330, 390, 345);

    Frame2 = place(new QGroupBox("Output Vector File Name:", this), "Frame2", 120, 900, 4080, 780);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 120, 330, 3840, 345);

    Frame1 = place(new QGroupBox("Options:", this), "Frame1", 120, 1740, 4080, 1230);
    Label3 = place(new QLabel("Background Value:", Frame1), "Label3", 240, 375, 1920, 300);
    txtBackVal = place(new QLineEdit("0", Frame1), "txtBackVal", 2280, 330, 1680, 345);
    txtBackVal->setAlignment(Qt::AlignRight);
    chkGeneralize = place(new QCheckBox("Smooth Lines (Generalize)", Frame1), "chkGeneralize", 240,
                          810, 3720, 300);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 1575, 3150, 1215, 390);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 2985, 3150, 1215, 390);

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, txtBackVal);
    setTabOrder(txtBackVal, chkGeneralize);
    setTabOrder(chkGeneralize, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(txtBackVal, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { doYourThing(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { unload(); });
    txtDEM->installEventFilter(this);
}

PolygonOptions frmPolygon::options() const {
    return {textOf(txtDEM), textOf(txtOutput), textOf(txtBackVal), chkGeneralize->isChecked()};
}

void frmPolygon::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        PolygonOptions o = options();
        runPolygons(o, onValidated);
    });
}

void frmPolygon::OpenFile() {
    openImageFile(txtDEM);
}

bool frmPolygon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtDEM && event->type() == QEvent::MouseButtonDblClick) {
        OpenFile();
        return true;
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
