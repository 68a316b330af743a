#include "settings/settings_file.h"

#include <cmath>
#include <limits>

#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/file_tests.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"
#include "settings/text_file.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

const char* const kSettingsFileName = "KUV_settings";
const char* const kDefaultImagePalette = "high_relief.plt";
const char* const kDefaultVectorPalette = "mono_black.plt";
constexpr float kDefaultAutoScalePercent = 80.0f;

// Rounds first and checks the range afterwards, because casting a double that does not fit the
// integer type is undefined. For int16, "2.5" gives 2, "32767.4" gives 32767, and "32767.5" rounds
// to 32768 and is refused.
template <typename Int>
std::optional<Int> textToWhole(const std::string& text) {
    auto v = parseNumber(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    double r = roundHalfEven(*v);
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(r);
}

// Text that does not convert leaves the target as it was, so a bad line in the file keeps the
// value the caller's Settings came with. The two setters below work the same way.
void setSingle(const std::string& text, float& target) {
    if (auto v = textToSingle(text)) target = *v;
}

void setInt16(const std::string& text, std::int16_t& target) {
    if (auto v = textToInt16(text)) target = *v;
}

void setBool(const std::string& text, bool& target) {
    if (auto v = textToBool(text)) target = *v;
}

bool resolutionAccepted(int ppi) {
    return ppi >= kMinDisplayResolution && ppi <= kMaxDisplayResolution;
}

// Lines 1 to 6 as the in-memory settings give them, the palette paths
// reduced to the file names the writer takes.
SettingsDialogLines dialogLinesFromMemory(const fs::path& programFolder, const Settings& s,
                                          const std::string& vectorPaletteFile) {
    // Lines 1 and 5 are whole paths; the writer takes file names, so split
    // them off the palettes folder prefix the file always uses.
    const std::string prefix = palettePathText(programFolder, "");
    // A path below the palettes folder loses only the prefix, so "sub/a.plt" keeps its subfolder.
    // Any other text is cut to its last component, and a bare "mono_black.plt" passes through
    // unchanged.
    auto fileNameOf = [&](const std::string& path) {
        if (path.compare(0, prefix.size(), prefix) == 0) return path.substr(prefix.size());
        return fs::path(path).filename().string();
    };
    SettingsDialogLines d;
    d.imagePaletteFile = fileNameOf(s.imagePalettePath);
    d.workspaceColour = s.workspaceColour;
    d.printerChoice = s.printerSettings.printerName;
    d.autoScaleText = singleText(s.autoScalePercent);
    d.vectorPaletteFile = fileNameOf(vectorPaletteFile);
    d.resolutionText = std::to_string(s.displayResolution);
    return d;
}

// The lines of a text ended line by line in CR LF.
std::vector<std::string> splitCrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text closed by CR LF becomes a line: "a\r\n\r\n" gives "a" and an empty line, and
    // anything after the last CR LF is dropped. Empty lines must be kept, or every later value
    // would move to another line number.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace

// Sets everything in the printer settings that the file stores except printerName, so that
// readSettingsFile can call it after choosing a printer without losing the choice.
void applyPrinterDefaults(PrinterSettings& p) {
    p.colourMode = "Grey";
    p.leftMargin = p.rightMargin = p.topMargin = p.bottomMargin = 0.5f;
    p.copies = 1;
    p.paperUnits = "Inches";
    p.paperSize = "Letter";
    p.orientation = "Portrait";
    p.paperBin = "Default";
    p.printQuality = "High";
    p.paperWidth = 8.5f;
    p.paperHeight = 11.0f;
}

Settings defaultSettings(const fs::path& programFolder) {
    Settings s;
    s.imagePalettePath = palettePathText(programFolder, kDefaultImagePalette);
    s.workspaceColour = kDefaultWorkspaceColour;
    s.autoScalePercent = kDefaultAutoScalePercent;
    s.displayResolution = kFallbackDisplayResolution;
    applyPrinterDefaults(s.printerSettings);
    return s;
}

// The one instance is built on the first call and shared by all callers through the reference. Its
// construction is thread-safe, but later reads and writes of its fields are not synchronised here.
Settings& settings() {
    static Settings instance;
    return instance;
}

fs::path settingsFilePath(const fs::path& programFolder) {
    return programFolder / kSettingsFileName;
}

// The parts are joined as text, so an empty file name gives the folder with a closing "/", the
// prefix that dialogLinesFromMemory strips. Joining with the path operator instead would let an
// absolute file name replace the folder.
std::string palettePathText(const fs::path& programFolder, const std::string& fileName) {
    return (programFolder / "palettes").string() + "/" + fileName;
}

std::optional<float> textToSingle(const std::string& text) {
    auto v = parseNumber(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    // The magnitude is checked while the value is still a double, since "1e39" is finite there but
    // has no finite float.
    if (std::fabs(*v) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(*v);
}

std::optional<std::int16_t> textToInt16(const std::string& text) {
    return textToWhole<std::int16_t>(text);
}

std::optional<std::int32_t> textToInt32(const std::string& text) {
    return textToWhole<std::int32_t>(text);
}

// Case does not matter, but no other spelling is taken: "1", "yes" and an empty text all give
// nothing, which lets setBool keep the old value.
std::optional<bool> textToBool(const std::string& text) {
    if (equalsIgnoreCase(text, "True")) return true;
    if (equalsIgnoreCase(text, "False")) return false;
    return std::nullopt;
}

std::string boolText(bool value) {
    return value ? "True" : "False";
}

std::string singleText(float value) {
    return formatSingle(value);
}

// Fills s in two stages: the lines first, then the checks that need all of them. The second stage
// also runs when the file is unreadable, and then works on the values s already held.
SettingsReadResult readSettingsFile(const fs::path& programFolder,
                                    const std::vector<std::string>& installedPrinters,
                                    Settings& s) {
    SettingsReadResult result;
    std::string printerChoice;
    const fs::path path = settingsFilePath(programFolder);
    auto file = readTextFileLines(path);
    if (file.status == TextFileStatus::Missing) {
        // A first start: write the default file and read it. When the
        // folder cannot take it, the defaults are read all the same (the
        // folder's not being writable is said by start-up already).
        writeDefaultSettingsFile(programFolder);
        // The outcome of the write is judged by reading again. If that fails, the same default
        // text is split in memory and goes through the same parsing, so a missing file never
        // reaches the unreadable message.
        file = readTextFileLines(path);
        if (file.status != TextFileStatus::Ok) {
            file.status = TextFileStatus::Ok;
            file.lines = splitCrLfLines(defaultSettingsFileText(programFolder));
        }
    }
    if (file.status == TextFileStatus::Unreadable) {
        host().message(MessageIcon::Exclamation, kTitleError,
                       "KUV_settings file could not be read");
    } else {
        // Also set when the lines come from the default text held in memory, not just from a file
        // on disk.
        result.fileFound = true;
        PrinterSettings& p = s.printerSettings;
        const auto& lines = file.lines;
        // A short file leaves the remaining fields as they were, and lines beyond
        // kSettingsLineCount are ignored.
        for (size_t i = 0; i < lines.size() && i < kSettingsLineCount; ++i) {
            const std::string& line = lines[i];
            switch (i + 1) {
                case 1:
                    s.imagePalettePath = line;
                    // The path is kept only if its file exists now. The fallback name repeats
                    // kDefaultImagePalette and has to change with it.
                    if (!fileExists(fs::path(line)))
                        s.imagePalettePath = palettePathText(programFolder, "high_relief.plt");
                    break;
                case 2:
                    // Kept in the result and copied to s after the loop, so a bad line gives the
                    // result's initial colour, not the one s had before.
                    if (auto v = textToInt32(line)) result.workspaceColour = *v;
                    break;
                case 3:
                    printerChoice = line;
                    break;
                case 4:
                    setSingle(line, s.autoScalePercent);
                    break;
                case 5:
                    break;  // the default vector palette is read from the file when needed
                case 6:
                    setInt16(line, s.displayResolution);
                    break;
                case 7:
                    setBool(line, s.displayLegend);
                    break;
                case 8:
                    setSingle(line, p.bottomMargin);
                    break;
                case 9:
                    p.colourMode = line;
                    break;
                case 10:
                    setInt16(line, p.copies);
                    break;
                case 11:
                    setSingle(line, p.leftMargin);
                    break;
                case 12:
                    p.paperUnits = line;
                    break;
                case 13:
                    p.printerName = line;
                    break;
                case 14:
                    p.orientation = line;
                    break;
                case 15:
                    p.paperBin = line;
                    break;
                case 16:
                    p.paperSize = line;
                    break;
                case 17:
                    p.printQuality = line;
                    break;
                case 18:
                    setSingle(line, p.rightMargin);
                    break;
                case 19:
                    setSingle(line, p.topMargin);
                    break;
                case 20:
                    setSingle(line, p.paperWidth);
                    break;
                case 21:
                    setSingle(line, p.paperHeight);
                    break;
                case 22:
                    setBool(line, s.recentreImages);
                    break;
                case 23:
                    setBool(line, s.keepDialogsOpen);
                    break;
            }
        }
    }

    // Converting to int16 does not check the display limits, so a number that parses can still be
    // out of range here.
    if (!resolutionAccepted(s.displayResolution)) s.displayResolution = kFallbackDisplayResolution;
    s.workspaceColour = result.workspaceColour;

    PrinterSettings& p = s.printerSettings;
    if (p.printerName.empty()) {
        bool found = false;
        for (const auto& name : installedPrinters) {
            if (name == printerChoice) {
                found = true;
                break;
            }
        }
        if (found)
            p.printerName = printerChoice;
        else if (!installedPrinters.empty())
            p.printerName = installedPrinters.front();
        else
            p.printerName = printerChoice;
        applyPrinterDefaults(p);
    }
    return result;
}

std::string settingsFileText(const fs::path& programFolder, const SettingsDialogLines& d,
                             const Settings& s) {
    const PrinterSettings& p = s.printerSettings;
    // Each entry's place is its line number in the file: the bottom margin is eighth and is read
    // back by case 8. No value may contain a line break, as that would shift all the lines after
    // it.
    const std::string lines[kSettingsLineCount] = {
        palettePathText(programFolder, d.imagePaletteFile),
        std::to_string(d.workspaceColour),
        d.printerChoice,
        d.autoScaleText,
        palettePathText(programFolder, d.vectorPaletteFile),
        d.resolutionText,
        boolText(s.displayLegend),
        singleText(p.bottomMargin),
        p.colourMode,
        std::to_string(p.copies),
        singleText(p.leftMargin),
        p.paperUnits,
        p.printerName,
        p.orientation,
        p.paperBin,
        p.paperSize,
        p.printQuality,
        singleText(p.rightMargin),
        singleText(p.topMargin),
        singleText(p.paperWidth),
        singleText(p.paperHeight),
        boolText(s.recentreImages),
        boolText(s.keepDialogsOpen),
    };
    std::string text;
    for (const auto& line : lines) {
        // The last line is ended as well, which splitCrLfLines needs in order to return it.
        text += line;
        text += "\r\n";
    }
    return text;
}

bool writeSettingsFile(const fs::path& programFolder, const SettingsDialogLines& lines,
                       const Settings& s) {
    return writeTextFileAtomically(settingsFilePath(programFolder),
                                   settingsFileText(programFolder, lines, s));
}

// Lines count from 1, and the file is read afresh on each call. An empty line gives an empty
// string, whereas nothing is returned for a line past the end or a file that cannot be read.
std::optional<std::string> readSettingsLine(const fs::path& programFolder, int n) {
    auto file = readTextFileLines(settingsFilePath(programFolder));
    if (file.status != TextFileStatus::Ok || n < 1 || static_cast<size_t>(n) > file.lines.size())
        return std::nullopt;
    return file.lines[static_cast<size_t>(n - 1)];
}

bool writeSettingsFileFromMemory(const fs::path& programFolder, const Settings& s) {
    auto line5 = readSettingsLine(programFolder, 5);
    const std::string vectorPalette =
        (line5 && !line5->empty()) ? *line5 : std::string(kDefaultVectorPalette);
    return writeSettingsFile(programFolder, dialogLinesFromMemory(programFolder, s, vectorPalette),
                             s);
}

// Builds the text without touching the settings file, which is why readSettingsFile can fall back
// on it when the folder cannot be written.
std::string defaultSettingsFileText(const fs::path& programFolder) {
    const Settings s = defaultSettings(programFolder);
    return settingsFileText(programFolder,
                            dialogLinesFromMemory(programFolder, s, kDefaultVectorPalette), s);
}

bool writeDefaultSettingsFile(const fs::path& programFolder) {
    const fs::path path = settingsFilePath(programFolder);
    std::error_code ec;
    // The link itself is examined, not its target, so even a dangling link counts as present and
    // is not replaced. True therefore means that something is there, not that the defaults were
    // written.
    if (fs::exists(fs::symlink_status(path, ec))) return true;
    return writeTextFileAtomically(path, defaultSettingsFileText(programFolder));
}

}  // namespace kuv
