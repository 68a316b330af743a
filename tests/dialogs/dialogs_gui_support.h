#pragma once
// Shared set-up of the dialog window tests: a recording host with a working
// directory and a program folder in a temporary folder.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "support/gui_support.h"
#include "support/test_support.h"

class QMainWindow;

namespace kuv::test {

class DialogTest : public ::testing::Test {
  protected:
    DialogTest();
    ~DialogTest() override;

    std::string wd() const { return (dir_ / "wd").string(); }
    std::string prog() const { return (dir_ / "prog").string(); }
    std::string palettes() const { return (dir_ / "prog" / "palettes").string(); }
    std::filesystem::path wdPath(const std::string& name) const { return dir_ / "wd" / name; }

    TempDir dir_;
    RecordingHost rec_;
    ScopedHost scope_{rec_};
};

// The build's program folder (where assets/ is copied): KUV_PROGRAM_FOLDER,
// or the bin/ folder beside the folder of the test program.
std::filesystem::path shippedProgramFolder();

// A main window with an MDI area, registered for the test's scope.
class MainWindowScope {
  public:
    MainWindowScope();
    ~MainWindowScope();
    QMainWindow* window() const { return window_.get(); }

  private:
    std::unique_ptr<QMainWindow> window_;
};

}  // namespace kuv::test
