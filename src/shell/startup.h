#pragma once
// The program's start-up, run once before the main window is shown: the
// splash, the working directory, the main window's layout, the settings.

#include <chrono>
#include <filesystem>

namespace kuv {
class Host;
}

namespace kuv::gui {

class frmKUV;

struct StartUpOptions {
    // The folder that holds the executable and its assets.
    std::filesystem::path programFolder;
    // How long the splash stays up, measured as elapsed time.
    std::chrono::milliseconds splashWait{2000};
};

// Installs `host` as the current host (a GuiHost is attached to the
// window's status bar), connects the windows of the other subsystems
// (report and chart windows, the display hooks), then in this order: shows the splash for the wait,
// reads the working directory (saying so when the program folder cannot be
// written), widens the window to the screen, lays out the toolbar strip and
// the status bar, takes the working directory, reads the settings file,
// clears the shared flags, and shows the window maximised. A step that
// fails is passed over.
void startUp(frmKUV& window, Host& host, const StartUpOptions& options);

// Connects the image windows and the Display Image dialog to the settings,
// the System Settings dialog and the file dialog.
void wireDisplayHooks();

// Waits until `wait` has elapsed on the steady clock, without processing events.
void waitElapsed(std::chrono::milliseconds wait);

}  // namespace kuv::gui
