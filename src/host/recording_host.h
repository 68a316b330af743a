#pragma once
// A host for tests: records every message, status change, progress value and
// report, and answers questions from a queue of scripted answers (the
// request's default answer when the queue is empty).

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"

namespace kuv {

class RecordingHost : public Host {
  public:
    struct StatusEvent {
        enum Kind { Set, Caption, Clear } kind;
        std::string text;
    };
    struct Report {
        std::string title;
        std::string text;
        ReportSize size;
    };
    struct GrowingReport {
        std::string title;
        ReportSize size;
        std::string text;
    };
    struct SharedText {
        std::string text;
        int widthTwips = 0;
        int heightTwips = 0;
    };

    RecordingHost();

    MessageAnswer message(const MessageRequest& request) override;
    using Host::message;
    void setStatus(const std::string& text) override;
    void setStatusCaption(const std::string& text) override;
    void clearStatus() override;
    void progress(float fraction) override;
    void processEvents() override { ++eventPumps; }
    // Records the pause and returns at once.
    void pause(double seconds) override { pauses.push_back(seconds); }
    void showReport(const std::string& title, const std::string& text,
                    ReportSize size = {}) override;
    void showSharedText(const std::string& text, int widthTwips, int heightTwips) override;
    int startReport(const std::string& title, ReportSize size = {}) override;
    void appendReport(int report, const std::string& text) override;

    // Answers given to the next questions, in order.
    void queueAnswer(MessageAnswer answer) { answers.push_back(answer); }

    // The current status label as the GUI would show it.
    std::string statusText() const { return statusText_; }
    bool statusVisible() const { return statusVisible_; }
    // Whether the progress bar is shown, and its last fraction.
    bool progressVisible() const { return progressVisible_; }
    float lastProgress() const { return lastProgress_; }

    // Texts of the recorded messages, in order.
    std::vector<std::string> messageTexts() const;
    void clear();

    std::vector<MessageRequest> messages;
    std::vector<StatusEvent> statusEvents;
    std::vector<float> progressValues;
    std::vector<Report> reports;
    std::vector<SharedText> sharedTexts;
    std::vector<GrowingReport> growingReports;
    std::deque<MessageAnswer> answers;
    int eventPumps = 0;
    // Called with each progress value once it is recorded: a test changes
    // files there, between a run's reads and its writes.
    std::function<void(float)> onProgress;
    std::vector<double> pauses;

  private:
    std::string statusText_;
    bool statusVisible_ = false;
    bool progressVisible_ = false;
    float lastProgress_ = 0.0f;
};

}  // namespace kuv
