#include "display/composition.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kuv {
namespace {

using test::TempDir;
using test::writeTextFile;

// Ends every line with CR LF, the last one included. An empty string still makes a line, which
// matters because later settings are found by counting lines.
std::string lines(std::initializer_list<const char*> ls) {
    std::string t;
    for (const char* l : ls) t += std::string(l) + "\r\n";
    return t;
}

TEST(Composition, ReadsEveryLineAndResolvesRelativePaths) {
    TempDir dir;
    // The two layers pair a relative with an absolute path, both for the vector files and for the
    // palettes. The entries of a layer line are parted by TABs, so "use values" can hold a space.
    writeTextFile(dir / "c.kvc", lines({"dem.dep",
                                        "grey",
                                        "1.5",
                                        "99",
                                        "Autoscale",
                                        "Hillshading",
                                        "sub/base.dep",
                                        "No Histo Equalize",
                                        "Scalebar",
                                        "500",
                                        "4",
                                        "kilometers",
                                        "2",
                                        "Grid",
                                        "250",
                                        "10",
                                        "20",
                                        "255",
                                        "2",
                                        "roads.vtr\t/abs/rivers.vtr\t",
                                        "mono_black.plt\t/p/blue.plt\t",
                                        "true\tfalse\t",
                                        "1\tuse values\t",
                                        "3\t4\t",
                                        "false\ttrue\t",
                                        "Roads\tRivers\t"}));
    Composition c;
    // The folders need not exist: the expected paths are only put together from the text. ASSERT
    // stops here on a failed read, since the fields below would then mean nothing.
    ASSERT_EQ(readComposition(dir / "c.kvc", "/wd", "/prog/palettes", c), CompositionRead::Ok);
    EXPECT_EQ(c.imagePath, std::filesystem::path("/wd/dem.dep"));
    EXPECT_EQ(c.palette, "grey");
    // Numbers such as the range, the scale length and the grid spacing are kept as the text found
    // in the file, so they are compared as strings.
    EXPECT_EQ(c.min, "1.5");
    EXPECT_EQ(c.max, "99");
    EXPECT_TRUE(c.autoscale);
    EXPECT_TRUE(c.hillshade);
    EXPECT_EQ(c.hillshadeBase, std::filesystem::path("/wd/sub/base.dep"));
    EXPECT_FALSE(c.equalise);
    EXPECT_TRUE(c.scalebar);
    EXPECT_EQ(c.scaleLength, "500");
    EXPECT_EQ(c.scaleDivisions, "4");
    EXPECT_EQ(c.scaleUnits, "kilometers");
    EXPECT_EQ(c.scaleCorner, "2");
    EXPECT_TRUE(c.grid);
    EXPECT_EQ(c.gridSpacing, "250");
    EXPECT_EQ(c.gridOriginX, "10");
    EXPECT_EQ(c.gridOriginY, "20");
    EXPECT_EQ(c.gridColour, "255");
    // Vector layers resolve against the working directory but palettes against the palettes
    // folder, so "roads.vtr" and "mono_black.plt" end up under different roots.
    EXPECT_EQ(c.vecOverlay, (std::vector<std::string>{"/wd/roads.vtr", "/abs/rivers.vtr"}));
    EXPECT_EQ(c.palettes,
              (std::vector<std::string>{"/prog/palettes/mono_black.plt", "/p/blue.plt"}));
    EXPECT_EQ(c.lineWidth, (std::vector<std::string>{"1", "use values"}));
    EXPECT_EQ(c.legName, (std::vector<std::string>{"Roads", "Rivers"}));
    EXPECT_FALSE(c.olderLayout);
}

TEST(Composition, AbsoluteImageAndBaseAreKept) {
    TempDir dir;
    writeTextFile(dir / "c.kvc", lines({"/data/x.dep",
                                        "grey",
                                        "0",
                                        "1",
                                        "No Autoscale",
                                        "No Hillshading",
                                        "/data/b.dep",
                                        "Histo Equalize",
                                        "No Scalebar",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "No Grid",
                                        "",
                                        "",
                                        "",
                                        "",
                                        "0",
                                        "ignored\t"}));
    Composition c;
    ASSERT_EQ(readComposition(dir / "c.kvc", "/wd", "/pal", c), CompositionRead::Ok);
    EXPECT_EQ(c.imagePath, std::filesystem::path("/data/x.dep"));
    // The base path is stored even though hillshading is off.
    EXPECT_EQ(c.hillshadeBase, std::filesystem::path("/data/b.dep"));
    EXPECT_FALSE(c.autoscale);
    EXPECT_TRUE(c.equalise);
    EXPECT_FALSE(c.grid);
    EXPECT_TRUE(c.vecOverlay.empty());  // layer count 0: later lines add nothing
}

TEST(Composition, OlderLayoutHasNoBaseLine) {
    TempDir dir;
    writeTextFile(dir / "c.kvc",
                  lines({"dem.dep", "grey", "0", "1", "Autoscale", "Hillshading", "No Scalebar",
                         "Scalebar", "1000", "2", "meters", "3", "Grid", "100"}));
    Composition c;
    ASSERT_EQ(readComposition(dir / "c.kvc", "/wd", "/pal", c), CompositionRead::Ok);
    EXPECT_TRUE(c.olderLayout);
    // Without a base line the image itself serves as base, resolved against the working directory
    // like the image path.
    EXPECT_EQ(c.hillshadeBase, std::filesystem::path("/wd/dem.dep"));
    EXPECT_FALSE(c.equalise);
    // The file's line 8 is read as line 9 (the scale bar switch), and so on.
    EXPECT_TRUE(c.scalebar);
    EXPECT_EQ(c.scaleLength, "1000");
    EXPECT_EQ(c.scaleDivisions, "2");
    EXPECT_EQ(c.scaleCorner, "3");
    EXPECT_TRUE(c.grid);
    EXPECT_EQ(c.gridSpacing, "100");
}

TEST(Composition, MissingAndMalformedFiles) {
    TempDir dir;
    Composition c;
    // A file that does not exist has its own result, distinct from one that exists but cannot be
    // understood.
    EXPECT_EQ(readComposition(dir / "none.kvc", "/wd", "/pal", c), CompositionRead::NotFound);
    // The 18 lines before the layer count, all acceptable, so that the outcome of each case below
    // depends only on the tail that follows them.
    auto head = std::vector<const char*>{"a.dep",
                                         "grey",
                                         "0",
                                         "1",
                                         "Autoscale",
                                         "No Hillshading",
                                         "",
                                         "No Histo Equalize",
                                         "No Scalebar",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "No Grid",
                                         "",
                                         "",
                                         "",
                                         ""};
    auto file = [&](std::vector<const char*> tail) {
        std::string t;
        for (const char* l : head) t += std::string(l) + "\r\n";
        for (const char* l : tail) t += std::string(l) + "\r\n";
        writeTextFile(dir / "m.kvc", t);
        return readComposition(dir / "m.kvc", "/wd", "/pal", c);
    };
    // The count must be a number; a word is refused, not taken as zero.
    EXPECT_EQ(file({"two"}), CompositionRead::Malformed);
    EXPECT_EQ(file({"2", "a.vtr\tb.vtr"}), CompositionRead::Malformed);  // last TAB missing
    EXPECT_EQ(file({"1", "a.vtr\t"}), CompositionRead::Malformed);       // layer lines missing
    // One layer needs all seven lines after the count, each with its entry closed by a TAB.
    EXPECT_EQ(file({"1", "a\t", "p\t", "true\t", "1\t", "2\t", "false\t", "A\t"}),
              CompositionRead::Ok);
    // The earlier reads went into the same c, yet exactly one layer is present: nothing from the
    // malformed files is left over.
    EXPECT_EQ(c.vecOverlay, (std::vector<std::string>{"/wd/a"}));
}

}  // namespace
}  // namespace kuv
