/*
 * Checks the settings file through real files in temporary folders: the exact text written, what
 * is read back from it, and what is used when the file is missing, short, unreadable or holds bad
 * values. The file is positional, 23 lines without keys, so a test builds its text with lines() or
 * lets the writer make it, then reads it into a Settings object. Messages to the user end up in a
 * RecordingHost, which a ScopedHost puts in place before the call. The last test covers the text
 * conversions by themselves.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::readTextFile;
using test::TempDir;
using test::writeTextFile;

// Puts end after the last line too, so six entries give six finished lines. The result owns its
// characters, which is why callers may pass c_str() of a temporary path inside the same
// expression.
std::string lines(std::initializer_list<const char*> ls, const char* end = "\r\n") {
    std::string s;
    for (const char* l : ls) s += std::string(l) + end;
    return s;
}

// A program folder with the palettes the tests name.
struct ProgramFolder {
    TempDir dir;
    ProgramFolder() {
        fs::create_directory(dir / "palettes");
        writeTextFile(dir.path() / "palettes" / "high_relief.plt", "0\t0\t0\r\n");
        writeTextFile(dir.path() / "palettes" / "grey.plt", "0\t0\t0\r\n");
    }
    fs::path path() const { return dir.path(); }
    std::string palette(const std::string& name) const { return palettePathText(path(), name); }
};

// The four margins differ, so two swapped lines in the file would show up. They are multiples of
// 0.25, which a float holds exactly, so they survive the round trip unchanged. The paper size, 210
// by 297 mm turned into inches, does lose digits.
Settings sampleSettings() {
    Settings s;
    s.displayLegend = true;
    s.recentreImages = false;
    s.keepDialogsOpen = true;
    PrinterSettings& p = s.printerSettings;
    p.printerName = "Office Laser";
    p.printQuality = "Medium";
    p.paperSize = "A4";
    p.paperBin = "Upper";
    p.orientation = "Landscape";
    p.colourMode = "Colour";
    p.copies = 3;
    p.paperUnits = "cm";
    p.rightMargin = 1.25f;
    p.leftMargin = 2.5f;
    p.topMargin = 0.75f;
    p.bottomMargin = 1.0f;
    p.paperWidth = static_cast<float>(210.0 / 25.4);
    p.paperHeight = static_cast<float>(297.0 / 25.4);
    return s;
}

// Pins the line order from both sides. A round trip alone would still pass if the writer and the
// reader swapped the same two lines, although files written earlier would then be misread.
TEST(SettingsFile, WritesTheTwentyThreeLinesAndReadsThemBack) {
    ProgramFolder pf;
    RecordingHost host;
    // Built on host and declared after it: locals are destroyed in reverse order, so the scope
    // ends while the recorder still exists.
    ScopedHost scope(host);
    const Settings written = sampleSettings();
    SettingsDialogLines d;
    d.imagePaletteFile = "grey.plt";
    d.workspaceColour = 8421504;
    d.printerChoice = "Office Laser";
    d.autoScaleText = "75";
    d.vectorPaletteFile = "mono_black.plt";
    d.resolutionText = "110";
    ASSERT_TRUE(writeSettingsFile(pf.path(), d, written));

    const std::string expected = pf.palette("grey.plt") + "\r\n8421504\r\nOffice Laser\r\n75\r\n" +
                                 pf.palette("mono_black.plt") +
                                 "\r\n110\r\nTrue\r\n1\r\nColour\r\n3\r\n2.5\r\ncm\r\nOffice "
                                 "Laser\r\nLandscape\r\nUpper\r\nA4\r\nMedium\r\n1.25\r\n0.75\r\n"
                                 "8.267716\r\n11.69291\r\nFalse\r\nTrue\r\n";
    EXPECT_EQ(readTextFile(settingsFilePath(pf.path())), expected);

    Settings read;
    const SettingsReadResult r = readSettingsFile(pf.path(), {"Other", "Office Laser"}, read);
    EXPECT_TRUE(r.fileFound);
    EXPECT_EQ(r.workspaceColour, 8421504);
    EXPECT_EQ(read.workspaceColour, 8421504);
    EXPECT_EQ(read.imagePalettePath, pf.palette("grey.plt"));
    EXPECT_EQ(read.autoScalePercent, 75.0f);
    EXPECT_EQ(read.displayResolution, 110);
    EXPECT_TRUE(read.displayLegend);
    EXPECT_FALSE(read.recentreImages);
    EXPECT_TRUE(read.keepDialogsOpen);
    const PrinterSettings& a = read.printerSettings;
    const PrinterSettings& b = written.printerSettings;
    EXPECT_EQ(a.printerName, b.printerName);
    EXPECT_EQ(a.printQuality, b.printQuality);
    EXPECT_EQ(a.paperSize, b.paperSize);
    EXPECT_EQ(a.paperBin, b.paperBin);
    EXPECT_EQ(a.orientation, b.orientation);
    EXPECT_EQ(a.colourMode, b.colourMode);
    EXPECT_EQ(a.copies, b.copies);
    EXPECT_EQ(a.paperUnits, b.paperUnits);
    EXPECT_EQ(a.rightMargin, b.rightMargin);
    EXPECT_EQ(a.leftMargin, b.leftMargin);
    EXPECT_EQ(a.topMargin, b.topMargin);
    EXPECT_EQ(a.bottomMargin, b.bottomMargin);
    // The file keeps seven significant digits.
    EXPECT_EQ(a.paperWidth, 8.267716f);
    // 297 / 25.4 is 11.692913..., and its seven printed digits may parse to a neighbouring float.
    // Hence the comparison with the printed number and not with b, unlike the margins.
    EXPECT_EQ(a.paperHeight, 11.69291f);
    EXPECT_TRUE(host.messages.empty());
}

// A first start: an empty program folder gets the default file, silently,
// and the settings are its values.
TEST(SettingsFile, MissingFileIsWrittenWithTheDefaultsAndRead) {
    TempDir program;
    RecordingHost host;
    ScopedHost scope(host);
    Settings s;
    const SettingsReadResult r = readSettingsFile(program.path(), {"First", "Second"}, s);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(r.fileFound);

    const std::string palettes = (program.path() / "palettes").string() + "/";
    EXPECT_EQ(readTextFile(settingsFilePath(program.path())),
              lines({(palettes + "high_relief.plt").c_str(),
                     "8421504",
                     "",
                     "80",
                     (palettes + "mono_black.plt").c_str(),
                     "96",
                     "False",
                     "0.5",
                     "Grey",
                     "1",
                     "0.5",
                     "Inches",
                     "",
                     "Portrait",
                     "Default",
                     "Letter",
                     "High",
                     "0.5",
                     "0.5",
                     "8.5",
                     "11",
                     "False",
                     "False"}));
    EXPECT_EQ(readTextFile(settingsFilePath(program.path())),
              defaultSettingsFileText(program.path()));

    EXPECT_EQ(r.workspaceColour, kDefaultWorkspaceColour);
    EXPECT_EQ(s.workspaceColour, kDefaultWorkspaceColour);
    EXPECT_EQ(s.displayResolution, 96);
    EXPECT_EQ(s.autoScalePercent, 80.0f);
    // The palette is not there in an empty folder: line 1's rule gives the same path.
    EXPECT_EQ(s.imagePalettePath, palettes + "high_relief.plt");
    EXPECT_FALSE(s.displayLegend || s.recentreImages || s.keepDialogsOpen);
    // No printer name in the default file: the first installed one is chosen.
    EXPECT_EQ(s.printerSettings.printerName, "First");
    EXPECT_EQ(s.printerSettings.colourMode, "Grey");
    EXPECT_EQ(s.printerSettings.paperSize, "Letter");
    EXPECT_EQ(s.printerSettings.paperWidth, 8.5f);
    EXPECT_EQ(s.printerSettings.paperHeight, 11.0f);
    EXPECT_EQ(s.printerSettings.copies, 1);
    EXPECT_EQ(readSettingsLine(program.path(), 5), palettes + "mono_black.plt");
}

// The path runs through a regular file, so nothing can be created there. The reader must take the
// defaults without having them on disk, and without a message.
TEST(SettingsFile, FolderThatCannotTakeTheDefaultFileStillGivesTheDefaults) {
    TempDir dir;
    writeTextFile(dir / "blocker", "a regular file");
    const fs::path program = dir / "blocker" / "bin";
    RecordingHost host;
    ScopedHost scope(host);
    Settings s;
    readSettingsFile(program, {}, s);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(s.workspaceColour, kDefaultWorkspaceColour);
    EXPECT_EQ(s.autoScalePercent, 80.0f);
    EXPECT_EQ(s.imagePalettePath, palettePathText(program, "high_relief.plt"));
    EXPECT_FALSE(writeDefaultSettingsFile(program));
}

// A result of true does not mean that the defaults were written: both calls return true and leave
// what is there untouched.
TEST(SettingsFile, DefaultFileNeverReplacesAnExistingOne) {
    ProgramFolder pf;
    writeTextFile(settingsFilePath(pf.path()), "mine\r\n");
    EXPECT_TRUE(writeDefaultSettingsFile(pf.path()));
    EXPECT_EQ(readTextFile(settingsFilePath(pf.path())), "mine\r\n");
    // Nor one that cannot be read.
    ProgramFolder locked;
    fs::create_directory(settingsFilePath(locked.path()));
    EXPECT_TRUE(writeDefaultSettingsFile(locked.path()));
    EXPECT_TRUE(fs::is_directory(settingsFilePath(locked.path())));
}

// Unreadable is kept apart from missing. A missing file is created silently and gives
// kDefaultWorkspaceColour; here one message appears and the colour ends as 0, while resolution and
// paper units still get 96 and Inches.
TEST(SettingsFile, FileThatCannotBeReadGoesOnWithDefaults) {
    ProgramFolder pf;
    fs::create_directory(settingsFilePath(pf.path()));
    RecordingHost host;
    ScopedHost scope(host);
    Settings s;
    readSettingsFile(pf.path(), {}, s);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "KUV_settings file could not be read");
    EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(s.displayResolution, 96);
    EXPECT_EQ(s.workspaceColour, 0);
    EXPECT_EQ(s.printerSettings.paperUnits, "Inches");
    // The file that is there is not replaced by the defaults.
    EXPECT_TRUE(fs::is_directory(settingsFilePath(pf.path())));
}

// Line 13 missing: the printer is chosen by line 3 and the printer lines
// read before it give way to the defaults.
TEST(SettingsFile, TwelveLinesChooseThePrinterByLineThree) {
    struct Case {
        std::vector<std::string> installed;
        const char* line3;
        const char* chosen;
    };
    const Case cases[] = {
        {{"A", "B"}, "B", "B"},
        {{"A", "B"}, "b", "A"},  // letter case counts
        {{"A", "B"}, "C", "A"},
        {{}, "C", "C"},  // no printer installed: the stored name stays
    };
    for (const Case& c : cases) {
        ProgramFolder pf;
        RecordingHost host;
        ScopedHost scope(host);
        writeTextFile(settingsFilePath(pf.path()),
                      lines({pf.palette("grey.plt").c_str(), "255", c.line3, "60", "x", "120",
                             "True", "2", "Colour", "4", "3", "mm"}));
        Settings s;
        readSettingsFile(pf.path(), c.installed, s);
        EXPECT_EQ(s.printerSettings.printerName, c.chosen) << c.line3;
        EXPECT_EQ(s.printerSettings.bottomMargin, 0.5f);
        EXPECT_EQ(s.printerSettings.colourMode, "Grey");
        EXPECT_EQ(s.printerSettings.copies, 1);
        EXPECT_EQ(s.printerSettings.leftMargin, 0.5f);
        EXPECT_EQ(s.printerSettings.paperUnits, "Inches");
        EXPECT_EQ(s.autoScalePercent, 60.0f);
        EXPECT_EQ(s.displayResolution, 120);
        EXPECT_TRUE(s.displayLegend);
        EXPECT_EQ(s.workspaceColour, 255);
    }
}

TEST(SettingsFile, ShortFileWithAPrinterNameKeepsWhatItDoesNotSay) {
    ProgramFolder pf;
    RecordingHost host;
    ScopedHost scope(host);
    writeTextFile(settingsFilePath(pf.path()),
                  lines({"", "0", "", "80", "", "96", "False", "1", "Grey", "2", "1", "Inches",
                         "Plotter", "Portrait", "Default", "Letter", "High", "1", "1"}));
    Settings s;
    readSettingsFile(pf.path(), {"Other"}, s);
    EXPECT_EQ(s.printerSettings.printerName, "Plotter");
    EXPECT_EQ(s.printerSettings.copies, 2);
    EXPECT_EQ(s.printerSettings.paperWidth, 0.0f);
    EXPECT_EQ(s.printerSettings.paperHeight, 0.0f);
    EXPECT_FALSE(s.recentreImages);
    EXPECT_FALSE(s.keepDialogsOpen);
}

TEST(SettingsFile, DisplayResolutionLine) {
    const std::pair<const char*, int> cases[] = {
        {"0", 96},    {"120", 120}, {"abc", 96},  {"96.5", 96},
        {"97.5", 98}, {"-20", 96},  {"5000", 96}, {"40000", 96},
    };
    for (const auto& [line6, expected] : cases) {
        ProgramFolder pf;
        RecordingHost host;
        ScopedHost scope(host);
        writeTextFile(settingsFilePath(pf.path()), lines({"", "0", "", "80", "", line6}));
        Settings s;
        readSettingsFile(pf.path(), {}, s);
        EXPECT_EQ(s.displayResolution, expected) << line6;
    }
}

// Both the named palette and high_relief.plt are absent, and the high_relief path is still the
// answer: the fallback is not checked for existence, so whoever loads it must cope with a missing
// file.
TEST(SettingsFile, ImagePaletteThatIsGoneGivesHighRelief) {
    ProgramFolder pf;
    RecordingHost host;
    ScopedHost scope(host);
    fs::remove(pf.path() / "palettes" / "high_relief.plt");
    writeTextFile(settingsFilePath(pf.path()), lines({pf.palette("deleted.plt").c_str()}));
    Settings s;
    readSettingsFile(pf.path(), {}, s);
    EXPECT_EQ(s.imagePalettePath, pf.palette("high_relief.plt"));
}

TEST(SettingsFile, ExtraLinesAreIgnoredAndLineEndsMayBeLF) {
    ProgramFolder pf;
    RecordingHost host;
    ScopedHost scope(host);
    std::string text = lines({pf.palette("grey.plt").c_str(),
                              "65280",
                              "",
                              "50",
                              "",
                              "72",
                              "False",
                              "1",
                              "Grey",
                              "1",
                              "1",
                              "Inches",
                              "P",
                              "Portrait",
                              "Default",
                              "Letter",
                              "High",
                              "1",
                              "1",
                              "8.5",
                              "11",
                              "True",
                              "True"},
                             "\n");
    for (int i = 24; i <= 30; ++i) text += "garbage\n";
    writeTextFile(settingsFilePath(pf.path()), text);
    Settings s;
    readSettingsFile(pf.path(), {}, s);
    EXPECT_EQ(s.workspaceColour, 65280);
    EXPECT_EQ(s.displayResolution, 72);
    EXPECT_TRUE(s.recentreImages);
    EXPECT_TRUE(s.keepDialogsOpen);
    EXPECT_EQ(s.printerSettings.printerName, "P");
}

TEST(SettingsFile, FailedWriteReportsFalseAndKeepsTheOldFile) {
    TempDir dir;
    writeTextFile(dir / "blocker", "a regular file");
    // A program folder below a regular file cannot hold any file.
    EXPECT_FALSE(writeSettingsFile(dir / "blocker" / "bin", {}, Settings{}));

    // The settings file's name taken by a folder: the rename cannot replace it.
    ProgramFolder pf;
    // The subfolder makes the folder non-empty and shows afterwards whether the writer cleared the
    // name before its rename failed.
    fs::create_directories(settingsFilePath(pf.path()) / "inside");
    EXPECT_FALSE(writeSettingsFile(pf.path(), {}, Settings{}));
    EXPECT_TRUE(fs::is_directory(settingsFilePath(pf.path()) / "inside"));
}

TEST(SettingsFile, SingleLinesAndRewritingFromMemory) {
    ProgramFolder pf;
    RecordingHost host;
    ScopedHost scope(host);
    EXPECT_FALSE(readSettingsLine(pf.path(), 5).has_value());
    writeTextFile(settingsFilePath(pf.path()),
                  lines({pf.palette("grey.plt").c_str(), "5", "P", "70",
                         pf.palette("qual.plt").c_str(), "100"}));
    EXPECT_EQ(readSettingsLine(pf.path(), 5), pf.palette("qual.plt"));
    EXPECT_FALSE(readSettingsLine(pf.path(), 7).has_value());

    Settings s = sampleSettings();
    s.imagePalettePath = pf.palette("grey.plt");
    s.workspaceColour = 5;
    s.autoScalePercent = 70;
    s.displayResolution = 100;
    s.displayLegend = false;
    ASSERT_TRUE(writeSettingsFileFromMemory(pf.path(), s));
    EXPECT_EQ(readSettingsLine(pf.path(), 1), pf.palette("grey.plt"));
    EXPECT_EQ(readSettingsLine(pf.path(), 3), "Office Laser");
    EXPECT_EQ(readSettingsLine(pf.path(), 5), pf.palette("qual.plt"));
    EXPECT_EQ(readSettingsLine(pf.path(), 6), "100");
    EXPECT_EQ(readSettingsLine(pf.path(), 7), "False");
    EXPECT_EQ(readSettingsLine(pf.path(), 23), "True");
}

// Integers round halves to even, so 2.5 gives 2 and 3.5 gives 4. Input out of range gives an empty
// optional, not a clipped value: 32768 is one above the 16-bit limit, 1e10 exceeds 2147483647, and
// 1e39 exceeds the float limit of about 3.4e38.
TEST(SettingsText, Conversions) {
    EXPECT_EQ(textToInt16("2.5"), 2);
    EXPECT_EQ(textToInt16("3.5"), 4);
    EXPECT_EQ(textToInt16(" 7 "), 7);
    EXPECT_FALSE(textToInt16("32768").has_value());
    EXPECT_EQ(textToInt16("-32768"), -32768);
    EXPECT_FALSE(textToInt16("").has_value());
    EXPECT_FALSE(textToInt32("1e10").has_value());
    EXPECT_EQ(textToInt32("16777215"), 16777215);
    EXPECT_FALSE(textToSingle("1e39").has_value());
    EXPECT_FALSE(textToSingle("nan").has_value());
    EXPECT_EQ(textToBool("true"), true);
    EXPECT_EQ(textToBool("False"), false);
    EXPECT_FALSE(textToBool("yes").has_value());
    EXPECT_EQ(singleText(static_cast<float>(210.0 / 25.4)), "8.267716");
    EXPECT_EQ(singleText(0.5f), "0.5");
    EXPECT_EQ(singleText(11.0f), "11");
}

}  // namespace
}  // namespace kuv
