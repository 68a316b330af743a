/*
 * Moves values between the settings file, the dialog's controls and the in-memory settings. On
 * opening, readSettingsForDialog fills the settings and returns palette paths in the form
 * choosePalette takes to find a list entry. At OK, applySettings checks the texts, stores them,
 * and hands writeSettingsFile both the result of dialogLines and the settings. The paper size is
 * held in inches throughout: the paper functions multiply by the unit's factor to fill the boxes,
 * and applySettings divides by it to read them back.
 */
#include "settings/sys_settings.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"
#include "settings/palette_paths.h"
#include "settings/text_file.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// Units per inch. Any name other than "Inches" and "cm", an empty one included, counts as
// millimetres, so a caller that must not guess has to test the name first.
double unitFactor(const std::string& units) {
    if (units == "Inches") return 1.0;
    if (units == "cm") return 2.54;
    return 25.4;
}

bool resolutionAccepted(int ppi) {
    return ppi >= kMinDisplayResolution && ppi <= kMaxDisplayResolution;
}

}  // namespace

// Works on the text of the value fixed to three decimals. That text has a point for every finite
// value, so stripping zeros stops there: 10 becomes "10.000", then "10.", and never "1". A value
// too long for the buffer gives an empty text.
std::string formatHash3(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
    if (ec != std::errc()) return {};
    std::string s(buf, end);
    // Trailing zeros go, the point stays.
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The sign is set aside so that the leading zero is found at the front: -0.5 goes from "-0.5"
    // to "0.5" to ".5" and comes back as "-.5". Zero itself ends as a lone ".", and so does
    // -0.0001.
    bool negative = !s.empty() && s.front() == '-';
    std::string digits = negative ? s.substr(1) : s;
    if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
    // A value that rounds to zero shows no sign.
    if (digits == ".") negative = false;
    return negative ? "-" + digits : digits;
}

SettingsDialogLines dialogLines(const SysSettingsForm& f) {
    SettingsDialogLines d;
    d.imagePaletteFile = f.imagePaletteFile;
    d.workspaceColour = f.sampleColour;
    d.printerChoice = f.printerText;
    d.autoScaleText = f.autoScaleText;
    d.vectorPaletteFile = f.vectorPaletteFile;
    d.resolutionText = f.resolutionText;
    return d;
}

// Whatever the file does not supply keeps its value in `s`, apart from the display resolution,
// which can fall back to 96. With no readable file, `s` is not touched at all.
SysSettingsReading readSettingsForDialog(const fs::path& programFolder, Settings& s) {
    SysSettingsReading r;
    auto file = readTextFileLines(settingsFilePath(programFolder));
    if (file.status == TextFileStatus::Missing) {
        refuse(kTitleError, "KUV_settings file not located");
        return r;
    }
    if (file.status == TextFileStatus::Unreadable) {
        r.fileReadable = false;
        refuse(kTitleError, "KUV_settings file could not be read");
        return r;
    }
    r.fileFound = true;
    bool failed = false;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const std::string& line = file.lines[i];
        const size_t n = i + 1;
        switch (n) {
            case 1:
                r.imagePalettePath = fileExists(fs::path(line))
                                         ? line
                                         : palettePathText(programFolder, "high_relief.plt");
                break;
            case 2:
                if (auto v = textToInt32(line))
                    r.colour = *v;
                else
                    failed = true;
                break;
            case 3:
                r.printerChoice = line;
                break;
            case 4:
                if (auto v = textToSingle(line))
                    s.autoScalePercent = *v;
                else
                    failed = true;
                break;
            case 5:
                r.vectorPalettePath = fileExists(fs::path(line))
                                          ? line
                                          : palettePathText(programFolder, "mono_black.plt");
                break;
            case 6:
                if (auto v = textToInt16(line))
                    s.displayResolution = *v;
                else
                    failed = true;
                break;
            default:
                break;
        }
        if (failed) {
            s.displayResolution = kFallbackDisplayResolution;
            failed = false;
        }
        // Null for lines that hold no switch. A text that is neither "True" nor "False" leaves the
        // switch as it was.
        bool* flag = n == 7    ? &s.displayLegend
                     : n == 22 ? &s.recentreImages
                     : n == 23 ? &s.keepDialogsOpen
                               : nullptr;
        if (flag) {
            if (auto v = textToBool(line))
                *flag = *v;
            else
                failed = true;
        }
    }
    if (!resolutionAccepted(s.displayResolution)) s.displayResolution = kFallbackDisplayResolution;
    return r;
}

PaletteChoice choosePalette(const std::string& path, const fs::path& programFolder,
                            const std::vector<std::string>& entries,
                            const std::string& fallbackFile) {
    PaletteChoice c;
    c.path = path;
    if (!fileExists(fs::path(path))) {
        c.path = palettePathText(programFolder, fallbackFile);
        c.replaced = true;
    }
    // The name is cut off by length alone; the folder part is not compared. With a folder text of
    // 15 characters, "C:/KUV/palettes/high_relief.plt" is cut at 16, past the separator, leaving
    // "high_relief.plt". The size test keeps substr within the text, which would otherwise throw.
    const size_t folderLength = palettesFolder(programFolder).string().size();
    std::string tail;
    if (c.path.size() > folderLength + 1) tail = c.path.substr(folderLength + 1);
    // The match is exact, letter case included. Without one, `entry` stays empty while `path`
    // remains in force.
    for (const auto& e : entries) {
        if (e == tail) {
            c.entry = e;
            break;
        }
    }
    return c;
}

void paperSizeChosen(const std::string& entry, PrinterSettings& p, PaperBoxes& boxes) {
    const double factor = unitFactor(p.paperUnits);
    if (entry == "Letter") {
        p.paperSize = "Letter";
        p.paperWidth = 8.5f;
        p.paperHeight = 11.0f;
        boxes.width = formatDouble(factor * 8.5);
        boxes.height = formatDouble(factor * 11.0);
    } else if (entry == "Legal") {
        p.paperSize = "Legal";
        p.paperWidth = 8.5f;
        p.paperHeight = 14.0f;
        boxes.width = formatHash3(factor * 8.5);
        boxes.height = formatHash3(factor * 14.0);
    } else if (entry == "A4") {
        p.paperSize = "A4";
        // A4 is defined as 210 x 297 mm, so its inches are derived: 8.267716 and 11.69291, shown
        // as "8.268" and "11.693". Rounding to three decimals also hides the float's error when
        // the unit is mm, giving "210.".
        p.paperWidth = static_cast<float>(210.0 / 25.4);
        p.paperHeight = static_cast<float>(297.0 / 25.4);
        boxes.width = formatHash3(factor * static_cast<double>(p.paperWidth));
        boxes.height = formatHash3(factor * static_cast<double>(p.paperHeight));
    } else if (entry == "Custom") {
        // Only the name changes in the record. The previous width and height stay stored until
        // applySettings finds a number in the emptied boxes.
        p.paperSize = "Custom";
        boxes.width.clear();
        boxes.height.clear();
    }
}

// The stored inches are read but not changed, so switching units back and forth loses no
// precision. 8.5 x 11 shows as "21.59" and "27.94" in cm, "215.9" and "279.4" in mm. Size texts
// typed but not yet applied are overwritten.
void unitsChosen(const std::string& entry, PrinterSettings& p, PaperBoxes& boxes) {
    p.paperUnits = entry;
    const double w = p.paperWidth, h = p.paperHeight;
    if (entry == "Inches") {
        boxes.width = singleText(p.paperWidth);
        boxes.height = singleText(p.paperHeight);
    } else if (entry == "cm") {
        boxes.width = formatHash3(w * 2.54);
        boxes.height = formatHash3(h * 2.54);
    } else if (entry == "mm") {
        boxes.width = formatHash3(w * 25.4);
        boxes.height = formatHash3(h * 25.4);
    }
}

// Changes no setting; with an unknown unit the boxes keep their texts.
void showStoredPaperSize(const PrinterSettings& p, PaperBoxes& boxes) {
    const double w = p.paperWidth, h = p.paperHeight;
    if (p.paperUnits == "Inches") {
        boxes.width = singleText(p.paperWidth);
        boxes.height = singleText(p.paperHeight);
    } else if (p.paperUnits == "cm") {
        boxes.width = formatDouble(w * 2.54);
        boxes.height = formatDouble(h * 2.54);
    } else if (p.paperUnits == "mm") {
        boxes.width = formatDouble(w * 25.4);
        boxes.height = formatDouble(h * 25.4);
    }
}

ApplyResult applySettings(SysSettingsForm& f, Settings& s, const fs::path& programFolder) {
    // Taken before any check, so the new colour stays in `s` even when a later value is refused.
    s.workspaceColour = f.sampleColour;

    auto scale = textToSingle(f.autoScaleText);
    if (!scale) {
        refuse(kTitleError, kInvalidValue);
        f.autoScaleText.clear();
        return ApplyResult::Refused;
    }
    // Both limits are themselves accepted. The box is set to the nearest one, so a further OK
    // passes this step.
    if (*scale < 40.0f) {
        refuse(kTitleError, "Value too small");
        f.autoScaleText = "40";
        return ApplyResult::Refused;
    }
    if (*scale > 95.0f) {
        refuse(kTitleError, "Value too large");
        f.autoScaleText = "95";
        return ApplyResult::Refused;
    }
    s.autoScalePercent = *scale;

    // The text is rounded before the range test, so "96.5" is taken as 96.
    auto resolution = textToInt16(f.resolutionText);
    if (!resolution || !resolutionAccepted(*resolution)) {
        refuse(kTitleError, "Invalid display resolution");
        f.resolutionText.clear();
        return ApplyResult::Refused;
    }
    s.displayResolution = *resolution;

    PrinterSettings& p = s.printerSettings;
    // From here a text that does not convert is passed over without a message and the stored value
    // stays. Copies must also be at least 1, so "0" leaves the old count.
    if (auto v = textToSingle(f.bottomMarginText)) p.bottomMargin = *v;
    if (auto v = textToInt16(f.copiesText); v && *v >= 1) p.copies = *v;
    if (auto v = textToSingle(f.leftMarginText)) p.leftMargin = *v;
    if (auto v = textToSingle(f.rightMarginText)) p.rightMargin = *v;
    if (auto v = textToSingle(f.topMarginText)) p.topMargin = *v;
    p.colourMode = f.greySelected ? "Grey" : "Colour";
    p.orientation = f.portraitSelected ? "Portrait" : "Landscape";
    // A list without a selection (no printer installed, say) keeps its setting.
    auto take = [](const std::string& entry, std::string& target) {
        if (!entry.empty()) target = entry;
    };
    // The unit has to be taken before the paper size below, because the size boxes are read in the
    // newly chosen unit.
    take(f.unitsEntry, p.paperUnits);
    take(f.printerEntry, p.printerName);
    take(f.trayEntry, p.paperBin);
    take(f.paperSizeEntry, p.paperSize);
    take(f.qualityEntry, p.printQuality);

    // unitFactor would treat an unknown unit as millimetres; this test leaves the stored size
    // alone instead.
    if (p.paperUnits == "Inches" || p.paperUnits == "cm" || p.paperUnits == "mm") {
        const double factor = unitFactor(p.paperUnits);
        // Drops the sign and converts to inches: "21.59" and "-21.59" in cm both give 8.5. The
        // range test must come before the cast, as converting a double beyond the float range is
        // undefined.
        auto inches = [factor](const std::string& text) -> std::optional<float> {
            auto v = parseNumber(text);
            if (!v || !std::isfinite(*v)) return std::nullopt;
            const double in = std::fabs(*v) / factor;
            if (in > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
            return static_cast<float>(in);
        };
        if (auto v = inches(f.paperHeightText)) p.paperHeight = *v;
        if (auto v = inches(f.paperWidthText)) p.paperWidth = *v;
    }
    // Tests the stored size, so it catches a "0" in a box as well as a zero size that no box
    // replaced. The other values are already in force by now, but nothing has been written.
    if (p.paperHeight == 0.0f || p.paperWidth == 0.0f) {
        refuse(kTitleError, "Invalid paper width or height.");
        return ApplyResult::Refused;
    }

    // Written last, so a refused value never reaches the file. A failed write does not undo the
    // changes in `s`.
    if (!writeSettingsFile(programFolder, dialogLines(f), s)) {
        refuse(kTitleError,
               "KUV_settings could not be written. Please ensure that the KUV system files are "
               "not 'read-only'.");
        return ApplyResult::NotSaved;
    }
    return ApplyResult::Saved;
}

}  // namespace kuv
