#pragma once
// Helpers of the GUI tests: letting posted events and deferred deletions run,
// closing what a test left open, checking that a window's controls are not
// clipped, the editing shortcuts of a text box, keeping pictures of windows
// in the build tree, a stand-in main window for dialogs, opening a dialog as
// its menu command does, the "Keep dialog boxes open" setting and an area's
// dialog classes for a test's scope, and a host that looks at a dialog while
// its tool runs.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QWidget>

#include "host/recording_host.h"

class QLineEdit;
class QMainWindow;
class QMdiArea;

namespace kuv::gui {
struct OpenCommand;
}

namespace kuv::test {

// The command of the menu row or toolbar button named `key` ("mnuLC"), or
// null when no row has that key. A menu row comes before a button.
const gui::OpenCommand* menuCommand(const std::string& key);

// Opens the menu row or toolbar button `key` as a click on it does (its
// presets and all) and settles; a test failure when no row has the key or
// its command is not available. The window opened, or null.
QWidget* openMenuCommand(const std::string& key);

// The dialog of class D that the menu row or toolbar button `key` opens; a
// test failure (and null) when it opens none.
template <class D>
D* openCommand(const std::string& key) {
    D* d = qobject_cast<D*>(openMenuCommand(key));
    EXPECT_NE(d, nullptr) << key;
    return d;
}

// "Keep dialog boxes open" in the settings set to `on` for the object's
// lifetime; what the settings held before is put back at its end.
class ScopedKeepDialogsOpen {
  public:
    explicit ScopedKeepDialogsOpen(bool on = false);
    ~ScopedKeepDialogsOpen();
    ScopedKeepDialogsOpen(const ScopedKeepDialogsOpen&) = delete;
    ScopedKeepDialogsOpen& operator=(const ScopedKeepDialogsOpen&) = delete;

  private:
    bool before_;
};

// The dialog classes an area's register function names (as
// registerHydrologyDialogs), registered for the object's lifetime and
// unregistered at its end.
class ScopedDialogRegistration {
  public:
    using Registrar =
        std::function<void(const std::string& dialogClass, std::function<QWidget*()> factory)>;
    explicit ScopedDialogRegistration(
        const std::vector<std::function<void(const Registrar&)>>& registerAreas);
    ~ScopedDialogRegistration();
    ScopedDialogRegistration(const ScopedDialogRegistration&) = delete;
    ScopedDialogRegistration& operator=(const ScopedDialogRegistration&) = delete;

  private:
    std::vector<std::string> classes_;
};

// The text of the control `name` of `w`: a button's or label's text, a
// box's text or a frame's title; a test failure when `w` has no such
// control.
std::string controlText(QWidget* w, const char* name);

// Runs pending events, deferred deletions included, until none are left
// (a few rounds: a deletion may post another).
void settle();

// Deletes every top-level window still open, then settles.
void closeTopLevelWindows();

// Select all, copy, cut, paste twice and undo typed into `box` as QTest
// types them (the letter with Control held), from the text "12.5" and an
// empty clipboard: each does what it does in any box, and the box holds
// "12.5" again at the end.
void expectEditingShortcutsWork(QLineEdit* box);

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
