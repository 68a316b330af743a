#pragma once
// The analysis and basin run tests' fixture: the shared working folder
// under the names these tests use.

#include <filesystem>
#include <string>

#include "support/working_folder.h"

namespace kuv::test {

class AnalysisFixture : public WorkingFolder {
  public:
    std::filesystem::path image(const std::string& name, const Rows& rows, double cellSize = 1.0) {
        return writeRowsImage(name, rows, cellSize);
    }
    Rows read(const std::string& name) const { return readImageRows(name); }
    std::filesystem::path path(const std::string& name) const { return imagePath(name); }
    // Whether either file of `<name>` is there.
    bool exists(const std::string& name) const {
        return std::filesystem::exists(path(name)) || std::filesystem::exists(wd / (name + ".kuv"));
    }

    // The folder and the host under the names the analysis tests use.
    TempDir& wd = dir;
    RecordingHost& rec = host;
};

}  // namespace kuv::test
