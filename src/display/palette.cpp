#include "display/palette.h"

#include <optional>
#include <sstream>

#include "display/display_numbers.h"
#include "host/host.h"
#include "raster/input_file.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

bool isPackedColourPalette(const std::string& paletteText) {
    std::size_t slash = paletteText.find_last_of('/');
    std::string_view name(paletteText);
    if (slash != std::string::npos) name.remove_prefix(slash + 1);
    return name.find("rgb") != std::string_view::npos;
}

namespace {

// Splits text into lines ending at CR LF, CR or LF; a last line without an
// ending counts when it is not empty.
std::vector<std::string_view> splitLines(const std::string& text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.data() + start, i - start);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.emplace_back(text.data() + start, text.size() - start);
    return lines;
}

// A colour component: the number rounded half to even, 0 when it falls
// outside 0..255.
std::uint8_t componentByte(double v) {
    double r = display::roundEven(v);
    if (r < 0.0 || r > 255.0) return 0;
    return static_cast<std::uint8_t>(r);
}

}  // namespace

int parsePaletteText(const std::string& text, PaletteColours& out, int& lineCount) {
    std::vector<std::string_view> lines = splitLines(text);
    lineCount = static_cast<int>(lines.size());
    out.rgb.assign(lines.size(), {0, 0, 0});
    // A component that is not a number keeps the last converted value.
    double last = 0.0;
    auto convert = [&last](std::string_view t) {
        if (auto v = display::parseSingle(t)) last = static_cast<double>(*v);
        return componentByte(last);
    };
    for (std::size_t j = 0; j < lines.size(); ++j) {
        std::string_view line = lines[j];
        std::size_t tab1 = line.find('\t');
        if (tab1 == std::string_view::npos) return static_cast<int>(j);
        out.rgb[j][0] = convert(line.substr(0, tab1));
        std::size_t tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) return static_cast<int>(j);
        out.rgb[j][1] = convert(line.substr(tab1 + 1, tab2 - tab1 - 1));
        out.rgb[j][2] = convert(line.substr(tab2 + 1));
    }
    return static_cast<int>(lines.size());
}

PaletteLoad createPalette(PaletteColours& matPalette, const fs::path& paletteFile) {
    PaletteLoad load;
    const std::optional<std::string> text = readInputFile(paletteFile);
    if (!text) {
        host().message(MessageIcon::Exclamation, kTitleError, kPaletteNotFound);
        return load;
    }
    PaletteColours parsed;
    int lines = 0;
    int complete = parsePaletteText(*text, parsed, lines);
    if (complete < 2) {
        // A palette of one colour or none cannot be mapped onto.
        host().message(MessageIcon::Exclamation, kTitleError,
                       "Palette has fewer than two colours.");
        return load;
    }
    matPalette = std::move(parsed);
    load.ok = true;
    load.lastIndex = lines - 1;
    load.result = complete == lines ? lines - 1 : 0;
    return load;
}

}  // namespace kuv
