/*
 * Checks how tab-separated palette text becomes a colour table, and how palette names become
 * paths. The loading tests write text to a scratch file, run createPalette on it and compare the
 * returned PaletteLoad, the filled PaletteColours and the messages caught by the recording host. A
 * refused load has to leave the caller's colours as they were and give its reason in one message.
 * The name tests need neither file nor host.
 */
#include "display/palette.h"

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv {
namespace {

using test::TempDir;
using test::writeTextFile;

// `scope` is built from `rec`, so `rec` has to be declared before it: members are constructed in
// this order and destroyed in reverse.
struct PaletteFixture : ::testing::Test {
    TempDir dir;
    RecordingHost rec;
    ScopedHost scope{rec};

    // Each call overwrites the same p.plt, so a loop can load one text after another. `mat`
    // belongs to the caller, which lets a test fill it first and see whether a refused load
    // touched it.
    PaletteLoad load(const std::string& text, PaletteColours& mat) {
        auto path = dir / "p.plt";
        writeTextFile(path, text);
        return createPalette(mat, path);
    }
};

TEST_F(PaletteFixture, AGreyPaletteOf256LinesGivesHighestIndex255) {
    std::string text;
    for (int i = 0; i < 256; ++i)
        text += std::to_string(i) + "\t" + std::to_string(i) + "\t" + std::to_string(i) + "\r\n";
    PaletteColours mat;
    PaletteLoad r = load(text, mat);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.result, 255);
    EXPECT_EQ(r.lastIndex, 255);
    ASSERT_EQ(mat.maxIndex(), 255);
    EXPECT_EQ(mat.red(200), 200);
    EXPECT_TRUE(rec.messages.empty());
}

TEST_F(PaletteFixture, ComponentRules) {
    struct Case {
        const char* line;
        int r, g, b;
    } cases[] = {
        {"300\t20\t10", 0, 20, 10},        // out of range stores 0
        {"12.5\t13.5\t255", 12, 14, 255},  // halves to even
        {"40\tgreen\t7", 40, 40, 7},       // not a number: the value before it
        {" 5 \t 6\t7 ", 5, 6, 7},          // blanks around numbers
        {"-0.4\t255.4\t-1", 0, 255, 0},
    };
    // A file with one colour is refused, so a plain 1,1,1 goes first and the line under test is
    // read back at index 1.
    for (const Case& c : cases) {
        PaletteColours mat;
        PaletteLoad r = load(std::string("1\t1\t1\r\n") + c.line + "\r\n", mat);
        ASSERT_TRUE(r.ok) << c.line;
        EXPECT_EQ(mat.red(1), c.r) << c.line;
        EXPECT_EQ(mat.green(1), c.g) << c.line;
        EXPECT_EQ(mat.blue(1), c.b) << c.line;
    }
}

TEST_F(PaletteFixture, ATrailingBlankLineIsABlackColourAndResultZero) {
    PaletteColours mat;
    PaletteLoad r = load("0\t0\t0\r\n9\t9\t9\r\n255\t255\t255\r\n\r\n", mat);
    EXPECT_TRUE(r.ok);
    // `result` and `lastIndex` differ here: the blank fourth line counts as index 3, but the
    // result is 0.
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.lastIndex, 3);
    ASSERT_EQ(mat.maxIndex(), 3);
    EXPECT_EQ(mat.red(2), 255);
    EXPECT_EQ(mat.red(3), 0);
}

TEST_F(PaletteFixture, AMalformedLineLeavesTheRestBlack) {
    PaletteColours mat;
    // The third line has one TAB instead of two. The good fourth line is then not stored, yet it
    // still counts towards lastIndex 3.
    PaletteLoad r = load("1\t2\t3\r\n4\t5\t6\r\n7\t8\r\n9\t9\t9\r\n", mat);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.lastIndex, 3);
    EXPECT_EQ(mat.blue(1), 6);
    EXPECT_EQ(mat.red(2), 7);  // components before the missing TAB are kept
    EXPECT_EQ(mat.red(3), 0);
}

TEST_F(PaletteFixture, LineEndsMayBeCrLfCrOrLf) {
    for (const char* text : {"1\t1\t1\r\n2\t2\t2", "1\t1\t1\r2\t2\t2\r", "1\t1\t1\n2\t2\t2\n"}) {
        PaletteColours mat;
        PaletteLoad r = load(text, mat);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.lastIndex, 1) << text;
        EXPECT_EQ(mat.red(1), 2);
    }
}

TEST_F(PaletteFixture, FewerThanTwoColoursAreRefusedAndThePreviousPaletteKept) {
    // A blank second line does not make up for the missing colour, and a malformed first line
    // refuses the file although a good line follows.
    for (const char* text :
         {"", "10\t20\t30\r\n", "10\t20\t30\r\n\r\n", "garbage\r\n1\t1\t1\r\n"}) {
        PaletteColours mat;
        mat.rgb = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        // The recorder is shared by the loop, so it is emptied to count one message per text.
        rec.clear();
        PaletteLoad r = load(text, mat);
        EXPECT_FALSE(r.ok) << '"' << text << '"';
        EXPECT_EQ(r.lastIndex, 0);
        EXPECT_EQ(mat.maxIndex(), 2);
        EXPECT_EQ(mat.blue(2), 9);
        ASSERT_EQ(rec.messages.size(), 1u);
        EXPECT_EQ(rec.messages[0].text, "Palette has fewer than two colours.");
    }
}

TEST_F(PaletteFixture, AMissingFileSaysPaletteNotFound) {
    PaletteColours mat;
    mat.rgb = {{1, 2, 3}, {4, 5, 6}};
    PaletteLoad r = createPalette(mat, dir / "none.plt");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(mat.maxIndex(), 1);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "Palette not found.");
    EXPECT_EQ(rec.messages[0].title, "An Error Has Occurred");
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
}

TEST(PaletteNames, BareNamesLiveInThePalettesFolderAndPathsAreKept) {
    EXPECT_EQ(palettePathFor("grey", "/prog"), std::filesystem::path("/prog/palettes/grey.plt"));
    EXPECT_EQ(palettePathFor("light quant", "/prog"),
              std::filesystem::path("/prog/palettes/light quant.plt"));
    EXPECT_EQ(palettePathFor("/data/my.plt", "/prog"), std::filesystem::path("/data/my.plt"));
}

TEST(PaletteNames, PackedColoursAreChosenByTheFileNameOnly) {
    EXPECT_TRUE(isPackedColourPalette("rgb"));
    EXPECT_TRUE(isPackedColourPalette("/x/palettes/rgb.plt"));
    EXPECT_TRUE(isPackedColourPalette("my_rgb"));
    EXPECT_FALSE(isPackedColourPalette("RGB"));
    EXPECT_FALSE(isPackedColourPalette("/data/rgbdata/grey.plt"));
    EXPECT_FALSE(isPackedColourPalette("grey"));
}

}  // namespace
}  // namespace kuv
