/*
 * Drives the flat drainage tool: names and an increment go as text to runFlatDrainage. The
 * increment box is filled by suggestIncrement, which is triggered by leaving the DEM box or its
 * "..." button. For that reason the file dialog hands the focus back to the control that opened
 * it, so that the next move away triggers a suggestion for the new name.
 */
#include "conditioning/frmEnforceFlats.h"

#include <QEvent>
#include <QTimer>

#include "conditioning/flat_increment.h"
#include "conditioning/run_flat_drainage.h"
#include "dialogs/child_windows.h"

namespace kuv::gui {

frmEnforceFlats::frmEnforceFlats()
    : ToolDialog("frmEnforceFlats", "Enforce Flat Area Drainage", 5400, 3945) {
    Frame1 = place(new QGroupBox("Input DEM:", this), "Frame1", 120, 60, 5160, 780);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 330, 4440, 345);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 4650, 330, 390, 345);

    Frame2 = place(new QGroupBox("Output DEM Name:", this), "Frame2", 120, 900, 5160, 780);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 120, 330, 4920, 345);

    Frame3 = place(new QGroupBox("Options:", this), "Frame3", 120, 1740, 5160, 1560);
    optJandD = place(new QRadioButton("Fix flats with Jenson and Domingue (1988)", Frame3),
                     "optJandD", 240, 330, 4800, 300);
    optGandM = place(new QRadioButton("Fix flats with advanced method", Frame3), "optGandM", 240,
                     630, 4800, 300);
    optJandD->setChecked(true);
    // This option cannot be picked, and options() accordingly carries no method.
    optGandM->setEnabled(false);
    Label1 = place(new QLabel("Increment value:", Frame3), "Label1", 240, 1035, 1800, 300);
    txtIncrement = place(new QLineEdit(Frame3), "txtIncrement", 2160, 1012, 1500, 345);
    txtIncrement->setAlignment(Qt::AlignRight);

    cmdOK = place(new QPushButton("OK", this), "cmdOK", 2655, 3420, 1215, 390);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 4065, 3420, 1215, 390);

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtOutput);
    setTabOrder(txtOutput, optJandD);
    setTabOrder(optJandD, txtIncrement);
    setTabOrder(txtIncrement, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    connect(txtDEM, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { doYourThing(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { unload(); });
    // The two boxes are watched for different events: txtDEM for a double-click, txtIncrement for
    // gaining the focus.
    txtDEM->installEventFilter(this);
    txtIncrement->installEventFilter(this);
    // Leaving the DEM box or its "..." for another control suggests the
    // increment for the DEM named.
    onLeaving(txtDEM, [this] { suggestIncrement(); });
    onLeaving(cmdOpenFile, [this] { suggestIncrement(); });
}

FlatDrainageOptions frmEnforceFlats::options() const {
    FlatDrainageOptions o;
    o.demName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.incrementText = textOf(txtIncrement);
    return o;
}

void frmEnforceFlats::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        FlatDrainageOptions o = options();
        return runFlatDrainage(o, onValidated);
    });
}

void frmEnforceFlats::OpenFile() {
    openFileFrom(cmdOpenFile);
}

void frmEnforceFlats::openFileFrom(QWidget* asking) {
    // The focus goes back to the control that asked, so that leaving it
    // afterwards suggests the increment for the chosen DEM.
    QPointer<QWidget> back(asking);
    // The callback holds a QPointer and tests it, since the asking control may be gone by the time
    // the answer arrives.
    openImageFile(txtDEM, [back] {
        if (back) back->setFocus(Qt::OtherFocusReason);
    });
}

// A suggestion replaces an increment typed by hand, so one entered before the focus passes through
// the DEM box is lost on leaving it. Without a suggestion the box keeps its text.
void frmEnforceFlats::suggestIncrement() {
    if (std::optional<std::string> s = suggestFlatIncrement(textOf(txtDEM)))
        txtIncrement->setText(fromBytes(*s));
}

bool frmEnforceFlats::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == txtDEM && type == QEvent::MouseButtonDblClick) {
        // Passing txtDEM and not cmdOpenFile returns the focus to the box that was double-clicked.
        openFileFrom(txtDEM);
        return true;
    }
    // The filter runs before the box has handled the event, and a mouse click that gave the focus
    // would then drop the selection. The zero timer postpones selectAll to the event loop; with
    // txtIncrement as its context it lapses if the box is destroyed.
    if (watched == txtIncrement && type == QEvent::FocusIn)
        QTimer::singleShot(0, txtIncrement, &QLineEdit::selectAll);
    // The focus event still has to reach the box, so it is passed on here and not swallowed like
    // the double-click.
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
