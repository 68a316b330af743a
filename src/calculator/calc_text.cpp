/*
 * Splits calculator text at its apostrophes, replaces substrings and turns number text into single
 * precision. The two apostrophe scans pair the marks from left to right, but treat a last unpaired
 * one differently: one scan counts the rest of the text as a name, the other lists nothing for it.
 * Number text goes through the double parser first and is then narrowed; only text that parser
 * gives no value for is judged by its form. The functions share no state.
 */
#include "calculator/calc_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "raster/number_text.h"

namespace kuv {

std::vector<bool> insideNames(std::string_view text) {
    std::vector<bool> inside(text.size(), false);
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            // Both apostrophes count as inside, whichever way the flag turns: in a'b'c the middle
            // three characters are marked.
            inside[i] = true;
            open = !open;
        } else {
            inside[i] = open;
        }
    }
    return inside;
}

std::vector<NameSpan> namesBetweenApostrophes(std::string_view text) {
    std::vector<NameSpan> names;
    std::size_t from = 0;
    for (;;) {
        const std::size_t p1 = text.find('\'', from);
        if (p1 == std::string_view::npos) break;
        const std::size_t p2 = text.find('\'', p1 + 1);
        if (p2 == std::string_view::npos) break;
        // For 'a'+'bc' the starts are 1 and 5. Two apostrophes side by side give an empty name.
        names.push_back({p1 + 1, std::string(text.substr(p1 + 1, p2 - p1 - 1))});
        // Going on from p2 itself would take the closing apostrophe as the next opening one.
        from = p2 + 1;
    }
    return names;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty pattern is found at every position without moving pos on, so the loop would never
    // end.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos)).append(to);
        // Skipping the whole match keeps matches from overlapping: aaa with aa replaced by b gives
        // ba.
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

float toSingle(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // Half a unit in the last place above the largest single: from there on
    // rounding to nearest gives infinity.
    constexpr double kOverflow = kMax + 0x1p103;
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value >= kOverflow) return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
    // Between the largest single and kOverflow, rounding to nearest gives the largest single, as
    // for 3.4028235E38. It is returned explicitly because a cast from outside the float range is
    // undefined.
    if (value > kMax) return std::numeric_limits<float>::max();
    if (value < -kMax) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// For a number text the double range cannot hold (1E+400, 1E-400): the
// value it stands for in single precision, found from its form alone.
std::optional<float> beyondDoubleRange(std::string_view t) {
    std::size_t b = 0, e = t.size();
    while (b < e && (t[b] == ' ' || t[b] == '\t')) ++b;
    while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t')) --e;
    t = t.substr(b, e - b);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    bool nonZero = false;
    std::size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) nonZero |= t[i++] != '0', ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) nonZero |= t[i++] != '0', ++digits;
    }
    // Digits may stand on either side of the point, so .5E400 passes here and .E400 does not.
    if (digits == 0 || i >= t.size() || (t[i] != 'e' && t[i] != 'E')) return std::nullopt;
    ++i;
    bool negativeExponent = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativeExponent = t[i++] == '-';
    std::size_t expDigits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0 || i != t.size()) return std::nullopt;
    // The exponent's sign alone decides, which holds only for text already found to be outside the
    // double range; 1E+5 would come out as infinity here. A zero mantissa stays zero, as in
    // 0E+400.
    const float magnitude =
        nonZero && !negativeExponent ? std::numeric_limits<float>::infinity() : 0.0f;
    return negative ? -magnitude : magnitude;
}

}  // namespace

std::optional<float> calcNumber(std::string_view text) {
    // The order matters, as the fallback never reads the size of the exponent.
    if (const std::optional<double> v = parseNumber(text)) return toSingle(*v);
    return beyondDoubleRange(text);
}

}  // namespace kuv
