/*
 * Builds the contour dialog and hands its entries to runContourDepressions. OK, Enter in the
 * output box and Enter in the interval box all lead to doYourThing, which collects the entries
 * through options() and passes them on as text. The interval box is watched by eventFilter, which
 * judges each key before the box sees it.
 */
#include "depressions/frmContourDepressions.h"

#include <QKeyEvent>
#include <QTimer>

#include "dialogs/child_windows.h"
#include "host/host.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"

namespace kuv::gui {

frmContourDepressions::frmContourDepressions()
    : ToolDialog("frmContourDepressions", "Find Depressions in Contours", 4095, 2640) {
    Frame3 =
        place(new QGroupBox("Input Vector Contour File:", this), "Frame3", 120, 60, 3735, 1140);
    txtDEM = place(new QLineEdit(Frame3), "txtDEM", 120, 300, 3015, 315);
    cmdOpenFile = place(new QPushButton("...", Frame3), "cmdOpenFile", 3225, 285, 390, 345);
    Label1 = place(new QLabel("Contour Interval: ", Frame3), "Label1", 120, 735, 1800, 255);
    txtContourInterval =
        place(new QLineEdit("10", Frame3), "txtContourInterval", 2040, 705, 1095, 315);
    txtContourInterval->setAlignment(Qt::AlignRight);

    Frame2 = place(new QGroupBox("Output Vector File Name:", this), "Frame2", 120, 1260, 3735, 735);
    txtOutput = place(new QLineEdit(Frame2), "txtOutput", 120, 300, 3495, 315);

    const OkCancel buttons = placeOkCancel({1320, 2115, 1215, 375}, "cmdExit",
                                           {2640, 2115, 1215, 375}, [this] { doYourThing(); });
    cmdOK = buttons.ok;
    cmdExit = buttons.cancel;

    connect(cmdOpenFile, &QPushButton::clicked, this, [this] { OpenFile(); });
    connect(txtOutput, &QLineEdit::returnPressed, this, [this] { doYourThing(); });
    // Key presses go to the box and not to the dialog, so eventFilter sees them only through this
    // registration.
    txtContourInterval->installEventFilter(this);

    setTabOrder(txtDEM, cmdOpenFile);
    setTabOrder(cmdOpenFile, txtContourInterval);
    setTabOrder(txtContourInterval, txtOutput);
    setTabOrder(txtOutput, cmdOK);
    setTabOrder(cmdOK, cmdExit);
}

ContourDepressionOptions frmContourDepressions::options() const {
    ContourDepressionOptions o;
    o.inputName = textOf(txtDEM);
    o.outputName = textOf(txtOutput);
    o.intervalText = textOf(txtContourInterval);
    return o;
}

void frmContourDepressions::doYourThing() {
    runHidingOnceValidated(cmdOK, [this](const std::function<void()>& onValidated) {
        // The entries are read when the run starts, so they are the ones on screen at that moment.
        ContourDepressionOptions o = options();
        return runContourDepressions(o, onValidated);
    });
}

void frmContourDepressions::OpenFile() {
    requestFile("|KUV Vector File (*.vtr)|", "", [this](const std::string& answer) {
        std::string name = answer;
        // "hills.vtr" becomes "hills"; a name without the ending goes in as it is.
        if (hasExtension(name, ".vtr")) name.resize(name.size() - 4);
        txtDEM->setText(fromBytes(name));
    });
}

bool frmContourDepressions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtContourInterval) {
        // The filter runs before the box handles the focus change, and a mouse click would then
        // clear the selection. The zero timer selects the text after those events are done.
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, txtContourInterval, &QLineEdit::selectAll);
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                doYourThing();
                // Consumes the key, so Enter does not travel on to the dialog and its default
                // button.
                return true;
            }
            // Keys that type nothing (Shift, the arrows, Home, End) pass.
            const QString typed = key->text();
            if (typed.isEmpty() || key->key() == Qt::Key_Backspace) return false;
            const QChar ch = typed.front();
            // One key is judged at a time, not the whole text: "1.5.2" can be typed and reaches
            // the run as it stands.
            if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('.') ||
                ch == QLatin1Char('-') || ch == QChar(8))
                return false;
            host().message(MessageIcon::Exclamation, kTitleError, kInvalidValue);
            // Typing "12a" empties the box, digits included, and returning true keeps the "a" out.
            txtContourInterval->clear();
            return true;
        }
    }
    // The focus event also ends up here, so the box still gets its normal handling.
    return ToolDialog::eventFilter(watched, event);
}

}  // namespace kuv::gui
