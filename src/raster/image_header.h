#pragma once
// The image file pair: a nine-line text header (".dep") and a headerless
// data file (".kuv") of rows × cols little-endian 32-bit floats, the north
// row first, each row west to east.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

// Lines 3 to 8 of a header (north, south, east, west, cols, rows), each as
// it stands in the file without its line end: what the writers copy into
// the header of an output that takes the header as its template.
using HeaderLines = std::array<std::string, 6>;

struct ImageHeader {
    float min = 0.0f;
    float max = 0.0f;
    double north = 0.0;
    double south = 0.0;
    double east = 0.0;
    double west = 0.0;
    // Mean of the north-south and east-west cell sizes.
    float gridRes = 0.0f;
    std::int32_t cols = 0;
    std::int32_t rows = 0;
    // Lines 3 to 8 as readHeader read them; no value when the file did not
    // have eight lines (or the header was not read from a file).
    std::optional<HeaderLines> linesAsRead;
};

// The template of an output's header, the source of its lines 3 to 8. A
// tool that read the header with the data it writes from passes that header,
// so the output keeps the lines that describe those data even when the file
// changes during the run; lines made in memory are taken as they are; a
// header path alone is read when the output is written, for a caller that
// holds no header of it.
class HeaderTemplate {
  public:
    HeaderTemplate(std::filesystem::path headerPath)
        : path_(std::move(headerPath)), readWhenWritten_(true) {}
    HeaderTemplate(std::filesystem::path headerPath, const ImageHeader& asRead)
        : path_(std::move(headerPath)), lines_(asRead.linesAsRead) {}
    HeaderTemplate(HeaderLines lines) : lines_(std::move(lines)) {}

    // The lines (for a header path, read now); no value when there are none:
    // the file cannot be read or has fewer than eight lines, or the header
    // was not read from one.
    std::optional<HeaderLines> lines() const;
    // The header a message names when there are no lines (empty for
    // lines made in memory).
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::optional<HeaderLines> lines_;
    bool readWhenWritten_ = false;
};

// Largest number of rows or columns an image may have.
inline constexpr std::int32_t kMaxImageDimension = 32767;

// The data file of a header: the header path with its ".dep" ending
// (any letter case) replaced by ".kuv"; a path without that ending gets
// ".kuv" appended. The writers name every header in lower case. A header
// whose ending has upper-case letters (a pair made elsewhere, or by an
// older writer) keeps its data file in the same case pattern when that
// file exists ("dem.DEP" with "dem.KUV", "Dem.Dep" with "Dem.Kuv"), and
// has the lower-case ".kuv" file otherwise.
std::filesystem::path dataPathOf(const std::filesystem::path& headerPath);

// The first `maxLines` lines of a text file, each without its line end
// (CR LF, LF or CR). No value when the file cannot be opened or read, or
// is not a regular file (openInputFile: a pipe or a folder is refused
// without waiting).
std::optional<std::vector<std::string>> readHeaderLines(const std::filesystem::path& path,
                                                        int maxLines = 9);

// Reads the header into `header`, by line position (the key is not
// checked). Lines may end in CR LF, LF or CR; on each of lines 1 to 8 the
// value is the text after the key's colon, trimmed (lines 1 and 2 without a
// colon: the text after the first TAB, else after the last blank, else the
// whole line). cols and rows round half to even. Returns true when the file
// exists and lines 1 to 8 all give numbers with 0 < rows, cols <= 32767.
// Fields that could be read are stored even when the header is refused; a
// field whose text is not a number (or a cols/rows outside -32768..32767,
// or an edge on lines 3 to 6 that is not finite: "nan", "inf", 1e999)
// keeps its value. gridRes is recomputed when rows and cols are not zero.
// Lines 3 to 8 are kept as read (linesAsRead) when the file has eight lines.
// No message is shown.
bool readHeader(const std::filesystem::path& headerPath, ImageHeader& header);

// The first of lines 3 to 6 (north, south, east, west) whose value text is
// a number that is not finite, as readHeader refuses it, with that number;
// no value when there is none.
struct EdgeLine {
    int line = 0;
    double value = 0.0;
};
std::optional<EdgeLine> nonFiniteEdgeLine(const std::filesystem::path& headerPath);

// Cell size from the extent: (|north - south| / rows + |east - west| / cols) / 2,
// in double precision, rounded to single.
float computeGridRes(const ImageHeader& header);

}  // namespace kuv
