#pragma once
// The program's binary vector file (.vtr): a 40-byte header with the range
// of the feature values and the four edges, then records of a vertex count
// (stored as a single), a value and that many (x, y) pairs of singles,
// relative to the lower-left corner of the header's edges. Little-endian,
// no signature and no record count. Every tool that reads or writes vector
// data does so through the one reader and the one writer here.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/ring_value.h"

namespace kuv {

class AtomicFile;
struct ImageHeader;

inline constexpr std::size_t kVectorHeaderBytes = 40;

struct VectorFileHeader {
    float minValue = 0.0f;
    float maxValue = 0.0f;
    double north = 0.0;
    double south = 0.0;
    double east = 0.0;
    double west = 0.0;

    // The edges ordered: a file may hold east below west or north below
    // south, and vertices are relative to the smaller of each pair.
    double minX() const { return east < west ? east : west; }
    double maxX() const { return east < west ? west : east; }
    double minY() const { return north < south ? north : south; }
    double maxY() const { return north < south ? south : north; }
    // The upper end of the value scale a display uses: 0.001 above the
    // minimum when the range is a single value.
    float displayMaxValue() const { return maxValue == minValue ? maxValue + 0.001f : maxValue; }
};

struct VectorVertex {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const VectorVertex&) const = default;
};

// One feature: one vertex is a point, more a line or a ring.
struct VectorFeatureRecord {
    float value = 0.0f;
    std::vector<VectorVertex> vertices;
    std::size_t vertexCount() const { return vertices.size(); }
};

// Reads a vector file one record at a time.
class VectorFileReader {
  public:
    enum class Next { Record, End, Damaged };

    explicit VectorFileReader(const std::filesystem::path& path);
    ~VectorFileReader();
    VectorFileReader(const VectorFileReader&) = delete;
    VectorFileReader& operator=(const VectorFileReader&) = delete;

    // True when the file was opened (a regular file: openInputFile) and holds
    // its 40-byte header.
    bool isOpen() const { return file_ != nullptr; }
    const VectorFileHeader& header() const { return header_; }
    std::uint64_t fileSize() const { return size_; }

    // Reads the next record. A record is read only when its vertex count is
    // a finite whole number of at least 0 and its 8 + 8n bytes remain in
    // the file; at any other the reading stops with Damaged, and
    // damagedAt() gives the offset where that record starts. End once the
    // last record has been read.
    Next next(VectorFeatureRecord& record);
    std::uint64_t damagedAt() const { return damagedAt_; }

  private:
    bool readBytes(void* to, std::size_t count);

    std::FILE* file_ = nullptr;
    VectorFileHeader header_;
    std::uint64_t size_ = 0;
    std::uint64_t offset_ = 0;
    std::uint64_t damagedAt_ = 0;
    bool damaged_ = false;
    std::vector<unsigned char> buffer_;
    std::size_t bufPos_ = 0;
    std::size_t bufEnd_ = 0;
};

// The message of a damaged file: "The vector file <path> is damaged at byte
// <offset>." (exclamation, "An Error Has Occurred"); returns false.
bool showVectorFileDamaged(const std::filesystem::path& path, std::uint64_t offset);
// "The vector file <path> could not be written." (exclamation, "An Error Has
// Occurred"); returns false.
bool showVectorFileNotWritten(const std::filesystem::path& path);
// Whether the folder a vector file is to be written in exists (a bare name
// is written in the current folder); "could not be written" when it does not.
bool vectorFolderExists(const std::filesystem::path& output);

// Writes a vector file under a temporary name beside the target, records
// through one buffer, and renames it into place when finished, so a failed
// or abandoned write leaves an existing file as it was.
class VectorFileWriter {
  public:
    enum class Range {
        // The header's range becomes the smallest and largest value written;
        // a file without records keeps the range the header was given.
        FromValues,
        // The header's range is kept as given.
        Fixed,
    };

    VectorFileWriter(std::filesystem::path target, const VectorFileHeader& header,
                     Range range = Range::FromValues);
    ~VectorFileWriter();
    VectorFileWriter(const VectorFileWriter&) = delete;
    VectorFileWriter& operator=(const VectorFileWriter&) = delete;

    // Changes the edges (and the given range) written at the end.
    void setHeader(const VectorFileHeader& header) { header_ = header; }
    const VectorFileHeader& header() const { return header_; }

    void write(float value, const VectorVertex* vertices, std::size_t count);
    void write(const VectorFeatureRecord& record) {
        write(record.value, record.vertices.data(), record.vertices.size());
    }
    // A record of one vertex.
    void writePoint(float value, float x, float y);

    // Writes the header with the final range and renames the file into
    // place. True when every byte was written and the rename succeeded.
    bool finish();
    // The number of records written so far.
    std::uint64_t recordCount() const { return records_; }

  private:
    void flush();
    void put(const void* bytes, std::size_t count);
    void track(float value);

    std::unique_ptr<AtomicFile> file_;
    VectorFileHeader header_;
    Range range_;
    float minSeen_ = 0.0f;
    float maxSeen_ = 0.0f;
    std::uint64_t records_ = 0;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool finished_ = false;
};

// The 40 header bytes of a vector file.
void encodeVectorHeader(const VectorFileHeader& header, unsigned char out[kVectorHeaderBytes]);

// The ending the raster-to-vector tools share: a vector file over the
// header's extent, into which trace writes its records and whose value range
// becomes the smallest and largest value trace returns (999999 and -999999
// until then). "Could not be written" when the file is not finished.
struct VectorValueRange {
    float min = kRingValue;
    float max = -kRingValue;
};
bool writeTracedVectorFile(const std::filesystem::path& output, const ImageHeader& header,
                           const std::function<VectorValueRange(VectorFileWriter&)>& trace);

}  // namespace kuv
