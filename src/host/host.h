#pragma once
// The one way analysis code reaches the user and the application.
//
// Analysis code (kuv_core) never talks to widgets. It asks the current host
// to show a message box, to set or clear the status text, to draw progress,
// and it takes the working directory, the program folder and the run-time
// random generator from it. The shell installs a GUI host at start-up; with
// none installed a headless host is current. Tests install a RecordingHost
// for their scope with ScopedHost.

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace kuv {

// A uniform single-precision value in [0, 1) from `generator`: 24 random
// bits give every float on the 2^-24 lattice. The host's rnd() draws this
// way; algorithms handed the host's generator draw the same values.
// The size of a report window in twips; 0 keeps the window's standard size
// in that direction.
struct ReportSize {
    int widthTwips = 0;
    int heightTwips = 0;
};
// A report window's standard size in twips, from which a tool whose report
// window is larger or smaller computes its ReportSize.
inline constexpr int kReportWindowWidthTwips = 9990;
inline constexpr int kReportWindowHeightTwips = 6645;

inline float uniformSingle(std::mt19937& generator) {
    return static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f);
}

enum class MessageIcon { None, Exclamation, Information, Question, Critical };

enum class MessageButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class MessageAnswer { OK, Cancel, Yes, No, Retry, Abort, Ignore };

// A message box request: what the user sees and which answer a host that
// cannot ask (headless) takes.
struct MessageRequest {
    MessageIcon icon = MessageIcon::None;
    std::string title;
    std::string text;
    MessageButtons buttons = MessageButtons::OK;
    MessageAnswer defaultAnswer = MessageAnswer::OK;
};

class Host {
  public:
    virtual ~Host();

    // Shows a message box and returns the button the user chose.
    virtual MessageAnswer message(const MessageRequest& request) = 0;

    // Status text in the main window's status label. setStatus shows the
    // label with the text, setStatusCaption changes the text only (the label
    // keeps its visibility), clearStatus empties and hides it. Each lets the
    // interface repaint once.
    virtual void setStatus(const std::string& text) = 0;
    virtual void setStatusCaption(const std::string& text) = 0;
    virtual void clearStatus() = 0;

    // Progress bar: shown with fraction × its width; a fraction of 1 or
    // more hides it. Lets the interface repaint (a GUI host throttles).
    virtual void progress(float fraction) = 0;

    // Lets the interface repaint once (no user input is taken while a tool runs).
    virtual void processEvents() = 0;

    // Waits `seconds` on a clock that does not jump, letting the interface
    // repaint without taking user input meanwhile. Hosts without an
    // interface return at once.
    virtual void pause(double seconds);

    // A text report for the user (a report window in the GUI), `size` big.
    virtual void showReport(const std::string& title, const std::string& text,
                            ReportSize size = {}) = 0;
    // A report that grows while a tool runs: startReport opens a new report
    // window captioned `title`, `size` big, centred in the main window
    // and belonging to no file, and returns its number; appendReport adds
    // text (lines ending in CR LF) to it and shows its end. A host without
    // such windows ignores both.
    virtual int startReport(const std::string& title, ReportSize size = {});
    virtual void appendReport(int report, const std::string& text);
    // Puts `text` into the one shared text window ("ASCII Text Editor",
    // loaded when it is not), sized widthTwips × heightTwips, centred in the
    // main window, belonging to no file, and shows it. A host without such
    // a window shows the text as a report.
    virtual void showSharedText(const std::string& text, int widthTwips, int heightTwips);

    std::filesystem::path workingDirectory() const { return workingDirectory_; }
    void setWorkingDirectory(const std::filesystem::path& dir) { workingDirectory_ = dir; }
    std::filesystem::path programFolder() const { return programFolder_; }
    void setProgramFolder(const std::filesystem::path& dir) { programFolder_ = dir; }

    // The run-time random generator: seeded from the clock once per run,
    // seedable in tests.
    std::mt19937& random() { return random_; }
    void seedRandom(std::uint32_t seed) { random_.seed(seed); }
    // A uniform single-precision value in [0, 1): 24 random bits give every
    // float on the 2^-24 lattice. Inline, so that a loop drawing one value
    // a cell costs the generator's step and no call.
    float rnd() { return uniformSingle(random_); }

    // Convenience forms of message().
    MessageAnswer message(MessageIcon icon, const std::string& title, const std::string& text,
                          MessageButtons buttons = MessageButtons::OK,
                          MessageAnswer defaultAnswer = MessageAnswer::OK);
    // Yes/No question; true for Yes. A host that cannot ask takes the default.
    bool askYesNo(const std::string& title, const std::string& text, bool defaultYes = true,
                  MessageIcon icon = MessageIcon::Question);

  protected:
    Host();

  private:
    std::filesystem::path workingDirectory_;
    std::filesystem::path programFolder_;
    std::mt19937 random_;
};

// The current host; a headless host when none is installed.
Host& host();
// Installs a host (nullptr restores the headless one). The caller keeps ownership.
void setHost(Host* h);

// Installs a host for a scope and restores the previous one after it.
class ScopedHost {
  public:
    explicit ScopedHost(Host& h);
    ~ScopedHost();
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

  private:
    Host* previous_;
};

// Messages go to standard error, questions take the default answer, status
// and progress are ignored, reports go to standard output.
class HeadlessHost : public Host {
  public:
    MessageAnswer message(const MessageRequest& request) override;
    using Host::message;
    void setStatus(const std::string&) override {}
    void setStatusCaption(const std::string&) override {}
    void clearStatus() override {}
    void progress(float) override {}
    void processEvents() override {}
    void showReport(const std::string& title, const std::string& text,
                    ReportSize size = {}) override;
    // A growing report goes to standard output as it grows.
    int startReport(const std::string& title, ReportSize size = {}) override;
    void appendReport(int report, const std::string& text) override;
};

}  // namespace kuv
