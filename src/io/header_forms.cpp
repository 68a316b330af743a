#include "io/header_forms.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/number_text.h"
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
    min = all.any ? all.lo : 9999999.0f;
    max = all.any ? all.hi : -9999999.0f;
}

}  // namespace kuv::io
