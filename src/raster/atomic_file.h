#pragma once
// Files the program rewrites are written under a temporary name in the
// target folder and renamed into place, so a failed write leaves the old
// file as it was. Scratch files get names that cannot meet a user's file
// and are removed on every exit path.
//
// The hidden scratch names made from a file name NAME are
// ".NAME.XXXXXX.tmp" (AtomicFile), ".NAME_XXXXXX.old" (a replaced file kept
// until the replacement stands, ReplacedFile) and ".NAME_XXXXXX.keep" (a run's
// copy of a file it may have to put back, RunOutputs), XXXXXX six lower-case
// hexadecimal digits. A run that is killed leaves them behind; the next
// write of NAME removes them (sweepScratchLeftovers), except the names this
// process still holds (ScratchHold).

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

// Marks a scratch file name as in use by this process while the object
// lives: sweepScratchLeftovers never removes a file of a held name. The name
// is held before its file is made.
class ScratchHold {
  public:
    ScratchHold() = default;
    explicit ScratchHold(std::filesystem::path name);
    ~ScratchHold() { release(); }
    ScratchHold(ScratchHold&& other) noexcept : name_(std::move(other.name_)) {
        other.name_.clear();
    }
    ScratchHold& operator=(ScratchHold&& other) noexcept;
    ScratchHold(const ScratchHold&) = delete;
    ScratchHold& operator=(const ScratchHold&) = delete;

    const std::filesystem::path& path() const { return name_; }
    bool empty() const { return name_.empty(); }
    // Lets the name go (its file has been removed or renamed away).
    void release();

  private:
    std::filesystem::path name_;
};

// Removes the hidden scratch files an earlier write of each target left (the
// patterns above, for the targets' own file names only), unless this process
// holds the name: one listing of the folder, which all the targets share.
// Nothing else is touched; failures are ignored.
void sweepScratchLeftovers(const std::vector<std::filesystem::path>& targets);

// What a scratch name adds to the file name it is made from: "." before it
// and ".XXXXXX.tmp" or "_XXXXXX.old" after it (kScratchNameExtra), or
// "_XXXXXX.keep" (kKeptNameExtra).
inline constexpr std::size_t kScratchNameExtra = 12;
inline constexpr std::size_t kKeptNameExtra = 13;

// True when a file name `extra` bytes longer than `target`'s fits the name
// limit of `target`'s folder (pathconf _PC_NAME_MAX; 255 where the folder
// does not tell), so that every scratch name made from it can be made.
bool scratchNamesFit(const std::filesystem::path& target, std::size_t extra = kScratchNameExtra);

class AtomicFile {
  public:
    // Opens a temporary file beside `target` for binary writing, after
    // removing the scratch files an earlier write of `target` left (unless
    // `sweep` is false: the caller has done it).
    explicit AtomicFile(std::filesystem::path target, bool sweep = true);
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
    ScratchHold hold_;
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
// the host's random generator. The search is bounded: it ends with an empty
// path when a candidate cannot be looked at (an error other than its
// absence, such as a name longer than the folder takes) or after 100 names
// that are all taken.
std::filesystem::path uniqueScratchName(const std::filesystem::path& folder,
                                        const std::string& base, const std::string& extension = "");
// The same name, held (ScratchHold) from before its file is made; empty
// when uniqueScratchName found none.
ScratchHold holdScratchName(const std::filesystem::path& folder, const std::string& base,
                            const std::string& extension = "");

// Puts the file at `from` in the place of the one at `to` (same folder),
// keeping the replaced file until the replacement is settled, so that `to`
// holds a whole file, the old one or the new, at every moment and a failure
// can put both back. The ways, each taken when the one before is not to be
// had (the steps ask pairStepGoesAhead):
// - the two names exchanged in one step (renameat2 RENAME_EXCHANGE), where
//   the caller allows it: the old file waits at `from`;
// - the old file kept by a hard link under the hidden name ".NAME_XXXXXX.old"
//   and the new one renamed over it (slower: ext4 starts writing the new
//   file out when a rename replaces a file);
// - where hard links are refused: the old file renamed to that hidden name
//   first, so `to` stands empty until the new one comes.
// With nothing at `to`, `from` is renamed there. A folder at `to` is never
// replaced. Every replacement ends in putBack() or drop().
class ReplacedFile {
  public:
    ReplacedFile() = default;
    ReplacedFile(ReplacedFile&&) = default;
    ReplacedFile& operator=(ReplacedFile&&) = default;

    // False, with nothing changed, when `to` is a folder or a step failed.
    // `exchange`: the names may be exchanged. A name a user sees, such as
    // the file manager's source, is moved without: it never shows the
    // replaced file.
    bool replace(const std::filesystem::path& from, const std::filesystem::path& to,
                 bool exchange = true);
    // Both files back where they were before replace().
    void putBack();
    // The replacement stands: the old file is removed.
    void drop();

  private:
    enum class Way { None, Fresh, Exchanged, Linked, Aside };
    std::filesystem::path from_, to_;
    ScratchHold kept_;
    Way way_ = Way::None;
};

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
