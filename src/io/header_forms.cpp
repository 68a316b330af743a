#include "io/header_forms.h"

#include <cmath>

#include "raster/number_text.h"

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

void minMaxOf(const float* values, std::size_t count, float& min, float& max) {
    bool any = false;
    float lo = 0.0f, hi = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = values[i];
        if (!std::isfinite(v)) continue;
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
    }
    min = any ? lo : 9999999.0f;
    max = any ? hi : -9999999.0f;
}

}  // namespace kuv::io
