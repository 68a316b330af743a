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

enum class Scan {
    Plain,  // sign, digits with a point, exponent: from_chars reads it from `first`
    Other,  // not of that form: parseNumber decides (words, blanks, no number)
    Bad     // of that form but incomplete ("1e", "."): no number
};

// The form of a plain number from `p`: an optional sign, digits with an
// optional point, an optional exponent, checked as parseNumber checks them.
// Other when no digit or point follows the sign, Bad for a form without
// mantissa or exponent digits; else Plain with `formEnd` after the form
// (which need not be the end of the token). `first` is where from_chars
// starts (past a "+").
Scan scanForm(const char* p, const char* end, const char*& first, const char*& formEnd) {
    first = p;
    if (p < end && (*p == '+' || *p == '-')) {
        if (*p == '+') first = p + 1;
        ++p;
    }
    if (p == end || !(isDigitChar(*p) || *p == '.')) return Scan::Other;
    std::size_t mantissaDigits = 0;
    while (p < end && isDigitChar(*p)) ++p, ++mantissaDigits;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigitChar(*p)) ++p, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return Scan::Bad;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        std::size_t expDigits = 0;
        while (p < end && isDigitChar(*p)) ++p, ++expDigits;
        if (expDigits == 0) return Scan::Bad;
    }
    formEnd = p;
    return Scan::Plain;
}

// The plain numbers are recognised here at once: a token that is all form.
Scan scanPlain(std::string_view t, const char*& first) {
    const char* end = t.data() + t.size();
    const char* formEnd = nullptr;
    const Scan scan = scanForm(t.data(), end, first, formEnd);
    if (scan != Scan::Plain) return scan;
    return formEnd == end ? Scan::Plain : Scan::Other;
}

bool isValueSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr float kLargestSingle = std::numeric_limits<float>::max();
// Half-way between the largest single and 2^128: from here on a value
// rounds (to even) beyond the single range. Exact in double.
constexpr double kSingleOverflow = 340282356779733661637539395458142568448.0;

}  // namespace

std::optional<double> parseToken(std::string_view t) {
    const char* first = nullptr;
    switch (scanPlain(t, first)) {
        case Scan::Bad:
            return std::nullopt;
        case Scan::Other:
            return parseNumber(t);
        case Scan::Plain:
            break;
    }
    const char* end = t.data() + t.size();
    double v = 0.0;
    const auto res = std::from_chars(first, end, v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
    return v;
}

std::optional<float> singleFromDouble(double d) {
    if (d != d) return std::numeric_limits<float>::quiet_NaN();
    const double a = std::fabs(d);
    if (a <= static_cast<double>(kLargestSingle)) return static_cast<float>(d);
    if (a < kSingleOverflow) return d < 0 ? -kLargestSingle : kLargestSingle;
    return std::nullopt;  // an infinity, or a magnitude that rounds beyond the range
}

std::optional<float> parseSingle(std::string_view token) {
    const char* first = nullptr;
    switch (scanPlain(token, first)) {
        case Scan::Bad:
            return std::nullopt;
        case Scan::Other: {
            const std::optional<double> v = parseNumber(token);
            if (!v) return std::nullopt;
            return singleFromDouble(*v);
        }
        case Scan::Plain:
            break;
    }
    // Read straight into single precision: one correct rounding.
    const char* end = token.data() + token.size();
    float f = 0.0f;
    const auto res = std::from_chars(first, end, f, std::chars_format::general);
    if (res.ec == std::errc() && res.ptr == end) return f;
    if (res.ec != std::errc::result_out_of_range) return std::nullopt;
    // Beyond the single range either way: a magnitude below the least
    // single is a zero of its sign, one above the largest is refused.
    double d = 0.0;
    const auto wide = std::from_chars(first, end, d, std::chars_format::general);
    if (wide.ec != std::errc() || std::fabs(d) >= 1.0) return std::nullopt;
    return d < 0 ? -0.0f : 0.0f;
}

namespace {

bool isNullToken(std::string_view token, const CellTextRules& rules) {
    return (rules.starIsNull && token == "*") ||
           (!rules.nullText.empty() && token == rules.nullText);
}

}  // namespace

std::optional<float> cellFromToken(std::string_view token, const CellTextRules* rules) {
    if (rules && rules->multiplier != 1.0) {
        if (const std::optional<double> d = parseToken(token))
            return singleFromDouble(*d * rules->multiplier);
        if (isNullToken(token, *rules)) return std::numeric_limits<float>::quiet_NaN();
        return std::nullopt;
    }
    if (const std::optional<float> v = parseSingle(token)) return v;
    // Null cells are looked for only once a token is no number.
    if (rules && isNullToken(token, *rules)) return std::numeric_limits<float>::quiet_NaN();
    return std::nullopt;
}

std::optional<float> cellAt(const char* p, const char* end, const char*& tokenEnd,
                            const CellTextRules* rules) {
    if (!rules || rules->multiplier == 1.0) {
        // A plain number that fills its token is read at once, as
        // parseSingle reads it; all else as cellFromToken reads the token.
        const char* first = nullptr;
        const char* formEnd = nullptr;
        if (scanForm(p, end, first, formEnd) == Scan::Plain &&
            (formEnd == end || isValueSeparator(*formEnd))) {
            float f = 0.0f;
            const auto res = std::from_chars(first, formEnd, f, std::chars_format::general);
            if (res.ec == std::errc() && res.ptr == formEnd) {
                tokenEnd = formEnd;
                return f;
            }
        }
    }
    const char* q = p;
    while (q < end && !isValueSeparator(*q)) ++q;
    tokenEnd = q;
    return cellFromToken(std::string_view(p, static_cast<std::size_t>(q - p)), rules);
}

bool ValueCollector::addLine(std::string_view line) {
    const char* p = line.data();
    const char* end = p + line.size();
    while (true) {
        while (p < end && isBlank(*p)) ++p;
        if (p == end) return true;
        const char* start = p;
        while (p < end && !isBlank(*p)) ++p;
        const std::optional<float> v = cellFromToken(std::string_view(start, p - start), rules_);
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

}  // namespace kuv::io
