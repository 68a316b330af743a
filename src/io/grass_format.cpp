/*
 * Writes the GRASS ASCII header for an export and reads such header lines back for an import.
 * readGrassHeaderLine takes one line at a time, collects the values in the caller's GrassHeader
 * and reports through its result whether the header goes on. A value is tried as a plain number
 * first; an edge that is none is then tried as degrees by parseDegrees, which eats its text part
 * by part with readDecimal.
 */
#include "io/grass_format.h"

#include <algorithm>
#include <cmath>

#include "io/value_scan.h"
#include "raster/number_text.h"

namespace kuv::io {

std::string grassHeaderText(const ImageHeader& h) {
    std::string t;
    t += "north:\t" + formatDouble(h.north) + "\r\n";
    t += "south:\t" + formatDouble(h.south) + "\r\n";
    t += "east:\t" + formatDouble(std::max(h.east, h.west)) + "\r\n";
    t += "west:\t" + formatDouble(std::min(h.east, h.west)) + "\r\n";
    // Rows come before cols here, the reverse of kGrassKeys, so a loop over that array would not
    // give this text.
    t += "rows:\t" + std::to_string(h.rows) + "\r\n";
    t += "cols:\t" + std::to_string(h.cols) + "\r\n";
    return t;
}

namespace {

// A run of digits with an optional point and fraction; false when none.
bool readDecimal(std::string_view& t, double& value, bool allowFraction) {
    std::size_t n = 0;
    while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
    // A sign is not a digit, so "-5" fails here: in degrees only the hemisphere letter makes a
    // value negative. On failure t and value stay unchanged.
    if (n == 0) return false;
    if (allowFraction && n < t.size() && t[n] == '.') {
        ++n;
        while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
    }
    const std::optional<double> v = parseNumber(t.substr(0, n));
    if (!v) return false;
    value = *v;
    t.remove_prefix(n);
    return true;
}

}  // namespace

std::optional<double> parseDegrees(std::string_view text, bool latitude) {
    std::string_view t = trimBlanks(text);
    if (t.empty()) return std::nullopt;
    const char h = t.back();
    const char upper = (h >= 'a' && h <= 'z') ? static_cast<char>(h - 'a' + 'A') : h;
    double sign = 1.0;
    // The letter must suit the axis: "10E" read as a latitude gives no value.
    if (latitude && (upper == 'N' || upper == 'S'))
        sign = upper == 'S' ? -1.0 : 1.0;
    else if (!latitude && (upper == 'E' || upper == 'W'))
        sign = upper == 'W' ? -1.0 : 1.0;
    else
        return std::nullopt;
    t.remove_suffix(1);
    double degrees = 0, minutes = 0, seconds = 0;
    // Only the last part given may have a fraction.
    const bool moreFollow = t.find(':') != std::string_view::npos;
    if (!readDecimal(t, degrees, !moreFollow)) return std::nullopt;
    if (!t.empty()) {
        if (t[0] != ':') return std::nullopt;
        t.remove_prefix(1);
        const bool secondsFollow = t.find(':') != std::string_view::npos;
        if (!readDecimal(t, minutes, !secondsFollow) || !(minutes < 60)) return std::nullopt;
        if (!t.empty()) {
            if (t[0] != ':') return std::nullopt;
            t.remove_prefix(1);
            if (!readDecimal(t, seconds, true) || !(seconds < 60) || !t.empty())
                return std::nullopt;
        }
    }
    // The sign applies to the whole sum: "10:30:36W" gives -(10 + 0.5 + 0.01) = -10.51.
    return sign * (degrees + minutes / 60.0 + seconds / 3600.0);
}

GrassLine readGrassHeaderLine(std::string_view line, GrassHeader& header) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return GrassLine::NotHeader;
    const std::string_view key = trimBlanks(line.substr(0, colon));
    if (key.empty()) return GrassLine::NotHeader;
    // Data lines end up here or at the missing colon: "10:30" has digits before its colon, so it
    // is no key line.
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'))
            return GrassLine::NotHeader;
    const std::string_view value = trimBlanks(line.substr(colon + 1));
    if (equalsIgnoreCase(key, "type")) return GrassLine::Skipped;
    if (equalsIgnoreCase(key, "null")) {
        if (value.empty()) return GrassLine::Bad;
        header.nullText = std::string(value);
        return GrassLine::Key;
    }
    if (equalsIgnoreCase(key, "multiplier")) {
        const std::optional<double> v = parseNumber(value);
        if (!v || !std::isfinite(*v)) return GrassLine::Bad;
        header.multiplier = *v;
        return GrassLine::Key;
    }
    for (std::size_t k = 0; k < kGrassKeys.size(); ++k) {
        if (!equalsIgnoreCase(key, kGrassKeys[k])) continue;
        std::optional<double> v = parseNumber(value);
        bool inDegrees = false;
        // Relies on the order of kGrassKeys: below 4 are the edges, below 2 the latitudes. "100W"
        // for west, k = 3, gives -100, while cols and rows accept plain numbers only.
        if (!v && k < 4) {
            v = parseDegrees(value, k < 2);
            inDegrees = v.has_value();
        }
        if (!v) return GrassLine::Bad;
        // A key that occurs twice keeps its later value and line.
        header.values[k] = *v;
        if (inDegrees) {
            header.lines[k] = std::string(kGrassKeys[k]) + ":\t" + formatDouble(*v);
        } else {
            std::size_t end = line.size();
            while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
            header.lines[k] = std::string(line.substr(0, end));
        }
        return GrassLine::Key;
    }
    // An unknown key is Bad and not NotHeader, so a line shaped like a header line is not taken
    // for the start of the data.
    return GrassLine::Bad;
}

}  // namespace kuv::io
