#pragma once
// Files the program rewrites are written under a temporary name in the
// target folder and renamed into place, so a failed write leaves the old
// file as it was. Scratch files get names that cannot meet a user's file
// and are removed on every exit path.

#include <filesystem>
#include <fstream>
#include <string>

namespace kuv {

class AtomicFile {
public:
    // Opens a temporary file beside `target` for binary writing.
    explicit AtomicFile(std::filesystem::path target);
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::ofstream& stream() { return out_; }
    // True while the temporary file is open and every write succeeded.
    bool good() const { return out_.is_open() && out_.good(); }
    // Flushes, closes and renames the temporary file onto the target.
    // Returns false (leaving the target as it was) when any step failed.
    bool commit();
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& tempPath() const { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::ofstream out_;
    bool committed_ = false;
};

// Writes the whole text to `target` atomically. Returns false on failure.
bool writeTextFileAtomically(const std::filesystem::path& target, const std::string& text);

// A name in `folder` that begins with `base` and names no existing file:
// base itself followed by a unique suffix ("tmpFill_3f9a1c").
std::filesystem::path uniqueScratchName(const std::filesystem::path& folder, const std::string& base);

// Removes an image pair (header and data file) when it goes out of scope.
class ScratchImage {
public:
    explicit ScratchImage(std::filesystem::path headerPath) : header_(std::move(headerPath)) {}
    ~ScratchImage();
    ScratchImage(const ScratchImage&) = delete;
    ScratchImage& operator=(const ScratchImage&) = delete;
    const std::filesystem::path& header() const { return header_; }

private:
    std::filesystem::path header_;
};

}  // namespace kuv
