/*
 * Reads cells from row-major binary files through a POSIX descriptor. CellFile::open checks the
 * size against rows × cols once and keeps the shape, and the reads then turn row and column into a
 * byte offset. The sampled readers, for floats and for bytes, share one template built on
 * readSpan, so every read fails cleanly with false while no file is open.
 */
#include "display/image_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "raster/input_file.h"
#include "raster/strip_reader.h"

namespace kuv {

namespace {

// Device and inode reveal a file replaced by another of equal size. Seconds and nanoseconds are
// joined in one number (5 s and 20 ns give 5000000020), so changes within the same second can be
// told apart.
FileStamp stampFromStat(const struct stat& st) {
    FileStamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::int64_t>(st.st_size);
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

}  // namespace

FileStamp stampOf(const std::filesystem::path& path) {
    struct stat st {};
    // Two failed stamps compare equal, so test size < 0 before relying on ==.
    if (::stat(path.c_str(), &st) != 0) return FileStamp{};
    return stampFromStat(st);
}

CellFile::~CellFile() {
    close();
}

void CellFile::close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second close() harmless; the system may by then have given the old number to another
    // file.
    fd_ = -1;
}

bool CellFile::open(const std::filesystem::path& path, int cols, int rows, int cellBytes,
                    bool exactSize) {
    // Any earlier file is closed first, so a failed open leaves the object closed. The members are
    // set only after all checks have passed.
    close();
    if (cols <= 0 || rows <= 0) return false;
    int fd = openInputDescriptor(path);
    if (fd < 0) return false;
    struct stat st {};
    // Asks the open descriptor, not the path, so size and stamp belong to the very file that will
    // be read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    // The cast comes first because the product can pass 32 bits: 40000 × 40000 × 4 is 6.4 billion.
    std::int64_t need = static_cast<std::int64_t>(cols) * rows * cellBytes;
    if (st.st_size < need || (exactSize && st.st_size != need)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    cols_ = cols;
    rows_ = rows;
    cellBytes_ = cellBytes;
    stamp_ = stampFromStat(st);
    return true;
}

bool CellFile::readSpan(int r, int c0, int count, void* out) const {
    if (fd_ < 0 || r < 0 || r >= rows_ || c0 < 0 || count < 0 || c0 + count > cols_) return false;
    // Example: with 100 columns of 4-byte cells, row 2 from column 10 starts at (200 + 10) * 4 =
    // 840.
    std::int64_t offset = (static_cast<std::int64_t>(r) * cols_ + c0) * cellBytes_;
    return detail::preadAll(fd_, static_cast<char*>(out),
                            static_cast<std::size_t>(count) * cellBytes_, offset);
}

// `out` needs room for cols × rows × cellBytes bytes; anything beyond that in a longer file is
// left unread.
bool CellFile::readAll(void* out) const {
    if (fd_ < 0) return false;
    std::size_t total = static_cast<std::size_t>(cols_) * rows_ * cellBytes_;
    return detail::preadAll(fd_, static_cast<char*>(out), total, 0);
}

namespace {

// sizeof(T) must equal the cell size the file was opened with, since readSpan writes that many
// bytes per cell. On failure, rows already read stay in `out`.
template <class T>
bool sampled(const CellFile& f, int startCol, int startRow, int step, int sampledCols,
             int sampledRows, T* out) {
    if (step < 1 || sampledCols < 1 || sampledRows < 1) return false;
    const std::size_t w = static_cast<std::size_t>(sampledCols);
    // Without skipping, each row goes straight into `out` and needs no buffer.
    if (step == 1) {
        for (int j = 0; j < sampledRows; ++j)
            if (!f.readSpan(startRow + j, startCol, sampledCols, out + j * w)) return false;
        return true;
    }
    // The span of source columns the view covers, read once per needed row.
    const int span = (sampledCols - 1) * step + 1;
    // The span ends at the last wanted cell: 4 samples at step 3 need 10 cells (0, 3, 6, 9), not
    // 12, which could run past the right edge and make readSpan refuse.
    std::vector<T> row(static_cast<std::size_t>(span));
    for (int j = 0; j < sampledRows; ++j) {
        if (!f.readSpan(startRow + j * step, startCol, span, row.data())) return false;
        T* o = out + static_cast<std::size_t>(j) * w;
        for (int i = 0; i < sampledCols; ++i) o[i] = row[static_cast<std::size_t>(i) * step];
    }
    return true;
}

}  // namespace

bool ImageDataFile::readSampled(int startCol, int startRow, int step, int sampledCols,
                                int sampledRows, float* out) const {
    return sampled(*this, startCol, startRow, step, sampledCols, sampledRows, out);
}

// `file` must have been opened with cellBytes 1.
bool readSampledBytes(const CellFile& file, int startCol, int startRow, int step, int sampledCols,
                      int sampledRows, std::uint8_t* out) {
    return sampled(file, startCol, startRow, step, sampledCols, sampledRows, out);
}

}  // namespace kuv
