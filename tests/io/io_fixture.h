#pragma once
// A working directory with a recording host for the import and export
// tests, and byte builders for the foreign files they read.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv::test {

inline std::string floatBytes(const std::vector<float>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

// Little-endian byte builder.
struct Bytes {
    std::string s;
    Bytes& u8(unsigned v) {
        s += static_cast<char>(v & 0xFF);
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Bytes& zeros(size_t n) {
        s.append(n, '\0');
        return *this;
    }
};

// A bitmap: `bits` 8 or 24 (others written as asked), rows given north
// first as pixel bytes (24-bit: b, g, r per pixel; 8-bit: indices), stored
// bottom-up unless `topDown`; `infoSize` 40 or more; palette entries of
// b, g, r, 0.
struct BitmapSpec {
    BitmapSpec(int w = 1, int h = 1, int b = 24, std::vector<std::vector<unsigned char>> r = {},
               std::vector<std::array<unsigned char, 3>> p = {}, std::uint32_t info = 40,
               std::uint32_t compressed = 0, bool down = false)
        : width(w),
          height(h),
          bits(b),
          rows(std::move(r)),
          palette(std::move(p)),
          infoSize(info),
          compression(compressed),
          topDown(down) {}
    int width = 1;
    int height = 1;
    int bits = 24;
    std::vector<std::vector<unsigned char>> rows;       // north first, unpadded
    std::vector<std::array<unsigned char, 3>> palette;  // b, g, r
    std::uint32_t infoSize = 40;
    std::uint32_t compression = 0;
    bool topDown = false;
};

inline std::string bitmapBytes(const BitmapSpec& b) {
    const size_t rowBytes = 4 * ((static_cast<size_t>(b.bits) * b.width + 31) / 32);
    const size_t paletteBytes = 4 * b.palette.size();
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + b.infoSize + paletteBytes);
    Bytes out;
    out.u8('B').u8('M').u32(static_cast<std::uint32_t>(offset + rowBytes * b.height)).u32(0);
    out.u32(offset);
    out.u32(b.infoSize).i32(b.width).i32(b.topDown ? -b.height : b.height).u16(1).u16(b.bits);
    out.u32(b.compression).u32(0).u32(2835).u32(2835);
    out.u32(static_cast<std::uint32_t>(b.palette.size())).u32(0);
    out.zeros(b.infoSize - 40);
    for (const auto& e : b.palette) out.u8(e[0]).u8(e[1]).u8(e[2]).u8(0);
    for (int k = 0; k < b.height; ++k) {
        const int r = b.topDown ? k : b.height - 1 - k;
        std::string row(b.rows[r].begin(), b.rows[r].end());
        row.resize(rowBytes, '\0');
        out.s += row;
    }
    return out.s;
}

class IOFiles : public ::testing::Test {
  protected:
    IOFiles() : scope_(host) { host.setWorkingDirectory(dir.path()); }

    std::filesystem::path p(const std::string& name) const { return dir / name; }
    // An image `name`.dep/.kuv with the given edges (values row by row, north first).
    void writeImage(const std::string& name, int cols, int rows, const std::vector<float>& values,
                    double north, double south, double east, double west) {
        float lo = values.empty() ? 0 : values[0], hi = lo;
        for (float v : values) lo = std::min(lo, v), hi = std::max(hi, v);
        writeHeaderFile(dir / (name + ".dep"), cols, rows, north, south, east, west, lo, hi);
        writeTextFile(dir / (name + ".kuv"), floatBytes(values));
    }
    void write(const std::string& name, const std::string& bytes) {
        writeTextFile(dir / name, bytes);
    }
    std::string bytes(const std::string& file) const { return readTextFile(dir / file); }
    // The first two lines of a header (its minimum and maximum), line ends kept.
    std::string rangeLines(const std::string& header) const {
        const std::string text = bytes(header);
        const size_t first = text.find('\n');
        const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
        return second == std::string::npos ? text : text.substr(0, second + 1);
    }
    bool exists(const std::string& file) const { return std::filesystem::exists(dir / file); }
    std::vector<float> cells(const std::string& header) const {
        std::string data = header.substr(0, header.size() - 3) + "kuv";
        return readDataFile(dir / data);
    }
    std::vector<std::string> texts() const { return host.messageTexts(); }
    // The names in the folder, sorted.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    RecordingHost host;

  private:
    ScopedHost scope_;
};

}  // namespace kuv::test
