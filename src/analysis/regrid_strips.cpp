#include "analysis/regrid_strips.h"

#include <algorithm>

#include "raster/image_pair_writer.h"

namespace kuv {

namespace {

long long stripBytes = 8LL << 20;

}  // namespace

bool readCellsAt(int fd, long long first, std::size_t n, float* to) {
    return detail::preadAll(fd, reinterpret_cast<char*>(to), n * sizeof(float),
                            first * static_cast<long long>(sizeof(float)));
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
