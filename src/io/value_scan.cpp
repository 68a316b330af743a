#include "io/value_scan.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "raster/number_text.h"

namespace kuv::io {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigitChar(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> parseToken(std::string_view t) {
    // The plain numbers are read here at once: sign, digits with a point,
    // exponent, checked as parseNumber checks them; words (infinity, NaN)
    // and anything with blanks go through parseNumber itself.
    const char* p = t.data();
    const char* end = p + t.size();
    const char* first = p;
    if (p < end && (*p == '+' || *p == '-')) {
        if (*p == '+') first = p + 1;
        ++p;
    }
    if (p == end || !(isDigitChar(*p) || *p == '.')) return parseNumber(t);
    std::size_t mantissaDigits = 0;
    while (p < end && isDigitChar(*p)) ++p, ++mantissaDigits;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigitChar(*p)) ++p, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        std::size_t expDigits = 0;
        while (p < end && isDigitChar(*p)) ++p, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (p != end) return parseNumber(t);
    double v = 0.0;
    const auto res = std::from_chars(first, end, v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
    return v;
}

std::optional<float> parseSingle(std::string_view token) {
    const std::optional<double> v = parseToken(token);
    if (!v) return std::nullopt;
    const double d = *v;
    // A conversion out of the single range is not defined; say what it means.
    if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

bool ValueCollector::addLine(std::string_view line) {
    const char* p = line.data();
    const char* end = p + line.size();
    while (true) {
        while (p < end && isBlank(*p)) ++p;
        if (p == end) return true;
        const char* start = p;
        while (p < end && !isBlank(*p)) ++p;
        const std::optional<float> v = parseSingle(std::string_view(start, p - start));
        if (!v) return false;
        if (count_ < capacity_) cells_[count_] = *v;
        ++count_;
    }
}

std::string_view trimBlanks(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

KeyValue splitKeyValue(std::string_view line) {
    const std::string_view t = trimBlanks(line);
    std::size_t k = 0;
    while (k < t.size() && !isBlank(t[k])) ++k;
    return {t.substr(0, k), trimBlanks(t.substr(k))};
}

bool startsWithNumber(std::string_view line) {
    const std::string_view t = trimBlanks(line);
    if (t.empty()) return false;
    const char c = t[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

}  // namespace kuv::io
