/*
 * Carries the host's calls out with Qt widgets: modal message boxes, the status label, the
 * progress bar and the report windows. The label and the two progress frames come from attach(),
 * and a null one is skipped without an error. Calls that change what the user sees during a long
 * job end in pump(), which turns the event loop without user input. Status texts force that turn,
 * while progress and appended report text share one timer that limits how often it happens.
 */
#include "shell/gui_host.h"

#include <chrono>
#include <cmath>
#include <thread>

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "dialogs/app_context.h"
#include "dialogs/child_windows.h"
#include "dialogs/frmValue.h"

namespace kuv::gui {

namespace {

QMessageBox::Icon iconFor(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::None:
            break;
    }
    // MessageIcon::None leaves the switch and arrives here, as would a value outside the enum.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsFor(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OK:
            return QMessageBox::Ok;
        case MessageButtons::OKCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MessageButtons::RetryCancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
        case MessageButtons::AbortRetryIgnore:
            return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton buttonFor(MessageAnswer answer) {
    switch (answer) {
        case MessageAnswer::OK:
            return QMessageBox::Ok;
        case MessageAnswer::Cancel:
            return QMessageBox::Cancel;
        case MessageAnswer::Yes:
            return QMessageBox::Yes;
        case MessageAnswer::No:
            return QMessageBox::No;
        case MessageAnswer::Retry:
            return QMessageBox::Retry;
        case MessageAnswer::Abort:
            return QMessageBox::Abort;
        case MessageAnswer::Ignore:
            return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

}  // namespace

// The timer must run before the first unforced pump(), which reads its elapsed time.
GuiHost::GuiHost() {
    sinceLastPump_.start();
}

// The widgets stay owned by their window. They are held in QPointers, so one that is destroyed
// later reads as null and the checks in the drawing calls skip it.
void GuiHost::attach(QLabel* lblModule, QFrame* picProgress, QFrame* shpProgress) {
    lblModule_ = lblModule;
    picProgress_ = picProgress;
    shpProgress_ = shpProgress;
}

std::unique_ptr<QMessageBox> GuiHost::makeMessageBox(const MessageRequest& request,
                                                     QWidget* parent) {
    const QString title = request.title.empty() ? QCoreApplication::applicationName()
                                                : QString::fromStdString(request.title);
    auto box = std::make_unique<QMessageBox>(iconFor(request.icon), title,
                                             QString::fromStdString(request.text),
                                             buttonsFor(request.buttons), parent);
    const auto standard = buttonFor(request.defaultAnswer);
    // A default answer that has no button in the box is left out: with YesNo buttons and OK as
    // default, the test gives zero and Qt picks the default button itself.
    if (box->standardButtons() & standard) box->setDefaultButton(standard);
    return box;
}

// A value that is not one of the seven buttons counts as Cancel. message() sorts out results that
// match no button in its box before it calls this.
MessageAnswer GuiHost::answerFor(int standardButton) {
    switch (standardButton) {
        case QMessageBox::Ok:
            return MessageAnswer::OK;
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Retry:
            return MessageAnswer::Retry;
        case QMessageBox::Abort:
            return MessageAnswer::Abort;
        case QMessageBox::Ignore:
            return MessageAnswer::Ignore;
        default:
            break;
    }
    return MessageAnswer::Cancel;
}

MessageAnswer GuiHost::message(const MessageRequest& request) {
    auto box = makeMessageBox(request, mainWindow());
    const int result = box->exec();
    // A box closed without a button (its close box) answers as Escape would.
    if (result == 0 || !(box->standardButtons() & result)) {
        // Cancel goes before No, so a YesNoCancel box gives Cancel and a YesNo box gives No.
        // AbortRetryIgnore has neither and falls through to the request's default answer.
        if (box->standardButtons() & QMessageBox::Cancel) return MessageAnswer::Cancel;
        if (box->standardButtons() & QMessageBox::No) return MessageAnswer::No;
        return request.buttons == MessageButtons::OK ? MessageAnswer::OK : request.defaultAnswer;
    }
    return answerFor(result);
}

// Also shows the label, which clearStatus() hides. The forced turn paints the text before the
// caller goes on with work that may block the interface.
void GuiHost::setStatus(const std::string& text) {
    if (lblModule_) {
        lblModule_->setText(QString::fromStdString(text));
        lblModule_->show();
    }
    pump(true);
}

// Changes the text only; a hidden label stays hidden, unlike in setStatus().
void GuiHost::setStatusCaption(const std::string& text) {
    if (lblModule_) lblModule_->setText(QString::fromStdString(text));
    pump(true);
}

void GuiHost::clearStatus() {
    if (lblModule_) {
        lblModule_->setText(QString());
        lblModule_->hide();
    }
    pump(true);
}

void GuiHost::progress(float fraction) {
    if (picProgress_ && shpProgress_) {
        // Written as a negated comparison so that NaN also ends up here and hides the bar, as 1
        // and above do.
        if (!(fraction < 1.0f)) {
            shpProgress_->hide();
            picProgress_->hide();
        } else {
            // Negative fractions are drawn as an empty bar. With picProgress_ 200 pixels wide,
            // 0.25 gives a bar of 50 pixels.
            const float f = fraction > 0.0f ? fraction : 0.0f;
            const int width =
                static_cast<int>(std::lround(f * static_cast<float>(picProgress_->width())));
            shpProgress_->resize(width, shpProgress_->height());
            shpProgress_->show();
            picProgress_->show();
        }
    }
    pump(false);
}

void GuiHost::processEvents() {
    pump(false);
}

// Blocks the caller until the time is up; zero or negative seconds return at once. The steady
// clock keeps the wait right when the system time is changed. The short sleep keeps the loop from
// using a full processor core, at the price of a slight overrun.
void GuiHost::pause(double seconds) {
    // Repaints go on while the clock runs; user input waits.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void GuiHost::showReport(const std::string& title, const std::string& text, ReportSize size) {
    openReport(title, text, size);
}

void GuiHost::showSharedText(const std::string& text, int widthTwips, int heightTwips) {
    openSharedText(text, widthTwips, heightTwips);
}

// The number returned is the report's index in growingReports_, starting at 0. Entries are not
// removed when a window closes, so the numbers of the other reports stay valid.
int GuiHost::startReport(const std::string& title, ReportSize size) {
    frmValue* w = frmValue::openReport(title, "", size);
    growingReports_.push_back(w);
    pump(true);
    return static_cast<int>(growingReports_.size()) - 1;
}

void GuiHost::appendReport(int report, const std::string& text) {
    if (report < 0 || report >= static_cast<int>(growingReports_.size())) return;
    // A window that has been destroyed leaves a null pointer here, so a tool may go on appending
    // after the user has closed its report; the text is then dropped.
    auto* w = qobject_cast<frmValue*>(growingReports_[static_cast<std::size_t>(report)].data());
    if (!w) return;
    w->appendText(text);
    // Moving the cursor to the end scrolls the newest text into view.
    w->txtEditor->moveCursor(QTextCursor::End);
    pump(false);
}

void GuiHost::pump(bool force) {
    // An unforced call 10 ms after the last turn returns here, and one after 33 ms goes on. The
    // widgets already hold their new state, so a skipped turn only delays the painting.
    if (!force && sinceLastPump_.elapsed() < kMinPumpIntervalMs) return;
    // Input is held back, not discarded: Qt delivers it at a later turn that accepts it. This
    // keeps a click from starting a second tool inside the one that is running.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sinceLastPump_.restart();
}

}  // namespace kuv::gui
