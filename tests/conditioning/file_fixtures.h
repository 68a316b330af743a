#pragma once
// A test fixture for the conditioning run procedures: a temporary working
// directory, a recording host installed for the test, and small image files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv::test {

using Rows = std::vector<std::vector<float>>;

class ConditioningFiles : public ::testing::Test {
  protected:
    ConditioningFiles() : scope_(host) { host.setWorkingDirectory(dir.path()); }

    // Writes the image `name`.dep/.kuv in the working directory.
    std::filesystem::path writeDem(const std::string& name, const Rows& rows,
                                   double cellSize = 1.0);
    // The data cells of an image, row by row.
    Rows readRows(const std::string& name, int cols) const;
    bool exists(const std::string& file) const { return std::filesystem::exists(dir / file); }
    // Names of the files in the working directory.
    std::vector<std::string> files() const;
    // The header's lines.
    std::vector<std::string> headerLines(const std::string& name) const;
    // Whether the run showed any status text.
    bool statusShown() const;

    TempDir dir;
    RecordingHost host;

  private:
    ScopedHost scope_;
};

}  // namespace kuv::test
