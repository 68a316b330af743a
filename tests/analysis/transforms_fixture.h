#pragma once
// A working directory with a recording host for the transformation tools'
// tests: fixture images written byte by byte, their outputs read back.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv::test {

class TransformFiles : public ::testing::Test {
  protected:
    TransformFiles() : scope_(host) { host.setWorkingDirectory(dir.path()); }

    // An image `name`.dep/.kuv (values row by row, north first) with the
    // given header minimum and maximum and edges.
    void image(const std::string& name, int cols, int rows, const std::vector<float>& values,
               float min, float max, double north = 0, double south = 0, double east = 0,
               double west = 0) {
        if (north == south) {
            north = rows;
            east = cols;
        }
        writeHeaderFile(dir / (name + ".dep"), cols, rows, north, south, east, west, min, max);
        writeTextFile(dir / (name + ".kuv"),
                      std::string(reinterpret_cast<const char*>(values.data()),
                                  values.size() * sizeof(float)));
    }
    // An image whose header range is that of its values.
    void image(const std::string& name, int cols, int rows, const std::vector<float>& values) {
        writeImageFile(dir / (name + ".dep"), cols, rows, values);
    }
    std::vector<float> cells(const std::string& name) const {
        return readDataFile(dir / (name + ".kuv"));
    }
    std::string header(const std::string& name) const {
        return readTextFile(dir / (name + ".dep"));
    }
    bool exists(const std::string& file) const { return std::filesystem::exists(dir / file); }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.insert(e.path().filename().string());
        return names;
    }
    std::vector<std::string> texts() const { return host.messageTexts(); }

    TempDir dir;
    RecordingHost host;

  private:
    ScopedHost scope_;
};

// Bits of a float, so that NaN and -0 compare as they are.
inline std::uint32_t bitsOf(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace kuv::test
