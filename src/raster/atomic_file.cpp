#include "raster/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>

#include "raster/file_steps.h"
#include "raster/run_outputs.h"
#include "raster/write_faults.h"

namespace kuv {

namespace fs = std::filesystem;

AtomicFile::AtomicFile(fs::path target, bool sweep) : target_(std::move(target)) {
    if (sweep) sweepScratchLeftovers({target_});
    const fs::path folder = target_.parent_path();
    // A hidden name beside the target, so the rename stays in one folder.
    for (int attempt = 0; attempt < 100; ++attempt) {
        ScratchHold hold = holdTempName(target_);
        if (hold.create()) {
            temp_ = hold.path();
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
    // A run that cannot keep the file this one replaces refuses it.
    bool ok = detail::noteFileOutput(target_);
    out_.flush();
    std::error_code ec;
    const auto bytes = fs::file_size(temp_, ec);
    ok = ok && out_.good() && !ec && !detail::finishFails(bytes);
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
        if (!detail::fileStepGoesAhead(seam::FileStep::RenameNew, to) || !renamed(from, to))
            return false;
        way_ = Way::Fresh;
        return true;
    }
    // The old file is locked before it waits under another name.
    old_ = FileLock::of(to);
    if (exchange && detail::fileStepGoesAhead(seam::FileStep::Exchange, to) &&
        exchanged(from, to)) {
        way_ = Way::Exchanged;
        return true;
    }
    ScratchHold kept = holdScratchName(to.parent_path(), "." + to.filename().string(), ".old");
    if (kept.empty()) {
        old_.release();
        return false;
    }
    Way way = Way::Linked;
    if (!detail::fileStepGoesAhead(seam::FileStep::LinkOld, to) || !linked(to, kept.path())) {
        if (!detail::fileStepGoesAhead(seam::FileStep::MoveOldAside, to) ||
            !renamed(to, kept.path())) {
            old_.release();
            return false;
        }
        way = Way::Aside;
    }
    if (!detail::fileStepGoesAhead(seam::FileStep::RenameNew, to) || !renamed(from, to)) {
        std::error_code ignored;
        if (way == Way::Linked)
            fs::remove(kept.path(), ignored);
        else
            fs::rename(kept.path(), to, ignored);
        old_.release();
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
    old_.release();
    way_ = Way::None;
}

void ReplacedFile::drop() {
    std::error_code ignored;
    if (way_ == Way::Exchanged) fs::remove(from_, ignored);
    if (!kept_.empty()) fs::remove(kept_.path(), ignored);
    kept_.release();
    old_.release();
    way_ = Way::None;
}

}  // namespace kuv
