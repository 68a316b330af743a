#pragma once
// Helpers shared by the tests: a temporary folder per test and small
// fixture images written byte by byte (independent of the writers under test).

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace kuv::test {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Writes a header in the TAB style with CR LF line ends.
void writeHeaderFile(const std::filesystem::path& headerPath, int cols, int rows,
                     double north = 100, double south = 0, double east = 100, double west = 0,
                     float min = 0, float max = 0);
// Writes a header and its data file (values row by row, north row first).
void writeImageFile(const std::filesystem::path& headerPath, int cols, int rows,
                    const std::vector<float>& values, double cellSize = 1.0);
// The data file's floats.
std::vector<float> readDataFile(const std::filesystem::path& dataPath);
std::string readTextFile(const std::filesystem::path& path);
// Joins lines with CR LF after each.
std::string crlf(std::initializer_list<std::string> lines);
// The text with every CR LF replaced by `end` ("\n", "\r").
std::string withLineEnds(const std::string& crlfText, const std::string& end);
void writeTextFile(const std::filesystem::path& path, const std::string& text);

}  // namespace kuv::test
