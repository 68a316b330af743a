#pragma once
// What the System Settings dialog decides, without its widgets: reading
// the settings file when the dialog opens, choosing the default palettes,
// showing the paper size in the chosen unit, and applying the dialog's
// values at OK.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_file.h"

namespace kuv {

// The pattern "#.###": at most three decimals, trailing zeros and a leading
// zero dropped, the point kept: 14 -> "14.", 8.267716 -> "8.268", 0.5 -> ".5".
std::string formatHash3(double value);

// What the dialog's controls hold.
struct SysSettingsForm {
    std::string imagePaletteFile;   // selected entry of the image palette list, "" for none
    std::string vectorPaletteFile;  // selected entry of the vector palette list
    std::int32_t sampleColour = 0;  // the workspace colour sample
    std::string printerText;        // the printer list's text (settings line 3)
    // Selected entries of the lists, "" for none.
    std::string printerEntry;
    std::string qualityEntry;
    std::string trayEntry;
    std::string paperSizeEntry;
    std::string unitsEntry;
    std::string autoScaleText;
    std::string resolutionText;
    std::string copiesText;
    std::string leftMarginText;
    std::string rightMarginText;
    std::string topMarginText;
    std::string bottomMarginText;
    std::string paperWidthText;
    std::string paperHeightText;
    bool greySelected = true;
    bool portraitSelected = true;
};

// Lines 1 to 6 of the settings file from the controls.
SettingsDialogLines dialogLines(const SysSettingsForm& form);

// Opening: the values the dialog re-reads from the settings file.
struct SysSettingsReading {
    bool fileFound = false;
    bool fileReadable = true;
    std::string imagePalettePath;   // line 1, or high_relief.plt when it names no file
    std::string vectorPalettePath;  // line 5, or mono_black.plt when it names no file
    std::int32_t colour = 0;        // line 2; 0 when missing or no number
    std::string printerChoice;      // line 3
};
// Re-reads lines 1 to 7, 22 and 23 into the reading and into `s`
// (autoScalePercent, displayResolution, displayLegend, recentreImages,
// keepDialogsOpen). After every line read, a failed conversion since the
// last check sets the display resolution to 96; so does a resolution
// outside the accepted range. A missing file shows "KUV_settings file not
// located", an unreadable one "KUV_settings file could not be read".
SysSettingsReading readSettingsForDialog(const std::filesystem::path& programFolder, Settings& s);

// The entry a palette list selects for a palette path.
struct PaletteChoice {
    std::string path;       // the path in force (the fallback's when replaced)
    std::string entry;      // the list entry to select, "" for none
    bool replaced = false;  // the path named no file and the fallback was taken
};
// When `path` names an existing file, the entry equal to its file name
// part: the path's last (length of path - length of the list's folder - 1)
// characters. Otherwise `fallbackFile` in the palettes folder, marked replaced.
PaletteChoice choosePalette(const std::string& path, const std::filesystem::path& programFolder,
                            const std::vector<std::string>& entries,
                            const std::string& fallbackFile);

// The paper boxes.
struct PaperBoxes {
    std::string width;
    std::string height;
};
// A paper size chosen in the list: sets paperSize and (but for "Custom")
// the standard width and height in inches, and shows them in the current unit.
void paperSizeChosen(const std::string& entry, PrinterSettings& p, PaperBoxes& boxes);
// A unit chosen in the list: sets paperUnits and shows the size in it.
void unitsChosen(const std::string& entry, PrinterSettings& p, PaperBoxes& boxes);
// The stored size in the stored unit, as the dialog shows it when it opens:
// inches as stored, centimetres and millimetres with up to 15 digits.
void showStoredPaperSize(const PrinterSettings& p, PaperBoxes& boxes);

enum class ApplyResult {
    Saved,     // the settings are in force and written: the dialog closes
    Refused,   // a value was refused with a message: the dialog stays open
    NotSaved,  // in force but the file could not be written (reported): the dialog stays open
};

// OK: takes the values into `s` in the dialog's order, stopping at the first
// refused value (the earlier steps stay in force) and changing the refused
// box's text as the message says; then writes the settings file.
ApplyResult applySettings(SysSettingsForm& form, Settings& s,
                          const std::filesystem::path& programFolder);

}  // namespace kuv
