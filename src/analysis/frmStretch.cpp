/*
 * Builds the Contrast Stretch dialog and passes its entries to runStretch. Clicks on the method
 * buttons show or hide the saturation controls, and an event filter selects the whole number when
 * one of the three value boxes takes the focus. OK, or Enter in the output box, leads to
 * doYourThing, which reads the controls through options() and, if the run reports a missing input,
 * returns the focus to the input box.
 */
#include "analysis/frmStretch.h"

#include <QEvent>
#include <QTimer>

namespace kuv::gui {

namespace {

const FileFrameLayout kInputFrame = {
    "Input Image:",        "Frame3",      {120, 60, 3735, 735}, "txtRed",
    {120, 300, 3015, 315}, "cmdOpenFile", {3225, 285, 390, 345}};
// Has no button entries, unlike the input layout, because placeNameFrame makes a frame with a name
// box alone.
const FileFrameLayout kOutputFrame = {
    "Output Image:", "Frame2", {120, 855, 3735, 735}, "txtOutput", {120, 300, 3495, 315}};

}  // namespace

frmStretch::frmStretch() : ToolDialog("frmStretch", "Contrast Stretch", 4095, 5970) {
    const FileFrame input = placeFileFrame(kInputFrame, [this] { openImageFile(txtRed); });
    Frame3 = input.frame;
    txtRed = input.box;
    cmdOpenFile = input.button;
    const FileFrame output = placeNameFrame(kOutputFrame);
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame1 = place(new QGroupBox("Options:", this), "Frame1", 120, 1650, 3735, 3660);
    optLinear = place(new QRadioButton("Apply a linear stretch without saturation", Frame1),
                      "optLinear", 120, 300, 3495, 270);
    optLinearSat = place(new QRadioButton("Apply a linear stretch with saturation", Frame1),
                         "optLinearSat", 120, 600, 3495, 270);
    // The saturation controls are left visible below to match this choice; a different start
    // button would also need a showSaturation(false).
    optLinearSat->setChecked(true);
    optHisto = place(new QRadioButton("Apply a histogram equilization", Frame1), "optHisto", 120,
                     900, 3495, 270);
    Label1 = place(new QLabel("Minimum value:", Frame1), "Label1", 240, 1350, 2040, 255);
    // With the values set here, an untouched dialog asks for a stretch to 0 to 255 with 1 percent
    // saturation and zeros not ignored.
    txtMin = place(new QLineEdit("0", Frame1), "txtMin", 2400, 1320, 1215, 315);
    txtMin->setAlignment(Qt::AlignRight);
    Label2 = place(new QLabel("Maximum value:", Frame1), "Label2", 240, 1755, 2040, 255);
    txtMax = place(new QLineEdit("255", Frame1), "txtMax", 2400, 1725, 1215, 315);
    txtMax->setAlignment(Qt::AlignRight);
    lblSaturation = new QLabel("Saturation percent from distribution tails:", Frame1);
    lblSaturation->setWordWrap(true);
    place(lblSaturation, "lblSaturation", 240, 2190, 3375, 510);
    txtSaturation = place(new QLineEdit("1", Frame1), "txtSaturation", 2400, 2730, 1215, 315);
    txtSaturation->setAlignment(Qt::AlignRight);
    chkZero = place(new QCheckBox("Ignore zero values in stretch", Frame1), "chkZero", 240, 3195,
                    3375, 300);

    const OkCancel buttons = placeOkCancel({1320, 5445, 1215, 375}, "cmdExit",
                                           {2640, 5445, 1215, 375}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    connect(optLinear, &QRadioButton::clicked, this, [this] { showSaturation(false); });
    connect(optLinearSat, &QRadioButton::clicked, this, [this] { showSaturation(true); });
    connect(optHisto, &QRadioButton::clicked, this, [this] { showSaturation(false); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    // Without this the eventFilter below would not see the focus events of these boxes.
    for (QLineEdit* box : {txtMin, txtMax, txtSaturation}) box->installEventFilter(this);

    setTabOrder(txtRed, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optLinearSat);
    setTabOrder(optLinearSat, txtMin);
    setTabOrder(txtMin, txtMax);
    setTabOrder(txtMax, txtSaturation);
    setTabOrder(txtSaturation, chkZero);
    setTabOrder(chkZero, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

// Changes visibility only: a percentage or tick set earlier stays and is still copied by
// options().
void frmStretch::showSaturation(bool shown) {
    lblSaturation->setVisible(shown);
    txtSaturation->setVisible(shown);
    chkZero->setVisible(shown);
}

StretchOptions frmStretch::options() const {
    StretchOptions o;
    o.txtRed = textOf(txtRed);
    o.txtOutput = textOf(txtOutput);
    // Linear saturation is the fallback when neither of the other two buttons is checked.
    if (optLinear->isChecked())
        o.method = StretchOption::Linear;
    else if (optHisto->isChecked())
        o.method = StretchOption::Histogram;
    else
        o.method = StretchOption::LinearSaturation;
    o.txtMin = textOf(txtMin);
    o.txtMax = textOf(txtMax);
    o.txtSaturation = textOf(txtSaturation);
    o.chkZero = chkZero->isChecked();
    return o;
}

void frmStretch::doYourThing() {
    // Lives outside the lambda because the options do not outlast it. It stays false if the lambda
    // is not run.
    bool inputMissing = false;
    runHidingOnceValidated(cmdOK, [this, &inputMissing](const std::function<void()>& onValidated) {
        StretchOptions o = options();
        const bool written = runStretch(o, onValidated);
        // Must follow runStretch, which reports the missing input through the options.
        inputMissing = o.inputMissing;
        return written;
    });
    if (inputMissing && txtRed) txtRed->setFocus();
}

bool frmStretch::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    // The selection is put off to the next pass of the event loop, because a mouse press that
    // gives the focus would then place the cursor and undo it. Having the box as context drops the
    // call if the box is destroyed first.
    if (box && event->type() == QEvent::FocusIn &&
        (box == txtMin || box == txtMax || box == txtSaturation))
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    // The event is not swallowed here; returning true would keep the box from handling its own
    // focus change.
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
