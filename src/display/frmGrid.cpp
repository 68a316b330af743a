/*
 * Edits the grid settings of the active image window. Three text boxes and a colour sample are
 * gathered by entries, and applyGrid hands them to applyGridEntries together with that window's
 * state, then calls the window's chgPalette and unloads the dialog. The chosen colour is held only
 * in the sample frame's background, which is both written and read back here. The colour dialog
 * returns its choice through a callback.
 */
#include "display/frmGrid.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

#include "dialogs/child_windows.h"
#include "dialogs/form_style.h"
#include "display/display_hooks.h"
#include "display/frmColour.h"
#include "display/frmPic.h"

namespace kuv::gui {

namespace {

constexpr const char* kFormName = "frmGrid";

}  // namespace

frmGrid::frmGrid() : ToolDialog(kFormName, "Grid Properties", 2535, 2250) {
    setDialogSize(this, kWidth, kHeight);
    struct Row {
        const char* label;
        const char* labelName;
        const char* box;
        const char* start;
        int top;
        // Address of the member pointer, so that the loop below can fill in the three members.
        QLineEdit** field;
    };
    const Row rows[3] = {
        {"Grid Spacing:", "Label1", "txtGridSpace", "1000", 150, &txtGridSpace},
        {"Origin X:", "Label2", "txtOriginX", "0", 540, &txtOriginX},
        {"Origin Y:", "Label3", "txtOriginY", "0", 930, &txtOriginY},
    };
    for (const Row& r : rows) {
        placeWidget(new QLabel(r.label, this), r.labelName, 120, r.top + 30, 1095, 255);
        *r.field = place(new QLineEdit(r.start, this), r.box, 1260, r.top, 1095, 285);
        (*r.field)->setAlignment(Qt::AlignRight);
        (*r.field)->installEventFilter(this);
        connect(*r.field, &QLineEdit::returnPressed, this, [this] { applyGrid(); });
    }
    placeWidget(new QLabel("Line Colour:", this), "Label4", 120, 1410, 1095, 255);
    Picture1 = place(new QFrame(this), "Picture1", 1260, 1335, 375, 375);
    Picture1->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Without this the frame would not paint its Window colour, and the sample would stay unseen.
    Picture1->setAutoFillBackground(true);
    Picture1->setCursor(Qt::PointingHandCursor);
    // A QFrame has no clicked signal, so presses are caught in eventFilter.
    Picture1->installEventFilter(this);
    setSampleColour(0);
    cmdOK = place(new QPushButton("OK", this), "cmdOK", 120, 1860, 1095, 315);
    cmdCancel = place(new QPushButton("Cancel", this), "cmdCancel", 1260, 1860, 1095, 315);
    connect(cmdOK, &QPushButton::clicked, this, [this] { applyGrid(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });
}

frmGrid* frmGrid::loaded() {
    return loadedInstance<frmGrid>(kFormName);
}

std::int32_t frmGrid::sampleColour() const {
    return valueFromColour(Picture1->palette().color(QPalette::Window));
}

void frmGrid::setSampleColour(std::int32_t colour) {
    // Works on a copy and changes one role, which leaves the frame's other colours as they were.
    QPalette pal = Picture1->palette();
    pal.setColor(QPalette::Window, colourFromValue(colour));
    Picture1->setPalette(pal);
}

GridEntries frmGrid::entries() const {
    GridEntries e;
    e.spacing = textOf(txtGridSpace);
    e.originX = textOf(txtOriginX);
    e.originY = textOf(txtOriginY);
    e.colour = sampleColour();
    return e;
}

void frmGrid::chooseColour() {
    frmColour::Request request;
    request.requester = this;
    request.startColour = sampleColour();
    request.focusRequesterOnClose = true;
    // The answer may come when this dialog is gone or on its way out; the callback tests for both.
    QPointer<frmGrid> self = this;
    request.onOk = [self](std::int32_t colour) {
        if (self && !self->unloading()) self->setSampleColour(colour);
    };
    frmColour::open(std::move(request));
}

void frmGrid::applyGrid() {
    // Keeps a late OK or Enter from applying the entries while the dialog is closing.
    if (unloading()) return;
    frmPic* w = ImageWindows::active();
    if (!w) {
        unload();
        return;
    }
    QPointer<frmPic> window(w);
    // When the entries are not accepted the dialog stays open with its text intact. The window is
    // tested as well, since it may have closed in the meantime.
    if (!applyGridEntries(entries(), w->state()) || !window) return;
    // The hook is optional; it gets the window's present scale bar state and true for the second
    // check.
    if (displayHooks().imageMenuChecks)
        displayHooks().imageMenuChecks(window->state().chkScalebar == 1, true);
    window->chgPalette();
    unload();
}

bool frmGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Picture1 && event->type() == QEvent::MouseButtonPress) {
        chooseColour();
        // The press ends here and does not reach the frame.
        return true;
    }
    // Null for anything that is not a text box. The zero timer selects the text after the focus
    // event is over, and with the box as its context it does not fire once the box is destroyed.
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn &&
        (box == txtGridSpace || box == txtOriginX || box == txtOriginY))
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
