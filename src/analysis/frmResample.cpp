/*
 * Builds the Resample dialog and passes its entries to runResample. OK and Enter in the
 * destination box both lead to doYourThing, which gathers the controls through options() and runs
 * the job inside runHidingOnceValidated. Results come back two ways: the returned flag, and
 * emptiedBox in the options, which says which name box to clear.
 */
#include "analysis/frmResample.h"

namespace kuv::gui {

frmResample::frmResample() : ToolDialog("frmResample", "Resample", 4335, 4020) {
    // The lambda reads txtSource when it is called, not here, so the member may be set after this
    // call. The destination frame works the same way.
    const FileFrame source = placeFileFrame({"Source Grid Image Name:",
                                             "Frame1",
                                             {120, 60, 4095, 690},
                                             "txtSource",
                                             {120, 270, 3375, 315},
                                             "cmdOpenFile",
                                             {3600, 270, 375, 315}},
                                            [this] { OpenFile(txtSource); });
    Frame1 = source.frame;
    txtSource = source.box;
    cmdOpenFile = source.button;
    const FileFrame destination = placeFileFrame({"Destination Grid Image Name:",
                                                  "Frame2",
                                                  {120, 810, 4095, 690},
                                                  "txtDestination",
                                                  {120, 270, 3375, 315},
                                                  "cmdOpenFile2",
                                                  {3600, 270, 375, 315}},
                                                 [this] { OpenFile(txtDestination); });
    Frame2 = destination.frame;
    txtDestination = destination.box;
    cmdOpenFile2 = destination.button;
    Frame3 = place(new QGroupBox("Resampling Method:", this), "Frame3", 120, 1560, 4095, 1290);
    optNN = place(new QRadioButton("Nearest Neighbour", Frame3), "optNN", 240, 300, 3720, 285);
    optBilinear = place(new QRadioButton("Bilinear Interpolation", Frame3), "optBilinear", 240, 600,
                        3720, 285);
    optCubic =
        place(new QRadioButton("Cubic Convolution", Frame3), "optCubic", 240, 900, 3720, 285);
    // Agrees with options(), which falls back to Nearest when neither of the other two buttons is
    // checked.
    optNN->setChecked(true);

    const OkCancel buttons = placeOkCancel({1455, 3030, 1275, 390}, "cmdExit",
                                           {2940, 3030, 1275, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;
    connect(txtDestination, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    setTabOrder(txtSource, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtDestination);
    setTabOrder(txtDestination, cmdOpenFile2);
    // optNN is the one method button named in the chain; the arrow keys move between the buttons
    // of the group.
    setTabOrder(cmdOpenFile2, optNN);
    setTabOrder(optNN, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

ResampleOptions frmResample::options() const {
    ResampleOptions o;
    o.sourceName = textOf(txtSource);
    o.destinationName = textOf(txtDestination);
    o.method = optBilinear->isChecked() ? ResampleMethod::Bilinear
               : optCubic->isChecked()  ? ResampleMethod::Cubic
                                        : ResampleMethod::Nearest;
    return o;
}

void frmResample::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        // A named local, because runResample reports back through it: emptiedBox is read after the
        // run.
        ResampleOptions o = options();
        const bool written = runResample(o, onValidated);
        // A missing file's box is emptied and takes the focus.
        if (o.emptiedBox != 0) {
            // 1 stands for the source; any other nonzero value, such as 2, clears the destination.
            QLineEdit* box = o.emptiedBox == 1 ? txtSource : txtDestination;
            box->clear();
            box->setFocus();
        }
        // Passed on even when a box was emptied, so runHidingOnceValidated gets the outcome of the
        // run itself.
        return written;
    });
}

void frmResample::OpenFile(QLineEdit* box) {
    openImageFile(box);
}

}  // namespace kuv::gui
