#include "raster/image_header.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "raster/image_names.h"
#include "raster/input_file.h"
#include "raster/number_text.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// A header is a few hundred bytes; never read more than this from a file
// handed over as a header (a data file picked by mistake, say).
constexpr std::size_t kMaxHeaderBytes = 1 << 20;

std::string_view trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// The value text of a header line.
std::string_view valueText(std::string_view line, int lineNumber) {
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos) return trimmed(line.substr(colon + 1));
    if (lineNumber > 2) return {};
    // Lines 1 and 2 without a colon: after the first TAB, else after the
    // last blank, else the whole line.
    const size_t tab = line.find('\t');
    if (tab != std::string_view::npos) return trimmed(line.substr(tab + 1));
    const size_t blank = line.rfind(' ');
    if (blank != std::string_view::npos) return trimmed(line.substr(blank + 1));
    return trimmed(line);
}

// Lines 3 to 8 of the first lines of a header; no value when there are
// fewer than eight.
std::optional<HeaderLines> linesThreeToEight(const std::vector<std::string>& lines) {
    if (lines.size() < 8) return std::nullopt;
    HeaderLines out;
    for (int i = 0; i < 6; ++i) out[i] = lines[i + 2];
    return out;
}

}  // namespace

std::optional<HeaderLines> HeaderTemplate::lines() const {
    if (!readWhenWritten_) return lines_;
    const auto read = readHeaderLines(path_, 8);
    return read ? linesThreeToEight(*read) : std::nullopt;
}

fs::path dataPathOf(const fs::path& headerPath) {
    std::string s = headerPath.string();
    if (!hasExtension(headerPath, ".dep")) return fs::path(s + ".kuv");
    const std::string ending = s.substr(s.size() - 3);
    s.resize(s.size() - 3);
    fs::path lower(s + "kuv");
    if (ending == "dep") return lower;
    std::string sameCase = s;
    constexpr char kData[] = "kuv";
    for (int i = 0; i < 3; ++i) {
        const bool upper = ending[i] >= 'A' && ending[i] <= 'Z';
        sameCase += upper ? static_cast<char>(kData[i] - 'a' + 'A') : kData[i];
    }
    std::error_code ec;
    if (fs::is_regular_file(sameCase, ec)) return fs::path(sameCase);
    return lower;
}

std::optional<std::vector<std::string>> readHeaderLines(const fs::path& path, int maxLines) {
    const FilePtr file = openInputFile(path);
    if (!file) return std::nullopt;
    std::FILE* f = file.get();
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;  // a line has begun since the last line end
    std::size_t bytes = 0;
    int c = 0;
    while (static_cast<int>(lines.size()) < maxLines && bytes < kMaxHeaderBytes &&
           (c = std::getc(f)) != EOF) {
        ++bytes;
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                const int next = std::getc(f);
                if (next != '\n' && next != EOF) std::ungetc(next, f);
            }
            lines.push_back(std::move(line));
            line.clear();
            pending = false;
        } else {
            line.push_back(static_cast<char>(c));
            pending = true;
        }
    }
    if (std::ferror(f) != 0) return std::nullopt;
    if (pending && static_cast<int>(lines.size()) < maxLines) lines.push_back(std::move(line));
    return lines;
}

std::optional<EdgeLine> nonFiniteEdgeLine(const fs::path& headerPath) {
    const auto lines = readHeaderLines(headerPath, 6);
    if (!lines) return std::nullopt;
    for (int n = 3; n <= static_cast<int>(lines->size()); ++n) {
        const std::string_view text = valueText((*lines)[n - 1], n);
        const std::optional<double> v = parseNumber(text);
        if (v && !std::isfinite(*v)) return EdgeLine{n, *v};
    }
    return std::nullopt;
}

float computeGridRes(const ImageHeader& h) {
    const double ns = std::abs(h.north - h.south) / static_cast<double>(h.rows);
    const double ew = std::abs(h.east - h.west) / static_cast<double>(h.cols);
    return static_cast<float>((ns + ew) / 2.0);
}

bool readHeader(const fs::path& headerPath, ImageHeader& header) {
    bool usable = false;
    header.linesAsRead.reset();
    if (auto lines = readHeaderLines(headerPath, 8)) {
        usable = lines->size() == 8;
        header.linesAsRead = linesThreeToEight(*lines);
        for (int n = 1; n <= static_cast<int>(lines->size()); ++n) {
            const std::optional<double> v = parseNumber(valueText((*lines)[n - 1], n));
            // An edge that is not finite ("nan", "inf", 1e999) places no
            // cell: it is read as no number.
            if (!v || (n >= 3 && n <= 6 && !std::isfinite(*v))) {
                usable = false;
                continue;
            }
            switch (n) {
                case 1:
                    header.min = static_cast<float>(*v);
                    break;
                case 2:
                    header.max = static_cast<float>(*v);
                    break;
                case 3:
                    header.north = *v;
                    break;
                case 4:
                    header.south = *v;
                    break;
                case 5:
                    header.east = *v;
                    break;
                case 6:
                    header.west = *v;
                    break;
                default: {
                    // A 16-bit conversion: a fraction rounds half to even;
                    // a value outside -32768..32767 is not stored.
                    const double r = roundHalfEven(*v);
                    if (!(r >= -32768.0 && r <= 32767.0)) {
                        usable = false;
                        break;
                    }
                    const auto i = static_cast<std::int32_t>(r);
                    (n == 7 ? header.cols : header.rows) = i;
                    if (i <= 0) usable = false;
                    break;
                }
            }
        }
    }
    if (header.rows != 0 && header.cols != 0) header.gridRes = computeGridRes(header);
    return usable;
}

}  // namespace kuv
