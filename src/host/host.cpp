/*
 * Keeps one process-wide pointer to the current host and falls back to a console host while that
 * pointer is null. Callers fetch host() and use its virtual methods; the convenience form of
 * message() and askYesNo() both end in the request-taking message(), so a derived host answers
 * them all by overriding that one. Installing a host takes no ownership, so it must outlive its
 * time as the current one.
 */
#include "host/host.h"

#include <chrono>
#include <iostream>

namespace kuv {

namespace {

HeadlessHost& headlessHost() {
    // Built on first use and then kept, so folders or a seed set on it last between calls.
    static HeadlessHost instance;
    return instance;
}

Host* currentHost = nullptr;

const char* iconWord(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Exclamation:
            return "warning";
        case MessageIcon::Information:
            return "information";
        case MessageIcon::Question:
            return "question";
        case MessageIcon::Critical:
            return "error";
        case MessageIcon::None:
            break;
    }
    // None and values outside the enum end up here.
    return "message";
}

}  // namespace

Host::Host()
    : random_(static_cast<std::uint32_t>(
          std::chrono::high_resolution_clock::now().time_since_epoch().count())) {}

Host::~Host() = default;

MessageAnswer Host::message(MessageIcon icon, const std::string& title, const std::string& text,
                            MessageButtons buttons, MessageAnswer defaultAnswer) {
    return message(MessageRequest{icon, title, text, buttons, defaultAnswer});
}

bool Host::askYesNo(const std::string& title, const std::string& text, bool defaultYes,
                    MessageIcon icon) {
    // Any answer other than Yes, Cancel included, counts as false.
    return message(icon, title, text, MessageButtons::YesNo,
                   defaultYes ? MessageAnswer::Yes : MessageAnswer::No) == MessageAnswer::Yes;
}

Host& host() {
    return currentHost ? *currentHost : headlessHost();
}

void setHost(Host* h) {
    currentHost = h;
}

// The old pointer is saved before the body overwrites it; nested scopes must therefore end in
// reverse order of creation.
ScopedHost::ScopedHost(Host& h) : previous_(currentHost) {
    currentHost = &h;
}

ScopedHost::~ScopedHost() {
    currentHost = previous_;
}

MessageAnswer HeadlessHost::message(const MessageRequest& request) {
    std::cerr << "[" << iconWord(request.icon) << "] " << request.title << ": " << request.text
              << "\n";
    return request.defaultAnswer;
}

void Host::pause(double) {}

void Host::showSharedText(const std::string& text, int, int) {
    showReport("ASCII Text Editor", text);
}

void HeadlessHost::showReport(const std::string& title, const std::string& text, ReportSize) {
    std::cout << "== " << title << " ==\n" << text << "\n";
}

int Host::startReport(const std::string&, ReportSize) {
    return 0;
}

void Host::appendReport(int, const std::string&) {}

int HeadlessHost::startReport(const std::string& title, ReportSize) {
    std::cout << title << '\n';
    return 0;
}

void HeadlessHost::appendReport(int, const std::string& text) {
    std::cout << text << std::flush;
}

}  // namespace kuv
