/*
 * Lets the user describe a fuzzy membership run and hands it to runFuzzyMembership. The model
 * choice drives the rest of the dialog: modelChosen() shows only the boundary frames that the
 * model uses and passes the model to the diagram, while the output type changes the diagram alone.
 * options() reads the model from the buttons again instead of storing it, so the buttons are the
 * single source for both the display and the run.
 */
#include "analysis/frmFuzzy.h"

namespace kuv::gui {

frmFuzzy::frmFuzzy() : ToolDialog("frmFuzzy", "Fuzzy Membership", 7500, 4020) {
    const FileFrame input = placeFileFrame({"Input Image:",
                                            "Frame1",
                                            {120, 60, 3600, 690},
                                            "txtDEM",
                                            {120, 270, 2880, 315},
                                            "cmdOpenFile",
                                            {3105, 270, 375, 315}},
                                           [this] { OpenFile(); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;
    const FileFrame output = placeNameFrame({"Output Image Name:",
                                             "Frame2",
                                             {120, 810, 3600, 690},
                                             "txtOutput",
                                             {120, 270, 3360, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    // The output type and the model type sit in separate group boxes, so the two sets of radio
    // buttons are exclusive independently of each other.
    Frame4 = place(new QGroupBox("Output Type:", this), "Frame4", 120, 1560, 3600, 690);
    optProb = place(new QRadioButton("Probabilities", Frame4), "optProb", 240, 300, 1560, 285);
    optPercent = place(new QRadioButton("Percentages", Frame4), "optPercent", 1920, 300, 1560, 285);
    optProb->setChecked(true);

    // Builds one boundary frame and fills the caller's arrays, which arrive as pointers, so the
    // writes land in the members passed in. Index 0 is the b value and index 1 the d value;
    // options() relies on this order.
    const auto boundaryFrame = [this](const char* caption, const char* frameName, int left,
                                      const char* b, const char* d, const char* boxNames[2],
                                      QLabel* labels[2], QLineEdit* boxes[2]) {
        QGroupBox* frame = place(new QGroupBox(caption, this), frameName, left, 2310, 1740, 1080);
        const char* captions[2] = {b, d};
        for (int i = 0; i < 2; ++i) {
            // The rows fall at 330 and 690, with the boxes 30 higher to line up with their labels.
            // The second box ends at 660 + 315 = 975, inside the frame's 1080.
            const int top = 330 + 360 * i;
            labels[i] = place(new QLabel(captions[i], frame), "", 180, top, 450, 285);
            // Makes the names unique by frame: frameLB gives frameLBLabel0 and frameLBLabel1.
            labels[i]->setObjectName(QString(frameName) + "Label" + QString::number(i));
            boxes[i] = place(new QLineEdit(frame), boxNames[i], 660, top - 30, 900, 315);
            boxes[i]->setAlignment(Qt::AlignRight);
            filterNumberKeys(boxes[i], [this] { doYourThing(); });
        }
        return frame;
    };
    const char* lbNames[2] = {"txtLB0", "txtLB1"};
    const char* ubNames[2] = {"txtUB0", "txtUB1"};
    frameLB = boundaryFrame("Lower Boundary:", "frameLB", 120, "b1:", "d1:", lbNames, lblLB, txtLB);
    frameUB =
        boundaryFrame("Upper Boundary:", "frameUB", 1980, "b2:", "d2:", ubNames, lblUB, txtUB);

    Frame3 = place(new QGroupBox("Model Type:", this), "Frame3", 3840, 60, 3540, 3330);
    optBoth = place(new QRadioButton("Upper and lower boundaries", Frame3), "optBoth", 240, 270,
                    3180, 285);
    optUpper =
        place(new QRadioButton("Upper boundary only", Frame3), "optUpper", 240, 570, 3180, 285);
    optLower =
        place(new QRadioButton("Lower boundary only", Frame3), "optLower", 240, 870, 3180, 285);
    // Checked before the toggled connections exist, so modelChosen() does not run here. It must
    // not, as it uses Picture1, which is created on the next line. Both boundary frames are simply
    // left visible, which suits this model.
    optBoth->setChecked(true);
    Picture1 = place(new FuzzyDiagram(Frame3), "Picture1", 240, 1230, 3060, 1980);

    const OkCancel buttons = placeOkCancel({4500, 3510, 1335, 390}, "cmdExit",
                                           {6045, 3510, 1335, 390}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    // A change of model toggles two buttons, the old one off and the new one on. Testing `on`
    // makes modelChosen() run once per change, after the new button is checked.
    for (QRadioButton* option : {optBoth, optUpper, optLower})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on) modelChosen();
        });
    // One connection covers both output types: the two buttons are exclusive, so choosing
    // Probabilities toggles this one off and passes false.
    connect(optPercent, &QRadioButton::toggled, this,
            [this](bool on) { Picture1->setPercentages(on); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });

    // The chain includes both boundary frames; Qt passes over hidden controls, so Tab skips the
    // frame that the model does not use.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optBoth);
    setTabOrder(optBoth, optProb);
    setTabOrder(optProb, txtLB[0]);
    setTabOrder(txtLB[0], txtLB[1]);
    setTabOrder(txtLB[1], txtUB[0]);
    setTabOrder(txtUB[0], txtUB[1]);
    setTabOrder(txtUB[1], cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

void frmFuzzy::modelChosen() {
    // Both is the remaining case, when neither single-boundary button is checked.
    const FuzzyModel model = optLower->isChecked()   ? FuzzyModel::Lower
                             : optUpper->isChecked() ? FuzzyModel::Upper
                                                     : FuzzyModel::Both;
    // Each frame is hidden only for the opposite model: Upper hides frameLB, Lower hides frameUB,
    // and Both hides neither. Hiding keeps the typed text, so it is there again when the model
    // changes back.
    frameLB->setVisible(model != FuzzyModel::Upper);
    frameUB->setVisible(model != FuzzyModel::Lower);
    Picture1->setModel(model);
}

FuzzyMembershipOptions frmFuzzy::options() const {
    FuzzyMembershipOptions o;
    o.inputName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.model = optLower->isChecked()   ? FuzzyModel::Lower
              : optUpper->isChecked() ? FuzzyModel::Upper
                                      : FuzzyModel::Both;
    o.percentages = optPercent->isChecked();
    // All four boundary texts are copied whatever the model, including those in a hidden frame, so
    // `model` has to tell the run which ones count.
    o.b1Text = textOf(txtLB[0]);
    o.d1Text = textOf(txtLB[1]);
    o.b2Text = textOf(txtUB[0]);
    o.d2Text = textOf(txtUB[1]);
    return o;
}

void frmFuzzy::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        // Collected when the run starts, so the latest edits count; the run works on this local
        // object and not on the controls.
        FuzzyMembershipOptions o = options();
        return runFuzzyMembership(o, onValidated);
    });
}

void frmFuzzy::OpenFile() {
    openImageFile(txtDEM);
}

}  // namespace kuv::gui
