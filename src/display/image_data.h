#pragma once
// Read-only access to an image's data file (rows × cols little-endian
// 32-bit floats, north row first) and to a hillshade cache (one byte per
// cell in the same order), reading only the rows a view needs.

#include <cstdint>
#include <filesystem>

namespace kuv {

// Identity of an open file, to tell whether what was read is still current.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a file on disk; size -1 when it cannot be read.
FileStamp stampOf(const std::filesystem::path& path);

// A file of cells of `cellBytes` bytes each (4 for data, 1 for a cache),
// opened read-only. The file must hold at least rows × cols cells
// (`exactSize`: exactly that many).
class CellFile {
  public:
    CellFile() = default;
    ~CellFile();
    CellFile(const CellFile&) = delete;
    CellFile& operator=(const CellFile&) = delete;

    // False when the file is missing, unreadable or too short.
    bool open(const std::filesystem::path& path, int cols, int rows, int cellBytes, bool exactSize);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const FileStamp& stamp() const { return stamp_; }

    // Reads `count` cells of row r from column c0 on into `out`, one read.
    bool readSpan(int r, int c0, int count, void* out) const;
    // Reads the whole file's rows × cols cells into `out`.
    bool readAll(void* out) const;

  private:
    int fd_ = -1;
    int cols_ = 0;
    int rows_ = 0;
    int cellBytes_ = 4;
    FileStamp stamp_;
};

// The image data file: 4-byte cells, exactly rows × cols of them (a longer
// file is refused too: read with these rows and columns it would shear).
class ImageDataFile : public CellFile {
  public:
    bool open(const std::filesystem::path& dataPath, int cols, int rows) {
        return CellFile::open(dataPath, cols, rows, 4, true);
    }
    // Reads every step-th cell of the rows startRow, startRow + step, …
    // (sampledRows of them) from startCol on (sampledCols of them) into
    // `out` (sampledCols × sampledRows floats, row-major): one read per
    // needed row, of just the span the view covers.
    bool readSampled(int startCol, int startRow, int step, int sampledCols, int sampledRows,
                     float* out) const;
};

// The same sampled reading over a one-byte-per-cell file (a hillshade cache).
bool readSampledBytes(const CellFile& file, int startCol, int startRow, int step, int sampledCols,
                      int sampledRows, std::uint8_t* out);

}  // namespace kuv
