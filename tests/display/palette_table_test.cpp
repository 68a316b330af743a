// The palette manager's table commands, typed numbers and palette files.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/annotation_settings.h"
#include "display/palette_table.h"
#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Calls the table commands, the number parsing and the file reading and writing directly with
// typed text, without a dialog. A table starts as 256 white rows, a command changes it or refuses,
// and the test compares the rows and the messages caught in rec. The same fixture serves the
// scale-bar and grid entries, which are checked and then written into an image window's state.
// Most refusals are tested for two things together: the message, and that nothing was changed.
struct PaletteTableTest : ::testing::Test {
    RecordingHost rec;
    // Declared after rec, which it refers to: members are destroyed in reverse order, so the scope
    // ends while the host still exists.
    ScopedHost scope{rec};
    PaletteTable t;
    void SetUp() override { t.rebuild(256); }

    // The red channels of the rows from..to, both ends included; to must be below the row count.
    std::vector<int> reds(int from, int to) const {
        std::vector<int> v;
        for (int r = from; r <= to; ++r) v.push_back(t.row(r)[0]);
        return v;
    }
};

TEST_F(PaletteTableTest, TypedNumbersRoundHalfToEvenAndRowsAreLimited) {
    struct Case {
        const char* text;
        std::optional<int> row;
    };
    // Rows outside the table are limited, 300 to 255 and -4 to 0, while text that is no number, or
    // one as large as 1e12, gives no row. Halves go to the even neighbour: 2.5 to 2, 3.5 to 4.
    const Case rows[] = {
        {"300", 255}, {"-4", 0},           {"2.5", 2},         {"3.5", 4},
        {" 7 ", 7},   {"x", std::nullopt}, {"", std::nullopt}, {"1e12", std::nullopt}};
    for (const Case& c : rows) EXPECT_EQ(typedRow(c.text, 256), c.row) << c.text;
    // Channels are refused outside 0..255 instead of limited, and the check follows the rounding:
    // 255.5 becomes 256 and fails, 254.5 becomes 254, and -0.4 becomes 0 and passes.
    const std::pair<const char*, std::optional<int>> channels[] = {
        {"255", 255}, {"255.5", std::nullopt}, {"254.5", 254},       {"0.5", 0},
        {"-0.4", 0},  {"-1", std::nullopt},    {"abc", std::nullopt}};
    for (const auto& [text, value] : channels) {
        std::optional<std::uint8_t> c = typedChannel(text);
        // The channel is widened to int, so a failure prints a number and not a character.
        EXPECT_EQ(c ? std::optional<int>(*c) : std::nullopt, value) << text;
    }
    // Counts run from 1 to 65536 after rounding: 0.5 goes to the even 0 and is refused, 1.5 goes
    // to 2.
    const std::pair<const char*, std::optional<int>> counts[] = {{"16", 16},
                                                                 {"1", 1},
                                                                 {"65536", 65536},
                                                                 {"65537", std::nullopt},
                                                                 {"0", std::nullopt},
                                                                 {"-3", std::nullopt},
                                                                 {"0.5", std::nullopt},
                                                                 {"1.5", 2},
                                                                 {"many", std::nullopt}};
    for (const auto& [text, value] : counts) EXPECT_EQ(typedColourCount(text), value) << text;
}

TEST_F(PaletteTableTest, BlendStepsEvenlyWithHalvesToEven) {
    struct Case {
        int a, b, va, vb;
        std::vector<int> expected;
    };
    // The middle of 0 and 1 is 0.5, which goes to 0, and the middle of 0 and 7 is 3.5, which goes
    // to 4. The long ramps give the same values in both directions, 127.5 going to 128 each time.
    const Case cases[] = {
        {0, 2, 0, 1, {0, 0, 1}},
        {0, 2, 0, 7, {0, 4, 7}},
        {0, 4, 0, 255, {0, 64, 128, 191, 255}},
        {0, 4, 255, 0, {255, 191, 128, 64, 0}},
    };
    for (const Case& c : cases) {
        t.rebuild(256);
        t.row(c.a) = {static_cast<std::uint8_t>(c.va), 0, 0};
        t.row(c.b) = {static_cast<std::uint8_t>(c.vb), 0, 0};
        ASSERT_TRUE(blendCommand(t, std::to_string(c.a), std::to_string(c.b)));
        EXPECT_EQ(reds(c.a, c.b), c.expected);
    }
    // From 10 To 2 works as From 2 To 10.
    t.rebuild(256);
    t.row(2) = {0, 0, 0};
    t.row(10) = {80, 8, 0};
    // Copied before either blend, so both directions start from the same rows.
    PaletteTable swapped = t;
    ASSERT_TRUE(blendCommand(t, "10", "2"));
    ASSERT_TRUE(blendCommand(swapped, "2", "10"));
    EXPECT_EQ(t.colours.rgb, swapped.colours.rgb);
    // Eight steps from 0 to 80 make 10 a row.
    EXPECT_EQ(reds(2, 10), (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80}));
    // The same row after limiting leaves it as it is.
    t.row(255) = {1, 2, 3};
    const PaletteTable before = t;
    // 900 is limited to 255, so From and To meet and there are no steps to divide by. The command
    // still counts as done and gives no message.
    ASSERT_TRUE(blendCommand(t, "255", "900"));
    EXPECT_EQ(t.colours.rgb, before.colours.rgb);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(PaletteTableTest, SetAndCopyChangeTheLimitedRows) {
    struct Case {
        const char* row;
        int changed;
    };
    for (const Case& c : {Case{"300", 255}, Case{"-4", 0}, Case{"2.5", 2}, Case{"3.5", 4}}) {
        t.rebuild(256);
        // Channels round like rows, so 34.5 is stored as 34.
        ASSERT_TRUE(setColourCommand(t, c.row, "12", "34.5", "56"));
        EXPECT_EQ(t.row(c.changed), (std::array<std::uint8_t, 3>{12, 34, 56})) << c.row;
        // 255 white rows left of 256 prove that exactly one row was changed.
        int white = 0;
        for (const auto& rgb : t.colours.rgb)
            white += rgb == std::array<std::uint8_t, 3>{255, 255, 255};
        EXPECT_EQ(white, 255);
    }
    t.rebuild(256);
    t.row(3) = {9, 8, 7};
    // The source row 3 lies inside the target range 0 to 5, and its colour must survive being
    // copied onto itself.
    ASSERT_TRUE(copyCommand(t, "3", "0", "5"));
    for (int r = 0; r <= 5; ++r) EXPECT_EQ(t.row(r), (std::array<std::uint8_t, 3>{9, 8, 7})) << r;
    EXPECT_EQ(t.row(6), (std::array<std::uint8_t, 3>{255, 255, 255}));
    // From 5 To 4 is taken as 4 to 5. Row 3 lies just outside and keeps its 9.
    ASSERT_TRUE(copyCommand(t, "6", "5", "4"));
    EXPECT_EQ(t.row(4)[0], 255);
    EXPECT_EQ(t.row(3)[0], 9);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(PaletteTableTest, RefusedCommandsSayWhyAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<bool(PaletteTable&)> command;
        const char* message;
    };
    // Set reports one common message whichever of its values is wrong; Blend and Copy share
    // another.
    const Case cases[] = {
        {"set, empty row", [](PaletteTable& p) { return setColourCommand(p, "", "1", "2", "3"); },
         kSetNeedsValues},
        {"set, blank blue", [](PaletteTable& p) { return setColourCommand(p, "1", "1", "2", " "); },
         kSetNeedsValues},
        {"set, row no number",
         [](PaletteTable& p) { return setColourCommand(p, "a", "1", "2", "3"); }, kSetNeedsValues},
        {"set, red 256", [](PaletteTable& p) { return setColourCommand(p, "1", "256", "2", "3"); },
         kSetNeedsValues},
        {"set, green -1", [](PaletteTable& p) { return setColourCommand(p, "1", "1", "-1", "3"); },
         kSetNeedsValues},
        {"blend, empty to", [](PaletteTable& p) { return blendCommand(p, "1", ""); },
         kInvalidColourSelection},
        {"blend, from no number", [](PaletteTable& p) { return blendCommand(p, "one", "4"); },
         kInvalidColourSelection},
        {"copy, empty row", [](PaletteTable& p) { return copyCommand(p, "", "1", "4"); },
         kInvalidColourSelection},
        {"copy, to no number", [](PaletteTable& p) { return copyCommand(p, "1", "1", "z"); },
         kInvalidColourSelection},
    };
    for (const Case& c : cases) {
        rec.clear();
        t.rebuild(256);
        // Row 1 is made different from white, since several of the commands aim at it; writing
        // into it would break the comparison.
        t.row(1) = {1, 1, 1};
        const PaletteTable before = t;
        EXPECT_FALSE(c.command(t)) << c.what;
        EXPECT_EQ(t.colours.rgb, before.colours.rgb) << c.what;
        ASSERT_EQ(rec.messages.size(), 1u) << c.what;
        EXPECT_EQ(rec.messages[0].text, c.message);
        EXPECT_EQ(rec.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(rec.messages[0].title, "");
    }
    rec.clear();
    // The count command needs no table. It refuses numbers below and above the range with the same
    // message.
    EXPECT_FALSE(colourCountCommand("0"));
    EXPECT_FALSE(colourCountCommand("70000"));
    EXPECT_EQ(rec.messageTexts(),
              (std::vector<std::string>{kInvalidColourCount, kInvalidColourCount}));
}

TEST_F(PaletteTableTest, InverseAndReverseTwiceGiveThePaletteBack) {
    // An even and an odd count, because reversing leaves a middle row in place only when the count
    // is odd.
    for (int n : {256, 7}) {
        t.rebuild(n);
        for (int r = 0; r < n; ++r)
            t.row(r) = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(2 * r), 9};
        const PaletteTable original = t;
        inversePalette(t);
        // Row 1 was (1, 2, 9), and each channel is taken from 255.
        EXPECT_EQ(t.row(1), (std::array<std::uint8_t, 3>{254, 253, 246}));
        inversePalette(t);
        EXPECT_EQ(t.colours.rgb, original.colours.rgb);
        reversePalette(t);
        EXPECT_EQ(t.row(0), original.row(n - 1));
        if (n % 2 == 1) {
            EXPECT_EQ(t.row(n / 2), original.row(n / 2)) << "the middle row";
        }
        // Checks the pair next to the middle, where an off-by-one would show: for 256 rows, row
        // 127 gets the old row 128; for 7 rows, row 2 gets the old row 4.
        EXPECT_EQ(t.row(n / 2 - 1), original.row(n - n / 2));
        reversePalette(t);
        EXPECT_EQ(t.colours.rgb, original.colours.rgb);
        // Clearing whitens the rows but keeps their number.
        clearPalette(t);
        EXPECT_EQ(t.count(), n);
        EXPECT_EQ(t.row(n - 1), (std::array<std::uint8_t, 3>{255, 255, 255}));
    }
}

TEST(PaletteRowUnderPointer, FloorOfTheShareOfTheStrip) {
    struct Case {
        double x, width;
        int n, row;
    };
    // The row is floor(x * n / width), limited to the table. At width 480 with 5 rows, 95.9 gives
    // 0.999 and so row 0, while 96 gives row 1. A pointer at 480 would be row 256 and is held at
    // 255, -3 is held at 0, and a width of 0 gives row 0 instead of a division by zero.
    const Case cases[] = {
        {0, 480, 256, 0},       {479, 480, 256, 255}, {480, 480, 256, 255}, {120, 480, 256, 64},
        {-3, 480, 256, 0},      {479, 480, 5, 4},     {96, 480, 5, 1},      {95.9, 480, 5, 0},
        {10, 480, 65536, 1365}, {10, 0, 16, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(rowUnderPointer(c.x, c.width, c.n), c.row) << c.x;
}

// Adds a folder for the test's files; the table still starts as the base's 256 white rows.
struct PaletteFileTest : PaletteTableTest {
    test::TempDir dir;
};

TEST_F(PaletteFileTest, WrittenFilesReadBackToTheSameTable) {
    t.rebuild(16);
    t.row(0) = {0, 0, 0};
    t.row(15) = {255, 0, 10};
    // Fifteen steps: red rises by 17 a row, and blue by 10 / 15, so row 1 has blue 0.67 rounded to
    // 1.
    blendRows(t, 0, 15);
    const fs::path path = dir / "ramp.plt";
    ASSERT_TRUE(writePaletteFile(path, t));
    const std::string text = test::readTextFile(path);
    EXPECT_EQ(text.substr(0, 15), "0\t0\t0\r\n17\t0\t1\r\n");
    EXPECT_EQ(text.substr(text.size() - 10), "255\t0\t10\r\n");
    // Starts without the written rows, so the comparison can succeed only through the file.
    PaletteTable back;
    const PaletteFileRead r = readPaletteFile(path, back);
    EXPECT_TRUE(r.ok && r.complete);
    EXPECT_EQ(back.colours.rgb, t.colours.rgb);
    EXPECT_EQ(paletteNameOf(path), "ramp");
    EXPECT_EQ(paletteNameOf(dir / "ramp.txt"), "ramp");
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(PaletteFileTest, AShortLineEndsTheReadingAndLaterRowsStayBlack) {
    test::writeTextFile(dir / "short.plt",
                        "1\t2\t3\r\n4\t5\t6\r\n12\t40\r\n7\t8\t9\r\n10\t11\t12\r\n");
    // The table holds 256 white rows before the reading, so the count of 5 and the black rows
    // below must come from the file.
    const PaletteFileRead r = readPaletteFile(dir / "short.plt", t);
    EXPECT_TRUE(r.ok);
    // A file that breaks off is still accepted: ok says that the table was replaced, complete that
    // every line was used.
    EXPECT_FALSE(r.complete);
    ASSERT_EQ(t.count(), 5);
    EXPECT_EQ(t.row(0), (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(t.row(1), (std::array<std::uint8_t, 3>{4, 5, 6}));
    // The channel before the break is kept, and the ones after it are 0.
    EXPECT_EQ(t.row(2), (std::array<std::uint8_t, 3>{12, 0, 0}));
    EXPECT_EQ(t.row(3), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(t.row(4), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST_F(PaletteFileTest, UnreadableFilesChangeNothing) {
    test::writeTextFile(dir / "empty.plt", "");
    // A folder given as the path is reported like a missing file; a file without lines has a
    // message of its own.
    const std::pair<fs::path, const char*> cases[] = {
        {dir / "missing.plt", "Palette not found."},
        {dir / "empty.plt", kPaletteHoldsNoColours},
        {dir.path(), "Palette not found."},
    };
    // A row that is not white makes a table that was reset, and not left alone, show up.
    t.row(0) = {1, 2, 3};
    for (const auto& [path, message] : cases) {
        rec.clear();
        const PaletteTable before = t;
        EXPECT_FALSE(readPaletteFile(path, t).ok);
        EXPECT_EQ(t.colours.rgb, before.colours.rgb);
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(rec.messages[0].text, message);
        EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(rec.messages[0].title, "An Error Has Occurred");
    }
}

TEST_F(PaletteFileTest, AFailedWriteKeepsTheOldFile) {
    const fs::path path = dir / "kept.plt";
    test::writeTextFile(path, "1\t2\t3\r\n");
    // The folder does not exist, so the file cannot be created there. The write must report this
    // through its result and one message that names the path.
    const fs::path missingFolder = dir / "no such folder" / "p.plt";
    EXPECT_FALSE(writePaletteFile(missingFolder, t));
    EXPECT_EQ(rec.messageTexts(),
              (std::vector<std::string>{"The palette file " + missingFolder.string() +
                                        " could not be written."}));
    EXPECT_EQ(test::readTextFile(path), "1\t2\t3\r\n");
}

// ---- the scale-bar and grid entries

TEST_F(PaletteTableTest, ScaleBarDivisionsAreWholeSixteenBitNumbersOfAtLeastOne) {
    struct Case {
        const char* text;
        const char* stored;
        bool message;
    };
    // 0 and -3 are raised to 1 without a word, while 40000, beyond the 16-bit limit of 32767, and
    // text also become 1 but with a message. Halves go to even, 2.5 to 2 and 3.5 to 4.
    const Case cases[] = {{"2", "2", false},   {"0", "1", false},        {"-3", "1", false},
                          {"2.5", "2", false}, {"3.5", "4", false},      {"40000", "1", true},
                          {"x", "1", true},    {"32767", "32767", false}};
    for (const Case& c : cases) {
        rec.clear();
        ImageWindowState st;
        ScaleBarEntries e;
        e.divisions = c.text;
        // A poor number of divisions does not refuse the entries; it is replaced and the rest is
        // written.
        ASSERT_TRUE(applyScaleBarEntries(e, st)) << c.text;
        EXPECT_EQ(st.lblZeroTag, c.stored) << c.text;
        EXPECT_EQ(rec.messages.size(), c.message ? 1u : 0u) << c.text;
        if (c.message) {
            EXPECT_EQ(rec.messages[0].text, "Inappropriate number of divsions");
        }
    }
}

TEST_F(PaletteTableTest, ScaleBarEntriesAreWrittenAsTypedOrNotAtAll) {
    ImageWindowState st;
    ScaleBarEntries e;
    // The blanks around the number do not spoil it, and they are stored too: the state keeps the
    // text, not the value.
    e.length = " 2500 ";
    e.units = "miles";
    e.corner = 2;
    ASSERT_TRUE(applyScaleBarEntries(e, st));
    EXPECT_EQ(st.lblUnitsTag, " 2500 ");
    EXPECT_EQ(st.lblMaxTag, "miles");
    EXPECT_EQ(st.Line1Tag, "2");
    EXPECT_EQ(st.chkScalebar, 1);
    const ScaleBarEntries back = scaleBarEntriesOf(st);
    EXPECT_EQ(back.length, " 2500 ");
    EXPECT_EQ(back.units, "miles");
    EXPECT_EQ(back.corner, 2);
    // A fresh window gives the dialog's own starting values.
    const ScaleBarEntries fresh = scaleBarEntriesOf(ImageWindowState{});
    EXPECT_EQ(fresh.length, "1000");
    EXPECT_EQ(fresh.divisions, "2");
    EXPECT_EQ(fresh.units, "meters");
    EXPECT_EQ(fresh.corner, 4);
    for (const char* bad : {"0", "-5", "", "long"}) {
        rec.clear();
        ImageWindowState w;
        ScaleBarEntries b;
        b.length = bad;
        // Wrong as well, to show that the divisions are still checked after a refused length. Here
        // the bad length stops the writing of both.
        b.divisions = "x";
        EXPECT_FALSE(applyScaleBarEntries(b, w)) << bad;
        EXPECT_EQ(rec.messageTexts(),
                  (std::vector<std::string>{"Inappropriate scale bar length",
                                            "Inappropriate number of divsions"}));
        EXPECT_EQ(w.chkScalebar, 0);
        EXPECT_EQ(w.lblUnitsTag, "");
        EXPECT_EQ(w.lblZeroTag, "");
    }
}

TEST_F(PaletteTableTest, GridEntriesAreCheckedInOrderAndWrittenAsTyped) {
    ImageWindowState st;
    GridEntries e;
    e.spacing = "10";
    e.originX = "0";
    // An origin may be negative or a fraction, unlike the spacing, which must be above 0.
    e.originY = "-5.5";
    e.colour = 255;
    ASSERT_TRUE(applyGridEntries(e, st));
    EXPECT_EQ(st.chkScalebarTag, "10");
    EXPECT_EQ(st.listFillTag, "0");
    EXPECT_EQ(st.listPointSizeTag, "-5.5");
    EXPECT_EQ(st.listVisibleTag, "255");
    EXPECT_EQ(st.chkHSTag, "1");
    struct Case {
        GridEntries e;
        std::vector<std::string> messages;
    };
    // The three checks run in the order spacing, X, Y and do not stop at the first failure, so the
    // messages list each wrong entry. An empty origin is refused, not read as 0.
    const Case cases[] = {
        {{"0", "0", "0", 0}, {"Inappropriate grid spacing"}},
        {{"-10", "a", "0", 0}, {"Inappropriate grid spacing", "Inappropriate X origin"}},
        {{"x", "a", "b", 0},
         {"Inappropriate grid spacing", "Inappropriate X origin", "Inappropriate Y origin"}},
        {{"100", "0", "", 0}, {"Inappropriate Y origin"}},
    };
    for (const Case& c : cases) {
        rec.clear();
        ImageWindowState w;
        EXPECT_FALSE(applyGridEntries(c.e, w));
        EXPECT_EQ(rec.messageTexts(), c.messages);
        // An empty tag shows that the grid was not switched on by refused entries.
        EXPECT_EQ(w.chkHSTag, "");
        EXPECT_EQ(w.chkScalebarTag, "");
    }
}

}  // namespace
}  // namespace kuv
