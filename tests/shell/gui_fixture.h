#pragma once
// What the shell's GUI tests share: a program folder holding copies of the
// shipped palettes and pictures (the event and picture helpers are in
// support/gui_support.h).

#include <filesystem>
#include <string>

#include "support/gui_support.h"
#include "support/test_support.h"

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

}  // namespace kuv::test
