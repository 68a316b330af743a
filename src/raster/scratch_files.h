#pragma once
// Scratch files: the names the program gives the files it makes for a
// while beside the user's own, the holds that keep a name in use from
// being taken for a leftover, and the sweeps that remove what a killed run
// left behind.
//
// Hidden names are made from the file name NAME of the file a step is
// about, XXXXXX being six lower-case hexadecimal digits:
//   ".NAME.XXXXXX.tmp"   a file being written (AtomicFile)
//   ".NAME_XXXXXX.old"   a replaced file kept until its replacement stands
//                        (ReplacedFile), a header moved aside (HeadersAside)
//   ".NAME_XXXXXX.keep"  a run's copy of a file it may have to put back
//                        (RunOutputs)
//   ".NAME_XXXXXX.new"   the file manager's copy of a file, before it takes
//                        its place
//   ".NAME_XXXXXX.del"   a file the file manager is deleting
// Visible scratch names are stems BASE_XXXXXX ("tmpFill_3f9a1c.dep"), each
// with the hidden lock file ".BASE_XXXXXX.lock" while a run uses it
// (ScratchStem).
//
// A name in use is held: in this process by its name (ScratchHold,
// ScratchStem), and for every other process by a shared lock (flock) on its
// file, or for a stem on its lock file. A sweep removes a leftover only when
// nobody holds it: it takes the lock itself, exclusive and without waiting,
// and removes the name while the lock is its own; a file it cannot open or
// lock stays. A process that ends, killed or not, lets go of its locks. So
// what a killed run left is removed by the next write of the same file (its
// hidden names), the next run of the same tool in that folder (its stems)
// or the file manager's next operation there (".new", ".del" and ".old").
// A stem without its lock file is no run's: a user's file such as
// "tmpFill_abc123.dep" is never swept.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// A shared lock on a file, held while the object lives (the file's own
// open description, so hard links of the file share it).
class FileLock {
  public:
    FileLock() = default;
    // Locks the file at `path` as it is now; empty when it cannot be opened
    // or locked.
    static FileLock of(const std::filesystem::path& path);
    ~FileLock();
    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return fd_ >= 0; }
    // Closes the file, which lets the lock go.
    void release();

  private:
    friend class ScratchHold;
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// A scratch name in use. The name is held in this process while the object
// lives, from before its file is made; the file is locked for every other
// process once it is there (create(), or lockFileOf() before a hard link or
// a rename gives a file the name).
class ScratchHold {
  public:
    ScratchHold() = default;
    explicit ScratchHold(std::filesystem::path name);
    ~ScratchHold() { release(); }
    ScratchHold(ScratchHold&& other) noexcept;
    ScratchHold& operator=(ScratchHold&& other) noexcept;
    ScratchHold(const ScratchHold&) = delete;
    ScratchHold& operator=(const ScratchHold&) = delete;

    const std::filesystem::path& path() const { return name_; }
    bool empty() const { return name_.empty(); }
    // Makes an empty file of the name, which must not exist yet, with the
    // permissions `mode` (less the umask), and locks it. False, with errno
    // telling why, when it cannot: EEXIST when the name is taken (by a file,
    // or by another process's sweep that is removing it).
    bool create(mode_t mode = 0666);
    // Locks the file at `existing`, which takes this name next (by a hard
    // link or a rename), so that it is locked once it has the name. A file
    // that cannot be locked gets the name all the same.
    void lockFileOf(const std::filesystem::path& existing);
    // Lets the name and the lock go (the file has been removed or renamed
    // away, or is to stay).
    void release();

  private:
    std::filesystem::path name_;
    FileLock lock_;
};

// A name in `folder` made of `base`, a unique suffix and `extension`
// ("tmpCalc_0b41e2.txt") such that no file of that stem exists, with the
// extension, ".dep" or ".kuv", held from before its file is made. The
// suffix does not draw on the host's random generator. The search is
// bounded: it ends with an empty hold when a candidate cannot be looked at
// (an error other than its absence, such as a name longer than the folder
// takes) or after 100 names that are all taken.
ScratchHold holdScratchName(const std::filesystem::path& folder, const std::string& base,
                            const std::string& extension = "");

// The hidden name ".NAME.XXXXXX.tmp" beside `target` (NAME its file name),
// held; its file is made by create(), which fails when the name is taken.
ScratchHold holdTempName(const std::filesystem::path& target);

// Copies the file at `from` into a new file of `to`'s name (made with
// create(), with `from`'s permissions), in chunks that draw on the room a
// test leaves (seam::ScopedFreeRoom). A copy that cannot be finished is
// removed: false then, with nothing of it left.
bool copyToScratch(const std::filesystem::path& from, ScratchHold& to);

// A visible scratch name in use: a stem BASE_XXXXXX in `folder` that no
// file uses (with `extension`, ".dep", ".kuv" or none), whose lock file
// ".BASE_XXXXXX.lock" is made and locked before the name is handed out.
// Where the lock file cannot be made the name is handed out all the same,
// held in this process only, and no sweep takes it for a leftover. When
// the object ends, path() is removed, and its data file when it is a
// header, then the lock file.
class ScratchStem {
  public:
    ScratchStem() = default;
    // Empty when no name could be had (a candidate that cannot be looked
    // at, or 100 names all taken).
    ScratchStem(const std::filesystem::path& folder, const std::string& base,
                const std::string& extension);
    ~ScratchStem();
    ScratchStem(ScratchStem&& other) noexcept;
    ScratchStem& operator=(ScratchStem&& other) noexcept;
    ScratchStem(const ScratchStem&) = delete;
    ScratchStem& operator=(const ScratchStem&) = delete;

    // folder / (BASE_XXXXXX + extension)
    const std::filesystem::path& path() const { return path_; }
    bool empty() const { return path_.empty(); }

  private:
    void removeFiles();
    std::filesystem::path path_;
    ScratchHold names_;  // path(), held in this process
    ScratchHold lock_;   // the lock file
};

// Removes the hidden scratch files an earlier write of each target left
// (".tmp", ".old" and ".keep" of the targets' own file names) that nobody
// holds: one listing of the folder, which all the targets share.
void sweepScratchLeftovers(const std::vector<std::filesystem::path>& targets);

// Removes from `folder` the file manager's leftovers: every hidden
// ".NAME_XXXXXX.new", ".del" and ".old" that nobody holds.
void sweepFileManagerLeftovers(const std::filesystem::path& folder);

// Removes from `folder` the files of every stem BASE_XXXXXX of a base that
// `isBase` takes whose lock file is there and held by nobody: the stem with
// no extension, ".dep", ".kuv" or ".txt", the hidden scratch files of those
// names, then the lock file.
void sweepScratchStems(const std::filesystem::path& folder,
                       const std::function<bool(std::string_view base)>& isBase);

// What a scratch name adds to the file name it is made from: "." before it
// and ".XXXXXX.tmp" or "_XXXXXX.old" after it (kScratchNameExtra), or
// "_XXXXXX.keep" (kKeptNameExtra).
inline constexpr std::size_t kScratchNameExtra = 12;
inline constexpr std::size_t kKeptNameExtra = 13;

// True when a file name `extra` bytes longer than `target`'s fits the name
// limit of `target`'s folder (pathconf _PC_NAME_MAX; 255 where the folder
// does not tell), so that every scratch name made from it can be made.
bool scratchNamesFit(const std::filesystem::path& target, std::size_t extra = kScratchNameExtra);

}  // namespace kuv
