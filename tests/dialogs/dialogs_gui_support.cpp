/*
 * Builds and tears down the surroundings of the dialog tests: folders for the recording host, and
 * a main window with an MDI area registered with the gui code.
 */
#include "dialogs_gui_support.h"

#include <cstdlib>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>

#include "dialogs/app_context.h"

namespace kuv::test {

DialogTest::DialogTest() {
    std::filesystem::create_directories(dir_ / "wd");
    std::filesystem::create_directories(dir_ / "prog" / "palettes");
    rec_.setWorkingDirectory(dir_ / "wd");
    rec_.setProgramFolder(dir_ / "prog");
}

DialogTest::~DialogTest() {
    // Destroy whatever a test left open (without asking anything) while its
    // host is still installed.
    closeTopLevelWindows();
}

// An empty variable counts as unset. Otherwise the path comes from the running program:
// /b/tests/prog gives /b/bin.
std::filesystem::path shippedProgramFolder() {
    if (const char* env = std::getenv("KUV_PROGRAM_FOLDER"); env && *env) return env;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return exe.parent_path().parent_path() / "bin";
}

MainWindowScope::MainWindowScope() : window_(std::make_unique<QMainWindow>()) {
    auto* area = new QMdiArea(window_.get());
    window_->setCentralWidget(area);
    window_->resize(1200, 800);
    kuv::gui::setMainWindow(window_.get(), area);
    window_->show();
}

// Deregisters first, so the gui code never holds pointers to a destroyed window; the area goes
// with its parent.
MainWindowScope::~MainWindowScope() {
    kuv::gui::setMainWindow(nullptr, nullptr);
    window_.reset();
}

}  // namespace kuv::test
