/*
 * Builds the spread dialog and passes its entries to runSpread. The two option buttons choose
 * between a plain spread and one with friction, and showFriction keeps the friction controls in
 * step with the user's clicks. OK, or Enter in either connected box, leads to doYourThing, which
 * reads the controls through options().
 */
#include "analysis/frmSpread.h"

namespace kuv::gui {

frmSpread::frmSpread() : ToolDialog("frmSpread", "Spread (Distance)", 4080, 3675) {
    const FileFrame input = placeFileFrame({"Input Seeding Image:",
                                            "Frame1",
                                            {120, 120, 3855, 735},
                                            "txtDEM",
                                            {120, 240, 3135, 315},
                                            "cmdOpenFile",
                                            {3360, 270, 300, 255}},
                                           [this] { openImageFile(txtDEM); });
    Frame1 = input.frame;
    txtDEM = input.box;
    cmdOpenFile = input.button;

    const FileFrame output = placeNameFrame(
        {"Output Name:", "Frame2", {120, 960, 3855, 735}, "txtOutput", {120, 240, 3615, 315}});
    Frame2 = output.frame;
    txtOutput = output.box;

    Frame3 = place(new QGroupBox("Options:", this), "Frame3", 120, 1800, 3855, 1335);
    optIso = place(new QRadioButton("isotropic", Frame3), "optIso", 240, 240, 1095, 255);
    optNoniso = place(new QRadioButton("non-isotropic with friction", Frame3), "optNoniso", 1320,
                      240, 2175, 255);
    optIso->setChecked(true);
    Label1 = place(new QLabel("Friction Image:", Frame3), "Label1", 120, 600, 1935, 255);
    txtFriction = place(new QLineEdit(Frame3), "txtFriction", 120, 840, 3135, 315);
    cmdOpen2 = place(new QPushButton("...", Frame3), "cmdOpen2", 3360, 870, 300, 255);
    // One action for both the "..." button and a double click in the box, so the two cannot drift
    // apart.
    const auto openFriction = [this] { openImageFile(txtFriction); };
    connect(cmdOpen2, &QPushButton::clicked, this, openFriction);
    openOnDoubleClick(txtFriction, openFriction);
    // Matches the isotropic start choice; the connections below act only on later clicks.
    showFriction(false);
    // clicked is not emitted by setChecked, so code that checks one of these buttons itself does
    // not change what is shown.
    connect(optNoniso, &QRadioButton::clicked, this, [this] { showFriction(true); });
    connect(optIso, &QRadioButton::clicked, this, [this] { showFriction(false); });

    const OkCancel buttons = placeOkCancel({758, 3240, 1215, 315}, "cmdExit",
                                           {2108, 3240, 1215, 315}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optIso);
    setTabOrder(optIso, optNoniso);
    setTabOrder(optNoniso, txtFriction);
    setTabOrder(txtFriction, cmdOpen2);
    setTabOrder(cmdOpen2, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    for (QLineEdit* box : {txtFriction, txtOutput})
        connect(box, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
}

// The casts give the list a single element type, since a label, a line edit and a button differ.
// Hiding leaves the text in the friction box.
void frmSpread::showFriction(bool shown) {
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(txtFriction),
                       static_cast<QWidget*>(cmdOpen2)})
        w->setVisible(shown);
}

// The friction name is copied even while its box is hidden, so optIso, not an empty name, tells
// which kind of spread was chosen.
SpreadOptions frmSpread::options() const {
    SpreadOptions o;
    o.txtDEM = textOf(txtDEM);
    o.txtOutput = textOf(txtOutput);
    o.txtFriction = textOf(txtFriction);
    o.optIso = optIso->isChecked();
    return o;
}

void frmSpread::doYourThing() {
    // Reading the controls inside the lambda ties the options to the moment the run starts.
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        SpreadOptions o = options();
        return runSpread(o, onValidated);
    });
}

}  // namespace kuv::gui
