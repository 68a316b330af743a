#include "raster/image_io.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/file_steps.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/image_pair_files.h"
#include "raster/image_pair_writer.h"
#include "raster/input_file.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"
#include "raster/run_outputs.h"
#include "raster/strip_reader.h"
#include "raster/write_faults.h"

namespace kuv {

namespace fs = std::filesystem;

// Data files hold little-endian floats; cells move between file and grid
// without conversion.
static_assert(std::endian::native == std::endian::little,
              "image data files are little-endian; add a byte swap for this platform");
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

namespace detail {

std::string headerText(std::string_view separator, const std::string& minText,
                       const std::string& maxText, const std::array<std::string, 6>& lines,
                       std::string_view dataType) {
    std::string s;
    s.reserve(256);
    s.append("min:").append(separator).append(minText).append("\r\n");
    s.append("max:").append(separator).append(maxText).append("\r\n");
    for (const auto& l : lines) s.append(l).append("\r\n");
    s.append("data type:\t").append(dataType).append("\r\n");
    return s;
}

namespace {

// Puts a finished pair in place over `header` and its data file `data`: the
// headers in another letter case that read `data` are moved aside, the new
// data file at `newData` takes the place of the old one (ReplacedFile: `data`
// holds a whole file, the old or the new, at every moment), then
// moveHeader() renames the new header over its own. A failed step puts back
// the pair that was there.
bool placePair(const fs::path& header, const fs::path& data, const fs::path& newData,
               const std::function<bool()>& moveHeader) {
    // A header in another letter case that reads this data file would be
    // left describing data it no longer has: it is replaced with the pair
    // (kept aside until the pair is in place, removed then; put back by
    // `claimants` on every way out before that).
    HeadersAside claimants;
    if (!claimants.moveAside(header, data)) return false;
    ReplacedFile replaced;
    if (!replaced.replace(newData, data)) return false;  // never a folder
    if (!fileStepGoesAhead(seam::FileStep::RenameHeader, header) || !moveHeader()) {
        replaced.putBack();
        return false;
    }
    replaced.drop();
    claimants.drop();
    return true;
}

// The pair's files share a folder: the longer name decides. While a run
// keeps what its writes replace, its ".keep" copies need room too.
bool scratchNamesFitPair(const fs::path& header, const fs::path& data) {
    return scratchNamesFit(
        header.filename().native().size() >= data.filename().native().size() ? header : data,
        runTakesOutputs() ? kKeptNameExtra : kScratchNameExtra);
}

}  // namespace

bool writeImagePair(const fs::path& outHeaderAsNamed,
                    const std::function<void(std::ostream&)>& writeData,
                    const std::function<std::string()>& makeHeader) {
    const fs::path outHeader = hasExtension(outHeaderAsNamed, ".dep")
                                   ? outputHeaderPath(outHeaderAsNamed)
                                   : outHeaderAsNamed;
    // A name without a stem would write the hidden pair ".dep" and ".kuv".
    if (!hasImageStem(outHeader)) return false;
    const fs::path dataPath = dataPathOf(outHeader);
    if (!scratchNamesFitPair(outHeader, dataPath)) return false;
    // What a killed write of the pair left goes first, in one look at the
    // folder (before the run keeps the files this write replaces: a kept
    // hard link locks the file that a killed run's link shares).
    sweepScratchLeftovers({dataPath, outHeader});
    // A run that cannot keep aside the files this write replaces refuses it.
    if (!detail::noteImageOutput(outHeader, dataPath)) return false;

    // Both files complete under temporary names before anything is replaced;
    // they are one output to a failing finish.
    const OneOutput pair;
    AtomicFile data(dataPath, false);
    if (!data.good()) return false;
    writeData(data.stream());
    if (!data.finish()) return false;
    AtomicFile head(outHeader, false);
    if (!head.good()) return false;
    const std::string header = makeHeader();
    head.stream().write(header.data(), static_cast<std::streamsize>(header.size()));
    if (!head.finish()) return false;

    // Once the pair is in place nothing is left under the data file's
    // temporary name (ReplacedFile::drop removes the old data an exchange
    // put there); after a put-back it holds the new data again, and `data`
    // removes it on its way out.
    return placePair(outHeader, dataPath, data.tempPath(), [&] { return head.commit(); });
}

bool renameImagePair(const fs::path& fromHeader, fs::path& toHeader) {
    toHeader = outputHeaderPath(toHeader);
    if (!hasImageStem(toHeader)) return false;
    const fs::path fromData = dataPathOf(fromHeader), toData = dataPathOf(toHeader);
    if (!scratchNamesFitPair(toHeader, toData)) return false;
    sweepScratchLeftovers({toData, toHeader});
    if (!noteImageOutput(toHeader, toData)) return false;
    return placePair(toHeader, toData, fromData, [&] {
        std::error_code ec;
        fs::rename(fromHeader, toHeader, ec);
        return !ec;
    });
}

void ensureHeaderExtension(fs::path& outHeader) {
    outHeader = outputHeaderPath(outHeader);
}

void reportTemplateFailure(const fs::path& templateHeader, const fs::path& outHeader) {
    host().message(MessageIcon::Exclamation, kTitleError,
                   "The header file " + templateHeader.string() +
                       " could not be read, so the image " + outHeader.string() +
                       " was not written.");
}

void reportWriteFailure(const fs::path& outHeader) {
    const std::string text = !hasImageStem(outHeader) ? noImageStemText(outHeader)
                             : !scratchNamesFitPair(outHeader, dataPathOf(outHeader))
                                 ? imageNameTooLongText(outHeader)
                                 : "The image " + outHeader.string() + " could not be written.";
    host().message(MessageIcon::Exclamation, kTitleError, text);
}

void reportReadFailure() {
    host().message(MessageIcon::None, kTitleError, kFileNotRead);
}

namespace {

constexpr std::size_t kWriteBlockBytes = std::size_t{1} << 20;

}  // namespace

RowBlockWriter::RowBlockWriter(std::ostream& out, std::size_t rowValues)
    : out_(out),
      rowValues_(rowValues),
      rowsPerBlock_(rowValues == 0 ? 1 : kWriteBlockBytes / (rowValues * sizeof(float))) {
    if (rowsPerBlock_ == 0) rowsPerBlock_ = 1;
    block_.resize(rowsPerBlock_ * rowValues_);
}

float* RowBlockWriter::nextRow() {
    if (used_ == rowsPerBlock_) flush();
    return block_.data() + (used_++) * rowValues_;
}

void RowBlockWriter::add(const float* row) {
    std::copy(row, row + rowValues_, nextRow());
}

void RowBlockWriter::flush() {
    if (used_ > 0 && out_)
        out_.write(reinterpret_cast<const char*>(block_.data()),
                   static_cast<std::streamsize>(used_ * rowValues_ * sizeof(float)));
    used_ = 0;
}

}  // namespace detail

bool dataFileFits(const fs::path& headerPath, long long rows, long long cols) {
    struct stat st {};
    const fs::path dataPath = dataPathOf(headerPath);
    return rows >= 0 && cols >= 0 && ::stat(dataPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<long long>(st.st_size) == 4LL * rows * cols;
}

bool readImage(const fs::path& headerPath, BorderedGrid& grid, int rowLo, int rowHi, int colLo,
               int colHi, int cols, float borderValue, double conversionFactor) {
    const int rows = rowHi - rowLo - 1;
    if (grid.empty() || grid.rowLo() != rowLo || grid.rowHi() != rowHi || grid.colLo() != colLo ||
        grid.colHi() != colHi || cols != colHi - colLo - 1 || cols < 0 || rows < 0) {
        // The grid does not match the image it is to receive.
        detail::reportReadFailure();
        return false;
    }

    detail::StripReader reader({dataPathOf(headerPath)}, rows, cols);
    if (!reader.open()) {
        detail::reportReadFailure();
        return false;
    }

    // Each file row goes straight into its grid row: no image-sized scratch.
    // Strips of rows of a few MiB are read on the cores, each row from its
    // own place in the file (the data file has exactly the image's bytes),
    // so that the copies from the page cache and the first touch of the
    // grid's pages go side by side.
    const bool scale = conversionFactor != 1.0;
    const auto n = static_cast<std::size_t>(cols);
    // Rows to be converted are read into the strip's own buffer, still in
    // the cache when they are converted into the grid, so each grid row is
    // written once.
    const auto gridRow = [&](long long i) {
        return grid.data() + grid.index(colLo + 1, rowLo + 1 + static_cast<int>(i));
    };
    if (!scale) reader.place([&](long long i, std::size_t) { return gridRow(i); });
    const bool read = reader.read(
        0, rows,
        [&](long long i, float* const* values) {
            if (!scale) return;
            const float* from = values[0];
            float* row = gridRow(i);
            for (std::size_t k = 0; k < n; ++k)
                row[k] = static_cast<float>(static_cast<double>(from[k]) * conversionFactor);
        },
        detail::rowsPerReadStrip(cols));
    if (!read) {
        detail::reportReadFailure();
        return false;
    }
    grid.setRing(borderValue);
    return true;
}

bool readImage(const fs::path& headerPath, BorderedGrid& grid, float borderValue,
               double conversionFactor) {
    return readImage(headerPath, grid, grid.rowLo(), grid.rowHi(), grid.colLo(), grid.colHi(),
                     grid.cols(), borderValue, conversionFactor);
}

void checkOutputName(fs::path& outHeader, std::string_view characters) {
    std::string name = outHeader.filename().string();
    bool changed = false;
    for (char ch : characters) {
        if (name.find(ch) == std::string::npos) continue;
        host().message(MessageIcon::Exclamation, kTitleWarning,
                       "Inappropriate character in file name. File name has been changed.");
        for (char& c : name)
            if (c == ch) c = '_';
        changed = true;
    }
    if (changed) outHeader.replace_filename(name);
}

namespace {

struct Range {
    float min = std::numeric_limits<float>::infinity();
    float max = -std::numeric_limits<float>::infinity();
    // Only finite cells count: NaN and infinite cells are skipped (v - v is
    // 0 for a finite v and NaN otherwise), so the header stays readable.
    // Eight independent lanes keep the loop from waiting on one comparison
    // chain (and let it vectorise); the lanes' results combine to the same
    // minimum and maximum.
    // A cell that is not finite is compared as +inf for the minimum and
    // -inf for the maximum, which never pass the strict comparisons: the
    // lanes' values are those of skipping it, and the loop has no branch
    // (four times faster than the test joined by &&).
    void take(const float* p, std::size_t n) {
        constexpr std::size_t kLanes = 8;
        constexpr float kInf = std::numeric_limits<float>::infinity();
        float lo[kLanes], hi[kLanes];
        for (std::size_t k = 0; k < kLanes; ++k) {
            lo[k] = min;
            hi[k] = max;
        }
        std::size_t i = 0;
        for (; i + kLanes <= n; i += kLanes)
            for (std::size_t k = 0; k < kLanes; ++k) {
                const float v = p[i + k];
                const bool finite = v - v == 0.0f;
                const float a = finite ? v : kInf;
                const float z = finite ? v : -kInf;
                lo[k] = a < lo[k] ? a : lo[k];
                hi[k] = z > hi[k] ? z : hi[k];
            }
        for (; i < n; ++i) {
            const float v = p[i];
            const bool finite = v - v == 0.0f;
            lo[0] = finite && v < lo[0] ? v : lo[0];
            hi[0] = finite && v > hi[0] ? v : hi[0];
        }
        for (std::size_t k = 0; k < kLanes; ++k) {
            if (lo[k] < min) min = lo[k];
            if (hi[k] > max) max = hi[k];
        }
    }
    // An empty block (or one without finite cells) gets the search's starting values.
    void finish() {
        if (min > max) {
            min = kRangeSearchStart;
            max = -kRangeSearchStart;
        }
    }
};

bool blockInside(const BorderedGrid& g, int firstRow, int lastRow, int firstCol, int lastCol) {
    if (firstRow > lastRow || firstCol > lastCol) return true;  // empty block
    return !g.empty() && firstRow >= g.rowLo() && lastRow <= g.rowHi() && firstCol >= g.colLo() &&
           lastCol <= g.colHi();
}

// What both block writers do before anything is written: the output name
// is checked and made to end in ".dep", the template's lines are taken (a
// template path is read before anything is replaced, as the output may be
// the template) and the block must lie inside the grid. Empty on a failure,
// which has been reported.
std::optional<HeaderLines> prepareBlockWrite(const HeaderTemplate& templ, fs::path& outHeader,
                                             const BorderedGrid& g, int firstRow, int lastRow,
                                             int firstCol, int lastCol) {
    checkOutputName(outHeader, kImageNameCharacters);
    detail::ensureHeaderExtension(outHeader);
    auto lines = readTemplate(templ, outHeader);
    if (!lines) return std::nullopt;
    if (!blockInside(g, firstRow, lastRow, firstCol, lastCol)) {
        detail::reportWriteFailure(outHeader);
        return std::nullopt;
    }
    return lines;
}

Range blockRange(const BorderedGrid& g, int firstRow, int lastRow, int firstCol, int lastCol) {
    Range range;
    if (firstCol <= lastCol) {
        const auto n = static_cast<std::size_t>(lastCol - firstCol + 1);
        for (int r = firstRow; r <= lastRow; ++r) range.take(g.data() + g.index(firstCol, r), n);
    }
    range.finish();
    return range;
}

}  // namespace

bool writeImage(const HeaderTemplate& templ, BorderedGrid&& grid, fs::path& outHeader, int firstRow,
                int lastRow, int firstCol, int lastCol, std::string_view dataType) {
    // The grid is the writer's now: released on every path out.
    struct Release {
        BorderedGrid& g;
        ~Release() { g.release(); }
    } release{grid};

    const auto lines =
        prepareBlockWrite(templ, outHeader, grid, firstRow, lastRow, firstCol, lastCol);
    if (!lines) return false;

    // The block's rows are written straight from the grid; each row's
    // minimum and maximum are taken while it is in the cache.
    Range range;
    const bool ok = detail::writeImagePair(
        outHeader,
        [&](std::ostream& out) {
            if (firstRow > lastRow || firstCol > lastCol) return;
            const auto n = static_cast<std::size_t>(lastCol - firstCol + 1);
            detail::RowBlockWriter blocks(out, n);
            for (int r = firstRow; r <= lastRow && blocks.good(); ++r) {
                const float* row = grid.data() + grid.index(firstCol, r);
                range.take(row, n);
                blocks.add(row);
            }
            blocks.flush();
        },
        [&] {
            range.finish();
            return detail::headerText("     ", formatHeaderSingle(range.min),
                                      formatHeaderSingle(range.max), *lines, dataType);
        });
    if (!ok) detail::reportWriteFailure(outHeader);
    return ok;
}

bool writeImageRows(const HeaderTemplate& templ, fs::path& outHeader, int rows, int cols,
                    const std::function<const float*(int row)>& rowAt, std::string_view dataType,
                    const std::function<void()>& alongside) {
    checkOutputName(outHeader, kImageNameCharacters);
    detail::ensureHeaderExtension(outHeader);
    const auto lines = readTemplate(templ, outHeader);
    if (!lines) return false;
    Range range;
    bool ok = false;
    bool stopped = false;
    const auto writePair = [&] {
        ok = detail::writeImagePair(
            outHeader,
            [&](std::ostream& out) {
                if (rows <= 0 || cols <= 0) return;
                const auto n = static_cast<std::size_t>(cols);
                detail::RowBlockWriter blocks(out, n);
                for (int r = 0; r < rows && blocks.good(); ++r) {
                    const float* row = rowAt(r);
                    if (!row) {
                        // The data file is left unfinished, so nothing is
                        // replaced.
                        stopped = true;
                        out.setstate(std::ios::badbit);
                        return;
                    }
                    range.take(row, n);
                    blocks.add(row);
                }
                blocks.flush();
            },
            [&] {
                range.finish();
                return detail::headerText("     ", formatHeaderSingle(range.min),
                                          formatHeaderSingle(range.max), *lines, dataType);
            });
    };
    if (!alongside) {
        writePair();
    } else {
        // The pair and the caller's work as two items over the threads (in
        // turn on one thread); neither calls the host.
        speed::forEachStrip(2, 1, [&](long long first, long long end) {
            for (long long item = first; item < end; ++item) {
                if (item == 0)
                    writePair();
                else
                    alongside();
            }
        });
    }
    if (!ok && !stopped) detail::reportWriteFailure(outHeader);
    return ok;
}

std::optional<HeaderLines> readTemplate(const HeaderTemplate& templ, const fs::path& outHeader) {
    auto lines = templ.lines();
    if (!lines) detail::reportTemplateFailure(templ.path(), outHeader);
    return lines;
}

bool writeImageWhole(const HeaderTemplate& templ, const BorderedGrid& array, fs::path& outHeader,
                     int firstRow, int lastRow, int firstCol, int lastCol,
                     std::string_view dataType) {
    const auto lines =
        prepareBlockWrite(templ, outHeader, array, firstRow, lastRow, firstCol, lastCol);
    if (!lines) return false;

    const Range range = blockRange(array, firstRow, lastRow, firstCol, lastCol);
    const bool ok = detail::writeImagePair(
        outHeader,
        [&](std::ostream& out) {
            out.write(reinterpret_cast<const char*>(array.data()),
                      static_cast<std::streamsize>(array.size() * sizeof(float)));
        },
        [&] {
            return detail::headerText("\t", formatHeaderSingle(range.min),
                                      formatHeaderSingle(range.max), *lines, dataType);
        });
    if (!ok) detail::reportWriteFailure(outHeader);
    return ok;
}

HeaderLines headerLines(double north, double south, double east, double west, int cols, int rows) {
    return {"north:\t" + formatDouble(north), "south:\t" + formatDouble(south),
            "east:\t" + formatDouble(east),   "west:\t" + formatDouble(west),
            "cols:\t" + std::to_string(cols), "rows:\t" + std::to_string(rows)};
}

bool writeImageWithExtent(fs::path& outHeader, const BorderedGrid& array, double north,
                          double south, double east, double west, std::string_view dataType) {
    checkOutputName(outHeader, kImageNameCharacters);
    detail::ensureHeaderExtension(outHeader);
    // An empty grid would pass the whole writer's block check.
    if (array.empty()) {
        detail::reportWriteFailure(outHeader);
        return false;
    }
    return writeImageWhole(headerLines(north, south, east, west, array.width(), array.height()),
                           array, outHeader, array.rowLo(), array.rowHi(), array.colLo(),
                           array.colHi(), dataType);
}

}  // namespace kuv
