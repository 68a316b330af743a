/*
 * Carries the converters' data between files and memory and turns failures into a message and a
 * false result. Imports either hand over a whole array of cells or fill blocks that are ranged and
 * written in turn; in both cases the header text is made from the range in a callback. Text grids
 * are read by blocks or line by line, with the same checks on the count of values. Exports read
 * the image first, then send their rows through TextFileOut, whose target is replaced only by a
 * commit or rename. Callers just pass the false on, since the message has been shown by then.
 */
#include "io/io_files.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include "io/text_blocks.h"
#include "io/value_scan.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/strip_reader.h"
#include "raster/tool_input.h"
#include "vector/vector_interchange.h"

namespace kuv::io {

namespace fs = std::filesystem;

bool inputExists(const fs::path& input) {
    std::error_code ec;
    // The error code keeps is_directory from throwing; when the test itself fails it gives false,
    // and the path passes as a file.
    if (fileExists(input) && !fs::is_directory(input, ec)) return true;
    return showInputMissing();
}

bool showInputMissing() {
    return refuse(kTitleError, kInputMissing);
}

bool showWriteFailed(const fs::path& path) {
    // A .dep name without an image stem gets the text that names this cause instead of the general
    // one.
    if (hasExtension(path, ".dep") && !hasImageStem(path))
        return refuse(kTitleError, noImageStemText(path));
    return refuse(kTitleError, "The file " + path.string() + " could not be written.");
}

bool showLineNotRead(std::size_t line, const fs::path& file) {
    return refuse(kTitleError, lineNotReadText(line, file));
}

bool showHeaderGivesNo(const fs::path& path, const std::string& key) {
    return refuse(kTitleError, "The header of " + path.string() + " gives no " + key + ".");
}

bool showValueCount(const fs::path& file, std::size_t count, long long rows, long long cols) {
    return refuse(kTitleError, file.string() + " holds " + std::to_string(count) +
                                   " values; its header gives " + std::to_string(rows) +
                                   " rows of " + std::to_string(cols) + ".");
}

bool showShortData(const fs::path& path, unsigned long long bytes, long long rows, long long cols,
                   unsigned long long needed) {
    return refuse(kTitleError, "The data file " + path.string() + " holds " +
                                   std::to_string(bytes) + " bytes; " + std::to_string(rows) +
                                   " rows of " + std::to_string(cols) + " cells need " +
                                   std::to_string(needed) + ".");
}

bool acceptSize(const fs::path& file, long long cols, long long rows, const char* colsKey,
                const char* rowsKey) {
    // Both lower limits are tested before the upper ones, so 0 rows with 40000 columns is reported
    // as a missing row count.
    if (cols < 1) return showHeaderGivesNo(file, colsKey);
    if (rows < 1) return showHeaderGivesNo(file, rowsKey);
    const auto tooMany = [&](long long n, const char* what) {
        return refuse(kTitleError, file.string() + " has " + std::to_string(n) + " " + what +
                                       "; an image holds at most 32,767 rows and columns.");
    };
    if (cols > kMaxImageDimension) return tooMany(cols, "columns");
    if (rows > kMaxImageDimension) return tooMany(rows, "rows");
    return true;
}

bool acceptExtent(const fs::path& file, const ExtentValues& extent, const ExtentLabels& labels) {
    const ExtentFault fault = extentFault(extent);
    if (fault == ExtentFault::None) return true;
    if (fault == ExtentFault::ColsOutOfRange || fault == ExtentFault::RowsOutOfRange) {
        // Whole numbers by now; held within long long for the message.
        const auto count = [](double n) {
            // The clamp keeps a count on its side of the limits, so acceptSize still refuses it:
            // 40000 is shown as it is, 5e12 as 1000000000, and -7 becomes -1, which is below 1.
            return static_cast<long long>(std::clamp(n, -1.0, 1e9));
        };
        return acceptSize(file, count(extent.cols), count(extent.rows), labels.cols.c_str(),
                          labels.rows.c_str());
    }
    return refuse(kTitleError, headerOfFileText(file) + extentFaultText(fault, extent, labels));
}

void ImageCells::allocate(std::size_t count) {
    // The new block is made before the old one is released, so if the allocation throws, the old
    // cells and size_ still belong together. The values are indeterminate until they are written.
    cells_.reset(new float[count]);
    size_ = count;
}

void ImageCells::clear() {
    cells_.reset();
    size_ = 0;
}

// On success cells holds rows × cols values and header describes them. The header is filled before
// the data file is opened, so after a false it may already be changed.
bool readImageCells(const fs::path& headerPath, ImageHeader& header, ImageCells& cells) {
    if (!readInputHeader(headerPath, header)) return false;
    const long long rows = header.rows, cols = header.cols;
    const fs::path data = dataPathOf(headerPath);
    detail::StripReader file({data}, rows, cols);
    if (!file.open()) return showFileNotRead();
    // The block must exist before the read, because the place callback hands out pointers into it.
    // Row r starts at cell r * cols, so strips of different rows never share a cell.
    cells.allocate(static_cast<std::size_t>(rows * cols));
    // Each strip reads its rows from its own place in the file straight
    // into the cells.
    file.place([&](long long row, std::size_t) { return cells.data() + row * cols; });
    // Asks for strips of about 2^18 cells or more: at 1000 columns that is 262 rows, and a row
    // wider than 2^18 cells counts as one.
    const long long minRows = std::max<long long>(1, (1 << 18) / std::max(1LL, cols));
    if (!file.read(0, rows, {}, minRows)) {
        // A read that stopped midway leaves cells that were never set, so none are handed back.
        cells.clear();
        return showFileNotRead();
    }
    return true;
}

bool writeImportedImage(const fs::path& outHeader, const std::vector<float>& cells, HeaderForm form,
                        const ImportExtent& extent) {
    float lo = 0.0f, hi = 0.0f;
    minMaxOf(cells.data(), cells.size(), lo, hi);
    return writeImportedImage(outHeader, cells, form, extent, lo, hi);
}

// Writes the cells as they lie in memory and puts lo and hi in the header unchecked against them,
// so the caller answers for the range.
bool writeImportedImage(const fs::path& outHeader, const std::vector<float>& cells, HeaderForm form,
                        const ImportExtent& extent, float lo, float hi) {
    const bool ok = detail::writeImagePair(
        outHeader,
        [&](std::ostream& out) {
            out.write(reinterpret_cast<const char*>(cells.data()),
                      static_cast<std::streamsize>(cells.size() * sizeof(float)));
        },
        [&] { return importHeaderText(form, lo, hi, extent); });
    if (!ok) return showWriteFailed(outHeader);
    return true;
}

long long importBlockRows(long long cols) {
    // Blocks of about 1 MiB: they stay in the cache between their fill,
    // their range and their write.
    return std::max<long long>(1, (1 << 18) / std::max<long long>(1, cols));
}

bool writeImportedRows(
    const fs::path& outHeader, HeaderForm form, const ImportExtent& extent,
    const std::function<bool(long long first, long long end, float* cells)>& fillRows) {
    const long long rows = extent.rows, cols = extent.cols;
    // A small image gets a block of its own height only. The lower limits of 1 keep the block size
    // positive when the extent has no rows or columns.
    const long long blockRows = std::min(std::max(rows, 1LL), importBlockRows(cols));
    const std::unique_ptr<float[]> block(
        new float[static_cast<std::size_t>(blockRows * std::max(cols, 1LL))]);
    // Shared by the two callbacks below: the data callback fills it, the header callback reads it.
    RangeScan range;
    bool fillFailed = false;
    const bool ok = detail::writeImagePair(
        outHeader,
        [&](std::ostream& out) {
            // The test of out ends the loop after a failed write, so no further rows are made for
            // a file that cannot be kept.
            for (long long first = 0; first < rows && out; first += blockRows) {
                // The last block may be shorter: 600 rows in blocks of 262 end with rows 524 to
                // 599.
                const long long end = std::min(rows, first + blockRows);
                if (!fillRows(first, end, block.get())) {
                    // Nothing of a file that could not be read is kept.
                    fillFailed = true;
                    out.setstate(std::ios::badbit);
                    return;
                }
                const auto n = static_cast<std::size_t>((end - first) * cols);
                // Has to come before the next fill, which overwrites the block.
                range.take(block.get(), n);
                out.write(reinterpret_cast<const char*>(block.get()),
                          static_cast<std::streamsize>(n * sizeof(float)));
                for (long long r = first; r < end; ++r) rowProgress(r + 1, rows);
            }
        },
        [&] {
            // The range is complete only when all the rows have passed, so this must run after the
            // data callback.
            float lo = 0.0f, hi = 0.0f;
            range.result(lo, hi);
            return importHeaderText(form, lo, hi, extent);
        });
    // Tested before ok, because the bad bit set for a failed fill makes the write fail as well,
    // and the user would be told of the wrong file.
    if (fillFailed) return showFileNotRead();
    if (!ok) return showWriteFailed(outHeader);
    return true;
}

namespace {

// The cells a read of `total` values keeps: all of them, unless the text
// left to read (`firstLine`, which the reader has given already, and
// `file` from byte `offset` on) is too short to hold `total` values, each
// at least one character and all but the last followed by a separator.
// Such a file is refused by its count of values, which the read still
// makes, so no grid of the header's size is made for it.
std::size_t cellsToKeep(const fs::path& file, unsigned long long offset,
                        const std::string* firstLine, std::size_t total) {
    std::error_code ec;
    const unsigned long long size = fs::file_size(file, ec);
    if (ec) return total;  // the read finds the fault
    // The most values the rest can hold, a separator counted for each but the last: the 7 bytes "1
    // 2 3 4" give (7 + 1) / 2 = 4. The first line lies before offset, so it is added on its own.
    unsigned long long most = size > offset ? (size - offset + 1) / 2 : 0;
    if (firstLine) most += (firstLine->size() + 1) / 2;
    return total <= most ? total : 0;
}

}  // namespace

// Needs cols and rows of at least 1, as acceptSize ensures, since the progress divides by cols.
// After a false, cells may hold part of the grid.
bool readGridValues(LineReader& reader, const std::string* firstLine, const fs::path& file,
                    long long cols, long long rows, std::vector<float>& cells,
                    const CellTextRules* rules) {
    if (lineByLineText())
        return readGridValuesByLine(reader, firstLine, file, cols, rows, cells, rules);
    const std::size_t total = static_cast<std::size_t>(cols * rows);
    const std::size_t kept = cellsToKeep(file, reader.offset(), firstLine, total);
    cells.assign(kept, 0.0f);
    // The line that ended the header is read as the line reader gave it;
    // the rest of the file in blocks from where the reader stopped.
    std::size_t first = 0;
    if (firstLine) {
        ValueCollector values(cells.data(), kept, rules);
        if (!values.addLine(*firstLine)) return showLineNotRead(reader.lineNumber(), file);
        // The block read goes on after the values of the header's last line, and its count is
        // compared with the whole total.
        first = values.count();
    }
    if (reader.failed()) return showFileNotRead();
    long long rowsDone = 0;
    // Offset, pending LF and line number are handed over together, so that the blocks begin where
    // the reader stopped and a bad token is reported with its line in the whole file.
    const GridTextScan scan =
        readGridText(file, reader.offset(), reader.lfPending(), reader.lineNumber() + 1,
                     cells.data(), kept, first, rules, [&](std::size_t done) {
                         // Held at total so that surplus values don't push the progress past the
                         // last row: with 3 rows of 4, 9 values give 2 rows and 15 give 3.
                         const long long now = static_cast<long long>(std::min(done, total)) / cols;
                         if (now != rowsDone) {
                             rowsDone = now;
                             rowProgress(rowsDone, rows);
                         }
                     });
    // A bad token or a failed read comes first, since either can leave the count short and the
    // count message would then hide the cause.
    if (scan.badLine != 0) return showLineNotRead(scan.badLine, file);
    if (scan.readFailed) return showFileNotRead();
    if (scan.count != total) return showValueCount(file, scan.count, rows, cols);
    // All the values, from a file that was too short for them when the read
    // began: it grew while it was read.
    if (kept != total) return showFileNotRead();
    return true;
}

bool readGridValuesByLine(LineReader& reader, const std::string* firstLine, const fs::path& file,
                          long long cols, long long rows, std::vector<float>& cells,
                          const CellTextRules* rules) {
    const std::size_t total = static_cast<std::size_t>(cols * rows);
    const std::size_t kept = cellsToKeep(file, reader.offset(), firstLine, total);
    cells.assign(kept, 0.0f);
    ValueCollector values(cells.data(), kept, rules);
    long long rowsDone = 0;
    // Reports the reader's current line, so firstLine must be the line the reader gave last and
    // has to be taken before next() is called.
    const auto take = [&](const std::string& line) {
        if (!values.addLine(line)) return showLineNotRead(reader.lineNumber(), file);
        const long long now = static_cast<long long>(std::min(values.count(), total)) / cols;
        if (now != rowsDone) {
            rowsDone = now;
            rowProgress(rowsDone, rows);
        }
        return true;
    };
    if (firstLine && !take(*firstLine)) return false;
    std::string line;
    while (reader.next(line))
        if (!take(line)) return false;
    // The loop also ends when reading fails; without this test a broken read would look like a
    // file with too few values.
    if (reader.failed()) return showFileNotRead();
    if (values.count() != total) return showValueCount(file, values.count(), rows, cols);
    // With kept at 0 the values were counted but not stored, so a matching count alone is not
    // enough.
    if (kept != total) return showFileNotRead();
    return true;
}

bool exportTextRows(
    const fs::path& inputHeader, const fs::path& outputFile,
    const std::function<bool(const ImageHeader&)>& accept,
    const std::function<std::string(const ImageHeader&)>& head,
    const std::function<void(std::string&, const ImageHeader&, int, const float*)>& appendRow) {
    if (!inputExists(inputHeader)) return false;
    return withMemoryGuard([&] {
        ImageHeader header;
        // The header is read by itself first, so that accept can refuse the image before memory is
        // taken for its cells; readImageCells then reads it again. An empty accept or head is
        // passed over, while appendRow must be set.
        if (!readInputHeader(inputHeader, header)) return false;
        if (accept && !accept(header)) return false;
        ImageCells cells;
        if (!readImageCells(inputHeader, header, cells)) return false;
        // Opened only once the input has been read, so a failed read starts no output file.
        TextFileOut out(outputFile);
        if (head) out.buffer() += head(header);
        const std::size_t cols = static_cast<std::size_t>(header.cols);
        writeRowsInOrder(out, header.rows, [&](std::string& text, int r) {
            // Rows are counted from 0 here but handed to appendRow from 1; the cell pointer uses
            // the count from 0.
            appendRow(text, header, r + 1, cells.data() + static_cast<std::size_t>(r) * cols);
        });
        return out.commit();
    });
}

bool copyFileBytes(std::FILE* from, std::ostream& out, unsigned long long count) {
    std::vector<char> block(1 << 20);
    while (count > 0) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<unsigned long long>(count, block.size()));
        // The last request is cut to what is left, so a short read means the source ended early or
        // failed. Blocks already copied stay in out, and write errors are left in its state for
        // the caller to test.
        if (std::fread(block.data(), 1, n, from) != n) return false;
        out.write(block.data(), static_cast<std::streamsize>(n));
        count -= n;
    }
    return true;
}

void rowProgress(long long done, long long total) {
    // An empty total counts as finished, which also avoids the division by zero.
    float f = total > 0 ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total))
                        : 1.0f;
    updateProgress(f);
}

TextFileOut::TextFileOut(const fs::path& target) : file_(target) {
    // The room above the flush size lets a text run a little past it before flushIfLarge is called
    // without the buffer being moved.
    buffer_.reserve(kFlushSize + 4096);
}

void TextFileOut::flush() {
    if (!buffer_.empty() && file_.good())
        file_.stream().write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    // Cleared even when the file has failed, so that the buffer doesn't grow through the rest of
    // an export; the failure is reported at finish or commit.
    buffer_.clear();
}

void TextFileOut::write(std::string_view text) {
    // The buffer goes out first to keep the order; text then goes straight to the file without
    // being copied into it.
    flush();
    if (!text.empty() && file_.good())
        file_.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool TextFileOut::finish() {
    flush();
    if (!file_.finish()) return showWriteFailed(file_.target());
    return true;
}

bool TextFileOut::rename() {
    // Does not flush, so finish() must have come first; text still in the buffer would be left
    // out.
    if (!file_.commit()) return showWriteFailed(file_.target());
    return true;
}

bool TextFileOut::commit() {
    flush();
    if (!file_.commit()) return showWriteFailed(file_.target());
    return true;
}

}  // namespace kuv::io
