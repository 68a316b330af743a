#pragma once
// Reading the cells of data files (rows × cols little-endian floats, north
// row first). preadAll reads bytes from a place in a file, again after an
// interruption and on after a short read. StripReader reads rows of one or
// more data files of one size in strips over the cores and hands each row
// to a callback on its strip's thread: a failed read stops the pass (the
// other strips stop before their next read) and the call returns false; the
// reader shows no message, so the caller says it once, on its own thread.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "raster/input_file.h"
#include "raster/seams.h"

namespace kuv::seam {

// The call preadAll makes for each read: ::pread unless a test put another
// in its place (ScopedReadCall), so that tests can interrupt, shorten and
// fail reads. The call is made from the strips' threads at once.
using ReadCall = std::function<ssize_t(int fd, void* into, std::size_t bytes, off_t at)>;
struct ReadCallSeam;
using ScopedReadCall = Scoped<ReadCallSeam, ReadCall>;

}  // namespace kuv::seam

namespace kuv::detail {

// Opens a data file read-only (it is never created) through openInputFile,
// so that a pipe or a folder in its place is refused without waiting; empty
// when it is missing, not a regular file or not exactly 4 × rows × cols
// bytes long (a longer file belongs to another size: read as this one it
// would shear).
FilePtr openDataFile(const std::filesystem::path& dataPath, long long rows, long long cols);

// Reads `bytes` bytes at byte offset `at` of `fd` into `into` with pread
// (again after an interruption, on after a short read until all are
// there); false on an error or an early end of the file.
bool preadAll(int fd, char* into, std::size_t bytes, long long at);

// The rows of a strip of about 4 MiB of rows of `cols` cells (at least
// one): the smallest strip worth a thread for a read that does little with
// each row.
long long rowsPerReadStrip(long long cols);

// Columns [first, end) of a row, counted from the first column the reader
// reads.
struct ColumnRun {
    long long first = 0;
    long long end = 0;
};

class StripReader {
  public:
    // Row `row` of the pass: values[k] holds the cols() cells read from the
    // k-th file, on the strip's thread; valid during the call only when it
    // is in a buffer of the reader's own.
    using Take = std::function<void(long long row, float* const* values)>;
    // As speed::forEachStripInOrder's afterRows.
    using AfterRows = std::function<bool(long long first, long long end)>;
    // Where row `row` of the k-th file is read to (cols() values), or nullptr
    // for a buffer of the strip's own.
    using Place = std::function<float*(long long row, std::size_t file)>;
    // The runs of a row's columns that are read (the others are left as
    // they are), or nullptr for all of them.
    using Runs = std::function<const std::vector<ColumnRun>*(long long row)>;

    // Opens the data files in turn as openDataFile does (a regular file of
    // exactly rows × cols floats) and stops at the first that cannot be.
    StripReader(const std::vector<std::filesystem::path>& dataPaths, long long rows,
                long long cols);
    StripReader(const StripReader&) = delete;
    StripReader& operator=(const StripReader&) = delete;

    // False when a file could not be opened (nothing is shown).
    bool open() const { return open_; }
    std::size_t files() const { return fds_.size(); }
    // The cells read of each row.
    long long cols() const { return cols_; }

    // Row i of a pass is row firstRow + i of the files, and of it the cols
    // cells from column firstCol on are read (by default every row whole).
    StripReader& window(long long firstRow, long long firstCol, long long cols);
    StripReader& place(Place place);
    StripReader& runs(Runs runs);

    // Reads rows [first, end) in strips of at least minRowsPerStrip rows
    // over the cores and calls take for each row once it is read, in row
    // order within a strip. Rows that lie one after another both in the
    // files and where they are read to are read a few hundred KiB at a time.
    // False when a read failed: the strips stop before their next read, and
    // the rows taken by then stay taken.
    bool read(long long first, long long end, const Take& take,
              long long minRowsPerStrip = 1) const;
    // The same over rows [0, rows) through speed::forEachStripInOrder: the
    // calling thread hands the rows read so far, in order from the first, to
    // afterRows, which may report them and stop the pass. After a failed
    // read afterRows is not called again. False when a read failed or
    // afterRows stopped the pass.
    bool readInOrder(long long rows, const Take& take, const AfterRows& afterRows) const;
    // Rows [first, end) on the calling thread alone, for work that is
    // already a strip of another loop.
    bool readHere(long long first, long long end, const Take& take) const;

  private:
    bool readStrip(long long first, long long end, const Take& take,
                   std::atomic<bool>& failed) const;

    std::vector<FilePtr> files_;
    std::vector<int> fds_;
    bool open_ = true;
    long long fileCols_ = 0;
    long long firstRow_ = 0;
    long long firstCol_ = 0;
    long long cols_ = 0;
    Place place_;
    Runs runs_;
};

}  // namespace kuv::detail
