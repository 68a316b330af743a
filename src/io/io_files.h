#pragma once
// What the converters share when they touch files and the user: the
// refusals they word alike, reading an image's cells whole, writing an
// imported image pair from its cells, and text files written under a
// temporary name and renamed into place when complete.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "io/header_forms.h"
#include "io/value_scan.h"
#include "raster/atomic_file.h"
#include "raster/extent_check.h"
#include "raster/image_header.h"
#include "raster/line_reader.h"

namespace kuv::io {

// "Input file does not exist" (exclamation, "An Error Has Occurred") when
// `input` is missing or a folder; true when it is a file.
bool inputExists(const std::filesystem::path& input);

// "Input file does not exist" (exclamation); returns false.
bool showInputMissing();

// "The file <path> could not be written." (exclamation); returns false.
bool showWriteFailed(const std::filesystem::path& path);

// "Line <n> of <file> could not be read." (exclamation); returns false.
bool showLineNotRead(std::size_t line, const std::filesystem::path& file);

// "The header of <path> gives no <key>." (exclamation); returns false.
bool showHeaderGivesNo(const std::filesystem::path& path, const std::string& key);

// "<file> holds <k> values; its header gives <rows> rows of <cols>."
// (exclamation); returns false.
bool showValueCount(const std::filesystem::path& file, std::size_t count, long long rows,
                    long long cols);

// "The data file <path> holds <k> bytes; <rows> rows of <cols> cells need
// <n>." (exclamation); returns false.
bool showShortData(const std::filesystem::path& path, unsigned long long bytes, long long rows,
                   long long cols, unsigned long long needed);

// Refuses (after "<file> has <n> columns; an image holds at most 32,767
// rows and columns.", likewise for rows) a size an image cannot take;
// true when cols and rows are both 1 to 32,767. A size below 1 is refused
// with the header message of `colsKey` or `rowsKey`.
bool acceptSize(const std::filesystem::path& file, long long cols, long long rows,
                const char* colsKey, const char* rowsKey);

// Refuses an imported grid whose extent fails the shared check
// (raster/extent_check.h): "The header of <file> cannot be used: " and the
// fault's text, the fields named by `labels`; rows or columns below 1 or
// above 32,767 with acceptSize's messages. True when it is accepted.
bool acceptExtent(const std::filesystem::path& file, const ExtentValues& extent,
                  const ExtentLabels& labels);

// The cells of an image, north row first, in a block that is not set to
// zero before the data file fills it.
class ImageCells {
  public:
    const float* data() const { return cells_.get(); }
    float* data() { return cells_.get(); }
    std::size_t size() const { return size_; }
    void allocate(std::size_t count);
    void clear();

  private:
    std::unique_ptr<float[]> cells_;
    std::size_t size_ = 0;
};

// Reads an image's header (readInputHeader) and its cells, north row first,
// into `cells`, strips of rows over the cores. "File not read." when the
// data file is missing or of another size.
bool readImageCells(const std::filesystem::path& headerPath, ImageHeader& header,
                    ImageCells& cells);

// Writes the pair of an imported image from its cells (north row first):
// the header at `outHeader` in `form` with the range taken from the cells,
// the data file beside it, both under temporary names renamed into place.
// A failed write shows showWriteFailed and returns false.
bool writeImportedImage(const std::filesystem::path& outHeader, const std::vector<float>& cells,
                        HeaderForm form, const ImportExtent& extent);

// Writes the pair of an imported image whose cells are made block by block
// as they are written, north row first: fillRows(first, end, cells) puts the
// cols × (end - first) cells of rows [first, end) into `cells`, or gives
// false when its file could not be read. Each block's range is taken as it
// passes (RangeScan: minMaxOf's range over all the cells), so no image-sized
// array is made. The header at `outHeader` in `form` and the data file are
// written under temporary names and renamed into place, with progress after
// each row; a failed fill shows "File not read." and a failed write
// showWriteFailed, and either leaves existing files as they were.
bool writeImportedRows(
    const std::filesystem::path& outHeader, HeaderForm form, const ImportExtent& extent,
    const std::function<bool(long long first, long long end, float* cells)>& fillRows);
// The rows a block of writeImportedRows holds for rows of `cols` cells.
long long importBlockRows(long long cols);

// Reads the values of a text grid from `reader` (starting with `firstLine`
// when it is given: the line that ended the header) into `cells`, rows × cols
// of them in the file's order, with progress as they are read. A token that
// is no number (nor a null cell of `rules`) gets showLineNotRead with the
// first such token's line, another count of values showValueCount. A file
// too short to hold rows × cols values (each a character and a separator)
// is only counted, so that no grid of the header's size is made for it.
// The values after the header are read in blocks over the cores
// (readGridText) from the file `reader` reads, which is `file`.
bool readGridValues(LineReader& reader, const std::string* firstLine,
                    const std::filesystem::path& file, long long cols, long long rows,
                    std::vector<float>& cells, const CellTextRules* rules = nullptr);
// The same read line by line from `reader` on the calling thread: the plain
// rule of the block read, which ScopedLineByLineText selects.
bool readGridValuesByLine(LineReader& reader, const std::string* firstLine,
                          const std::filesystem::path& file, long long cols, long long rows,
                          std::vector<float>& cells, const CellTextRules* rules = nullptr);

// The same with the range given (an import that fills only some cells).
bool writeImportedImage(const std::filesystem::path& outHeader, const std::vector<float>& cells,
                        HeaderForm form, const ImportExtent& extent, float min, float max);

// A text export of an image: reads its header and cells, lets `accept`
// refuse the image (after its own message), writes `head` and then, row by
// row from the north (r = 1 .. rows), what `appendRow` appends, with
// progress per row; the file is renamed into place when complete. True
// when it was written.
bool exportTextRows(const std::filesystem::path& inputHeader,
                    const std::filesystem::path& outputFile,
                    const std::function<bool(const ImageHeader&)>& accept,
                    const std::function<std::string(const ImageHeader&)>& head,
                    const std::function<void(std::string& out, const ImageHeader&, int r,
                                             const float* row)>& appendRow);

// Copies `count` bytes from `from` to `out` in blocks; false when a read
// fails.
bool copyFileBytes(std::FILE* from, std::ostream& out, unsigned long long count);

// The progress after `done` of `total` rows (updateProgress).
void rowProgress(long long done, long long total);

// A text file written through a buffer into a temporary file beside its
// target; commit() renames it into place (or shows showWriteFailed).
class TextFileOut {
  public:
    explicit TextFileOut(const std::filesystem::path& target);
    std::string& buffer() { return buffer_; }
    // Hands the buffer to the file once it has grown large.
    void flushIfLarge() {
        if (buffer_.size() >= kFlushSize) flush();
    }
    void flush();
    // Writes `text` after what the buffer holds.
    void write(std::string_view text);
    // Writes what is left and renames the file into place; false (after
    // showWriteFailed) when any write failed.
    bool commit();
    // Writes what is left and closes the file without renaming it, so that
    // several files can be finished before any replaces an old one.
    bool finish();
    // Renames a finished file into place.
    bool rename();
    bool good() const { return file_.good(); }
    const std::filesystem::path& target() const { return file_.target(); }

  private:
    static constexpr std::size_t kFlushSize = 1 << 20;
    AtomicFile file_;
    std::string buffer_;
};

}  // namespace kuv::io
