/*
 * Builds a dialog that joins three band images into one colour image through runComposite. Bands
 * are numbered 1 to 3, and bandBox turns a number into its name box both for the file dialog and
 * for the focus after a missing name. The radio buttons choose the stretch, and stretchChosen
 * shows the saturation controls only for the choice that uses them. doYourThing gathers the state
 * with options() on each run.
 */
#include "analysis/frmComposite.h"

namespace kuv::gui {

frmComposite::frmComposite() : ToolDialog("frmComposite", "RGB Colour Composite", 8040, 3960) {
    Frame3 = place(new QGroupBox("Input Images:", this), "Frame3", 120, 60, 4080, 1710);
    // Builds one band's row. The last three parameters are references to pointers, so the call
    // fills the dialog's own members. The lambdas copy the band number, since the parameter is
    // gone by the time a button is clicked.
    const auto bandRow = [this](const char* caption, const char* labelName, const char* boxName,
                                const char* buttonName, int top, int band, QLabel*& label,
                                QLineEdit*& box, QPushButton*& button) {
        // The label sits 30 units below the top of its row: the red row at 330 has its label at
        // 360.
        label = place(new QLabel(caption, Frame3), labelName, 120, top + 30, 1080, 285);
        box = place(new QLineEdit(Frame3), boxName, 1200, top, 2280, 315);
        button = place(new QPushButton("...", Frame3), buttonName, 3570, top, 375, 315);
        connect(button, &QPushButton::clicked, this, [this, band] { OpenFile(band); });
        openOnDoubleClick(box, [this, band] { OpenFile(band); });
    };
    bandRow("Red Image:", "Label1", "txtRed", "cmdOpenFile", 330, 1, Label1, txtRed, cmdOpenFile);
    bandRow("Green Image:", "Label2", "txtGreen", "cmdOpenFile2", 780, 2, Label2, txtGreen,
            cmdOpenFile2);
    bandRow("Blue Image:", "Label3", "txtBlue", "cmdOpenFile3", 1230, 3, Label3, txtBlue,
            cmdOpenFile3);

    const FileFrame output = placeNameFrame(
        {"Output Image:", "Frame2", {120, 1860, 4080, 690}, "txtOutput", {120, 270, 3840, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame1 = place(new QGroupBox("Options:", this), "Frame1", 4320, 60, 3600, 2490);
    optNoStretch = place(new QRadioButton("Do not apply a stretch", Frame1), "optNoStretch", 120,
                         300, 3360, 285);
    optLinear = place(new QRadioButton("Apply a linear stretch without saturation", Frame1),
                      "optLinear", 120, 630, 3360, 285);
    optLinearSat = place(new QRadioButton("Apply a linear stretch with saturation", Frame1),
                         "optLinearSat", 120, 960, 3360, 285);
    // Checked before the toggled signals are connected, so stretchChosen does not run here. It
    // need not: the saturation controls start out visible, which suits this choice.
    optLinearSat->setChecked(true);
    lblSaturation = new QLabel("Saturation percent from distribution tails:", Frame1);
    lblSaturation->setWordWrap(true);
    place(lblSaturation, "lblSaturation", 360, 1320, 2160, 480);
    txtSaturation = place(new QLineEdit("1", Frame1), "txtSaturation", 2640, 1380, 720, 315);
    txtSaturation->setAlignment(Qt::AlignRight);
    chkZero = place(new QCheckBox("Ignore zero values in stretch", Frame1), "chkZero", 360, 1920,
                    3120, 285);

    const OkCancel buttons = placeOkCancel({5040, 3360, 1335, 390}, "cmdExit",
                                           {6585, 3360, 1335, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // A change of choice makes two buttons toggle, one off and one on. Acting on the one that goes
    // on runs stretchChosen once per change.
    for (QRadioButton* option : {optNoStretch, optLinear, optLinearSat})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on) stretchChosen();
        });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });

    // The chain names the saturation controls even though they may be hidden; Qt passes over
    // hidden widgets when Tab is pressed.
    setTabOrder(txtRed, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtGreen);
    setTabOrder(txtGreen, cmdOpenFile2);
    setTabOrder(cmdOpenFile2, txtBlue);
    setTabOrder(txtBlue, cmdOpenFile3);
    setTabOrder(cmdOpenFile3, txtOutput);
    setTabOrder(txtOutput, optNoStretch);
    setTabOrder(optNoStretch, txtSaturation);
    setTabOrder(txtSaturation, chkZero);
    setTabOrder(chkZero, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

// Hides the controls without clearing them, so a typed percentage is still there when the user
// comes back to the saturation stretch.
void frmComposite::stretchChosen() {
    const bool saturation = optLinearSat->isChecked();
    lblSaturation->setVisible(saturation);
    txtSaturation->setVisible(saturation);
    chkZero->setVisible(saturation);
}

// Any number other than 1 or 2 gives the blue box, so the result is never an unset choice.
QLineEdit* frmComposite::bandBox(int band) const {
    return band == 1 ? txtRed : band == 2 ? txtGreen : txtBlue;
}

CompositeOptions frmComposite::options() const {
    CompositeOptions o;
    o.redName = textOf(txtRed);
    o.greenName = textOf(txtGreen);
    o.blueName = textOf(txtBlue);
    o.outputName = textOf(txtOutput);
    o.stretch = optNoStretch->isChecked() ? CompositeStretch::None
                : optLinear->isChecked()  ? CompositeStretch::Linear
                                          : CompositeStretch::Saturation;
    // These two are copied whatever the stretch is, hidden or not; o.stretch tells whether they
    // matter.
    o.saturationText = textOf(txtSaturation);
    o.ignoreZeros = chkZero->isChecked();
    return o;
}

void frmComposite::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        // Kept as a named local because missingBand is read from it after the run. Zero means that
        // no band is missing; 2, for example, sends the focus to txtGreen.
        CompositeOptions o = options();
        const bool written = runComposite(o, onValidated);
        // A missing band's box takes the focus.
        if (o.missingBand != 0) bandBox(o.missingBand)->setFocus();
        return written;
    });
}

void frmComposite::OpenFile(int band) {
    openImageFile(bandBox(band));
}

}  // namespace kuv::gui
