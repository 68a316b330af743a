/*
 * Turns a byte budget into whole rows per strip, with a scoped override of that shared budget.
 */
#include "analysis/regrid_strips.h"

#include <algorithm>

namespace kuv {

namespace {

long long stripBytes = 8LL << 20;

}  // namespace

int regridStripRows(int cols) {
    const long long rowBytes = 4LL * std::max(cols, 1);
    // For 1000 columns, 8388608 / 4000 gives 2097 rows.
    return static_cast<int>(std::clamp<long long>(stripBytes / rowBytes, 1, 1 << 30));
}

ScopedRegridStripBytes::ScopedRegridStripBytes(long long bytes) : saved_(stripBytes) {
    stripBytes = bytes;
}

ScopedRegridStripBytes::~ScopedRegridStripBytes() {
    stripBytes = saved_;
}

}  // namespace kuv
