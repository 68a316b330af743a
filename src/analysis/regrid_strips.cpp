#include "analysis/regrid_strips.h"

#include <algorithm>
#include <cerrno>

#include <sys/types.h>
#include <unistd.h>

namespace kuv {

namespace {

long long stripBytes = 8LL << 20;

}  // namespace

bool readCellsAt(int fd, long long first, std::size_t n, float* to) {
    auto* bytes = reinterpret_cast<char*>(to);
    const std::size_t want = n * sizeof(float);
    const auto at = static_cast<off_t>(first) * static_cast<off_t>(sizeof(float));
    std::size_t done = 0;
    while (done < want) {
        const ssize_t got = ::pread(fd, bytes + done, want - done, at + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

int regridStripRows(int cols) {
    const long long rowBytes = 4LL * std::max(cols, 1);
    return static_cast<int>(std::clamp<long long>(stripBytes / rowBytes, 1, 1 << 30));
}

ScopedRegridStripBytes::ScopedRegridStripBytes(long long bytes) : saved_(stripBytes) {
    stripBytes = bytes;
}

ScopedRegridStripBytes::~ScopedRegridStripBytes() {
    stripBytes = saved_;
}

}  // namespace kuv
