#include "raster/run_outputs.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "raster/file_steps.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/image_pair_files.h"
#include "raster/image_pair_writer.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// The runs that live, the one made last first (each points to the one
// made before it), and one lock for them all: writers register from any
// thread, and a run's files are few.
std::recursive_mutex& runsMutex() {
    static std::recursive_mutex m;
    return m;
}
RunOutputs* latest = nullptr;

// True when a file can be put at `target`: it is not a folder, and its
// folder takes a new file (a temporary one is made there and removed). An
// earlier write's leftovers are left to the write itself to sweep.
bool canWrite(const fs::path& target) {
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() == fs::file_type::directory) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        ScratchHold probe = holdTempName(target);
        if (probe.create()) {
            ::unlink(probe.path().c_str());
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool identity(const fs::path& path, unsigned long long& device, unsigned long long& inode) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    device = static_cast<unsigned long long>(st.st_dev);
    inode = static_cast<unsigned long long>(st.st_ino);
    return true;
}

// A second name for the file at `path`, under which it waits while the run
// may still need it: a hard link (the writer's rename onto `path` leaves it
// holding the old contents), or where hard links are refused a copy. Empty,
// with nothing of it left, when neither can be made.
ScratchHold keepAside(const fs::path& path) {
    ScratchHold kept = holdScratchName(path.parent_path(), "." + path.filename().string(), ".keep");
    if (kept.empty()) return kept;
    kept.lockFileOf(path);
    if (detail::fileStepGoesAhead(seam::FileStep::KeepLink, path)) {
        std::error_code ec;
        fs::create_hard_link(path, kept.path(), ec);
        if (!ec) return kept;
    }
    if (detail::fileStepGoesAhead(seam::FileStep::KeepCopy, path) && copyToScratch(path, kept))
        return kept;
    return {};
}

}  // namespace

RunOutputs::RunOutputs() {
    std::lock_guard<std::recursive_mutex> lock(runsMutex());
    before_ = latest;
    latest = this;
}

RunOutputs::~RunOutputs() {
    std::lock_guard<std::recursive_mutex> lock(runsMutex());
    undo();
    // Runs end in the order opposite to their start; should one outlive a
    // later one, it is unlinked where it stands.
    for (RunOutputs** link = &latest; *link; link = &(*link)->before_)
        if (*link == this) {
            *link = before_;
            break;
        }
}

RunOutputs* RunOutputs::taking() {
    RunOutputs* run = latest;
    while (run && !run->open_) run = run->before_;
    return run;
}

bool RunOutputs::checkImage(const fs::path& header) {
    const fs::path h = outputHeaderPath(header);
    const fs::path data = dataPathOf(h);
    if (hasImageStem(h) &&
        !(scratchNamesFit(h, kKeptNameExtra) && scratchNamesFit(data, kKeptNameExtra)))
        return refuse(kTitleError, imageNameTooLongText(h));
    if (hasImageStem(h) && canWrite(h) && canWrite(data)) return true;
    detail::reportWriteFailure(h);
    return false;
}

bool RunOutputs::checkFile(const fs::path& path) {
    if (!scratchNamesFit(path, kKeptNameExtra))
        return refuse(kTitleError, fileNameTooLongText(path));
    if (canWrite(path)) return true;
    return refuse(kTitleError, fileNotWrittenText(path));
}

bool RunOutputs::recordImage(const fs::path& header) {
    const fs::path h = outputHeaderPath(header);
    std::lock_guard<std::recursive_mutex> lock(runsMutex());
    return rememberPair(h, dataPathOf(h));
}

bool RunOutputs::recordFile(const fs::path& path) {
    std::lock_guard<std::recursive_mutex> lock(runsMutex());
    return remember(path);
}

bool RunOutputs::rememberPair(const fs::path& header, const fs::path& data) {
    const std::size_t first = entries_.size();
    bool kept = remember(header) && remember(data);
    for (const fs::path& other : otherHeadersOfData(header, data)) kept = kept && remember(other);
    if (kept) return true;
    // The pair is refused whole: the files of it kept so far are let go.
    std::error_code ignored;
    for (std::size_t i = first; i < entries_.size(); ++i)
        if (!entries_[i].kept.empty()) fs::remove(entries_[i].kept.path(), ignored);
    entries_.resize(first);
    return false;
}

bool RunOutputs::holds(const fs::path& path) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.target == path; });
}

bool RunOutputs::remember(const fs::path& path) {
    if (holds(path)) return true;
    Entry e;
    e.target = path;
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(path, ec).type();
    if (type != fs::file_type::not_found) {
        // A file that cannot be looked at cannot be kept either.
        if (type == fs::file_type::none || !identity(path, e.device, e.inode)) return false;
        e.existed = true;
        // A folder is never replaced: the writer's rename onto it fails.
        if (type != fs::file_type::directory) {
            e.kept = keepAside(path);
            if (e.kept.empty()) return false;
        }
    }
    entries_.push_back(std::move(e));
    return true;
}

void RunOutputs::keep() {
    std::lock_guard<std::recursive_mutex> lock(runsMutex());
    open_ = false;
    std::error_code ignored;
    for (const Entry& e : entries_)
        if (!e.kept.empty()) fs::remove(e.kept.path(), ignored);
    entries_.clear();
}

void RunOutputs::undo() {
    std::lock_guard<std::recursive_mutex> lock(runsMutex());
    open_ = false;
    std::error_code ec;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const Entry& e = *it;
        unsigned long long device = 0, inode = 0;
        const bool there = identity(e.target, device, inode);
        const bool untouched = there && e.existed && device == e.device && inode == e.inode;
        const bool folder = fs::symlink_status(e.target, ec).type() == fs::file_type::directory;
        if (untouched || folder) {
            if (!e.kept.empty()) fs::remove(e.kept.path(), ec);
            continue;
        }
        if (!e.kept.empty()) {
            fs::rename(e.kept.path(), e.target, ec);  // the old file back in place of the new
        } else if (there && !e.existed) {
            fs::remove(e.target, ec);  // written by the run
        }
    }
    entries_.clear();
}

namespace detail {

bool noteImageOutput(const fs::path& header, const fs::path& data) {
    std::lock_guard<std::recursive_mutex> lock(runsMutex());
    RunOutputs* run = RunOutputs::taking();
    return !run || run->rememberPair(header, data);
}

bool noteFileOutput(const fs::path& path) {
    std::lock_guard<std::recursive_mutex> lock(runsMutex());
    RunOutputs* run = RunOutputs::taking();
    return !run || run->remember(path);
}

bool runTakesOutputs() {
    std::lock_guard<std::recursive_mutex> lock(runsMutex());
    return RunOutputs::taking() != nullptr;
}

}  // namespace detail
}  // namespace kuv
