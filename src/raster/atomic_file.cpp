#include "raster/atomic_file.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <system_error>

#include <unistd.h>

#include "raster/image_header.h"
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

bool anyExists(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Creates `p` only when nothing of that name exists yet.
bool createExclusive(const fs::path& p) {
    std::FILE* f = std::fopen(p.c_str(), "wbx");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {
    const fs::path folder = target_.parent_path();
    // A hidden name beside the target, so the rename stays in one folder.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            folder / ("." + target_.filename().string() + "." + uniqueSuffix() + ".tmp");
        if (createExclusive(candidate)) {
            temp_ = std::move(candidate);
            break;
        }
        std::error_code ec;
        if (!fs::is_directory(folder.empty() ? fs::path(".") : folder, ec)) break;
        if (!anyExists(candidate)) break;  // not a clash: the folder refuses new files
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
    for (;;) {
        const std::string stem = base + "_" + uniqueSuffix();
        if (anyExists(folder / stem) || anyExists(folder / (stem + extension)) ||
            anyExists(folder / (stem + ".dep")) || anyExists(folder / (stem + ".kuv")))
            continue;
        return folder / (stem + extension);
    }
}

ScratchImage::~ScratchImage() {
    if (header_.empty()) return;
    std::error_code ec;
    fs::remove(header_, ec);
    fs::remove(dataPathOf(header_), ec);
}

}  // namespace kuv
