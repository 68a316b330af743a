#pragma once
// Parsed vector layers kept in memory, by path, size and modification time,
// so that redrawing a window whose layers did not change reads no file.
// A layer costs 8 bytes a vertex and 8 a record.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vector/vector_file.h"

namespace kuv {

struct ParsedLayer {
    struct Record {
        float value = 0;
        std::uint32_t count = 0;  // vertices, taken in order from `vertices`
    };
    VectorFileHeader header;
    std::vector<VectorVertex> vertices;
    std::vector<Record> records;
    // The file is damaged at `damagedAt`; the records before it were kept.
    bool damaged = false;
    std::uint64_t damagedAt = 0;
};

// Reads a whole layer file; null when it cannot be opened or has no header.
std::unique_ptr<ParsedLayer> parseLayerFile(const std::filesystem::path& path);

class LayerCache {
  public:
    // The layer as its file now stands: from memory when its size and
    // modification time are those it was read with, else read again. Null
    // when the file cannot be opened.
    const ParsedLayer* get(const std::filesystem::path& path);
    // Forgets every layer not named in `paths`.
    void retain(const std::vector<std::string>& paths);
    // How many files were read, and the bytes the layers hold.
    std::size_t reads() const { return reads_; }
    std::size_t bytes() const;

  private:
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        std::unique_ptr<ParsedLayer> layer;
    };
    std::map<std::string, Entry> entries_;
    std::size_t reads_ = 0;
};

}  // namespace kuv
