#include "display/composition.h"

#include <cmath>
#include <optional>

#include "display/display_numbers.h"
#include "raster/input_file.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// Blank lines are kept as empty strings, since dropping one would shift every later field. A final
// line without an ending counts too: "a", CR LF, CR LF, "b" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text, start, i - start);
            // Steps over the LF of a CR LF pair; otherwise the pair would count as two line ends
            // and add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.emplace_back(text, start, text.size() - start);
    return lines;
}

// An empty value stays an empty path; joined to the folder it would come out as the folder itself.
fs::path inFolder(const std::string& value, const fs::path& folder) {
    if (value.empty()) return {};
    fs::path p(value);
    return p.is_absolute() ? p : folder / p;
}

// n TAB-terminated items; false when one lacks its TAB.
bool items(const std::string& line, int n, std::vector<std::string>& out) {
    // Each search starts after the previous TAB, so two TABs in a row give an empty item. Text
    // after the n-th TAB is ignored.
    std::size_t pos = 0;
    for (int k = 0; k < n; ++k) {
        std::size_t tab = line.find('\t', pos);
        if (tab == std::string::npos) return false;
        out.push_back(line.substr(pos, tab - pos));
        pos = tab + 1;
    }
    return true;
}

}  // namespace

CompositionRead readComposition(const fs::path& file, const fs::path& workingDirectory,
                                const fs::path& palettesFolder, Composition& out) {
    std::error_code ec;
    // A directory of that name counts as not found; the error_code overloads report trouble
    // without throwing.
    if (!fs::exists(file, ec) || fs::is_directory(file, ec)) return CompositionRead::NotFound;
    const std::optional<std::string> text = readInputFile(file);
    if (!text) return CompositionRead::Malformed;
    std::vector<std::string> lines = splitLines(*text);

    Composition c;
    int n = 0;
    bool haveCount = false;
    int counter = 0;
    for (const std::string& line : lines) {
        ++counter;
        switch (counter) {
            case 1:
                c.imagePath = inFolder(line, workingDirectory);
                break;
            case 2:
                c.palette = line;
                break;
            case 3:
                c.min = line;
                break;
            case 4:
                c.max = line;
                break;
            case 5:
                c.autoscale = line == "Autoscale";
                break;
            case 6:
                c.hillshade = line == "Hillshading";
                break;
            case 7:
                if (line == "Scalebar" || line == "No Scalebar") {
                    // The older layout has no base line: the base is the image.
                    c.olderLayout = true;
                    c.hillshadeBase = c.imagePath;
                    c.scalebar = line == "Scalebar";
                    ++counter;
                } else {
                    c.hillshadeBase = inFolder(line, workingDirectory);
                }
                break;
            case 8:
                c.equalise = line == "Histo Equalize";
                break;
            case 9:
                c.scalebar = line == "Scalebar";
                break;
            case 10:
                c.scaleLength = line;
                break;
            case 11:
                c.scaleDivisions = line;
                break;
            case 12:
                c.scaleUnits = line;
                break;
            case 13:
                c.scaleCorner = line;
                break;
            case 14:
                c.grid = line == "Grid";
                break;
            case 15:
                c.gridSpacing = line;
                break;
            case 16:
                c.gridOriginX = line;
                break;
            case 17:
                c.gridOriginY = line;
                break;
            case 18:
                c.gridColour = line;
                break;
            case 19: {
                auto v = display::parseDisplayNumber(line);
                if (!v) return CompositionRead::Malformed;
                // The count is rounded first and must then fit a signed 16-bit integer. A negative
                // count is accepted and means no layers.
                double r = display::roundEven(*v);
                if (r < -32768.0 || r > 32767.0) return CompositionRead::Malformed;
                n = static_cast<int>(r);
                haveCount = true;
                break;
            }
            case 20:
            case 21:
            case 22:
            case 23:
            case 24:
            case 25:
            case 26: {
                // Without layers these lines are skipped unread, so they may hold anything.
                if (n <= 0) break;
                std::vector<std::string>* lists[] = {&c.vecOverlay, &c.palettes,  &c.visible,
                                                     &c.lineWidth,  &c.pointSize, &c.fill,
                                                     &c.legName};
                std::vector<std::string>& list = *lists[counter - 20];
                // A bad line ends the read at once and legName is filled last, so its size alone
                // shows afterwards whether all seven lists arrived.
                if (!items(line, n, list)) return CompositionRead::Malformed;
                if (counter == 20)
                    for (auto& item : list) item = inFolder(item, workingDirectory).string();
                if (counter == 21)
                    for (auto& item : list) item = inFolder(item, palettesFolder).string();
                break;
            }
            default:
                break;
        }
    }
    // Every layer needs all seven of its lists.
    if (haveCount && n > 0 && c.legName.size() != static_cast<std::size_t>(n))
        return CompositionRead::Malformed;
    out = std::move(c);
    return CompositionRead::Ok;
}

}  // namespace kuv
