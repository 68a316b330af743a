#include "io/header_forms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"

namespace kuv::io {

namespace {

std::string padded(const char* key, std::size_t width) {
    std::string s(key);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

std::string importHeaderText(HeaderForm form, float min, float max, const ImportExtent& e) {
    const char* keys[9] = {
        "min:", "max:", "north:", "south:", "east:", "west:", "cols:", "rows:", "data type:"};
    const std::string values[9] = {
        formatHeaderSingle(min), formatHeaderSingle(max), formatDouble(e.north),
        formatDouble(e.south),   formatDouble(e.east),    formatDouble(e.west),
        std::to_string(e.cols),  std::to_string(e.rows),  "float"};
    std::string text;
    for (int i = 0; i < 9; ++i) {
        std::string key;
        switch (form) {
            case HeaderForm::Tab:
                key = std::string(keys[i]) + "\t";
                break;
            case HeaderForm::FiveBlankRange:
                key = std::string(keys[i]) + (i < 2 ? "     " : "\t");
                break;
            case HeaderForm::TwelveColumns:
                key = padded(i == 8 ? "data:" : keys[i], 12);
                break;
            case HeaderForm::FiveBlanks:
                key = std::string(i == 8 ? "data:" : keys[i]) + "     ";
                break;
        }
        const std::string& value =
            (i == 8 && form == HeaderForm::FiveBlanks) ? "single" : values[i];
        text += key + value + "\r\n";
    }
    return text;
}

namespace {

// The range of a stretch of values: its first finite value, replaced only
// by one strictly beyond it, so that of equal values (0 and -0) the first
// stays.
struct Range {
    bool any = false;
    float lo = 0.0f, hi = 0.0f;
    void add(float v) {
        if (!any) {
            lo = hi = v;
            any = true;
            return;
        }
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
};

Range rangeOf(const float* values, std::size_t count) {
    Range r;
    for (std::size_t i = 0; i < count; ++i)
        if (std::isfinite(values[i])) r.add(values[i]);
    return r;
}

}  // namespace

void RangeScan::take(const float* values, std::size_t count) {
    // Eight lanes in two vectors of four (the compiler's vector type: SSE2
    // on x86-64, plain code elsewhere) keep the loop from waiting on one
    // comparison chain. Only finite values count: v - v is 0 for a finite v
    // and NaN otherwise, and a value that is not finite is made the neutral
    // end of each search, so each step is a select and a comparison.
    typedef float Four __attribute__((vector_size(16)));
    constexpr std::size_t kLanes = 8;
    const float inf = std::numeric_limits<float>::infinity();
    const Four up = {inf, inf, inf, inf}, down = -up, zero = {0, 0, 0, 0};
    Four lo4[2] = {up, up}, hi4[2] = {down, down};
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes)
        for (int h = 0; h < 2; ++h) {
            Four v;
            std::memcpy(&v, values + i + 4 * h, sizeof v);
            const auto finite = v - v == zero;
            const Four forLo = finite ? v : up;
            const Four forHi = finite ? v : down;
            lo4[h] = forLo < lo4[h] ? forLo : lo4[h];
            hi4[h] = forHi > hi4[h] ? forHi : hi4[h];
        }
    float lo[kLanes], hi[kLanes];
    for (std::size_t k = 0; k < kLanes; ++k) {
        lo[k] = lo4[k / 4][k % 4];
        hi[k] = hi4[k / 4][k % 4];
    }
    for (; i < count; ++i) {
        const float v = values[i];
        const bool finite = v - v == 0.0f;
        lo[0] = finite && v < lo[0] ? v : lo[0];
        hi[0] = finite && v > hi[0] ? v : hi[0];
    }
    float blockLo = lo[0], blockHi = hi[0];
    for (std::size_t k = 1; k < kLanes; ++k) {
        blockLo = lo[k] < blockLo ? lo[k] : blockLo;
        blockHi = hi[k] > blockHi ? hi[k] : blockHi;
    }
    if (!(blockLo <= blockHi)) return;  // no finite value
    // The only finite values that are equal with other bits are 0 and -0:
    // of them the first in the stretch is the one a single pass keeps.
    const auto firstZero = [&] {
        for (std::size_t j = 0; j < count; ++j)
            if (values[j] == 0.0f) return values[j];
        return 0.0f;
    };
    if (blockLo == 0.0f) blockLo = firstZero();
    if (blockHi == 0.0f) blockHi = blockLo == 0.0f ? blockLo : firstZero();
    RangeScan block;
    block.any_ = true;
    block.lo_ = blockLo;
    block.hi_ = blockHi;
    join(block);
}

void RangeScan::join(const RangeScan& later) {
    if (!later.any_) return;
    // Joined as minMaxOf joins its blocks.
    Range all;
    all.any = any_;
    all.lo = lo_;
    all.hi = hi_;
    all.add(later.lo_);
    all.add(later.hi_);
    any_ = all.any;
    lo_ = all.lo;
    hi_ = all.hi;
}

void RangeScan::result(float& min, float& max) const {
    min = any_ ? lo_ : kRangeSearchStart;
    max = any_ ? hi_ : -kRangeSearchStart;
}

void minMaxOf(const float* values, std::size_t count, float& min, float& max) {
    // Blocks over the cores, their ranges joined in order with the same
    // rule: the first value of the least (greatest) class stays, as in one
    // pass over all.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    std::vector<Range> ranges(blocks);
    speed::forEachStrip(static_cast<long long>(blocks), 4, [&](long long a, long long b) {
        for (long long k = a; k < b; ++k) {
            const std::size_t first = static_cast<std::size_t>(k) * kBlock;
            ranges[static_cast<std::size_t>(k)] =
                rangeOf(values + first, std::min(kBlock, count - first));
        }
    });
    Range all;
    for (const Range& r : ranges) {
        if (!r.any) continue;
        all.add(r.lo);
        all.add(r.hi);
    }
    min = all.any ? all.lo : kRangeSearchStart;
    max = all.any ? all.hi : -kRangeSearchStart;
}

}  // namespace kuv::io
