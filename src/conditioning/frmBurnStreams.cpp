/*
 * Builds the stream burning dialog and carries what its controls hold to runBurnStreams. OK and
 * Enter in either input box end in burnStreams, which takes a snapshot through options() and
 * closes the dialog after a run that wrote its output. The two "..." buttons and a double-click in
 * an input box share OpenFile, where the box passed along decides which name gets filled. The
 * option buttons go through chooseGradient, which ties the decay box to the chosen method.
 */
#include "conditioning/frmBurnStreams.h"
#include "conditioning/run_burn_streams.h"

#include <QEvent>

namespace kuv::gui {

// A control placed in a frame counts its position from that frame's corner, so txtDEM and
// txtStreams both sit at 120, 330 and still appear 840 apart, as their frames do (60 and 900).
frmBurnStreams::frmBurnStreams() : ToolDialog("frmBurnStreams", "Burn in Streams", 11400, 3270) {
    Frame1 = place(new QGroupBox("Input DEM:", this), "Frame1", 120, 60, 4680, 780);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 330, 3960, 345);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 4170, 330, 390, 345);

    Frame2 = place(new QGroupBox("Streams File (1's for stream cells):", this), "Frame2", 120, 900,
                   4680, 780);
    txtStreams = place(new QLineEdit(Frame2), "txtStreams", 120, 330, 3960, 345);
    cmdOpen2 = place(new QPushButton("...", Frame2), "cmdOpen2", 4170, 330, 390, 345);

    Frame3 = place(new QGroupBox("Output Name:", this), "Frame3", 120, 1740, 4680, 780);
    txtOutput = place(new QLineEdit(Frame3), "txtOutput", 120, 330, 4440, 345);

    Frame4 = place(new QGroupBox("Options:", this), "Frame4", 4920, 60, 6360, 3090);
    optSimple = place(new QRadioButton("Apply an elevation decrement only", Frame4), "optSimple",
                      240, 330, 6000, 300);
    optComplex = place(
        new QRadioButton("Apply an elevation decrement and a gradient toward streams", Frame4),
        "optComplex", 240, 630, 6000, 300);
    // setChecked does not emit clicked, so chooseGradient does not run for this initial choice.
    // The "1.5" given to txtDecayCoeff below has to agree with it by itself.
    optComplex->setChecked(true);
    // With g = 10, d = 30, k = 1.5 and H = 2 this gives (10 / 40)^1.5 x 2 = 0.125 x 2 = 0.25. At d
    // = 0 the fraction is 1 and the full H applies.
    Label2 = place(new QLabel("Z = [g / (g + d)]^k x H", Frame4), "Label2", 600, 1005, 5520, 300);
    Label3 = new QLabel(
        "Where: g = grid resolution, d = distance from stream,  k = decay "
        "co-efficient,      H = elevation decrement",
        Frame4);
    Label3->setWordWrap(true);
    place(Label3, "Label3", 600, 1320, 5520, 720);
    for (QLabel* l : {Label2, Label3}) l->setTextFormat(Qt::PlainText);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1 = place(new QLabel("Elevation decrement (H):", Frame4), "Label1", 600, 2160, 2700, 300);
    txtDecrement = place(new QLineEdit("1", Frame4), "txtDecrement", 3420, 2137, 1440, 345);
    Label4 = place(new QLabel("Decay co-efficient (k):", Frame4), "Label4", 600, 2610, 2700, 300);
    txtDecayCoeff = place(new QLineEdit("1.5", Frame4), "txtDecayCoeff", 3420, 2587, 1440, 345);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 2130, 2760, 1215, 390);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 3585, 2760, 1215, 390);

    // Each call puts its second widget right behind its first, so the pairs must stay in this
    // order to form one chain. optSimple is not in it; the arrow keys move between the two
    // options.
    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtStreams);
    setTabOrder(txtStreams, cmdOpen2);
    setTabOrder(cmdOpen2, txtOutput);
    setTabOrder(txtOutput, optComplex);
    setTabOrder(optComplex, txtDecrement);
    setTabOrder(txtDecrement, txtDecayCoeff);
    setTabOrder(txtDecayCoeff, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(txtDEM); });
    connect(cmdOpen2, &QPushButton::clicked, this, [this] { OpenFile(txtStreams); });
    // Enter runs the tool from the DEM and stream boxes, not from the output box.
    connect(txtDEM, &QLineEdit::returnPressed, this, [this] { burnStreams(); });
    connect(txtStreams, &QLineEdit::returnPressed, this, [this] { burnStreams(); });
    // A click sets the coefficient box, also on the option already selected.
    connect(optComplex, &QRadioButton::clicked, this, [this] { chooseGradient(true); });
    connect(optSimple, &QRadioButton::clicked, this, [this] { chooseGradient(false); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { burnStreams(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { unload(); });
    // The filter sees a double-click before the line edit does, which lets eventFilter turn it
    // into a file request.
    txtDEM->installEventFilter(this);
    txtStreams->installEventFilter(this);
}

// Overwrites whatever was typed: clicking the gradient option again puts a hand-entered 2 back to
// 1.5, and the plain option blanks and disables the box.
void frmBurnStreams::chooseGradient(bool gradient) {
    txtDecayCoeff->setText(gradient ? "1.5" : "");
    txtDecayCoeff->setEnabled(gradient);
}

// The decrement and the decay coefficient are passed on as text, so nothing is parsed or checked
// here. After a click on the plain option decayText comes from a blanked box.
BurnStreamsOptions frmBurnStreams::options() const {
    BurnStreamsOptions o;
    o.demName = textOf(txtDEM);
    o.streamsName = textOf(txtStreams);
    o.outputName = textOf(txtOutput);
    o.gradient = optComplex->isChecked();
    o.decrementText = textOf(txtDecrement);
    o.decayText = textOf(txtDecayCoeff);
    return o;
}

void frmBurnStreams::burnStreams() {
    guardedRun(cmdOK, [this] {
        // The dialog may be destroyed before the run returns; the QPointer then turns null,
        // whereas the captured this would dangle.
        QPointer<frmBurnStreams> self(this);
        BurnStreamsOptions o = options();
        const bool written = runBurnStreams(o);
        // self has to be tested first, because unload() needs a living dialog.
        if (self && written && !keepDialogsOpen()) unload();
    });
}

void frmBurnStreams::OpenFile(QLineEdit* box) {
    openImageFile(box);
}

bool frmBurnStreams::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == txtDEM || watched == txtStreams)) {
        // The cast holds because watched was just compared with the two line edits.
        OpenFile(static_cast<QLineEdit*>(watched));
        // Returning true swallows the event, so the line edit does not also select the word under
        // the mouse.
        return true;
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
