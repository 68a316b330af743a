/*
 * Gives the conditioning tools' dialogs their window set-up and run control. A run passes through
 * guardedRun(), which refuses a second start; runHidingOnceValidated() adds hiding after the entry
 * checks and closing at the end. The dialog can be destroyed while a run is under way, so the code
 * holds QPointers and tests them before it touches members again.
 */
#include "conditioning/conditioning_dialog.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include "dialogs/child_windows.h"
#include "dialogs/frmDialog.h"
#include "host/host.h"
#include "shell/app_context.h"

namespace kuv::gui {

namespace {

// A local static is built on first use, so the query can be installed or asked at any point of
// start-up.
std::function<bool()>& keepOpenQuery() {
    static std::function<bool()> query;
    return query;
}

}  // namespace

void setKeepDialogsOpenQuery(std::function<bool()> query) {
    keepOpenQuery() = std::move(query);
}

bool keepDialogsOpen() {
    return keepOpenQuery() ? keepOpenQuery()() : false;
}

ConditioningDialog::ConditioningDialog(const char* formName, const char* caption, int widthTwips,
                                       int heightTwips) {
    setObjectName(formName);
    setWindowTitle(caption);
    if (QMainWindow* main = mainWindow()) setWindowIcon(main->windowIcon());
    setFixedSize(twips(widthTwips), twips(heightTwips));
    adoptChild(this, ChildFrame::Fixed);
}

void ConditioningDialog::placeWidget(QWidget* w, const char* name, int left, int top, int width,
                                     int height) {
    w->setObjectName(name);
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

void ConditioningDialog::openImageFile(QLineEdit* box, std::function<void()> afterAnswer) {
    FileRequest request;
    request.requester = this;
    request.filter = "|KUV Image File (*.dep)|";
    QPointer<QLineEdit> target(box);
    QPointer<ConditioningDialog> self(this);
    // The answer may come after the dialog or the box is gone; it is then dropped.
    request.onResult = [self, target, after = std::move(afterAnswer)](const std::string& name) {
        if (!self || !target) return;
        target->setText(fromBytes(name));
        if (after) after();
    };
    frmDialog::request(std::move(request));
}

bool ConditioningDialog::guardedRun(QPushButton* ok, const std::function<void()>& body) {
    if (running_ || unloading_) return false;
    running_ = true;
    QPointer<QPushButton> button(ok);
    button->setEnabled(false);
    QPointer<ConditioningDialog> self(this);
    body();
    if (!self) return true;
    running_ = false;
    if (button) button->setEnabled(true);
    return true;
}

void ConditioningDialog::hideForRun(bool keepOpen) {
    if (keepOpen) return;
    frameOf(this)->hide();
    // Lets the hiding take effect before the tool's work keeps the event loop waiting.
    host().processEvents();
}

void ConditioningDialog::runHidingOnceValidated(
    QPushButton* ok, const std::function<void(const std::function<void()>&)>& run) {
    guardedRun(ok, [&] {
        // Read once, so that a setting changed during the run cannot hide the dialog and then
        // leave it unclosed.
        const bool keepOpen = keepDialogsOpen();
        bool validated = false;
        QPointer<ConditioningDialog> self(this);
        run([&] {
            validated = true;
            if (self) hideForRun(keepOpen);
        });
        if (self && validated && !keepOpen) unload();
    });
}

void ConditioningDialog::unload() {
    if (unloading_) return;
    // Set before closeChild(), so that a repeated call returns at once and guardedRun() refuses
    // new runs.
    unloading_ = true;
    closeChild(this);
}

std::string ConditioningDialog::textOf(const QLineEdit* box) {
    return toBytes(box->text());
}

}  // namespace kuv::gui
