#pragma once
// The host of the running program: message boxes as QMessageBox, status
// text in the main window's lblModule, progress in picProgress/shpProgress.
// While a tool runs the interface repaints, at most about 30 times a
// second, but takes no user input.

#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>

#include "host/host.h"

class QFrame;
class QLabel;
class QWidget;

namespace kuv::gui {

class GuiHost : public Host {
  public:
    GuiHost();

    // The status bar items the host draws into.
    void attach(QLabel* lblModule, QFrame* picProgress, QFrame* shpProgress);

    MessageAnswer message(const MessageRequest& request) override;
    using Host::message;
    void setStatus(const std::string& text) override;
    void setStatusCaption(const std::string& text) override;
    void clearStatus() override;
    void progress(float fraction) override;
    void processEvents() override;
    void pause(double seconds) override;
    void showReport(const std::string& title, const std::string& text,
                    ReportSize size = {}) override;
    void showSharedText(const std::string& text, int widthTwips, int heightTwips) override;
    int startReport(const std::string& title, ReportSize size = {}) override;
    void appendReport(int report, const std::string& text) override;

    // The box message() shows: the request's icon, title (the application's
    // name when empty), text and buttons, its default answer as the default button.
    static std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest& request,
                                                       QWidget* parent);
    static MessageAnswer answerFor(int standardButton);

    // Shortest time between two event-loop turns for progress updates.
    static constexpr int kMinPumpIntervalMs = 33;

  private:
    // Lets the interface repaint without taking user input; unless forced,
    // at most once per kMinPumpIntervalMs.
    void pump(bool force);

    QPointer<QLabel> lblModule_;
    QPointer<QFrame> picProgress_;
    QPointer<QFrame> shpProgress_;
    QElapsedTimer sinceLastPump_;
    // The growing reports, by number; a closed window leaves a null entry.
    std::vector<QPointer<QWidget>> growingReports_;
};

}  // namespace kuv::gui
