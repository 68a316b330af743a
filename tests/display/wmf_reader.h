/*
 * Loads the whole file, decodes the 18-byte header and cuts the rest into records up to the one
 * with function 0. Numbers are put together byte by byte, low byte first, so the host's byte order
 * does not matter. On a bad size or an early end the caller gets the records read so far, with
 * wellFormed still false.
 */
#pragma once
// Reads a metafile back into its header and records, for the tests.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace kuv::test {

struct WmfRecord {
    std::uint32_t sizeWords = 0;
    std::uint16_t function = 0;
    std::vector<std::uint8_t> params;
    // The index counts 16-bit words after the function number and is not checked against the
    // length of params.
    std::uint16_t u16(std::size_t i) const {
        return static_cast<std::uint16_t>(params[2 * i] | (params[2 * i + 1] << 8));
    }
    std::int16_t s16(std::size_t i) const { return static_cast<std::int16_t>(u16(i)); }
    std::uint32_t u32(std::size_t i) const {
        return u16(i) | (static_cast<std::uint32_t>(u16(i + 1)) << 16);
    }
};

struct Wmf {
    std::uint16_t type = 0, headerWords = 0, version = 0, objects = 0, members = 0;
    std::uint32_t sizeWords = 0, maxRecord = 0;
    std::size_t fileBytes = 0;
    std::vector<WmfRecord> records;
    bool wellFormed = false;
};

inline Wmf readWmf(const std::filesystem::path& path) {
    Wmf w;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    w.fileBytes = b.size();
    // Too short for a header: only fileBytes is set.
    if (b.size() < 18) return w;
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) {
        return u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    };
    w.type = u16(0);
    w.headerWords = u16(2);
    w.version = u16(4);
    w.sizeWords = u32(6);
    w.objects = u16(10);
    w.maxRecord = u32(12);
    w.members = u16(16);
    std::size_t at = 18;
    while (at + 6 <= b.size()) {
        WmfRecord r;
        r.sizeWords = u32(at);
        r.function = u16(at + 4);
        // The size is in words and includes its own six-byte head: 5 words are 10 bytes, 4 of them
        // parameters.
        const std::size_t bytes = 2 * static_cast<std::size_t>(r.sizeWords);
        // A size under three words could not even cover the head, and 0 would loop forever.
        if (bytes < 6 || at + bytes > b.size()) return w;
        r.params.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 6),
                        b.begin() + static_cast<std::ptrdiff_t>(at + bytes));
        at += bytes;
        const bool eof = r.function == 0;
        w.records.push_back(std::move(r));
        if (eof) {
            // Bytes after the end record make the file not well formed.
            w.wellFormed = at == b.size();
            return w;
        }
    }
    return w;
}

}  // namespace kuv::test
