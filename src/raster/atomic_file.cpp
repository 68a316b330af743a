#include "raster/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "raster/image_header.h"
#include "raster/pair_steps.h"
#include "raster/run_outputs.h"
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

// Creates `p` only when nothing of that name exists yet; errno tells why not.
bool createExclusive(const fs::path& p) {
    std::FILE* f = std::fopen(p.c_str(), "wbx");
    if (!f) return false;
    std::fclose(f);
    return true;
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

// True when `entry` is one of the scratch names made from the file name
// `name`: ".NAME.XXXXXX.tmp", ".NAME_XXXXXX.old" or ".NAME_XXXXXX.keep".
bool isScratchNameOf(std::string_view entry, std::string_view name) {
    if (entry.size() < name.size() + kScratchNameExtra || entry[0] != '.' ||
        entry.substr(1, name.size()) != name)
        return false;
    const std::string_view rest = entry.substr(1 + name.size());
    if (!sixHexDigits(rest.substr(1, 6))) return false;
    const std::string_view ending = rest.substr(7);
    return rest[0] == '.' ? ending == ".tmp"
                          : rest[0] == '_' && (ending == ".old" || ending == ".keep");
}

enum class Look { Absent, Present, Unknown };

Look lookAt(const fs::path& p) {
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(p, ec).type();
    if (type == fs::file_type::not_found) return Look::Absent;
    return type == fs::file_type::none ? Look::Unknown : Look::Present;
}

}  // namespace

ScratchHold::ScratchHold(fs::path name) : name_(std::move(name)) {
    if (name_.empty()) return;
    HeldNames& held = heldNames();
    const std::lock_guard<std::mutex> lock(held.mutex);
    held.names.insert(name_.filename().string());
}

ScratchHold& ScratchHold::operator=(ScratchHold&& other) noexcept {
    if (this != &other) {
        release();
        name_ = std::move(other.name_);
        other.name_.clear();
    }
    return *this;
}

void ScratchHold::release() {
    if (name_.empty()) return;
    {
        HeldNames& held = heldNames();
        const std::lock_guard<std::mutex> lock(held.mutex);
        const auto it = held.names.find(name_.filename().string());
        if (it != held.names.end()) held.names.erase(it);
    }
    name_.clear();
}

void sweepScratchLeftovers(const std::vector<fs::path>& targets) {
    if (targets.empty()) return;
    std::vector<std::string> names;
    for (const fs::path& target : targets)
        if (!target.filename().empty()) names.push_back(target.filename().native());
    const fs::path& first = targets.front();
    const fs::path folder = first.parent_path().empty() ? fs::path(".") : first.parent_path();
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        for (const std::string& name : names) {
            // unlink never removes a folder.
            if (isScratchNameOf(entry->d_name, name) && !isHeld(entry->d_name)) {
                ::unlink((folder / entry->d_name).c_str());
                break;
            }
        }
    }
    ::closedir(listing);
}

bool scratchNamesFit(const fs::path& target, std::size_t extra) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    return target.filename().native().size() + extra <= static_cast<std::size_t>(limit);
}

AtomicFile::AtomicFile(fs::path target, bool sweep) : target_(std::move(target)) {
    if (sweep) sweepScratchLeftovers({target_});
    const fs::path folder = target_.parent_path();
    // A hidden name beside the target, so the rename stays in one folder.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            folder / ("." + target_.filename().string() + "." + uniqueSuffix() + ".tmp");
        ScratchHold hold(candidate);
        if (createExclusive(candidate)) {
            temp_ = std::move(candidate);
            hold_ = std::move(hold);
            break;
        }
        // Not a clash: the folder refuses the file (or the name).
        if (errno != EEXIST) break;
    }
    // The file was made empty just now, so it is opened for update rather
    // than truncated: ext4 takes a truncation to nothing for the old way of
    // replacing a file's contents and then starts writing the whole file to
    // the disk when it is closed. The run waited for that (a 64 MB image's
    // close took 20-70 ms), and then the renames and the removal of the
    // pair it replaced waited for the disk too.
    if (!temp_.empty()) out_.open(temp_, std::ios::binary | std::ios::in | std::ios::out);
}

AtomicFile::~AtomicFile() {
    if (committed_ || temp_.empty()) return;
    if (out_.is_open()) out_.close();
    std::error_code ec;
    fs::remove(temp_, ec);
}

bool AtomicFile::finish() {
    if (finished_) return finishedOk_;
    finished_ = true;
    if (!out_.is_open()) return finishedOk_ = false;
    detail::noteFileOutput(target_);
    out_.flush();
    const bool ok = out_.good() && !detail::finishFails();
    out_.close();
    return finishedOk_ = ok && !out_.fail();
}

bool AtomicFile::commit() {
    if (committed_) return true;
    if (!finish()) return false;
    std::error_code ec;
    fs::rename(temp_, target_, ec);
    if (ec) return false;
    committed_ = true;
    hold_.release();
    return true;
}

bool writeTextFileAtomically(const fs::path& target, const std::string& text) {
    AtomicFile f(target);
    if (!f.good()) return false;
    f.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
    return f.commit();
}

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

ScratchHold holdScratchName(const fs::path& folder, const std::string& base,
                            const std::string& extension) {
    return ScratchHold(uniqueScratchName(folder, base, extension));
}

namespace {

bool renamed(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

bool linked(const fs::path& existing, const fs::path& name) {
    std::error_code ec;
    fs::create_hard_link(existing, name, ec);
    return !ec;
}

bool exchanged(const fs::path& a, const fs::path& b) {
#ifdef RENAME_EXCHANGE
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
    (void)a;
    (void)b;
    return false;
#endif
}

}  // namespace

bool ReplacedFile::replace(const fs::path& from, const fs::path& to, bool exchange) {
    from_ = from;
    to_ = to;
    way_ = Way::None;
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(to, ec).type();
    if (type == fs::file_type::directory || type == fs::file_type::none) return false;
    if (type == fs::file_type::not_found) {
        if (!detail::pairStepGoesAhead(detail::PairStep::RenameNew, to) || !renamed(from, to))
            return false;
        way_ = Way::Fresh;
        return true;
    }
    if (exchange && detail::pairStepGoesAhead(detail::PairStep::Exchange, to) &&
        exchanged(from, to)) {
        way_ = Way::Exchanged;
        return true;
    }
    ScratchHold kept = holdScratchName(to.parent_path(), "." + to.filename().string(), ".old");
    if (kept.empty()) return false;
    Way way = Way::Linked;
    if (!detail::pairStepGoesAhead(detail::PairStep::LinkOld, to) || !linked(to, kept.path())) {
        if (!detail::pairStepGoesAhead(detail::PairStep::MoveOldAside, to) ||
            !renamed(to, kept.path()))
            return false;
        way = Way::Aside;
    }
    if (!detail::pairStepGoesAhead(detail::PairStep::RenameNew, to) || !renamed(from, to)) {
        std::error_code ignored;
        if (way == Way::Linked)
            fs::remove(kept.path(), ignored);
        else
            fs::rename(kept.path(), to, ignored);
        return false;
    }
    kept_ = std::move(kept);
    way_ = way;
    return true;
}

void ReplacedFile::putBack() {
    std::error_code ignored;
    switch (way_) {
        case Way::None:
            break;
        case Way::Fresh:
            fs::rename(to_, from_, ignored);
            break;
        case Way::Exchanged:
            exchanged(from_, to_);
            break;
        case Way::Linked:
            // The new file gets its own name back before the old one
            // replaces it, so `to` never stands empty.
            fs::create_hard_link(to_, from_, ignored);
            fs::rename(kept_.path(), to_, ignored);
            break;
        case Way::Aside:
            fs::rename(to_, from_, ignored);
            fs::rename(kept_.path(), to_, ignored);
            break;
    }
    kept_.release();
    way_ = Way::None;
}

void ReplacedFile::drop() {
    std::error_code ignored;
    if (way_ == Way::Exchanged) fs::remove(from_, ignored);
    if (!kept_.empty()) fs::remove(kept_.path(), ignored);
    kept_.release();
    way_ = Way::None;
}

ScratchImage::~ScratchImage() {
    if (header_.empty()) return;
    std::error_code ec;
    fs::remove(header_, ec);
    fs::remove(dataPathOf(header_), ec);
}

}  // namespace kuv
