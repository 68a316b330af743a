/*
 * Stores each call in a public list in call order, and keeps beside the lists the status and
 * progress state that a window would be showing. Nothing waits for a user: message() takes its
 * reply from the answers queue or from the request itself.
 */
#include "host/recording_host.h"

namespace kuv {

RecordingHost::RecordingHost() {
    // Replaces the clock seed set by the base constructor, so random draws repeat from run to run.
    seedRandom(12345u);
}

MessageAnswer RecordingHost::message(const MessageRequest& request) {
    messages.push_back(request);
    // Each message uses up one queued answer, plain OK notices too, so a script must count those.
    if (answers.empty()) return request.defaultAnswer;
    MessageAnswer a = answers.front();
    answers.pop_front();
    return a;
}

void RecordingHost::setStatus(const std::string& text) {
    statusEvents.push_back({StatusEvent::Set, text});
    statusText_ = text;
    statusVisible_ = true;
}

void RecordingHost::setStatusCaption(const std::string& text) {
    statusEvents.push_back({StatusEvent::Caption, text});
    statusText_ = text;
}

void RecordingHost::clearStatus() {
    statusEvents.push_back({StatusEvent::Clear, {}});
    statusText_.clear();
    statusVisible_ = false;
}

void RecordingHost::progress(float fraction) {
    progressValues.push_back(fraction);
    lastProgress_ = fraction;
    progressVisible_ = fraction < 1.0f;
    // Called last, so the callback already sees the new fraction and visibility.
    if (onProgress) onProgress(fraction);
}

void RecordingHost::showReport(const std::string& title, const std::string& text, ReportSize size) {
    reports.push_back({title, text, size});
}

int RecordingHost::startReport(const std::string& title, ReportSize size) {
    growingReports.push_back({title, size, {}});
    // The number is the list index: the first report gets 0, the second 1.
    return static_cast<int>(growingReports.size()) - 1;
}

void RecordingHost::appendReport(int report, const std::string& text) {
    if (report >= 0 && report < static_cast<int>(growingReports.size()))
        growingReports[static_cast<std::size_t>(report)].text += text;
}

void RecordingHost::showSharedText(const std::string& text, int widthTwips, int heightTwips) {
    sharedTexts.push_back({text, widthTwips, heightTwips});
}

std::vector<std::string> RecordingHost::messageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.text);
    return out;
}

// Status text, progress state, onProgress and the generator keep their values; report numbers
// start at 0 again.
void RecordingHost::clear() {
    messages.clear();
    statusEvents.clear();
    progressValues.clear();
    reports.clear();
    growingReports.clear();
    sharedTexts.clear();
    answers.clear();
    eventPumps = 0;
    pauses.clear();
}

}  // namespace kuv
