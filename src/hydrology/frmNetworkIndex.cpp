/*
 * Places the controls, filters what is typed as background value, and drives a run from the
 * entries to the closing of the dialog. The OK button, Enter in the output box and Enter in the
 * background box all lead to calcNetworkIndex(), which takes a snapshot through options() and
 * calls the free function of the same name. That function reports accepted entries through a
 * callback and its success through its return value; together the two decide whether the dialog is
 * left alone, shown again or unloaded.
 */
#include "hydrology/frmNetworkIndex.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/child_windows.h"
#include "hydrology/run_network_index.h"
#include "raster/message_texts.h"
#include "raster/tool_input.h"

namespace kuv::gui {

frmNetworkIndex::frmNetworkIndex()
    : ToolDialog("frmNetworkIndex", "Network Index", kClientWidth, kClientHeight) {
    Frame1 = place(new QGroupBox("Input DEM:", this), "Frame1", 120, 60, 5160, 705);
    txtDEM = place(new QLineEdit(Frame1), "txtDEM", 120, 270, 4485, 315);
    cmdOpenFile = place(new QPushButton("...", Frame1), "cmdOpenFile", 4665, 270, 375, 315);
    Frame2 = place(new QGroupBox("Wetness Index Image:", this), "Frame2", 120, 825, 5160, 705);
    txtWetnessIndex = place(new QLineEdit(Frame2), "txtWetnessIndex", 120, 270, 4485, 315);
    cmdOpenFile2 = place(new QPushButton("...", Frame2), "cmdOpenFile2", 4665, 270, 375, 315);
    Frame3 = place(new QGroupBox("Output Options:", this), "Frame3", 120, 1590, 5160, 900);
    optNI = place(new QRadioButton("Lane et al. 2004 network index", Frame3), "optNI", 120, 270,
                  4900, 255);
    optReinfiltrateZones =
        place(new QRadioButton("Identify areas of possible downstream  re-infiltration", Frame3),
              "optReinfiltrateZones", 120, 555, 4900, 255);
    optNI->setChecked(true);
    Frame4 = place(new QGroupBox("Output Name:", this), "Frame4", 120, 2550, 5160, 705);
    txtOutput = place(new QLineEdit(Frame4), "txtOutput", 120, 270, 4920, 315);
    frameMask =
        place(new QGroupBox("Use Masking Image?", this), "frameMask", 120, 3315, 5160, 1395);
    optYes = place(new QRadioButton("Yes, use a mask", frameMask), "optYes", 120, 270, 2400, 255);
    optNo =
        place(new QRadioButton("No, don't use a mask", frameMask), "optNo", 2580, 270, 2460, 255);
    optYes->setChecked(true);
    txtMask = place(new QLineEdit(frameMask), "txtMask", 120, 600, 4485, 315);
    cmdOpen2 = place(new QPushButton("...", frameMask), "cmdOpen2", 4665, 600, 375, 315);
    Label1 = place(new QLabel("Background Value:", frameMask), "Label1", 120, 1005, 1800, 255);
    txtStreamValue = place(new QLineEdit(frameMask), "txtStreamValue", 1980, 975, 1200, 315);
    txtStreamValue->setAlignment(Qt::AlignRight);
    cmdOK = place(new QPushButton("OK", this), "cmdOK", 2700, 4830, 1215, 375);
    cmdExit = place(new QPushButton("Cancel", this), "cmdExit", 4065, 4830, 1215, 375);
    // OK is not made the default button; Enter starts a run through the handlers for txtOutput and
    // txtStreamValue set up below.
    cmdOK->setDefault(false);

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtWetnessIndex);
    setTabOrder(txtWetnessIndex, cmdOpenFile2);
    setTabOrder(cmdOpenFile2, optNI);
    setTabOrder(optNI, txtOutput);
    setTabOrder(txtOutput, optYes);
    setTabOrder(optYes, txtMask);
    setTabOrder(txtMask, cmdOpen2);
    setTabOrder(cmdOpen2, txtStreamValue);
    setTabOrder(txtStreamValue, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    for (auto [box, button] :
         {std::pair{txtDEM, cmdOpenFile}, {txtWetnessIndex, cmdOpenFile2}, {txtMask, cmdOpen2}}) {
        // A structured binding cannot be captured by a lambda in C++17, so the box is copied into
        // a plain pointer. Capturing by value also keeps it valid after the loop.
        QLineEdit* b = box;
        connect(button, &QPushButton::clicked, this, [this, b] { openImageFile(b); });
        openOnDoubleClick(b, [this, b] { openImageFile(b); });
    }
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { calcNetworkIndex(); });
    // The filter sees the box's keys before the box does, which lets eventFilter() stop one from
    // being typed.
    txtStreamValue->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, [this] { calcNetworkIndex(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] {
        // Cancel is ignored during a run, so the dialog is not unloaded while the run still has to
        // return to it.
        if (running()) return;
        unload();
    });
    connect(optYes, &QRadioButton::clicked, this, [this] { maskClicked(true); });
    connect(optNo, &QRadioButton::clicked, this, [this] { maskClicked(false); });
}

NetworkIndexOptions frmNetworkIndex::options() const {
    NetworkIndexOptions o;
    o.demName = toBytes(txtDEM->text());
    o.wetnessIndexName = toBytes(txtWetnessIndex->text());
    o.outputName = toBytes(txtOutput->text());
    // One flag is enough for the pair: if optReinfiltrateZones is off, the network index was
    // chosen.
    o.reinfiltrationZones = optReinfiltrateZones->isChecked();
    o.useMask = optYes->isChecked();
    o.maskName = toBytes(txtMask->text());
    o.backgroundText = toBytes(txtStreamValue->text());
    return o;
}

void frmNetworkIndex::calcNetworkIndex() {
    // The dialog can be destroyed before the run returns; the QPointer then becomes null, which a
    // plain this would not show.
    QPointer<frmNetworkIndex> self(this);
    guardedRun(cmdOK, [&] {
        // Read once before the run, so hiding and closing follow the same setting even if it
        // changes meanwhile.
        const bool keepOpen = keepDialogsOpen();
        NetworkIndexOptions o = options();
        bool accepted = false;
        // The kuv:: prefix is needed, since the plain name would find this member function. The
        // callback marks the entries as accepted and hides the dialog at that point, not earlier.
        const bool written = kuv::calcNetworkIndex(o, [&] {
            accepted = true;
            if (self) hideForRun(keepOpen);
        });
        // With the dialog gone, no member may be touched. With accepted still false the callback
        // never ran, so hideForRun() was not called and there is nothing to undo.
        if (!self || !accepted) return;
        if (!written) {
            // A failed run gives the entries back to the user.
            frameOf(this)->show();
            return;
        }
        if (!keepOpen) unload();
    });
}

void frmNetworkIndex::maskClicked(bool use) {
    // Choosing No discards the mask name but keeps the background value, which is there again
    // after a click on Yes.
    if (!use) txtMask->clear();
    // The casts give the list elements one type, without which the loop could not deduce it.
    for (QWidget* w : {static_cast<QWidget*>(txtMask), static_cast<QWidget*>(cmdOpen2),
                       static_cast<QWidget*>(txtStreamValue), static_cast<QWidget*>(Label1)})
        w->setVisible(use);
}

bool frmNetworkIndex::eventFilter(QObject* watched, QEvent* event) {
    // Other events of the box, such as key releases and focus changes, go to the base class at the
    // end.
    if (watched == txtStreamValue && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                calcNetworkIndex();
                return true;
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
            case Qt::Key_AltGr:
            case Qt::Key_CapsLock:
            case Qt::Key_NumLock:
                return ToolDialog::eventFilter(watched, event);
            default:
                break;
        }
        // Judged by the character the key types.
        const QString text = key->text();
        // This checks single characters, not the number as a whole: 7 passes, Shift with 7 yields
        // a symbol and does not, while 1-2 can be typed. It must come after the switch, because
        // keys such as the arrows type no character and would fail here.
        if (text.size() == 1 && QString("0123456789-.").contains(text[0]))
            return ToolDialog::eventFilter(watched, event);
        // Copy, paste and the other editing shortcuts pass; a pasted text is
        // checked when the tool runs.
        if (key->modifiers() & Qt::ControlModifier) return ToolDialog::eventFilter(watched, event);
        // Returning true swallows the key, and the earlier text goes too: typing 12a leaves an
        // empty box, not 12.
        refuse(kTitleError, networktext::kInvalidValue);
        txtStreamValue->clear();
        return true;
    }
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
