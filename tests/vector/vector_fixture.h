#pragma once
// A working directory with a recording host for the vector tools' tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv::test {

class VectorFiles : public ::testing::Test {
  protected:
    VectorFiles() : scope_(host) { host.setWorkingDirectory(dir.path()); }

    // An image `name`.dep/.kuv with the given edges (values row by row, north first).
    void writeImage(const std::string& name, int cols, int rows, const std::vector<float>& values,
                    double north, double south, double east, double west) {
        writeHeaderFile(dir / (name + ".dep"), cols, rows, north, south, east, west);
        writeTextFile(dir / (name + ".kuv"),
                      std::string(reinterpret_cast<const char*>(values.data()),
                                  values.size() * sizeof(float)));
    }
    std::string bytes(const std::string& file) const { return readTextFile(dir / file); }
    bool exists(const std::string& file) const { return std::filesystem::exists(dir / file); }
    std::vector<std::string> texts() const { return host.messageTexts(); }

    TempDir dir;
    RecordingHost host;

  private:
    ScopedHost scope_;
};

}  // namespace kuv::test
