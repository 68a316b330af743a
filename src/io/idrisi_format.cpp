#include "io/idrisi_format.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "io/value_scan.h"
#include "raster/number_text.h"

namespace kuv::io {

std::string idrisiDocumentationText(const ImageHeader& h, bool binary) {
    const auto line = [](const char* key, const std::string& value) {
        std::string s(key);
        s.resize(12, ' ');
        return s + ": " + value + "\r\n";
    };
    std::string t;
    t += line("file format", "IDRISI Raster A.1");
    t += line("file Title", "");
    t += line("data type", "real");
    t += line("file type", binary ? "binary" : "ascii");
    t += line("columns", std::to_string(h.cols));
    t += line("rows", std::to_string(h.rows));
    t += line("ref.System", "plane");
    t += line("ref.units", "m");
    t += line("unit dist.", "1.0000000");
    t += line("min. X", formatDouble(std::min(h.east, h.west)));
    t += line("max. X", formatDouble(std::max(h.east, h.west)));
    t += line("min. Y", formatDouble(std::min(h.north, h.south)));
    t += line("max. Y", formatDouble(std::max(h.north, h.south)));
    t += line("pos'n error", "unknown");
    t += line("resolution", formatSingle(h.gridRes));
    t += line("min. value", formatSingle(h.min));
    t += line("max. value", formatSingle(h.max));
    t += line("display min", formatSingle(h.min));
    t += line("display max", formatSingle(h.max));
    t += line("Value units", "unspecified");
    t += line("Value Error", "unknown");
    t += line("flag Value", "none");
    t += line("flag def'n", "none");
    t += line("legend cats", "0");
    t += line("lineage", "");
    t += line("lineage", "");
    return t;
}

std::string idrisiValueText(float value) {
    const std::string general = formatSingle(value);
    const std::optional<double> d = parseNumber(general);
    if (!d) return general;  // NaN and the infinities keep their words
    if (*d == 0.0) return "0.00000000000000E+0000";
    // The 7-digit text's value, shown with 15 significant digits: its own
    // digits followed by zeros.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, *d, std::chars_format::scientific, 14);
    std::string s(buf, res.ptr);
    const std::size_t e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return s.substr(0, e) + "E" + (exponent < 0 ? "-" : "+") + digits;
}

std::string_view idrisiLineValue(std::string_view line) {
    const std::string_view t = trimBlanks(line);
    const std::size_t blank = t.find_last_of(" \t");
    return blank == std::string_view::npos ? t : trimBlanks(t.substr(blank + 1));
}

}  // namespace kuv::io
