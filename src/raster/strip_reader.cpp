/*
 * Reads a window of float rows from one or more files of the same shape by positioned reads, so
 * strips can share a descriptor without sharing a file offset. The constructor opens and checks
 * the files; window, place and runs then choose what is read and where it goes. The three read
 * methods all pass through readStrip, which fills a group of rows from every file before handing
 * them on row by row. The strips of one call share a failure flag, which stops the others at their
 * next group.
 */
#include "raster/strip_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "raster/row_blocks.h"
#include "raster/row_strips.h"

namespace kuv::detail {

namespace fs = std::filesystem;

namespace {

// The most bytes of whole rows of a file a strip reads in one call.
constexpr std::size_t kGroupBytes = std::size_t{256} << 10;

}  // namespace

bool preadAll(int fd, char* into, std::size_t bytes, long long at) {
    const seam::ReadCall* call = seam::ScopedReadCall::current();
    std::size_t done = 0;
    while (done < bytes) {
        const off_t from = static_cast<off_t>(at) + static_cast<off_t>(done);
        const ssize_t got = call ? (*call)(fd, into + done, bytes - done, from)
                                 : ::pread(fd, into + done, bytes - done, from);
        // An interrupted call moved no bytes, so it is simply repeated. A short read advances
        // `done` and asks for the rest, while 0 means the file ended early and counts as failure;
        // without that the loop would never end.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

FilePtr openDataFile(const fs::path& dataPath, long long rows, long long cols) {
    FilePtr file = openInputFile(dataPath);
    struct stat st {};
    // The size must match exactly at 4 bytes a cell: 10 rows of 20 columns need 800 bytes, and a
    // longer file is refused like a shorter one.
    if (!file || ::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<long long>(st.st_size) != 4LL * rows * cols)
        return nullptr;
    return file;
}

long long rowsPerReadStrip(long long cols) {
    const long long rowBytes = static_cast<long long>(sizeof(float)) * std::max(cols, 1LL);
    // 4 MiB of rows: 1000 columns make 4000 bytes a row and so 1048 rows. A row wider than that
    // still gives 1.
    return std::max(1LL, (4LL << 20) / rowBytes);
}

StripReader::StripReader(const std::vector<fs::path>& dataPaths, long long rows, long long cols)
    : fileCols_(std::max(cols, 0LL)), cols_(fileCols_) {
    for (const fs::path& path : dataPaths) {
        FilePtr file = openDataFile(path, rows, cols);
        if (!file) {
            // One file that does not open closes the whole reader: every read method then returns
            // false at once.
            open_ = false;
            return;
        }
        // The descriptor is borrowed from the FilePtr, so files_ must keep the file open as long
        // as fds_ is used.
        fds_.push_back(::fileno(file.get()));
        files_.push_back(std::move(file));
    }
}

StripReader& StripReader::window(long long firstRow, long long firstCol, long long cols) {
    firstRow_ = firstRow;
    firstCol_ = firstCol;
    cols_ = std::max(cols, 0LL);
    return *this;
}

StripReader& StripReader::place(Place place) {
    place_ = std::move(place);
    return *this;
}

StripReader& StripReader::runs(Runs runs) {
    runs_ = std::move(runs);
    return *this;
}

bool StripReader::readStrip(long long first, long long end, const Take& take,
                            std::atomic<bool>& failed) const {
    const std::size_t files = fds_.size();
    const auto n = static_cast<std::size_t>(cols_);
    const std::size_t rowBytes = n * sizeof(float);
    // Whole rows lie one after another in a file: a group of them that lie
    // one after another where they go too is read in one call.
    const bool wholeRows = !runs_ && firstCol_ == 0 && cols_ == fileCols_;
    // With 1000 columns a group is 65 rows (262144 / 4000). A narrower window or column runs leave
    // gaps between the rows in the file, so those go one row at a time.
    const long long most = wholeRows ? static_cast<long long>(std::max<std::size_t>(
                                           1, kGroupBytes / std::max<std::size_t>(rowBytes, 1)))
                                     : 1;
    const auto group = static_cast<std::size_t>(std::min(most, end - first));
    // The rows without a place of their own go to a buffer of the strip's:
    // `group` rows of each file, left unset (every cell is read before it is
    // taken).
    std::unique_ptr<float[]> own;
    // Rows of one file lie side by side in the strip's own buffer, which lets them pass the
    // adjacency test below and share a read.
    const auto placeOf = [&](long long row, std::size_t k, std::size_t i) {
        float* at = place_ ? place_(row, k) : nullptr;
        if (at) return at;
        if (!own) own = std::make_unique_for_overwrite<float[]>(files * group * n);
        return own.get() + (k * group + i) * n;
    };
    std::vector<float*> at(files * group);  // row i of the group of file k at at[k * group + i]
    std::vector<float*> values(files);
    for (long long top = first; top < end;) {
        if (failed.load(std::memory_order_relaxed)) return false;
        std::size_t count = 0;
        for (; count < group && top + static_cast<long long>(count) < end; ++count) {
            // The group grows only while the new row directly follows the previous one in memory
            // for every file. The first row always passes, so `top` moves on; a row that breaks
            // the group is placed again as the first of the next, so place_ can be asked twice for
            // it.
            bool follows = true;
            for (std::size_t k = 0; k < files; ++k) {
                float* p = placeOf(top + static_cast<long long>(count), k, count);
                at[k * group + count] = p;
                follows = follows && (count == 0 || p == at[k * group + count - 1] + n);
            }
            if (!follows) break;
        }
        const long long row = firstRow_ + top;
        for (std::size_t k = 0; k < files; ++k) {
            char* into = reinterpret_cast<char*>(at[k * group]);
            const long long from =
                (row * fileCols_ + firstCol_) * static_cast<long long>(sizeof(float));
            // The runs are asked for by the caller's row, not the file's row, and their columns
            // count from the window's first column. A null answer reads the full width; otherwise
            // cells outside the runs are not filled.
            const std::vector<ColumnRun>* some = runs_ ? runs_(top) : nullptr;
            bool read = true;
            if (!some) {
                read = preadAll(fds_[k], into, count * rowBytes, from);
            } else {
                for (const ColumnRun& run : *some)
                    read = read &&
                           preadAll(fds_[k], into + run.first * sizeof(float),
                                    static_cast<std::size_t>(run.end - run.first) * sizeof(float),
                                    from + run.first * static_cast<long long>(sizeof(float)));
            }
            if (!read) {
                failed.store(true, std::memory_order_relaxed);
                return false;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t k = 0; k < files; ++k) values[k] = at[k * group + i];
            if (take) take(top + static_cast<long long>(i), values.data());
        }
        top += static_cast<long long>(count);
    }
    return true;
}

bool StripReader::read(long long first, long long end, const Take& take,
                       long long minRowsPerStrip) const {
    if (!open_) return false;
    std::atomic<bool> failed{false};
    speed::forEachStrip(end - first, minRowsPerStrip, [&](long long a, long long b) {
        // Strips count from 0, so `first` shifts them back to the caller's rows. Some rows may
        // already have been taken when the read as a whole reports failure.
        readStrip(first + a, first + b, take, failed);
    });
    return !failed.load();
}

bool StripReader::readInOrder(long long rows, const Take& take, const AfterRows& afterRows) const {
    if (!open_) return false;
    std::atomic<bool> failed{false};
    const bool handedOn = speed::forEachStripInOrder(
        rows, [&](long long first, long long end) { readStrip(first, end, take, failed); },
        [&](long long first, long long end) {
            // Once a failure is seen, afterRows is not called for the strip, and the false result
            // is passed back in its place.
            return !failed.load(std::memory_order_relaxed) && afterRows(first, end);
        });
    return handedOn && !failed.load();
}

bool StripReader::readHere(long long first, long long end, const Take& take) const {
    if (!open_) return false;
    std::atomic<bool> failed{false};
    // An empty range succeeds here without reaching readStrip, where a negative row count would
    // turn into a huge unsigned group size.
    return first >= end || readStrip(first, end, take, failed);
}

}  // namespace kuv::detail
