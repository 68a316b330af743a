#include "raster/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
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

std::string formatFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return std::string();
    return std::string(buffer, result.ptr);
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

std::string formatPattern(double value, std::string_view pattern) {
    const size_t point = pattern.find('.');
    int decimals = 0;
    if (point != std::string_view::npos)
        for (size_t i = point + 1; i < pattern.size(); ++i)
            if (pattern[i] == '#') ++decimals;
    return formatDecimals(value, decimals);
}

namespace {

// Powers of ten from 1E-400 to 1E+400 would overflow; the grids compared
// below need 10^-360 to 10^310 at most, taken from the decimal text so that
// each is the double nearest the power.
double powerOfTen(int k) {
    static const auto table = [] {
        std::array<double, 700> t{};
        for (int i = 0; i < 700; ++i) {
            const std::string text = "1e" + std::to_string(i - 360);
            t[i] = std::strtod(text.c_str(), nullptr);
        }
        return t;
    }();
    if (k < -360) return 0.0;
    if (k > 339) return HUGE_VAL;
    return table[static_cast<size_t>(k + 360)];
}

// The significant digits and decimal exponent of a text in to_chars'
// scientific form ("-1.2345e+02": "12345", 2).
struct Decimal {
    char digits[24];
    int count = 0;
    int exponent = 0;
};

Decimal fromScientific(const char* first, const char* last) {
    Decimal d;
    const char* p = first;
    if (*p == '-') ++p;
    for (; p < last && *p != 'e'; ++p)
        if (*p != '.') d.digits[d.count++] = *p;
    // The text is not terminated: the exponent's digits end at `last`.
    bool negative = false;
    for (++p; p < last; ++p) {
        if (*p == '-')
            negative = true;
        else if (*p >= '0' && *p <= '9')
            d.exponent = d.exponent * 10 + (*p - '0');
    }
    if (negative) d.exponent = -d.exponent;
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

// The general form (formatGeneral's rules) of a finite, non-zero value from
// its digits rounded to `digits` significant digits.
void appendGeneral(std::string& out, bool negative, const Decimal& d, int digits) {
    char buf[64];
    int n = 0;
    if (negative) buf[n++] = '-';
    const int e = d.exponent;
    if (e < -4 || e >= digits) {
        buf[n++] = d.digits[0];
        if (d.count > 1) {
            buf[n++] = '.';
            for (int i = 1; i < d.count; ++i) buf[n++] = d.digits[i];
        }
        buf[n++] = 'E';
        buf[n++] = e < 0 ? '-' : '+';
        const int a = e < 0 ? -e : e;
        if (a >= 100) buf[n++] = static_cast<char>('0' + a / 100);
        buf[n++] = static_cast<char>('0' + a / 10 % 10);
        buf[n++] = static_cast<char>('0' + a % 10);
    } else if (e >= 0) {
        // Integer part: digits 0..e (zeros past the last significant one).
        for (int i = 0; i <= e; ++i) buf[n++] = i < d.count ? d.digits[i] : '0';
        if (d.count > e + 1) {
            buf[n++] = '.';
            for (int i = e + 1; i < d.count; ++i) buf[n++] = d.digits[i];
        }
    } else {
        buf[n++] = '0';
        buf[n++] = '.';
        for (int i = 0; i < -e - 1; ++i) buf[n++] = '0';
        for (int i = 0; i < d.count; ++i) buf[n++] = d.digits[i];
    }
    out.append(buf, static_cast<size_t>(n));
}

// Appends formatGeneral(value, digits) for a value of `mantissaBits`
// significant bits (24 for singles, 53 for doubles). The shortest text that
// reads back as the value is used when it has at most `digits` digits and
// the grid of `digits`-digit decimals at its exponent is coarser than the
// value's spacing: then it is the only such decimal within half a spacing,
// so it is the rounding to `digits` digits. Otherwise the value is rounded
// to `digits` digits directly.
template <class T>
void appendFast(std::string& out, T value, int digits, int mantissaBits, int minExponent) {
    if (value == 0) {
        out += '0';
        return;
    }
    if (!std::isfinite(value)) {
        out += formatGeneral(static_cast<double>(value), digits);
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    Decimal d = fromScientific(buf, res.ptr);
    bool shortestHolds = false;
    // A power of ten may stand for a value just below it, whose rounding
    // lies on the finer grid of the decade below: rounded directly.
    const bool powerOfTenText = d.count == 1 && d.digits[0] == '1';
    if (d.count <= digits && !powerOfTenText) {
        int binaryExponent = 0;
        std::frexp(static_cast<double>(value), &binaryExponent);
        // Spacing of the values around `value` (subnormals: the least one).
        const int spacingExponent = std::max(binaryExponent, minExponent) - mantissaBits;
        shortestHolds = powerOfTen(d.exponent - (digits - 1)) > std::ldexp(1.0, spacingExponent);
    }
    if (!shortestHolds) {
        res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value),
                            std::chars_format::scientific, digits - 1);
        d = fromScientific(buf, res.ptr);
    }
    appendGeneral(out, value < 0, d, digits);
}

}  // namespace

void appendSingle(std::string& out, float value) {
    appendFast(out, value, 7, 24, -125);
}

void appendDouble(std::string& out, double value) {
    appendFast(out, value, 15, 53, -1021);
}

std::string formatSingle(float value) {
    std::string s;
    appendSingle(s, value);
    return s;
}

std::string formatHeaderSingle(float value) {
    std::string text = formatSingle(value);
    // Near the top of the range the seven-digit grid is coarser than the
    // singles, so the text of the largest (3.402823E+38) reads back as a
    // smaller single: there the shortest text that reads back is written.
    if (!(std::fabs(value) > 3.4e38f) || !std::isfinite(value)) return text;
    float back = 0.0f;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), back);
    if (read.ec == std::errc() && back == value) return text;
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    text.assign(buf, res.ptr);
    const std::size_t e = text.find('e');
    if (e != std::string::npos) text[e] = 'E';
    return text;
}

std::string formatDouble(double value) {
    std::string s;
    appendDouble(s, value);
    return s;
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
