/*
 * Builds the stochastic depression dialog and turns its entries into one run. The constructor lays
 * out the widgets, sets the defaults and wires the signals; OK, or Enter in some of the boxes,
 * leads to doYourThing, which collects the entries through options and hands them to
 * runStochasticAnalysis. The box entries stay text here, so a malformed number is not noticed in
 * these methods.
 */
#include "depressions/frmDepShape.h"

#include <QEvent>

namespace kuv::gui {

namespace {

// Inner rectangles are measured from the frame's own corner, so this frame and the mask's can
// share them: the button ends at 3390 + 390 = 3780, 120 short of the frame's width of 3900.
const FileFrameLayout kDemFrame = {
    "Input DEM:",          "Frame1",      {120, 60, 3900, 690}, "txtDEM",
    {120, 270, 3180, 315}, "cmdOpenFile", {3390, 255, 390, 345}};
const FileFrameLayout kMaskFrame = {
    "Mask File (blank if none):", "Frame4",   {4140, 60, 3900, 690}, "txtMask",
    {120, 270, 3180, 315},        "cmdOpen2", {3390, 255, 390, 345}};
// With no file button the box takes its room: 120 + 3660 = 3780, the right edge the buttons reach
// in the other frames.
const FileFrameLayout kOutputFrame = {
    "Output Name:", "Frame2", {120, 810, 3900, 690}, "txtOutput", {120, 270, 3660, 315}};

QLabel* wrappedLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

frmDepShape::frmDepShape()
    : ToolDialog("frmDepShape", "Stochastic Depression Shape Analysis", 8160, 3420) {
    // The lambda reads txtDEM when it is called, not when it is made, so the member can be
    // assigned afterwards.
    const FileFrame dem = placeFileFrame(kDemFrame, [this] { openImageFile(txtDEM); });
    Frame1 = dem.frame;
    txtDEM = dem.box;
    cmdOpenFile = dem.button;
    const FileFrame output = placeNameFrame(kOutputFrame);
    Frame2 = output.frame;
    txtOutput = output.box;
    const FileFrame mask = placeFileFrame(kMaskFrame, [this] { openImageFile(txtMask); });
    Frame4 = mask.frame;
    txtMask = mask.box;
    cmdOpen2 = mask.button;

    frameMask = place(new QGroupBox("Options:", this), "frameMask", 4140, 810, 3900, 1995);
    Label2 = place(wrappedLabel("Root-mean-square-error (in DEM units):", frameMask), "Label2", 120,
                   270, 2460, 510);
    txtMaxValue = place(new QLineEdit("1", frameMask), "txtMaxValue", 2700, 330, 1080, 315);
    Label5 = place(wrappedLabel("Degree of spatial autocorrelation:", frameMask), "Label5", 120,
                   840, 2460, 510);
    cmbAutoCor = place(new QComboBox(frameMask), "cmbAutoCor", 2700, 885, 1080, 315);
    // options() hands over the item text itself as the degree, so rewording an item changes the
    // run's input too.
    cmbAutoCor->addItems({"none", "low", "medium", "high"});
    cmbAutoCor->setEditable(false);
    cmbAutoCor->setCurrentIndex(1);
    chkFlats = place(new QCheckBox("Include flat areas as sinks", frameMask), "chkFlats", 120, 1380,
                     3660, 270);
    chkFlats->setChecked(true);
    chkDepthInSink = place(new QCheckBox("Output stochastic depth in sink", frameMask),
                           "chkDepthInSink", 120, 1665, 3660, 270);

    Frame3 = place(new QGroupBox("Stopping Conditions:", this), "Frame3", 120, 1560, 3900, 1755);
    Label1 = place(wrappedLabel("Maximum number of realizations:", Frame3), "Label1", 120, 300,
                   2460, 255);
    txtRealizations = place(new QLineEdit("1000", Frame3), "txtRealizations", 2700, 270, 1080, 315);
    chkMaxError = place(new QCheckBox("Use a convergence threshold", Frame3), "chkMaxError", 120,
                        660, 3660, 270);
    chkMaxError->setChecked(true);
    Label4 =
        place(wrappedLabel("Stop when RMS difference between realizations is less than:", Frame3),
              "Label4", 120, 990, 2460, 510);
    txtMaxError = place(new QLineEdit("0.001", Frame3), "txtMaxError", 2700, 1035, 1080, 315);

    const OkCancel buttons = placeOkCancel({5505, 2925, 1215, 375}, "cmdExit",
                                           {6825, 2925, 1215, 375}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // clicked comes from user action and not from setChecked, so code that changes the tick must
    // also set the visibility. The box starts ticked, which agrees with the threshold widgets
    // being shown at first.
    connect(chkMaxError, &QCheckBox::clicked, this, [this] {
        txtMaxError->setVisible(chkMaxError->isChecked());
        Label4->setVisible(chkMaxError->isChecked());
    });
    for (QLineEdit* box : {txtOutput, txtMaxValue, txtRealizations})
        connect(box, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    for (QLineEdit* box : {txtRealizations, txtMaxValue, txtMaxError})
        box->installEventFilter(this);

    // Each call puts its second widget after its first, so the pairs must stay in chain order.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, txtMask);
    setTabOrder(txtMask, cmdOpen2);
    setTabOrder(cmdOpen2, txtMaxValue);
    setTabOrder(txtMaxValue, cmbAutoCor);
    setTabOrder(cmbAutoCor, chkFlats);
    setTabOrder(chkFlats, chkDepthInSink);
    setTabOrder(chkDepthInSink, txtRealizations);
    setTabOrder(txtRealizations, chkMaxError);
    setTabOrder(chkMaxError, txtMaxError);
    setTabOrder(txtMaxError, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

StochasticOptions frmDepShape::options() const {
    StochasticOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.maskName = textOf(txtMask);
    o.rmseText = textOf(txtMaxValue);
    o.degree = cmbAutoCor->currentText().toStdString();
    o.includeFlats = chkFlats->isChecked();
    o.depthInSink = chkDepthInSink->isChecked();
    o.realizationsText = textOf(txtRealizations);
    // The threshold text goes along even when this is false and its box is hidden.
    o.useThreshold = chkMaxError->isChecked();
    o.thresholdText = textOf(txtMaxError);
    return o;
}

void frmDepShape::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        StochasticOptions o = options();
        return runStochasticAnalysis(o, onValidated);
    });
}

// Selects the whole text when a mouse button is released in one of the three number boxes, so
// typing replaces the old value. Acting on the release matters, as the press before it moves the
// cursor and drops the selection. It also means that dragging over part of the text ends with all
// of it selected. The event is not swallowed here: the base class decides.
bool frmDepShape::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::MouseButtonRelease &&
        (box == txtRealizations || box == txtMaxValue || box == txtMaxError))
        box->selectAll();
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
