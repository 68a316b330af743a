#include "raster/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace kuv {

namespace {

// Drops trailing zeros of a fraction, and the point when nothing is left after it.
void dropTrailingZeros(std::string& s) {
    if (s.find('.') == std::string::npos) return;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string formatGeneral(double value, int digits) {
    if (digits < 1) digits = 1;
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0.0) return "0";  // also -0

    // Round to `digits` significant digits first: the exponent after
    // rounding (9999999.5 becomes 1E+07) decides the form.
    char buf[64];
    auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
    std::string sci(buf, res.ptr);
    const size_t ePos = sci.find('e');
    std::string mantissa = sci.substr(0, ePos);
    const int exponent = std::atoi(sci.c_str() + ePos + 1);

    if (exponent < -4 || exponent >= digits) {
        dropTrailingZeros(mantissa);
        const int absExp = exponent < 0 ? -exponent : exponent;
        mantissa += exponent < 0 ? "E-" : "E+";
        if (absExp < 10) mantissa += '0';
        mantissa += std::to_string(absExp);
        return mantissa;
    }

    // Fixed form with digits - 1 - exponent decimals holds exactly the
    // significant digits rounded above.
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                        digits - 1 - exponent);
    std::string fixed(buf, res.ptr);
    dropTrailingZeros(fixed);
    return fixed;
}

std::string formatDecimals(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // to_chars in fixed form rounds the exact binary value, ties to even.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    if (s.find('.') == std::string::npos) s += '.';
    while (s.back() == '0') s.pop_back();
    const bool negative = s[0] == '-';
    const size_t intStart = negative ? 1 : 0;
    if (s.compare(intStart, 2, "0.") == 0) s.erase(intStart, 1);
    if (s == "." || s == "-.") return "0.";
    return s;
}

std::string formatFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

std::string formatPattern(double value, std::string_view pattern) {
    const size_t point = pattern.find('.');
    int decimals = 0;
    if (point != std::string_view::npos)
        for (size_t i = point + 1; i < pattern.size(); ++i)
            if (pattern[i] == '#') ++decimals;
    return formatDecimals(value, decimals);
}

std::string formatSingle(float value) {
    return formatGeneral(static_cast<double>(value), 7);
}

std::string formatDouble(double value) {
    return formatGeneral(value, 15);
}

std::optional<double> parseNumber(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    std::string_view t = text.substr(b, e - b);
    if (t.empty()) return std::nullopt;

    bool negative = false;
    size_t i = 0;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        ++i;
    }
    const std::string_view body = t.substr(i);
    // The words this program's own writers use for values beyond the reals.
    if (equalsIgnoreCase(body, "infinity") || equalsIgnoreCase(body, "inf"))
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (equalsIgnoreCase(body, "nan") && !negative) return std::nan("");

    // Validate the grammar: digits with an optional point, an optional exponent.
    size_t j = i, mantissaDigits = 0;
    while (j < t.size() && isDigit(t[j])) ++j, ++mantissaDigits;
    if (j < t.size() && t[j] == '.') {
        ++j;
        while (j < t.size() && isDigit(t[j])) ++j, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
        ++j;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < t.size() && isDigit(t[j])) ++j, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (j != t.size()) return std::nullopt;

    // from_chars takes no leading '+' and is locale-free.
    double v = 0.0;
    const char* first = t.data() + i;
    const char* last = t.data() + t.size();
    auto res = std::from_chars(first, last, v, std::chars_format::general);
    // Out of the double range (either way) gives no value.
    if (res.ec != std::errc() || res.ptr != last) return std::nullopt;
    return negative ? -v : v;
}

double roundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    const double f = std::floor(value);
    const double diff = value - f;  // exact for every double
    if (diff < 0.5) return f;
    if (diff > 0.5) return f + 1.0;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

}  // namespace kuv
