#include "io/grass_format.h"

#include <algorithm>

#include "io/value_scan.h"
#include "raster/number_text.h"

namespace kuv::io {

std::string grassHeaderText(const ImageHeader& h) {
    std::string t;
    t += "north:\t" + formatDouble(h.north) + "\r\n";
    t += "south:\t" + formatDouble(h.south) + "\r\n";
    t += "east:\t" + formatDouble(std::max(h.east, h.west)) + "\r\n";
    t += "west:\t" + formatDouble(std::min(h.east, h.west)) + "\r\n";
    t += "rows:\t" + std::to_string(h.rows) + "\r\n";
    t += "cols:\t" + std::to_string(h.cols) + "\r\n";
    return t;
}

GrassLine readGrassHeaderLine(std::string_view line, GrassHeader& header) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return GrassLine::NotHeader;
    const std::string_view key = trimBlanks(line.substr(0, colon));
    if (key.empty()) return GrassLine::NotHeader;
    for (char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'))
            return GrassLine::NotHeader;
    if (equalsIgnoreCase(key, "null") || equalsIgnoreCase(key, "type")) return GrassLine::Skipped;
    for (std::size_t k = 0; k < kGrassKeys.size(); ++k) {
        if (!equalsIgnoreCase(key, kGrassKeys[k])) continue;
        const std::optional<double> v = parseNumber(line.substr(colon + 1));
        if (!v) return GrassLine::Bad;
        header.values[k] = *v;
        std::size_t end = line.size();
        while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
        header.lines[k] = std::string(line.substr(0, end));
        return GrassLine::Key;
    }
    return GrassLine::Bad;
}

}  // namespace kuv::io
