/*
 * Builds the options window on demand, keeps it hidden until asked for, and hands its entries to
 * callers as plain values. load() supplies the shared instance, showOptions() brings it up, and
 * values() copies what the controls hold at the moment of the call. Hiding leaves the instance
 * loaded with its entries, while unloading drops them and values() falls back to the defaults in
 * Values.
 */
#include "hydrology/frmADRA.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/child_windows.h"

namespace kuv::gui {

frmADRA::frmADRA() : ToolDialog("frmADRA", "ADRA Flow Routing Options", kWidth, kHeight) {
    Frame1 = place(new QGroupBox(this), "Frame1", 120, 60, 4800, 1500);
    Label1 = new QLabel(
        "ADRA applies a divergent flow routing algorithm on hillslopes and a convergent "
        "routing algorithm within channels. The transition between the two areas is given as a "
        "fuzzy boundary set by upper and lower bounds of the contributing area-slope function "
        "a(tanS)^2. See Help for further details.",
        Frame1);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(Label1, "Label1", 120, 180, 4560, 1260);

    Label2 = place(new QLabel("Transition boundaries:", this), "Label2", 120, 1680, 2400, 255);
    Label3 =
        place(new QLabel("Lower bound:               m", this), "Label3", 360, 1995, 2400, 255);
    // The starting entries of these controls equal the member defaults of Values, so an untouched
    // dialog and an unloaded one give the same result. Change both together.
    txtLB = boxInLabel("0", this, "txtLB", Label3, "Lower bound: ");
    Label4 =
        place(new QLabel("Upper bound:               m", this), "Label4", 360, 2355, 2400, 255);
    txtUB = boxInLabel("200", this, "txtUB", Label4, "Upper bound: ");

    Label5 = place(new QLabel("Transition function form:", this), "Label5", 2760, 1680, 2160, 255);
    optLinear = place(new QRadioButton("Linear", this), "optLinear", 2880, 1995, 1500, 255);
    optSigmoid = place(new QRadioButton("Sigmoidal", this), "optSigmoid", 2880, 2355, 1500, 255);
    optLinear->setChecked(true);

    chkChannels =
        place(new QCheckBox("Create Streams File", this), "chkChannels", 120, 2835, 2400, 255);
    chkChannels->setChecked(true);

    cmdContinue = place(new QPushButton("Continue", this), "cmdContinue", 2400, 3240, 1215, 375);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 3705, 3240, 1215, 375);

    // optSigmoid has no link of its own: the two form buttons share a parent, so Qt treats them as
    // one exclusive group and the arrow keys move between them.
    setTabOrder(txtLB, txtUB);
    setTabOrder(txtUB, optLinear);
    setTabOrder(optLinear, chkChannels);
    setTabOrder(chkChannels, cmdContinue);
    setTabOrder(cmdContinue, cmdExit);

    connect(cmdContinue, &QPushButton::clicked, this, [this] { frameOf(this)->hide(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { unload(); });

    // A fixed frame that keeps its minimise box.
    QWidget* frame = frameOf(this);
    // Adding to the current flags keeps those already set. In Qt this call also hides a visible
    // window, so showing must come later.
    frame->setWindowFlags(frame->windowFlags() | Qt::WindowMinimizeButtonHint);
    frame->hide();
}

frmADRA::~frmADRA() = default;

frmADRA* frmADRA::shared() {
    return loadedInstance<frmADRA>("frmADRA");
}

frmADRA* frmADRA::load() {
    return sharedInstance<frmADRA>("frmADRA", [] { return new frmADRA; });
}

void frmADRA::unloadShared() {
    if (frmADRA* d = shared()) d->unload();
}

frmADRA::Values frmADRA::values() {
    Values v;
    if (frmADRA* d = shared()) {
        // Runs for a hidden instance too. The texts go out as typed, since the run checks them.
        v.lowerBound = toBytes(d->txtLB->text());
        v.upperBound = toBytes(d->txtUB->text());
        v.sigmoid = d->optSigmoid->isChecked();
        v.createStreams = d->chkChannels->isChecked();
    }
    return v;
}

void frmADRA::showOptions() {
    placeStandard(this, 1000);
    showChild(this);
    activateChild(this);
}

}  // namespace kuv::gui
