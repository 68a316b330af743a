/*
 * Builds the hypsometric form, keeps the mask controls in step with the Yes and No buttons, and
 * passes the entries to runHypsometric. The widgets are the only store of the entries: options()
 * copies them into a HypsometricOptions at the moment doYourThing() starts a run. showMaskBoxes()
 * changes what is visible and nothing else, so the mask choice travels as its own flag.
 */
#include "hydrology/frmHyposometric.h"

namespace kuv::gui {

frmHyposometric::frmHyposometric()
    : ToolDialog("frmHyposometric", "Hypsometric Analysis", 4095, 3705) {
    const FileFrame dem = placeFileFrame({"Input DEM:",
                                          "Frame1",
                                          {120, 120, 3855, 735},
                                          "txtDEM",
                                          {120, 240, 3135, 315},
                                          "cmdOpenFile",
                                          {3360, 270, 300, 255}},
                                         [this] { openImageFile(txtDEM); });
    Frame1 = dem.frame;
    txtDEM = dem.box;
    cmdOpenFile = dem.button;

    frameMask = place(new QGroupBox("Options:", this), "frameMask", 120, 960, 3855, 2055);
    Label3 = place(new QLabel("Output Type:", frameMask), "Label3", 120, 300, 1200, 255);
    // Chart and Text are independent check boxes, so both, one or neither can be ticked; options()
    // passes the two states on as they are.
    chkChart = place(new QCheckBox("Chart", frameMask), "chkChart", 1440, 270, 900, 255);
    chkChart->setChecked(true);
    chkText = place(new QCheckBox("Text", frameMask), "chkText", 2400, 270, 900, 255);
    Label2 = place(new QLabel("Apply a basin mask?", frameMask), "Label2", 120, 660, 1800, 255);
    optYes = place(new QRadioButton("Yes", frameMask), "optYes", 2040, 630, 700, 255);
    optNo = place(new QRadioButton("No", frameMask), "optNo", 2800, 630, 700, 255);
    optYes->setChecked(true);
    // This box shares its frame with the other options and is not made by placeFileFrame, so the
    // button click and the double click that open the file picker are connected by hand.
    txtMask = place(new QLineEdit(frameMask), "txtMask", 120, 1020, 3135, 315);
    cmdOpen2 = place(new QPushButton("...", frameMask), "cmdOpen2", 3360, 1050, 300, 255);
    connect(cmdOpen2, &QPushButton::clicked, this, [this] { openImageFile(txtMask); });
    openOnDoubleClick(txtMask, [this] { openImageFile(txtMask); });
    Label1 = place(new QLabel("Basin Value: ", frameMask), "Label1", 120, 1500, 1200, 255);
    txtStreamValue = place(new QLineEdit(frameMask), "txtStreamValue", 1440, 1470, 1080, 315);
    filterNumberKeys(txtStreamValue, kDigitsAndPoint, {}, BadKey::WarnAndType);
    // Yes is checked above and the boxes start visible, so no first call is needed. setChecked()
    // does not emit clicked; code that changes the choice must call showMaskBoxes() too.
    connect(optNo, &QRadioButton::clicked, this, [this] { showMaskBoxes(false); });
    connect(optYes, &QRadioButton::clicked, this, [this] { showMaskBoxes(true); });

    const OkCancel buttons = placeOkCancel({758, 3210, 1215, 315}, "cmdExit",
                                           {2108, 3210, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, chkChart);
    setTabOrder(chkChart, chkText);
    setTabOrder(chkText, optYes);
    setTabOrder(optYes, txtMask);
    setTabOrder(txtMask, cmdOpen2);
    setTabOrder(cmdOpen2, txtStreamValue);
    setTabOrder(txtStreamValue, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

void frmHyposometric::showMaskBoxes(bool shown) {
    // The list type is spelled out because the pointers are of different classes, and a plain
    // braced list would give the loop no common type to deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{txtMask, cmdOpen2, txtStreamValue, Label1})
        w->setVisible(shown);
}

HypsometricOptions frmHyposometric::options() const {
    HypsometricOptions o;
    o.txtDEM = textOf(txtDEM);
    o.chkChart = chkChart->isChecked();
    o.chkText = chkText->isChecked();
    // With No chosen the hidden boxes still hold their texts, which are copied below; optYes tells
    // whether a mask was asked for.
    o.optYes = optYes->isChecked();
    o.txtMask = textOf(txtMask);
    o.txtStreamValue = textOf(txtStreamValue);
    return o;
}

void frmHyposometric::doYourThing() {
    // options() is called inside the callback, so the run gets what the boxes hold at that moment.
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        HypsometricOptions o = options();
        return runHypsometric(o, onValidated);
    });
}

}  // namespace kuv::gui
