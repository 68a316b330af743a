#pragma once
// Files the program rewrites are written under a temporary name in the
// target folder and renamed into place, so a failed write leaves the old
// file as it was (AtomicFile); a new file takes the place of an old one in
// steps that keep a whole file at the name at every moment (ReplacedFile).
// Their scratch names and the sweeps of what a killed write left are in
// scratch_files.h.

#include <filesystem>
#include <fstream>
#include <string>

#include "raster/scratch_files.h"

namespace kuv {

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

// Puts the file at `from` in the place of the one at `to` (same folder),
// keeping the replaced file until the replacement is settled, so that `to`
// holds a whole file, the old one or the new, at every moment and a failure
// can put both back. The ways, each taken when the one before is not to be
// had (the steps ask fileStepGoesAhead, file_steps.h):
// - the two names exchanged in one step (renameat2 RENAME_EXCHANGE), where
//   the caller allows it: the old file waits at `from`;
// - the old file kept by a hard link under the hidden name ".NAME_XXXXXX.old"
//   and the new one renamed over it (slower: ext4 starts writing the new
//   file out when a rename replaces a file);
// - where hard links are refused: the old file renamed to that hidden name
//   first, so `to` stands empty until the new one comes.
// With nothing at `to`, `from` is renamed there. A folder at `to` is never
// replaced. The old file is locked until the replacement ends, so that no
// sweep of another process takes it for a leftover while it waits. Every
// replacement ends in putBack() or drop().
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
    FileLock old_;      // the replaced file, wherever it waits
    ScratchHold kept_;  // its hidden name, when linked or moved aside
    Way way_ = Way::None;
};

}  // namespace kuv
