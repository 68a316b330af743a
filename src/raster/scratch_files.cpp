#include "raster/scratch_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/write_faults.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// Suffixes come from a generator of their own, so that scratch names never
// disturb the host's seeded random sequence.
std::string uniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = [] {
        std::random_device rd;
        return rd() ^ static_cast<unsigned>(::getpid());
    }();
    std::mt19937 gen(seed + 0x9e3779b9u * ++counter);
    static const char* hex = "0123456789abcdef";
    std::string s(6, '0');
    unsigned v = gen();
    for (char& c : s) {
        c = hex[v & 15u];
        v >>= 4;
    }
    return s;
}

// The file names of the scratch files this process holds (ScratchHold).
struct HeldNames {
    std::mutex mutex;
    std::unordered_multiset<std::string> names;
};

HeldNames& heldNames() {
    static HeldNames held;
    return held;
}

bool isHeld(const std::string& name) {
    HeldNames& held = heldNames();
    const std::lock_guard<std::mutex> lock(held.mutex);
    return held.names.count(name) > 0;
}

bool sixHexDigits(std::string_view s) {
    if (s.size() != 6) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// True when `entry` is ".NAME" + "_XXXXXX" + one of `endings` for some
// NAME of at least one character; `name`, when not empty, is that NAME.
bool isAsideName(std::string_view entry, std::initializer_list<std::string_view> endings,
                 std::string_view name = {}) {
    if (entry.size() < 2 || entry[0] != '.') return false;
    for (const std::string_view ending : endings) {
        const std::size_t tail = 7 + ending.size();  // "_XXXXXX" and the ending
        if (entry.size() < 2 + tail || !entry.ends_with(ending)) continue;
        const std::string_view rest = entry.substr(entry.size() - tail);
        if (rest[0] != '_' || !sixHexDigits(rest.substr(1, 6))) continue;
        const std::string_view own = entry.substr(1, entry.size() - 1 - tail);
        if (name.empty() || own == name) return true;
    }
    return false;
}

// True when `entry` is one of the hidden names a write of the file name
// `name` makes: ".NAME.XXXXXX.tmp", ".NAME_XXXXXX.old" or ".NAME_XXXXXX.keep".
bool isScratchNameOf(std::string_view entry, std::string_view name) {
    if (isAsideName(entry, {".old", ".keep"}, name)) return true;
    if (entry.size() != name.size() + kScratchNameExtra || entry[0] != '.' ||
        entry.substr(1, name.size()) != name)
        return false;
    const std::string_view rest = entry.substr(1 + name.size());
    return rest[0] == '.' && sixHexDigits(rest.substr(1, 6)) && rest.substr(7) == ".tmp";
}

enum class Look { Absent, Present, Unknown };

Look lookAt(const fs::path& p) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(p, ec).type();
    if (type == fs::file_type::not_found) return Look::Absent;
    return type == fs::file_type::none ? Look::Unknown : Look::Present;
}

// A name in `folder` of `base`, a unique suffix and `extension` whose stem
// no file uses, with the extension, ".dep" or ".kuv"; empty when a
// candidate cannot be looked at or 100 are all taken.
fs::path uniqueScratchName(const fs::path& folder, const std::string& base,
                           const std::string& extension) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string stem = base + "_" + uniqueSuffix();
        bool taken = false;
        for (const fs::path& p : {folder / stem, folder / (stem + extension),
                                  folder / (stem + ".dep"), folder / (stem + ".kuv")}) {
            const Look look = lookAt(p);
            if (look == Look::Unknown) return {};
            if (look == Look::Present) {
                taken = true;
                break;
            }
        }
        if (!taken) return folder / (stem + extension);
    }
    return {};
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when `fd` is the file at `path` now (not removed or replaced since
// it was opened).
bool isAt(int fd, const fs::path& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(open, named);
}

// Opens a file to lock it, without following a link or waiting on a pipe.
int openToLock(const fs::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// A shared lock on `fd`. A sweep holds its exclusive lock only while it
// removes a name, so a lock it holds is waited for a little: up to about
// 10 ms, after which errno is EWOULDBLOCK.
bool lockShared(int fd) {
    for (int tries = 0; tries < 50;) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return false;
        ++tries;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    errno = EWOULDBLOCK;
    return false;
}

// Removes the scratch file at `path` unless somebody holds it: this
// process by its name, another by a lock on its file. The exclusive lock is
// taken without waiting and the name removed while it is held, so a file
// that another process locks once it is made is never removed after it has
// the lock.
void removeLeftover(const fs::path& path) {
    if (isHeld(path.filename().string())) return;
    const int fd = openToLock(path);
    if (fd < 0) {
        // A link or a special file of a scratch name holds nobody's data;
        // unlink never removes a folder.
        if (errno == ELOOP || errno == ENXIO) ::unlink(path.c_str());
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            if (!S_ISDIR(st.st_mode)) ::unlink(path.c_str());
        } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isAt(fd, path)) {
            ::unlink(path.c_str());
        }
    }
    ::close(fd);
}

// The names of a folder's entries, in one listing.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir((folder.empty() ? fs::path(".") : folder).c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

fs::path folderOf(const fs::path& target) {
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

// Copies `size` bytes from `in` to `out` (both at their starts), drawing on
// the room a test leaves (`taken` counts it); false on a failure or an
// early end of `in`.
bool copyBytes(int in, int out, off_t size, std::size_t& taken) {
    constexpr std::size_t kChunk = std::size_t{8} << 20;
    std::vector<char> buffer;  // for a file system that cannot send file to file
    bool send = true;
    off_t done = 0;
    while (done < size) {
        std::size_t allowed = detail::roomFor(
            static_cast<std::size_t>(std::min<off_t>(size - done, static_cast<off_t>(kChunk))));
        taken += allowed;
        if (allowed == 0) {
            errno = ENOSPC;
            return false;
        }
        while (allowed > 0) {
            ssize_t got = 0;
            if (send) {
                got = ::sendfile(out, in, nullptr, allowed);
                if (got < 0 && (errno == EINVAL || errno == ENOSYS)) {
                    send = false;
                    continue;
                }
            } else {
                buffer.resize(std::min<std::size_t>(allowed, std::size_t{1} << 20));
                got = ::read(in, buffer.data(), std::min(allowed, buffer.size()));
                for (ssize_t written = 0; got > 0 && written < got;) {
                    const ssize_t w = ::write(out, buffer.data() + written,
                                              static_cast<std::size_t>(got - written));
                    if (w < 0 && errno == EINTR) continue;
                    if (w <= 0) return false;
                    written += w;
                }
            }
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            allowed -= static_cast<std::size_t>(got);
            done += got;
        }
    }
    return true;
}

}  // namespace

FileLock FileLock::of(const fs::path& path) {
    const int fd = openToLock(path);
    if (fd < 0) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !lockShared(fd) || !isAt(fd, path)) {
        ::close(fd);
        return {};
    }
    return FileLock(fd);
}

FileLock::~FileLock() {
    release();
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void FileLock::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

ScratchHold::ScratchHold(fs::path name) : name_(std::move(name)) {
    if (name_.empty()) return;
    HeldNames& held = heldNames();
    const std::lock_guard<std::mutex> lock(held.mutex);
    held.names.insert(name_.filename().string());
}

ScratchHold::ScratchHold(ScratchHold&& other) noexcept
    : name_(std::move(other.name_)), lock_(std::move(other.lock_)) {
    other.name_.clear();
}

ScratchHold& ScratchHold::operator=(ScratchHold&& other) noexcept {
    if (this != &other) {
        release();
        name_ = std::move(other.name_);
        lock_ = std::move(other.lock_);
        other.name_.clear();
    }
    return *this;
}

bool ScratchHold::create(mode_t mode) {
    lock_.release();
    const int fd = ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    if (!lockShared(fd)) {
        const bool sweeping = errno == EWOULDBLOCK;
        ::close(fd);
        if (!sweeping) return true;  // a file system without locks: the file stays unlocked
        errno = EEXIST;
        return false;
    }
    // Another process's sweep may have taken the new file for a leftover
    // before the lock: then the name is no longer this file's.
    if (!isAt(fd, name_)) {
        ::close(fd);
        errno = EEXIST;
        return false;
    }
    lock_ = FileLock(fd);
    return true;
}

void ScratchHold::lockFileOf(const fs::path& existing) {
    lock_ = FileLock::of(existing);
}

void ScratchHold::release() {
    lock_.release();
    if (name_.empty()) return;
    {
        HeldNames& held = heldNames();
        const std::lock_guard<std::mutex> lock(held.mutex);
        const auto it = held.names.find(name_.filename().string());
        if (it != held.names.end()) held.names.erase(it);
    }
    name_.clear();
}

ScratchHold holdScratchName(const fs::path& folder, const std::string& base,
                            const std::string& extension) {
    return ScratchHold(uniqueScratchName(folder, base, extension));
}

ScratchHold holdTempName(const fs::path& target) {
    return ScratchHold(target.parent_path() /
                       ("." + target.filename().string() + "." + uniqueSuffix() + ".tmp"));
}

bool copyToScratch(const fs::path& from, ScratchHold& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || to.empty() || !to.create(0600)) {
        ::close(in);
        return false;
    }
    const int out = ::open(to.path().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = out >= 0;
    std::size_t taken = 0;
    if (ok) {
        ::fchmod(out, st.st_mode & 07777);  // a file system without permissions keeps its own
        ok = copyBytes(in, out, st.st_size, taken);
        if (::close(out) != 0) ok = false;
    }
    ::close(in);
    if (!ok) {
        ::unlink(to.path().c_str());
        to.release();
        detail::giveBackRoom(taken);
    }
    return ok;
}

ScratchStem::ScratchStem(const fs::path& folder, const std::string& base,
                         const std::string& extension) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string stem = base + "_" + uniqueSuffix();
        ScratchHold lock(folder / ("." + stem + ".lock"));
        const bool locked = lock.create();
        if (!locked && errno == EEXIST) continue;
        // Where no lock file can be made the name is handed out all the same.
        if (!locked) lock.release();
        const auto removeLock = [&] {
            if (!lock.empty()) ::unlink(lock.path().c_str());
        };
        bool taken = false;
        for (const fs::path& p : {folder / stem, folder / (stem + extension),
                                  folder / (stem + ".dep"), folder / (stem + ".kuv")}) {
            const Look look = lookAt(p);
            if (look == Look::Unknown) {
                removeLock();
                return;
            }
            taken = taken || look == Look::Present;
        }
        if (taken) {
            removeLock();
            continue;
        }
        path_ = folder / (stem + extension);
        names_ = ScratchHold(path_);
        lock_ = std::move(lock);
        return;
    }
}

ScratchStem::ScratchStem(ScratchStem&& other) noexcept
    : path_(std::move(other.path_)),
      names_(std::move(other.names_)),
      lock_(std::move(other.lock_)) {
    other.path_.clear();
}

ScratchStem& ScratchStem::operator=(ScratchStem&& other) noexcept {
    if (this != &other) {
        removeFiles();
        path_ = std::move(other.path_);
        names_ = std::move(other.names_);
        lock_ = std::move(other.lock_);
        other.path_.clear();
    }
    return *this;
}

ScratchStem::~ScratchStem() {
    removeFiles();
}

void ScratchStem::removeFiles() {
    if (!path_.empty()) {
        std::error_code ec;
        fs::remove(path_, ec);
        if (hasExtension(path_, ".dep")) fs::remove(dataPathOf(path_), ec);
        if (!lock_.empty()) fs::remove(lock_.path(), ec);
    }
    lock_.release();
    names_.release();
    path_.clear();
}

void sweepScratchLeftovers(const std::vector<fs::path>& targets) {
    if (targets.empty()) return;
    std::vector<std::string> names;
    for (const fs::path& target : targets)
        if (!target.filename().empty()) names.push_back(target.filename().native());
    const fs::path folder = folderOf(targets.front());
    for (const std::string& entry : listing(folder))
        if (std::any_of(names.begin(), names.end(),
                        [&](const std::string& name) { return isScratchNameOf(entry, name); }))
            removeLeftover(folder / entry);
}

void sweepFileManagerLeftovers(const fs::path& folder) {
    for (const std::string& entry : listing(folder))
        if (isAsideName(entry, {".new", ".del", ".old"})) removeLeftover(folder / entry);
}

void sweepScratchStems(const fs::path& folder,
                       const std::function<bool(std::string_view base)>& isBase) {
    const std::vector<std::string> entries = listing(folder);
    for (const std::string& entry : entries) {
        // ".BASE_XXXXXX.lock"
        const std::string_view e = entry;
        if (e.size() < 14 || e[0] != '.' || !e.ends_with(".lock")) continue;
        const std::string_view stem = e.substr(1, e.size() - 6);
        const std::string_view base = stem.substr(0, stem.size() - 7);
        if (base.empty() || stem[stem.size() - 7] != '_' ||
            !sixHexDigits(stem.substr(stem.size() - 6)) || !isBase(base) || isHeld(entry))
            continue;
        const fs::path lockPath = folder / entry;
        const int fd = openToLock(lockPath);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && isAt(fd, lockPath)) {
            // The run that used the stem is gone: its files go, the lock last.
            const std::string own(stem);
            const std::string names[] = {own, own + ".dep", own + ".kuv", own + ".txt"};
            for (const std::string& other : entries)
                for (const std::string& name : names)
                    if (other == name || isScratchNameOf(other, name)) {
                        ::unlink((folder / other).c_str());
                        break;
                    }
            ::unlink(lockPath.c_str());
        }
        ::close(fd);
    }
}

bool scratchNamesFit(const fs::path& target, std::size_t extra) {
    long limit = ::pathconf(folderOf(target).c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    return target.filename().native().size() + extra <= static_cast<std::size_t>(limit);
}

}  // namespace kuv
