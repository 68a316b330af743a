// The grid editor's image: values kept bit for bit unless edited, edits
// checked before anything is written, the header's range from the data.

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/grid_image_file.h"
#include "raster/message_texts.h"
#include "transforms_fixture.h"

namespace kuv {
namespace {

using test::bitsOf;

// Drives the grid editor's round trip from disk to memory and back. Each test puts a small image
// in the fixture's folder, reads it into a GridImage, types cell texts through edit() and saves,
// then compares the data cells, the header text and the messages collected by the host. A refused
// save has to leave both files as they were and name the offending cell through its second
// argument.
class GridImageFile : public test::TransformFiles {};

TEST_F(GridImageFile, UneditedCellsAreSavedBitForBitAndEditsAsTyped) {
    // The shown text 1234.568 reads back as the next single above this one, so the bit comparison
    // below fails if an unedited cell is saved by way of its text.
    const float precise = 1234.56789f;  // more digits than the box shows
    image("dem", 3, 2, {precise, 2, 3, 4, 5, 6}, 0, 0, 40, 20, 130, 100);
    GridImage g;
    ASSERT_TRUE(readGridImage(dir / "dem.dep", g));
    EXPECT_EQ(g.text(0, 0), "1234.568");
    // Rows and columns count from 0, so row 1, column 2 of a grid 3 wide is cell 1 * 3 + 2 = 5 in
    // the saved data. The blanks around the number are accepted.
    g.edit(1, 2, " -7.25 ");
    EXPECT_TRUE(g.changed());
    ASSERT_TRUE(saveGridImage(g));
    EXPECT_FALSE(g.changed());
    const std::vector<float> saved = cells("dem");
    EXPECT_EQ(bitsOf(saved[0]), bitsOf(precise));
    EXPECT_EQ(saved[5], -7.25f);
    // The image was created with 0 and 0 as its range; both are replaced on saving by the range of
    // the cells, including the new -7.25.
    EXPECT_EQ(header("dem"),
              "min:     -7.25\r\nmax:     1234.568\r\nnorth:\t40\r\nsouth:\t20\r\neast:\t130\r\n"
              "west:\t100\r\ncols:\t3\r\nrows:\t2\r\ndata type:\tfloat\r\n");
    EXPECT_TRUE(texts().empty());
}

TEST_F(GridImageFile, EntriesThatAreNoNumberAreRefusedBeforeWriting) {
    image("dem", 3, 2, {1, 2, 3, 4, 5, 6}, 1, 6);
    const std::string before = header("dem");
    GridImage g;
    ASSERT_TRUE(readGridImage(dir / "dem.dep", g));
    // The later row is edited first, yet the save reports row 0, column 2: cells are checked in
    // row order, not in the order of typing.
    g.edit(1, 1, "abc");
    g.edit(0, 2, "");
    GridCell bad;
    EXPECT_FALSE(saveGridImage(g, &bad));
    EXPECT_EQ(bad.row, 0);
    EXPECT_EQ(bad.column, 2);
    EXPECT_EQ(texts(), std::vector<std::string>{"The value in row 0, column 2 is not a number: "});
    EXPECT_EQ(header("dem"), before);
    EXPECT_EQ(cells("dem"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // The failed save kept the other edit, so once this cell is mended the next save stops at
    // "abc".
    g.edit(0, 2, "9");
    host.clear();
    EXPECT_FALSE(saveGridImage(g, &bad));
    EXPECT_EQ(texts(),
              std::vector<std::string>{"The value in row 1, column 1 is not a number: abc"});
}

TEST_F(GridImageFile, NumbersBeyondASingleAreRefusedAsInvalidValues) {
    image("dem", 3, 2, {1, 2, 3, 4, 5, 6}, 1, 6);
    const std::string before = header("dem");
    // The last two parse as numbers but lie outside the largest single, about 3.4028235e38 either
    // way.
    for (const char* typed : {"nan", "inf", "-Infinity", "1e39", "-3.5e38"}) {
        host.clear();
        GridImage g;
        ASSERT_TRUE(readGridImage(dir / "dem.dep", g));
        g.edit(1, 0, typed);
        GridCell bad;
        EXPECT_FALSE(saveGridImage(g, &bad)) << typed;
        EXPECT_EQ(bad.row, 1);
        EXPECT_EQ(bad.column, 0);
        EXPECT_EQ(texts(), std::vector<std::string>{
                               "Invalid value in row 1, column 0: " + std::string(typed) +
                               " (a cell holds a finite number within "
                               "single precision)."});
        EXPECT_EQ(host.messages[0].title, kTitleError);
        EXPECT_EQ(header("dem"), before) << typed;
        EXPECT_EQ(cells("dem"), (std::vector<float>{1, 2, 3, 4, 5, 6})) << typed;
    }
    // The largest single's own text is that single, and the header holds it.
    host.clear();
    GridImage g;
    ASSERT_TRUE(readGridImage(dir / "dem.dep", g));
    g.edit(0, 0, "3.4028235e38");
    ASSERT_TRUE(saveGridImage(g));
    EXPECT_EQ(cells("dem")[0], std::numeric_limits<float>::max());
    EXPECT_TRUE(texts().empty());
}

TEST_F(GridImageFile, FoldersWithDotsShortDataAndNoImage) {
    // The folder's own name contains ".dep", so replacing the first match in the whole path would
    // lead to "geo.kuvartment" instead of dem.kuv.
    std::filesystem::create_directory(dir / "geo.department");
    image("geo.department/dem", 2, 1, {1, 2}, 1, 2);
    GridImage g;
    ASSERT_TRUE(readGridImage(dir / "geo.department" / "dem.dep", g));
    g.edit(0, 0, "5");
    ASSERT_TRUE(saveGridImage(g));
    EXPECT_EQ(test::readDataFile(dir / "geo.department" / "dem.kuv"), (std::vector<float>{5, 2}));
    EXPECT_FALSE(exists("geo.kuvartment"));

    // A 4 by 4 image needs 16 singles, 64 bytes, and the data file has 12. The failed read must
    // also close the image g still held from above, which the refused save confirms.
    test::writeHeaderFile(dir / "short.dep", 4, 4);
    test::writeTextFile(dir / "short.kuv", std::string(12, '\0'));
    EXPECT_FALSE(readGridImage(dir / "short.dep", g));
    EXPECT_FALSE(g.open());
    EXPECT_FALSE(saveGridImage(g));
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"File not read.", "There is no file open to be saved."}));
    EXPECT_EQ(host.messages[1].icon, MessageIcon::None);
}

}  // namespace
}  // namespace kuv
