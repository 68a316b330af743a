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
    // Flushes and closes the temporary file without renaming it; true when
    // every write reached it. Lets a caller finish several files before
    // renaming any of them.
    bool finish();
    // Finishes the temporary file (if not yet done) and renames it onto the
    // target. Returns false (leaving the target as it was) when any step failed.
    bool commit();
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& tempPath() const { return temp_; }

  private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::ofstream out_;
    bool committed_ = false;
    bool finished_ = false;
    bool finishedOk_ = false;
};

// Writes the whole text to `target` atomically. Returns false on failure.
bool writeTextFileAtomically(const std::filesystem::path& target, const std::string& text);

// A name in `folder` made of `base`, a unique suffix and `extension`
// ("tmpFill_3f9a1c", "tmpCalc_0b41e2.txt") such that no file of that stem
// exists, with the extension, ".dep" or ".kuv". The suffix does not draw on
// the host's random generator.
std::filesystem::path uniqueScratchName(const std::filesystem::path& folder,
                                        const std::string& base, const std::string& extension = "");

// Removes an image pair (header and the data file derived from it) when it
// goes out of scope, whatever path the code takes out of it.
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
