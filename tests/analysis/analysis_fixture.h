#pragma once
// The analysis tests' fixture: a working directory with a recording host,
// images written from row lists and read back as row lists.

#include <filesystem>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv::test {

using Rows = std::vector<std::vector<float>>;

class AnalysisFixture {
  public:
    AnalysisFixture();

    // Writes `<name>.dep` and its data file in the working directory; the
    // header gives the cell size.
    std::filesystem::path image(const std::string& name, const Rows& rows, double cellSize = 1.0);
    // The data cells of `<name>.dep`, north row first.
    Rows read(const std::string& name) const;
    // The header text of `<name>.dep`.
    std::string header(const std::string& name) const;
    std::filesystem::path path(const std::string& name) const { return wd / (name + ".dep"); }
    bool exists(const std::string& name) const;
    // The bytes of both files of `<name>`, to show that a run left them.
    std::string bytes(const std::string& name) const;
    // The status captions and texts recorded, in order.
    std::vector<std::string> statusTexts() const;

    TempDir wd;
    RecordingHost rec;

  private:
    ScopedHost scope_{rec};
};

}  // namespace kuv::test
