#pragma once
// The fixture of the tests that run a tool on files: a fresh temporary
// folder as the working directory of a recording host installed for the
// test, images written from row lists into it and read back as row lists.
// The host in use before the fixture is put back when it ends, and the
// folder is removed.

#include <filesystem>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv::test {

using Rows = std::vector<std::vector<float>>;

class WorkingFolder {
  public:
    WorkingFolder();

    // `<name>.dep` in the working directory.
    std::filesystem::path imagePath(const std::string& name) const { return dir / (name + ".dep"); }
    // Writes `<name>.dep` and its data file in the working directory; the
    // header gives the cell size. Rows of unequal length are refused.
    std::filesystem::path writeRowsImage(const std::string& name, const Rows& rows,
                                         double cellSize = 1.0);
    // The data cells of `<name>.dep`, north row first, as its header shapes them.
    Rows readImageRows(const std::string& name) const;
    // The data cells of `<name>` cut into rows of `cols` cells (a short last
    // row is dropped).
    Rows readRows(const std::string& name, int cols) const;
    // The header text of `<name>.dep`, and its lines without their ends.
    std::string header(const std::string& name) const;
    std::vector<std::string> headerLines(const std::string& name) const;
    // The bytes of both files of `<name>`, to show that a run left them.
    std::string bytes(const std::string& name) const;
    // Names of the files in the working directory, sorted.
    std::vector<std::string> files() const;
    // Whether the run showed any status text.
    bool statusShown() const;
    // The status captions and texts recorded, in order.
    std::vector<std::string> statusTexts() const;

    TempDir dir;
    RecordingHost host;

  private:
    ScopedHost scope_{host};
};

// Rewrites the header `headerPath` with a row fewer and the north edge 1
// higher (TAB style, CR LF), so that it no longer describes its data file.
void changeHeader(const std::filesystem::path& headerPath);

// Rewrites the header `headerPath` (changeHeader) at the first progress value `host`
// records, by when a run has read its inputs, so that a header read from
// the file when an output is written would not describe the data read (and
// a run reading the file again finds a data file of another size). The hook
// goes at the end of the object's life.
class HeaderChangedMidRun {
  public:
    HeaderChangedMidRun(RecordingHost& host, std::filesystem::path headerPath);
    ~HeaderChangedMidRun();
    HeaderChangedMidRun(const HeaderChangedMidRun&) = delete;
    HeaderChangedMidRun& operator=(const HeaderChangedMidRun&) = delete;

    // Whether the header was rewritten.
    bool done() const { return done_; }
    // Lines 3 to 8 of the header as it was, without their ends.
    const std::vector<std::string>& linesBefore() const { return before_; }

  private:
    RecordingHost& host_;
    std::filesystem::path path_;
    std::vector<std::string> before_;
    bool done_ = false;
};

// Lines 3 to 8 of a header file, without their ends.
std::vector<std::string> linesThreeToEight(const std::filesystem::path& headerPath);

}  // namespace kuv::test
