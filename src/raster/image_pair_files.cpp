/*
 * Finds the headers that differ only in the letter case of their ending, and sets aside those that
 * read a given data file while a pair is replaced. The search tries each spelling on disk, then
 * keeps the regular files that dataPathOf maps to that data file. moveAside renames each hit to a
 * scratch name and records it in moved_, the list that restore and drop work through and empty.
 */
#include "raster/image_pair_files.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "raster/image_header.h"
#include "raster/image_names.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// Paths that differ in text match only if both exist and resolve to one file; a failed lookup
// counts as different.
bool sameEntry(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return a == b || (fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec));
}

}  // namespace

std::vector<fs::path> headersOfStem(const fs::path& header) {
    std::vector<fs::path> out;
    if (!hasExtension(header, ".dep")) return out;
    const std::string s = header.string();
    // Cuts the three letters but keeps the dot: "dem.DEP" gives "dem.".
    const std::string stem = s.substr(0, s.size() - 3);
    std::error_code ec;
    // Bit i of pattern puts letter i in upper case: 0 gives "dep", 5 (binary 101) gives "DeP".
    for (int pattern = 0; pattern < 8; ++pattern) {
        std::string name = stem;
        for (int i = 0; i < 3; ++i) {
            const char letter = "dep"[i];
            name += (pattern >> i & 1) ? static_cast<char>(letter - 'a' + 'A') : letter;
        }
        const fs::path candidate(name);
        // Looks at the link itself, so a dangling symbolic link still counts as present.
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found) continue;
        // A folder that ignores letter case shows one file under every case.
        if (std::any_of(out.begin(), out.end(),
                        [&](const fs::path& seen) { return sameEntry(seen, candidate); }))
            continue;
        out.push_back(candidate);
    }
    return out;
}

std::vector<fs::path> otherHeadersOfData(const fs::path& header, const fs::path& dataPath,
                                         const std::vector<fs::path>& except) {
    std::vector<fs::path> out;
    if (!hasExtension(dataPath, ".kuv")) return out;
    const std::string data = dataPath.string();
    const fs::path stemHeader(data.substr(0, data.size() - 3) + "dep");
    std::error_code ec;
    for (const fs::path& candidate : headersOfStem(stemHeader)) {
        // Links are followed here, so a dangling one from headersOfStem drops out.
        if (!fs::is_regular_file(candidate, ec) || sameEntry(candidate, header)) continue;
        if (std::any_of(except.begin(), except.end(),
                        [&](const fs::path& e) { return sameEntry(candidate, e); }))
            continue;
        if (dataPathOf(candidate) == dataPath) out.push_back(candidate);
    }
    return out;
}

bool HeadersAside::moveAside(const fs::path& header, const fs::path& dataPath,
                             const std::vector<fs::path>& except) {
    std::error_code ec;
    for (const fs::path& other : otherHeadersOfData(header, dataPath, except)) {
        ScratchHold aside =
            holdScratchName(other.parent_path(), "." + other.filename().string(), ".old");
        if (!aside.empty()) {
            aside.lockFileOf(other);
            fs::rename(other, aside.path(), ec);
        }
        // The header that failed is not in moved_ yet, so restore() renames back only completed
        // moves, those of an earlier call included.
        if (aside.empty() || ec) {
            restore();
            return false;
        }
        moved_.push_back({other, std::move(aside)});
    }
    return true;
}

void HeadersAside::restore() {
    std::error_code ignored;
    for (const Moved& m : moved_) fs::rename(m.aside.path(), m.header, ignored);
    moved_.clear();
}

// Emptying the list leaves the destructor's restore() nothing to rename back.
void HeadersAside::drop() {
    std::error_code ignored;
    for (const Moved& m : moved_) fs::remove(m.aside.path(), ignored);
    moved_.clear();
}

}  // namespace kuv
