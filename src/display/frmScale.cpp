/*
 * Shows the scale bar settings of the active image window in a small form and writes the user's
 * entries back into a window on OK or Enter. The constructor fills the boxes from
 * scaleBarEntriesOf, and entries() reads them back into the same structure with the corner
 * numbered in the same way. The dialog keeps no pointer to the window between these two steps:
 * applyScaleBar asks for the active one again, so the target may differ from the window that
 * supplied the presets.
 */
#include "display/frmScale.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

#include "dialogs/child_windows.h"
#include "display/display_hooks.h"
#include "display/frmPic.h"

namespace kuv::gui {

namespace {

QLabel* caption(QWidget* parent, const char* text, const char* name, int left, int top, int width) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    ToolDialog::placeWidget(l, name, left, top, width, 255);
    return l;
}

}  // namespace

frmScale::frmScale() : ToolDialog("frmScale", "Scale Bar Properties", 2700, 3150) {
    setDialogSize(this, kWidth, kHeight);
    caption(this, "Distance Units:", "Label1", 120, 120, 2415);
    lstUnits = place(new QComboBox(this), "lstUnits", 120, 375, 2415, 315);
    for (const char* u : kScaleBarUnits) lstUnits->addItem(QString::fromLatin1(u));
    caption(this, "Scale Bar Length:", "Label2", 120, 840, 1500);
    txtLength = place(new QLineEdit("1000", this), "txtLength", 1680, 810, 855, 285);
    caption(this, "Number of Divisions:", "Label3", 120, 1230, 1500);
    txtDivisions = place(new QLineEdit("2", this), "txtDivisions", 1680, 1200, 855, 285);
    for (QLineEdit* box : {txtLength, txtDivisions}) {
        box->setAlignment(Qt::AlignRight);
        box->installEventFilter(this);
        connect(box, &QLineEdit::returnPressed, this, [this] { applyScaleBar(); });
    }
    caption(this, "Position:", "Label4", 120, 1620, 2415);
    optTopLeft = place(new QRadioButton("Top  Left", this), "optTopLeft", 120, 1860, 1215, 255);
    optTopRight = place(new QRadioButton("Top Right", this), "optTopRight", 1380, 1860, 1215, 255);
    optBotLeft = place(new QRadioButton("Bottom Left", this), "optBotLeft", 120, 2160, 1215, 255);
    optBotRight =
        place(new QRadioButton("Bottom Right", this), "optBotRight", 1380, 2160, 1215, 255);
    // The corner that stays selected when there is no active window to read presets from.
    optBotRight->setChecked(true);
    cmdOK = place(new QPushButton("OK", this), "cmdOK", 120, 2580, 1095, 315);
    cmdCancel = place(new QPushButton("Cancel", this), "cmdCancel", 1440, 2580, 1095, 315);
    connect(cmdOK, &QPushButton::clicked, this, [this] { applyScaleBar(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });

    // The presets: the active window's settings.
    if (frmPic* w = ImageWindows::active()) {
        const ScaleBarEntries e = scaleBarEntriesOf(w->state());
        txtLength->setText(fromBytes(e.length));
        txtDivisions->setText(fromBytes(e.divisions));
        // The list is not editable, so a units text that is not among its items leaves the first
        // one selected.
        lstUnits->setCurrentText(fromBytes(e.units));
        QRadioButton* corners[4] = {optTopLeft, optTopRight, optBotLeft, optBotRight};
        // Corners are numbered from 1 in the order of this array, so corner 3 picks index 2, the
        // bottom left. A number outside 1 to 4 would read past the array.
        corners[e.corner - 1]->setChecked(true);
    }
}

frmScale* frmScale::openBesidePanel() {
    auto* d = new frmScale;
    placeDialog(d, Placement::BesidePanel);
    showDialog(d);
    return d;
}

ScaleBarEntries frmScale::entries() const {
    ScaleBarEntries e;
    e.length = textOf(txtLength);
    e.divisions = textOf(txtDivisions);
    e.units = toBytes(lstUnits->currentText());
    // The numbering must match the corners array in the constructor. Bottom right is the fallback
    // and needs no test of its own.
    e.corner = optTopLeft->isChecked()    ? 1
               : optTopRight->isChecked() ? 2
               : optBotLeft->isChecked()  ? 3
                                          : 4;
    return e;
}

void frmScale::applyScaleBar() {
    if (unloading()) return;
    frmPic* w = ImageWindows::active();
    if (!w) {
        unload();
        return;
    }
    // The pointer turns null if the window is destroyed while the entries are being applied, so
    // nothing below touches a deleted window.
    QPointer<frmPic> window(w);
    if (!applyScaleBarEntries(entries(), w->state()) || !window) return;
    if (displayHooks().imageMenuChecks)
        displayHooks().imageMenuChecks(true, window->state().chkHSTag == "1");
    window->drawScale();
    unload();
}

bool frmScale::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && (box == txtLength || box == txtDivisions)) {
        const QEvent::Type t = event->type();
        const bool select = t == QEvent::MouseButtonRelease ||
                            (box == txtDivisions && t == QEvent::FocusIn) ||
                            (box == txtLength && t == QEvent::MouseButtonPress);
        // The filter runs before the box handles the event, and a mouse click would then place the
        // cursor and drop the selection. Selecting from a zero timer happens afterwards, and with
        // the box as context the call is dropped if the box is gone.
        if (select) QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
