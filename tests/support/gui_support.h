#pragma once
// Helpers of the GUI tests: letting posted events and deferred deletions run,
// closing what a test left open, checking that a window's controls are not
// clipped, keeping pictures of windows in the build tree, a stand-in main
// window for dialogs, and a host that looks at a dialog while its tool runs.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/recording_host.h"

class QMainWindow;
class QMdiArea;
class QWidget;

namespace kuv::gui {
struct OpenCommand;
}

namespace kuv::test {

// The command of the menu row or toolbar button named `key` ("mnuLC"), or
// null when no row has that key.
const gui::OpenCommand* menuCommand(const std::string& key);

// The text of the control `name` of `w`: a button's or label's text, a
// box's text or a frame's title; a test failure when `w` has no such
// control.
std::string controlText(QWidget* w, const char* name);

// Runs pending events, deferred deletions included, until none are left
// (a few rounds: a deletion may post another).
void settle();

// Deletes every top-level window still open, then settles.
void closeTopLevelWindows();

// Every visible named control of `window` lies inside its parent and inside
// the window, with room for its text (a word-wrapped label for all its
// lines, a button or group box for its caption, a box for one line).
::testing::AssertionResult nothingClipped(QWidget* window);

// The folder of the test pictures, inside the build tree (created).
std::filesystem::path pictureFolder();

// Grabs `widget` into pictureFolder()/<name>.png; false when it could not
// be written.
bool savePicture(QWidget* widget, const std::string& name);

// A shown 1200 × 800 main window with an MDI area, installed as the main
// window of the dialogs for the object's lifetime.
class ScopedMainWindow {
  public:
    ScopedMainWindow();
    ~ScopedMainWindow();
    ScopedMainWindow(const ScopedMainWindow&) = delete;
    ScopedMainWindow& operator=(const ScopedMainWindow&) = delete;
    std::unique_ptr<QMainWindow> window;
    QMdiArea* area;
};

// A recording host that runs `probe` whenever a status text is set, to look
// at a dialog while its tool runs.
class StatusProbeHost : public RecordingHost {
  public:
    void setStatus(const std::string& text) override {
        RecordingHost::setStatus(text);
        if (probe) probe();
    }
    std::function<void()> probe;
};

}  // namespace kuv::test
