/*
 * Gathers the input image, output name, background value and smoothing choice for runPolygons. The
 * constructor gets its file frames and its OK and Cancel buttons from shared helpers, then keeps
 * the returned controls in the members that options, OpenFile and the tab order use. OK, and Enter
 * in the output or background box, lead to doYourThing.
 */
#include "vector/frmPolygon.h"

namespace kuv::gui {

frmPolygon::frmPolygon()
    : ToolDialog("frmPolygon", "Convert Raster Image to Vector Polygon", 4320, 3720) {
    // The callback uses txtDEM, which is assigned only after this call returns; it must therefore
    // not run during the placing, only on a later click.
    const FileFrame input = placeFileFrame({"Input Image:",
                                            "Frame3",
                                            {120, 60, 4080, 780},
                                            "txtDEM",
                                            {120, 330, 3360, 345},
                                            "cmdOpenFile",
                                            {3570, 330, 390, 345}},
                                           [this] { OpenFile(); });
    Frame3 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    const FileFrame output = placeNameFrame({"Output Vector File Name:",
                                             "Frame2",
                                             {120, 900, 4080, 780},
                                             "txtOutput",
                                             {120, 330, 3840, 345}});
    Frame2 = output.frame;
    txtOutput = output.box;

    // The frames are stacked with gaps of 60: the one above ends at 900 + 780 = 1680 and this one
    // starts at 1740. It ends at 2970, above the buttons at 3150, so making it taller means moving
    // them too.
    Frame1 = place(new QGroupBox("Options:", this), "Frame1", 120, 1740, 4080, 1230);
    Label3 = place(new QLabel("Background Value:", Frame1), "Label3", 240, 375, 1920, 300);
    txtBackVal = place(new QLineEdit("0", Frame1), "txtBackVal", 2280, 330, 1680, 345);
    txtBackVal->setAlignment(Qt::AlignRight);
    // Smoothing starts switched off, as a new check box is unchecked.
    chkGeneralize = place(new QCheckBox("Smooth Lines (Generalize)", Frame1), "chkGeneralize", 240,
                          810, 3720, 300);

    const OkCancel buttons = placeOkCancel({1575, 3150, 1215, 390}, "cmdExit",
                                           {2985, 3150, 1215, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, txtBackVal);
    setTabOrder(txtBackVal, chkGeneralize);
    setTabOrder(chkGeneralize, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(txtBackVal, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

// Filled by position: the order must follow the members of PolygonOptions.
PolygonOptions frmPolygon::options() const {
    return {textOf(txtDEM), textOf(txtOutput), textOf(txtBackVal), chkGeneralize->isChecked()};
}

void frmPolygon::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        PolygonOptions o = options();
        return runPolygons(o, onValidated);
    });
}

void frmPolygon::OpenFile() {
    openImageFile(txtDEM);
}

}  // namespace kuv::gui
