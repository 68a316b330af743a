#pragma once
// What the shell's GUI tests share: a program folder holding copies of the
// shipped palettes and pictures, and saving window grabs for inspection.

#include <filesystem>
#include <string>

#include "support/test_support.h"

class QWidget;

namespace kuv::test {

// A fresh program folder with the shipped palettes, splash picture and icon.
class ProgramFolderCopy {
  public:
    ProgramFolderCopy();
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

  private:
    TempDir dir_;
};

// The shipped program folder (the build's bin/ folder).
std::filesystem::path shippedProgramFolder();

// Saves a grab of the widget as /tmp/kuv_shell_grabs/<name>.png.
void saveGrab(QWidget* widget, const std::string& name);

// Lets posted events (deferred deletions included) run.
void settle();

}  // namespace kuv::test
