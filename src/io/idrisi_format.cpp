/*
 * Turns an image header into the lines of an Idrisi documentation file and cell values into
 * exponent text, and takes a value back out of a documentation line. The cell text is built from
 * the digits of the general single text, not from the binary value, so it shows no digits beyond
 * those. No state is kept between calls.
 */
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
        // Pads the key up to the colon; a key of more than 12 characters would be cut here, and
        // the longest used has 11.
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
    // Taking min and max keeps the pairs in order whichever way round the header gives its edges.
    t += line("min. X", formatDouble(std::min(h.east, h.west)));
    t += line("max. X", formatDouble(std::max(h.east, h.west)));
    t += line("min. Y", formatDouble(std::min(h.north, h.south)));
    t += line("max. Y", formatDouble(std::max(h.north, h.south)));
    t += line("pos'n error", "unknown");
    t += line("resolution", formatSingle(h.gridRes));
    t += line("min. value", formatHeaderSingle(h.min));
    t += line("max. value", formatHeaderSingle(h.max));
    t += line("display min", formatHeaderSingle(h.min));
    t += line("display max", formatHeaderSingle(h.max));
    t += line("Value units", "unspecified");
    t += line("Value Error", "unknown");
    t += line("flag Value", "none");
    t += line("flag def'n", "none");
    t += line("legend cats", "0");
    t += line("lineage", "");
    t += line("lineage", "");
    return t;
}

void appendIdrisiValue(std::string& out, float value) {
    // The 7-digit text's own digits, moved into the form d.dddddddddddddd
    // E±eeee: its significant digits and decimal exponent are read off the
    // general text.
    std::string general;
    appendSingle(general, value);
    const char* p = general.data();
    const char* end = p + general.size();
    const bool negative = *p == '-';
    if (negative) ++p;
    if (p == end || (*p < '0' || *p > '9')) {  // NaN and the infinities keep their words
        out += general;
        return;
    }
    char digits[16];
    // 250 gives the digits 2, 5, 0 and intDigits 3, so exponent ends as 2. 0.0025 gives 2, 5 with
    // exponent -2 from the two zeros after the point, which ends as -3.
    int count = 0, exponent = 0, intDigits = 0;
    bool seenPoint = false, leading = true;
    for (; p < end && *p != 'E'; ++p) {
        if (*p == '.') {
            seenPoint = true;
            continue;
        }
        if (leading && *p == '0') {
            if (seenPoint) --exponent;  // a zero after the point before any digit
            continue;
        }
        leading = false;
        if (!seenPoint) ++intDigits;
        if (count < 15) digits[count++] = *p;
    }
    // Zeros alone leave no digit; a minus sign before them is dropped.
    if (count == 0) {
        out += "0.00000000000000E+0000";
        return;
    }
    exponent = intDigits > 0 ? intDigits - 1 : exponent - 1;
    // The text's own exponent is added to that of its digits: 1.5E+07 gives 0 + 7.
    if (p < end) exponent += std::atoi(p + 1);  // "E+07"; the text is terminated
    if (negative) out += '-';
    out += digits[0];
    out += '.';
    for (int i = 1; i < 15; ++i) out += i < count ? digits[i] : '0';
    out += exponent < 0 ? "E-" : "E+";
    const int a = exponent < 0 ? -exponent : exponent;
    char e4[5] = {static_cast<char>('0' + a / 1000 % 10), static_cast<char>('0' + a / 100 % 10),
                  static_cast<char>('0' + a / 10 % 10), static_cast<char>('0' + a % 10), 0};
    out += e4;
}

std::string idrisiValueText(float value) {
    std::string s;
    appendIdrisiValue(s, value);
    return s;
}

std::string_view idrisiLineValue(std::string_view line) {
    // Trimmed first, so that a blank after the value is not found as the last one. Of several
    // words only the last comes back: "IDRISI Raster A.1" gives "A.1".
    const std::string_view t = trimBlanks(line);
    const std::size_t blank = t.find_last_of(" \t");
    return blank == std::string_view::npos ? t : trimBlanks(t.substr(blank + 1));
}

}  // namespace kuv::io
