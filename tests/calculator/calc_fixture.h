#pragma once
// A scratch working directory with small fixture images, the recording host
// and a headless calculator window for the calculator's tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "calculator/calc_state.h"
#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv::test {

class CalcFiles : public ::testing::Test {
  protected:
    CalcFiles() : scope_(host) { host.setWorkingDirectory(dir.path()); }

    // Writes `name`.dep/.kuv under the working directory (a name may hold a folder).
    void writeImage(const std::string& name, int cols, int rows, const std::vector<float>& values,
                    double cellSize = 1.0);
    // A 3 × 2 image of the given cells.
    void writeSmall(const std::string& name, const std::vector<float>& values) {
        writeImage(name, 3, 2, values);
    }
    // The cells of `name`.kuv.
    std::vector<float> cells(const std::string& name) const;
    std::vector<std::string> headerLines(const std::string& name) const;
    // Both files of the image pair `header` (the header and its ".kuv"
    // data), for a byte-for-byte comparison.
    static std::pair<std::string, std::string> imagePair(const std::filesystem::path& header);
    // Every file under the working directory, relative, sorted.
    std::vector<std::string> files() const;

    // One run with the two box texts.
    bool run(const std::string& output, const std::string& expression);

    TempDir dir;
    RecordingHost host;
    CalcState state;
    HeadlessCalcUi ui;

  private:
    ScopedHost scope_;
};

}  // namespace kuv::test
