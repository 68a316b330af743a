#pragma once
// The settings file KUV_settings in the program folder and the in-memory
// settings it fills.
//
// The file has 23 lines, one value a line, each ended by CR LF; a line is
// known by its position alone:
//   1 image palette path        9 colourMode       17 printQuality
//   2 workspace colour          10 copies          18 rightMargin
//   3 printer choice            11 leftMargin      19 topMargin
//   4 auto-scale percentage     12 paperUnits      20 paperWidth
//   5 vector palette path       13 printerName     21 paperHeight
//   6 display resolution        14 orientation     22 recentreImages
//   7 displayLegend             15 paperBin        23 keepDialogsOpen
//   8 bottomMargin              16 paperSize
// Lines 1 to 6 are written from the System Settings dialog's controls,
// lines 7 to 23 from the in-memory settings. The file is always written
// whole, under a temporary name that is then renamed into place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

// The printer record, in its declared order (which differs from the
// file's). Margins are in the unit named by paperUnits, the paper width
// and height always in inches.
struct PrinterSettings {
    std::string printerName;
    std::string printQuality;
    std::string paperSize;
    std::string paperBin;
    std::string orientation;
    std::string colourMode;
    std::int16_t copies = 0;
    std::string paperUnits;
    float rightMargin = 0.0f;
    float leftMargin = 0.0f;
    float topMargin = 0.0f;
    float bottomMargin = 0.0f;
    float paperWidth = 0.0f;
    float paperHeight = 0.0f;
};

// Grey, margins 0.5, one copy, inches, Letter, portrait, default bin,
// high quality, 8.5 x 11 inches. The printer name is left alone.
void applyPrinterDefaults(PrinterSettings& printer);

// The in-memory settings, one instance for the whole run (settings()).
struct Settings {
    std::string imagePalettePath;
    // The main window's workspace colour: red + 256 green + 65536 blue.
    std::int32_t workspaceColour = 0;
    float autoScalePercent = 0.0f;
    std::int16_t displayResolution = 0;
    bool displayLegend = false;
    bool recentreImages = false;
    bool keepDialogsOpen = false;
    PrinterSettings printerSettings;
};

// The program's one set of settings.
Settings& settings();

inline constexpr int kSettingsLineCount = 23;
inline constexpr std::int16_t kFallbackDisplayResolution = 96;
// Display resolutions the program accepts (pixels per inch); outside this
// range rendering arithmetic breaks down.
inline constexpr int kMinDisplayResolution = 24;
inline constexpr int kMaxDisplayResolution = 1200;

std::filesystem::path settingsFilePath(const std::filesystem::path& programFolder);
// programFolder + "/palettes/" + fileName, as the file stores palette paths.
std::string palettePathText(const std::filesystem::path& programFolder,
                            const std::string& fileName);

// Conversions of the file's (and the dialog's) texts. Whole numbers take
// decimal texts rounded half to even; a text out of the type's range, or
// no number at all, gives no value.
std::optional<float> textToSingle(const std::string& text);
std::optional<std::int16_t> textToInt16(const std::string& text);
std::optional<std::int32_t> textToInt32(const std::string& text);
// "True" or "False" in any letter case.
std::optional<bool> textToBool(const std::string& text);
std::string boolText(bool value);
// Shortest plain decimal with at most seven significant digits: "0.5", "11", "8.267716".
std::string singleText(float value);

// The settings a first start writes: high_relief.plt and mono_black.plt
// from the program folder's palettes, a grey workspace, 80 per cent
// auto-scale, 96 pixels per inch, the switches off and the printer
// defaults. The printer name is left empty, so start-up chooses an
// installed printer.
inline constexpr std::int32_t kDefaultWorkspaceColour = 128 + 256 * 128 + 65536 * 128;
Settings defaultSettings(const std::filesystem::path& programFolder);

struct SettingsReadResult {
    bool fileFound = false;
    // The workspace colour read from line 2 (0 when the file or the line
    // was missing or no number); the caller paints the workspace with it.
    std::int32_t workspaceColour = 0;
};

// Reads KUV_settings into `s` at start-up. `installedPrinters` are the
// device names of the installed printers in the platform's order.
// A missing file is a first start: the default file is written silently
// (writeDefaultSettingsFile) and its values are read, also when the folder
// could not take it. A file that exists but cannot be read shows
// "KUV_settings file could not be read" and goes on with the values the
// settings hold (fileFound false). A line that does not convert leaves its
// setting unchanged. Afterwards a display resolution of 0 (or one outside
// the accepted range) is 96; when no printer name was read, the printer
// is chosen (line 3 if installed, else the first installed printer, else
// line 3 as read) and the other printer settings take their defaults.
SettingsReadResult readSettingsFile(const std::filesystem::path& programFolder,
                                    const std::vector<std::string>& installedPrinters, Settings& s);

// What the System Settings dialog supplies for lines 1 to 6.
struct SettingsDialogLines {
    std::string imagePaletteFile;  // selected file name in the image palette list, "" for none
    std::int32_t workspaceColour = 0;
    std::string printerChoice;
    std::string autoScaleText;
    std::string vectorPaletteFile;
    std::string resolutionText;
};

// The whole file text: the 23 lines, each ended by CR LF.
std::string settingsFileText(const std::filesystem::path& programFolder,
                             const SettingsDialogLines& lines, const Settings& s);
// Writes KUV_settings whole and atomically; false when it could not be
// written (the old file then stays as it was).
bool writeSettingsFile(const std::filesystem::path& programFolder, const SettingsDialogLines& lines,
                       const Settings& s);

// The default file's text for a program folder (from defaultSettings).
std::string defaultSettingsFileText(const std::filesystem::path& programFolder);
// Writes the default file when the program folder has no KUV_settings;
// an existing file, even one that cannot be read, is never replaced.
// False when the file was missing and could not be written.
bool writeDefaultSettingsFile(const std::filesystem::path& programFolder);

// Line n (1-based) of KUV_settings, for the windows that read the default
// palettes straight from the file; nullopt when the file or the line is missing.
std::optional<std::string> readSettingsLine(const std::filesystem::path& programFolder, int n);

// Rewrites the file from the in-memory settings (for writers other than
// the dialog): lines 1 to 6 from `s` (line 3 the printer name), except
// line 5, which is kept from the existing file, or names mono_black.plt
// when the file has none.
bool writeSettingsFileFromMemory(const std::filesystem::path& programFolder, const Settings& s);

}  // namespace kuv
