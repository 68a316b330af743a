/*
 * Checks the logic behind a settings dialog without showing a window: number and paper size texts,
 * taking the form over into Settings and the file, reading the file again, and picking a palette
 * entry. The Dialog fixture holds a form that applySettings accepts, so a test changes the few
 * fields it is about and looks at the result, the recorded messages, the corrected boxes and the
 * file. applySettings changes Settings as it goes and writes the file last, so a refusal leaves no
 * new file but may leave some settings changed.
 */
#include "settings/sys_settings.h"

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::readTextFile;
using test::TempDir;
using test::writeTextFile;

// Zeros that carry nothing are dropped on both sides of the point, but the point stays: 14 gives
// "14.", 0.5 gives ".5", and 0.0004 rounds to zero and leaves just ".". Code that reads such a
// text back must accept a trailing point.
TEST(Hash3Pattern, RoundsToThreeDecimalsAndKeepsThePoint) {
    const std::pair<double, const char*> cases[] = {
        {14.0, "14."},
        {8.267716, "8.268"},
        {0.5, ".5"},
        {210.0, "210."},
        {11.692913, "11.693"},
        {0.0, "."},
        {-0.5, "-.5"},
        {8.5, "8.5"},
        {279.4, "279.4"},
        {0.0004, "."},
        {1234.5678, "1234.568"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatHash3(value), text) << value;
}

struct PaperCase {
    const char* units;
    const char* size;
    const char* width;
    const char* height;
};

// The expected texts do not follow one pattern: Letter in inches shows "11" without a point, Legal
// shows "14." with one. Do not even them out. Metric texts are conversions, such as 8.5 * 2.54 =
// 21.59.
TEST(PaperSize, ChosenSizeShowsInTheCurrentUnit) {
    const PaperCase cases[] = {
        {"Inches", "Letter", "8.5", "11"},   {"cm", "Letter", "21.59", "27.94"},
        {"mm", "Letter", "215.9", "279.4"},  {"Inches", "Legal", "8.5", "14."},
        {"Inches", "A4", "8.268", "11.693"}, {"mm", "A4", "210.", "297."},
        {"cm", "Legal", "21.59", "35.56"},
    };
    for (const PaperCase& c : cases) {
        PrinterSettings p;
        p.paperUnits = c.units;
        PaperBoxes boxes;
        paperSizeChosen(c.size, p, boxes);
        EXPECT_EQ(p.paperSize, c.size);
        EXPECT_EQ(boxes.width, c.width) << c.units << " " << c.size;
        EXPECT_EQ(boxes.height, c.height) << c.units << " " << c.size;
    }
}

// Emptying the boxes makes room for typing, while the stored 5 by 7 stays in force until a new
// size is applied.
TEST(PaperSize, CustomEmptiesTheBoxesAndKeepsTheSize) {
    PrinterSettings p;
    p.paperUnits = "Inches";
    p.paperWidth = 5.0f;
    p.paperHeight = 7.0f;
    PaperBoxes boxes{"5", "7"};
    paperSizeChosen("Custom", p, boxes);
    EXPECT_EQ(p.paperSize, "Custom");
    EXPECT_EQ(boxes.width, "");
    EXPECT_EQ(boxes.height, "");
    EXPECT_EQ(p.paperWidth, 5.0f);
    EXPECT_EQ(p.paperHeight, 7.0f);
}

// The size is stored in inches whatever unit is shown, so changing units back and forth does not
// add up rounding errors. Inches appear with the float's seven digits (8.267716) and not as the
// 8.268 that choosing A4 shows.
TEST(PaperSize, UnitChosenShowsTheStoredSize) {
    PrinterSettings p;
    p.paperUnits = "Inches";
    PaperBoxes boxes;
    paperSizeChosen("A4", p, boxes);
    unitsChosen("mm", p, boxes);
    EXPECT_EQ(p.paperUnits, "mm");
    EXPECT_EQ(boxes.width, "210.");
    EXPECT_EQ(boxes.height, "297.");
    unitsChosen("Inches", p, boxes);
    EXPECT_EQ(boxes.width, "8.267716");
    EXPECT_EQ(boxes.height, "11.69291");
    unitsChosen("cm", p, boxes);
    EXPECT_EQ(boxes.width, "21.");
    EXPECT_EQ(boxes.height, "29.7");
}

// The stored float lies slightly below 210 / 25.4, and multiplying it by 2.54 with fifteen digits
// makes that visible: 20.9999996757507, where unitsChosen shows "21.". Both texts are expected, so
// the two paths cannot share one formatter.
TEST(PaperSize, OpeningShowsCentimetresWithFifteenDigits) {
    PrinterSettings p;
    p.paperUnits = "cm";
    p.paperWidth = static_cast<float>(210.0 / 25.4);
    p.paperHeight = static_cast<float>(297.0 / 25.4);
    PaperBoxes boxes;
    showStoredPaperSize(p, boxes);
    EXPECT_EQ(boxes.width, "20.9999996757507");
    EXPECT_EQ(boxes.height, "29.6999991607666");
    // A unit that is not known leaves the boxes as they were.
    p.paperUnits = "Furlongs";
    PaperBoxes kept{"a", "b"};
    showStoredPaperSize(p, kept);
    EXPECT_EQ(kept.width, "a");
}

// A program folder with palettes and a valid dialog form.
struct Dialog {
    TempDir dir;
    RecordingHost host;
    // Members are built in the order they are declared, so host has to stand above scope, which is
    // built on it and ends before it.
    ScopedHost scope{host};
    Settings s;
    SysSettingsForm form;
    Dialog() {
        fs::create_directory(dir / "palettes");
        for (const char* name : {"high_relief.plt", "earthtones.plt", "mono_black.plt", "grey.plt"})
            writeTextFile(dir.path() / "palettes" / name, "0\t0\t0\r\n");
        applyPrinterDefaults(s.printerSettings);
        s.printerSettings.printerName = "Stored";
        s.autoScalePercent = 80;
        s.displayResolution = 96;
        form.imagePaletteFile = "grey.plt";
        form.vectorPaletteFile = "mono_black.plt";
        form.sampleColour = 255;
        form.printerText = "Stored";
        form.qualityEntry = "High";
        form.trayEntry = "Default";
        form.paperSizeEntry = "Letter";
        form.unitsEntry = "Inches";
        form.autoScaleText = "80";
        form.resolutionText = "96";
        form.copiesText = "1";
        form.leftMarginText = form.rightMarginText = form.topMarginText = form.bottomMarginText =
            "0.5";
        form.paperWidthText = "8.5";
        form.paperHeightText = "11";
    }
    fs::path folder() const { return dir.path(); }
    std::vector<std::string> fileLines() const {
        std::vector<std::string> out;
        std::string text = readTextFile(settingsFilePath(folder()));
        size_t start = 0;
        for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
            out.push_back(text.substr(start, p - start));
        return out;
    }
};

// Both limits, 40 and 95, are accepted. Outside them the box is set to the nearer limit but the
// setting stays at 70, so the user must apply again; text that is no number empties the box. The
// starting 70 matches no input, so a value taken by mistake would show.
TEST(ApplySettings, AutoScaleRange) {
    struct Case {
        const char* text;
        ApplyResult result;
        const char* message;
        const char* boxAfter;
        float setting;
    };
    const Case cases[] = {
        {"40", ApplyResult::Saved, nullptr, "40", 40.0f},
        {"95", ApplyResult::Saved, nullptr, "95", 95.0f},
        {"39.9", ApplyResult::Refused, "Value too small", "40", 70.0f},
        {"95.5", ApplyResult::Refused, "Value too large", "95", 70.0f},
        {"abc", ApplyResult::Refused, "Invalid value", "", 70.0f},
        {"", ApplyResult::Refused, "Invalid value", "", 70.0f},
    };
    for (const Case& c : cases) {
        Dialog d;
        d.s.autoScalePercent = 70.0f;
        d.form.autoScaleText = c.text;
        EXPECT_EQ(applySettings(d.form, d.s, d.folder()), c.result) << c.text;
        if (c.message) {
            ASSERT_EQ(d.host.messages.size(), 1u) << c.text;
            EXPECT_EQ(d.host.messages[0].text, c.message);
            EXPECT_EQ(d.host.messages[0].title, "An Error Has Occurred");
            EXPECT_EQ(d.host.messages[0].icon, MessageIcon::Exclamation);
            EXPECT_FALSE(fs::exists(settingsFilePath(d.folder())));
        } else {
            EXPECT_TRUE(d.host.messages.empty()) << c.text;
        }
        EXPECT_EQ(d.form.autoScaleText, c.boxAfter) << c.text;
        EXPECT_EQ(d.s.autoScalePercent, c.setting) << c.text;
        // The colour is taken before anything is checked.
        EXPECT_EQ(d.s.workspaceColour, 255);
    }
}

// The setting is rounded while the file keeps the typed text: 96.5 is stored as 96 but written as
// 96.5. A refused text empties the box and leaves the old setting, unlike a bad line in the file,
// which falls back to 96.
TEST(ApplySettings, DisplayResolution) {
    const std::pair<const char*, int> accepted[] = {{"96.5", 96}, {"120", 120}, {"24", 24}};
    for (const auto& [text, value] : accepted) {
        Dialog d;
        d.form.resolutionText = text;
        ASSERT_EQ(applySettings(d.form, d.s, d.folder()), ApplyResult::Saved) << text;
        EXPECT_EQ(d.s.displayResolution, value);
        // The file keeps the text as typed.
        EXPECT_EQ(d.fileLines().at(5), text);
    }
    for (const char* text : {"abc", "0", "-96", "5000", "99999"}) {
        Dialog d;
        d.form.resolutionText = text;
        EXPECT_EQ(applySettings(d.form, d.s, d.folder()), ApplyResult::Refused) << text;
        ASSERT_EQ(d.host.messages.size(), 1u);
        EXPECT_EQ(d.host.messages[0].text, "Invalid display resolution");
        EXPECT_EQ(d.form.resolutionText, "");
        EXPECT_EQ(d.s.displayResolution, 96);
    }
}

// The sign is dropped, so -11 becomes 11 inches. The expected metric sizes are worked out in
// double and narrowed once, since the comparison is exact and an earlier rounding could give a
// neighbouring float. "210." has to be readable because the boxes show sizes in that form.
TEST(ApplySettings, PaperSizeBackToInches) {
    struct Case {
        const char* units;
        const char* width;
        const char* height;
        float w;
        float h;
    };
    const Case cases[] = {
        {"Inches", "8.5", "-11", 8.5f, 11.0f},
        {"cm", "21", "29.7", static_cast<float>(21 / 2.54), static_cast<float>(29.7 / 2.54)},
        {"mm", "210.", "297.", static_cast<float>(210 / 25.4), static_cast<float>(297 / 25.4)},
    };
    for (const Case& c : cases) {
        Dialog d;
        d.form.unitsEntry = c.units;
        d.form.paperWidthText = c.width;
        d.form.paperHeightText = c.height;
        ASSERT_EQ(applySettings(d.form, d.s, d.folder()), ApplyResult::Saved) << c.units;
        EXPECT_EQ(d.s.printerSettings.paperUnits, c.units);
        EXPECT_EQ(d.s.printerSettings.paperWidth, c.w) << c.units;
        EXPECT_EQ(d.s.printerSettings.paperHeight, c.h) << c.units;
    }
}

// Choosing Custom empties the boxes, so applying straight afterwards must not be taken for a size
// of zero. The file then gets the name Custom together with the old 6 by 9.
TEST(ApplySettings, CustomWithEmptyBoxesKeepsTheSizeAndSavesCustom) {
    Dialog d;
    d.s.printerSettings.paperWidth = 6.0f;
    d.s.printerSettings.paperHeight = 9.0f;
    d.form.paperSizeEntry = "Custom";
    d.form.paperWidthText = "";
    d.form.paperHeightText = "";
    ASSERT_EQ(applySettings(d.form, d.s, d.folder()), ApplyResult::Saved);
    EXPECT_EQ(d.s.printerSettings.paperWidth, 6.0f);
    EXPECT_EQ(d.s.printerSettings.paperHeight, 9.0f);
    const auto lines = d.fileLines();
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[15], "Custom");
    EXPECT_EQ(lines[19], "6");
    EXPECT_EQ(lines[20], "9");
}

// A refusal does not roll back: colour mode and quality are already changed when the width of 0 is
// found. Nothing reaches the file.
TEST(ApplySettings, ZeroPaperIsRefusedAfterThePrinterFieldsAreTaken) {
    Dialog d;
    d.form.paperWidthText = "0";
    d.form.greySelected = false;
    d.form.qualityEntry = "Draft";
    EXPECT_EQ(applySettings(d.form, d.s, d.folder()), ApplyResult::Refused);
    ASSERT_EQ(d.host.messages.size(), 1u);
    EXPECT_EQ(d.host.messages[0].text, "Invalid paper width or height.");
    EXPECT_EQ(d.s.printerSettings.colourMode, "Colour");
    EXPECT_EQ(d.s.printerSettings.printQuality, "Draft");
    EXPECT_FALSE(fs::exists(settingsFilePath(d.folder())));
}

TEST(ApplySettings, PrinterFieldsAndTheWrittenLines) {
    Dialog d;
    d.form.copiesText = "0";  // below one copy: the setting stays
    d.form.leftMarginText = "1.5";
    d.form.rightMarginText = "x";
    d.form.portraitSelected = false;
    d.form.printerEntry = "";  // no printer installed
    d.form.trayEntry = "Manual";
    ASSERT_EQ(applySettings(d.form, d.s, d.folder()), ApplyResult::Saved);
    const PrinterSettings& p = d.s.printerSettings;
    EXPECT_EQ(p.copies, 1);
    EXPECT_EQ(p.leftMargin, 1.5f);
    EXPECT_EQ(p.rightMargin, 0.5f);
    EXPECT_EQ(p.orientation, "Landscape");
    EXPECT_EQ(p.printerName, "Stored");
    EXPECT_EQ(p.paperBin, "Manual");
    const auto lines = d.fileLines();
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[0], palettePathText(d.folder(), "grey.plt"));
    EXPECT_EQ(lines[1], "255");
    EXPECT_EQ(lines[2], "Stored");
    EXPECT_EQ(lines[3], "80");
    EXPECT_EQ(lines[4], palettePathText(d.folder(), "mono_black.plt"));
    EXPECT_EQ(lines[10], "1.5");
    EXPECT_EQ(lines[12], "Stored");
    EXPECT_EQ(lines[13], "Landscape");
}

// NotSaved differs from Refused: the form was accepted and just the file is out of date.
TEST(ApplySettings, WriteFailureIsReported) {
    Dialog d;
    fs::create_directories(settingsFilePath(d.folder()) / "inside");
    EXPECT_EQ(applySettings(d.form, d.s, d.folder()), ApplyResult::NotSaved);
    ASSERT_EQ(d.host.messages.size(), 1u);
    EXPECT_NE(d.host.messages[0].text.find("KUV_settings could not be written"), std::string::npos);
    // The values are in force all the same.
    EXPECT_EQ(d.s.workspaceColour, 255);
}

TEST(DialogReading, ResolutionFallsBackAfterAFailedConversion) {
    struct Case {
        std::vector<std::string> lines;
        int resolution;
    };
    const std::string a = "x";
    const Case cases[] = {
        {{a, "0", "", "80", a, "120", "True"}, 120},
        {{a, "0", "", "80", a, "abc"}, 96},
        {{a, "zero", "", "80", a, "120"}, 120},            // a later good line 6 wins
        {{a, "0", "", "80", a, "120", "maybe"}, 120},      // no line read after the failure
        {{a, "0", "", "80", a, "120", "maybe", "1"}, 96},  // the next line's check catches it
        {{a, "0", "", "80", a, "0"}, 96},
    };
    for (const Case& c : cases) {
        Dialog d;
        std::string text;
        for (const auto& l : c.lines) text += l + "\r\n";
        writeTextFile(settingsFilePath(d.folder()), text);
        // 72 is none of the expected results, so a resolution that was left alone cannot pass for
        // one that was read.
        d.s.displayResolution = 72;
        readSettingsForDialog(d.folder(), d.s);
        EXPECT_EQ(d.s.displayResolution, c.resolution) << text;
    }
}

TEST(DialogReading, ReReadsTheDialogLines) {
    Dialog d;
    writeTextFile(settingsFilePath(d.folder()),
                  palettePathText(d.folder(), "grey.plt") + "\r\n65535\r\nLaser\r\n66\r\n" +
                      palettePathText(d.folder(), "gone.plt") +
                      "\r\n110\r\nTrue\r\n1\r\nGrey\r\n1\r\n1\r\nInches\r\nX\r\nPortrait\r\n"
                      "Default\r\nLetter\r\nHigh\r\n1\r\n1\r\n8.5\r\n11\r\nTrue\r\nFalse\r\n");
    d.s.keepDialogsOpen = true;
    const SysSettingsReading r = readSettingsForDialog(d.folder(), d.s);
    EXPECT_TRUE(r.fileFound);
    EXPECT_EQ(r.imagePalettePath, palettePathText(d.folder(), "grey.plt"));
    EXPECT_EQ(r.vectorPalettePath, palettePathText(d.folder(), "mono_black.plt"));
    EXPECT_EQ(r.colour, 65535);
    EXPECT_EQ(r.printerChoice, "Laser");
    EXPECT_EQ(d.s.autoScalePercent, 66.0f);
    EXPECT_EQ(d.s.displayResolution, 110);
    EXPECT_TRUE(d.s.displayLegend);
    EXPECT_TRUE(d.s.recentreImages);
    EXPECT_FALSE(d.s.keepDialogsOpen);
    // The printer record is not re-read.
    EXPECT_EQ(d.s.printerSettings.printerName, "Stored");
}

// Unlike readSettingsFile, which creates a missing file silently, this reader reports it and
// returns empty values.
TEST(DialogReading, MissingFile) {
    Dialog d;
    const SysSettingsReading r = readSettingsForDialog(d.folder(), d.s);
    EXPECT_FALSE(r.fileFound);
    ASSERT_EQ(d.host.messages.size(), 1u);
    EXPECT_EQ(d.host.messages[0].text, "KUV_settings file not located");
    EXPECT_EQ(r.imagePalettePath, "");
    EXPECT_EQ(r.colour, 0);
}

// The last argument is the entry used when the wanted palette does not exist or the path is empty;
// replaced tells the caller that this happened.
TEST(ChoosePalette, ExistingMissingAndElsewhere) {
    Dialog d;
    const std::vector<std::string> entries = {"earthtones.plt", "grey.plt", "high_relief.plt",
                                              "mono_black.plt"};
    PaletteChoice c = choosePalette(palettePathText(d.folder(), "grey.plt"), d.folder(), entries,
                                    "earthtones.plt");
    EXPECT_EQ(c.entry, "grey.plt");
    EXPECT_FALSE(c.replaced);

    c = choosePalette(palettePathText(d.folder(), "gone.plt"), d.folder(), entries,
                      "earthtones.plt");
    EXPECT_EQ(c.entry, "earthtones.plt");
    EXPECT_EQ(c.path, palettePathText(d.folder(), "earthtones.plt"));
    EXPECT_TRUE(c.replaced);

    c = choosePalette("", d.folder(), entries, "mono_black.plt");
    EXPECT_EQ(c.entry, "mono_black.plt");
    EXPECT_TRUE(c.replaced);

    // A palette in another folder exists but matches no entry of the list.
    TempDir other;
    // The file name equals a listed one, so an empty entry shows that the whole path is compared.
    // A caller cannot take replaced being false as proof that an entry was found.
    writeTextFile(other / "grey.plt", "0\t0\t0\r\n");
    c = choosePalette((other / "grey.plt").string(), d.folder(), entries, "earthtones.plt");
    EXPECT_FALSE(c.replaced);
    EXPECT_EQ(c.entry, "");
}

}  // namespace
}  // namespace kuv
