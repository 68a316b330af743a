// SRTM tiles: the run's checks, the extent from the file name, the heights.

#include <gtest/gtest.h>

#include "io/io_fixture.h"
#include "io/run_srtm.h"
#include "io/srtm_format.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

using Srtm = IOFiles;

// A tile of n × n zero heights with a void first and 258 last.
std::string tile(int n) {
    // Two bytes a cell, so 1201 cells a side give 2,884,802 bytes and 3601 give 25,934,402; the
    // size is what tells the two kinds of tile apart.
    std::string bytes(2 * static_cast<size_t>(n) * n, '\0');
    // The high byte comes first: 0x80 0x00 is -32768, the void. Read the other way round it would
    // be 128.
    bytes[0] = static_cast<char>(0x80);
    // 1 * 256 + 2 = 258; swapped bytes would give 513, so the last cell also shows a wrong byte
    // order.
    bytes[bytes.size() - 2] = 1;
    bytes[bytes.size() - 1] = 2;
    return bytes;
}

// Both passes write the same out.dep, the second over the first, so upper and lower case names
// must give the same header.
TEST_F(Srtm, ThreeArcsecondTileTakesItsExtentFromTheName) {
    for (const char* name : {"N45W080.hgt", "n45w080.HGT"}) {
        write(name, tile(1201));
        ImportSRTMOptions o{name, "out", SrtmKind::ThreeArcsecond};
        bool accepted = false;
        ASSERT_TRUE(runImportSRTM(o, [&] { accepted = true; })) << name;
        EXPECT_TRUE(accepted);
        // The name gives the south-west corner, 45 and -80. The 1201 heights span one degree in
        // 1200 steps, and the edges lie half a step (0.5 / 1200 = 0.000416667) outside it:
        // 46.000416667 north, 44.999583333 south. The void counts in the minimum.
        EXPECT_EQ(bytes("out.dep"),
                  crlf({"min:     -32768", "max:     258", "north:     46.0004166666667",
                        "south:     44.9995833333333", "east:     -78.9995833333333",
                        "west:     -80.0004166666667", "cols:     1201", "rows:     1201",
                        "data:     single"}))
            << name;
        const std::vector<float> c = cells("out.dep");
        ASSERT_EQ(c.size(), 1201u * 1201u);
        EXPECT_EQ(c.front(), -32768.0f);
        EXPECT_EQ(c.back(), 258.0f);
        EXPECT_EQ(c[1], 0.0f);
        // The tile goes before the next pass, so that the listing below holds the outputs alone.
        fs::remove(p(name));
    }
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(files(), (std::vector<std::string>{"out.dep", "out.kuv"}));
    EXPECT_EQ(host.statusEvents.front().text, "Running: Import SRTM data file");
    EXPECT_FALSE(host.statusVisible());
}

// Calls the import directly with full paths. The folder's name would parse as a tile too, so an
// extent read from the whole path could come out near 10 north instead of 12 south.
TEST_F(Srtm, OneArcsecondTileInAFolderNamedLikeATile) {
    fs::create_directory(p("N10E010"));
    writeTextFile(p("N10E010/S12E130.hgt"), tile(3601));
    // A file of the user's in the working directory, which the import must leave as it was.
    write("tempFile", "mine");
    ASSERT_TRUE(importSRTM(p("N10E010/S12E130.hgt"), p("one.dep"), SrtmKind::OneArcsecond));
    const std::string header = bytes("one.dep");
    // Latitude -12 to -11 and longitude 130 to 131, each edge moved out by 0.5 / 3600 =
    // 0.000138889.
    EXPECT_NE(header.find("north:     -10.9998611111111\r\nsouth:     -12.0001388888889\r\n"
                          "east:     131.000138888889\r\nwest:     129.999861111111\r\n"),
              std::string::npos)
        << header;
    EXPECT_EQ(fs::file_size(p("one.kuv")), 4ull * 3601 * 3601);
    EXPECT_EQ(bytes("tempFile"), "mine");
}

TEST(SrtmName, TheTileNamesOfTheEarth) {
    const auto origin = io::parseSrtmName("S89W179.hgt");
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->latitude, -89);
    EXPECT_EQ(origin->longitude, -179);
    // The north-eastern end: this tile reaches 90 north and 180 east, so a corner one degree
    // further either way is refused below.
    ASSERT_TRUE(io::parseSrtmName("N89E179.hgt"));
    ASSERT_TRUE(io::parseSrtmName("N00E000.hgt"));
    // The southern and western ends: S90 covers -90 to -89, W180 -180 to -179.
    const auto corner = io::parseSrtmName("S90W180.hgt");
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->latitude, -90);
    EXPECT_EQ(corner->longitude, -180);
    for (const char* name :
         {"N99W999.hgt", "N90E000.hgt", "S91E000.hgt", "N00W181.hgt", "N00E180.hgt", "N00E999.hgt"})
        EXPECT_FALSE(io::parseSrtmName(name)) << name;
}

TEST_F(Srtm, RunRefusesWhatItCannotImport) {
    write("N45W080.hgt", tile(1201));
    write("N45W081.hgt", std::string(100, '\0'));
    // The size is right and only the name is wrong, so the refusal can come from the name alone.
    write("tile.hgt", tile(1201));
    // Names of no tile of the earth: beyond 89 degrees north, 90 south, 179
    // east or 180 west.
    for (const char* name :
         {"N99W999.hgt", "N90E000.hgt", "S91W000.hgt", "N00E180.hgt", "s45w999.hgt"})
        write(name, tile(1201));
    // The second case also has a tile of the wrong size for its kind, yet expects the message
    // about the name: the empty or blank check comes first. Its title is spelled with a small
    // "has", unlike the others.
    struct Case {
        const char* input;
        const char* output;
        SrtmKind kind;
        std::string message;
        const char* title;
    } cases[] = {
        {"", "out", SrtmKind::OneArcsecond, "It is necessary to enter a file name.",
         "An Error has Occurred"},
        {"N45W080.hgt", " ", SrtmKind::OneArcsecond, "It is necessary to enter a file name.",
         "An Error has Occurred"},
        {"N46W080.hgt", "out", SrtmKind::OneArcsecond, "File does not exist.",
         "An Error Has Occurred"},
        {"tile.hgt", "out", SrtmKind::ThreeArcsecond, "File name is incorrect.",
         "An Error Has Occurred"},
        {"N45W080.hgt", "out", SrtmKind::OneArcsecond,
         "This is a 3-arcsecond tile: please choose SRTM-3 arcsecond.", "An Error Has Occurred"},
        {"N45W081.hgt", "out", SrtmKind::ThreeArcsecond,
         p("N45W081.hgt").string() + " is not an SRTM tile: it holds 100 bytes.",
         "An Error Has Occurred"},
        {"N99W999.hgt", "out", SrtmKind::ThreeArcsecond, "File name is incorrect.",
         "An Error Has Occurred"},
        {"N90E000.hgt", "out", SrtmKind::ThreeArcsecond, "File name is incorrect.",
         "An Error Has Occurred"},
        {"S91W000.hgt", "out", SrtmKind::ThreeArcsecond, "File name is incorrect.",
         "An Error Has Occurred"},
        {"N00E180.hgt", "out", SrtmKind::ThreeArcsecond, "File name is incorrect.",
         "An Error Has Occurred"},
        {"s45w999.hgt", "out", SrtmKind::ThreeArcsecond, "File name is incorrect.",
         "An Error Has Occurred"},
    };
    for (const auto& c : cases) {
        // Drops the previous case's message, since each case expects exactly one.
        host.clear();
        ImportSRTMOptions o{c.input, c.output, c.kind};
        bool accepted = false;
        EXPECT_FALSE(runImportSRTM(o, [&] { accepted = true; })) << c.message;
        EXPECT_FALSE(accepted);
        // Stops here on a mismatch, so that messages[0] below exists.
        ASSERT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_FALSE(exists("out.dep"));
    }
}

}  // namespace
}  // namespace kuv::test
