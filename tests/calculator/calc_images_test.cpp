// The calculator's image writer and reader, and its file test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <unistd.h>

#include "calc_fixture.h"
#include "calculator/calc_images.h"
#include "support/unprivileged_user.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

// The grid is 2 columns by 3 rows with edges 300, 0, 200 and 0. The constructor and header() both
// state these numbers, so a change to one needs the same change in the other.
class CalcImages : public test::CalcFiles {
  protected:
    CalcImages() {
        state.calcCols = 2;
        state.calcRows = 3;
        state.calcNorth = 300;
        state.calcSouth = 0;
        state.calcEast = 200;
        state.calcWest = 0;
    }
    // The values are copied straight into the grid's memory, so they must be in file order (row by
    // row, north first) and exactly six, the size the state gives; the length is not checked here.
    CalcGrid grid(const std::vector<float>& values) {
        CalcGrid g = makeCalcGrid(state);
        std::memcpy(g.data(), values.data(), values.size() * sizeof(float));
        return g;
    }
    // The minimum and maximum come in as text, so that the tests fix how the numbers are spelled
    // as well as their values. All lines end in CR LF, the last one too.
    static std::string header(const std::string& min, const std::string& max,
                              const std::string& west = "0") {
        return "min:     " + min + "\r\nmax:     " + max +
               "\r\nnorth:     300\r\nsouth:     0\r\neast:     200\r\nwest:     " + west +
               "\r\ncols:     2\r\nrows:     3\r\ndata:     float\r\n";
    }
};

TEST_F(CalcImages, WritesTheHeaderByteForByte) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    struct Case {
        std::vector<float> cells;
        double west;
        std::string header;
    };
    // Without a finite cell the range stays at 9999999 and -9999999, minimum above maximum. The
    // cells of 2e7 and -2e7 lie beyond those marks and must still give their own range. The single
    // nearest 1234567.8 is 1234567.75, written with seven digits as 1234568.
    const std::vector<Case> table = {
        {{5, 5, 5, 5, 5, 5}, 0, header("5", "5")},
        {{1, 2, 3, 4, 5, 6}, 654321.125, header("1", "6", "654321.125")},
        {{2e7f, 2e7f, 2e7f, 2e7f, 2e7f, 2e7f}, 0, header("2E+07", "2E+07")},
        {{-2e7f, -3e7f, -2e7f, -2e7f, -2e7f, -2e7f}, 0, header("-3E+07", "-2E+07")},
        {{nan, 1.5f, nan, -0.25f, nan, nan}, 0, header("-0.25", "1.5")},
        {{nan, nan, nan, nan, nan, nan}, 0, header("9999999", "-9999999")},
        {{0.1f, 1234567.8f, 0, 0, 0, 0}, 0.1, header("0", "1234568", "0.1")},
        // Infinite cells stay out of the range as NaN cells do; the largest
        // singles are written with the digits that read back as them.
        {{inf, 2, -inf, nan, 3, inf}, 0, header("2", "3")},
        {{inf, -inf, inf, inf, -inf, nan}, 0, header("9999999", "-9999999")},
        {{largest, 0, -largest, 1, 2, 3}, 0, header("-3.4028235E+38", "3.4028235E+38")},
    };
    for (const auto& row : table) {
        state.calcWest = row.west;
        fs::path out = dir / "x.dep";
        ASSERT_TRUE(outputBinary2(state, grid(row.cells), out));
        EXPECT_EQ(out, dir / "x.dep");
        EXPECT_EQ(test::readTextFile(out), row.header);
        const std::vector<float> back = cells("x");
        ASSERT_EQ(back.size(), 6u);
        // NaN is unequal even to itself, so a NaN cell is matched by testing both sides;
        // infinities pass by plain equality.
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_TRUE(back[i] == row.cells[i] ||
                        (std::isnan(back[i]) && std::isnan(row.cells[i])));
    }
    EXPECT_TRUE(host.messages.empty());
    // All rows of the table went to the same name, and no working file may be left beside the
    // pair.
    EXPECT_EQ(files(), (std::vector<std::string>{"x.dep", "x.kuv"}));
}

TEST_F(CalcImages, WritesAndReadsTheGridInFileOrder) {
    // Cells are addressed as (column, row) from 1, so (2, 1) is the second cell of the northern
    // row and comes second in the file.
    CalcGrid g = makeCalcGrid(state);
    g(1, 1) = 1;
    g(2, 1) = 2;
    g(1, 2) = 3;
    g(2, 2) = 4;
    g(1, 3) = 5;
    g(2, 3) = 6;
    fs::path out = dir / "order.dep";
    ASSERT_TRUE(outputBinary2(state, g, out));
    EXPECT_EQ(cells("order"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    CalcGrid back = makeCalcGrid(state);
    ASSERT_TRUE(prepareDEM(out, back));
    EXPECT_EQ(back(2, 2), 4);
    EXPECT_EQ(back(1, 3), 5);
    // The grid's memory has the same order as the file, which the memcpy in grid() relies on.
    EXPECT_EQ(std::vector<float>(back.data(), back.data() + back.size()), cells("order"));
}

TEST_F(CalcImages, ReplacesAnOldPairWholeAndChecksTheName) {
    test::writeTextFile(dir / "a_b.dep", "old");
    test::writeTextFile(dir / "a_b.kuv", std::string(100, 'x'));
    fs::path out = dir / "a+b.dep";
    ASSERT_TRUE(outputBinary2(state, grid({1, 2, 3, 4, 5, 6}), out));
    // The path is changed for the caller too, so that it names the file really written.
    EXPECT_EQ(out, dir / "a_b.dep");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Inappropriate character in file name. File name has been changed.");
    EXPECT_EQ(host.messages[0].title, "Warning");
    // Six singles of four bytes; any tail of the old 100 bytes would show here.
    EXPECT_EQ(fs::file_size(dir / "a_b.kuv"), 24u);
    EXPECT_EQ(files(), (std::vector<std::string>{"a_b.dep", "a_b.kuv"}));

    // The folders of the path are not checked; each kind in the name warns once.
    host.clear();
    fs::create_directory(dir / "w(1)-x");
    out = dir / "w(1)-x" / "p(q)*r*.dep";
    ASSERT_TRUE(outputBinary2(state, grid({1, 2, 3, 4, 5, 6}), out));
    EXPECT_EQ(out, dir / "w(1)-x" / "p_q__r_.dep");
    // Four characters are replaced, but the two stars are of one kind: one warning each for "(",
    // ")" and "*" makes three.
    EXPECT_EQ(host.messages.size(), 3u);
}

TEST_F(CalcImages, AFailedWriteLeavesTheOldHeaderAndSaysSo) {
    // A folder where the data file would go: the pair cannot be written.
    test::writeTextFile(dir / "old.dep", "old header");
    fs::create_directory(dir / "old.kuv");
    fs::path out = dir / "old.dep";
    EXPECT_FALSE(outputBinary2(state, grid({1, 2, 3, 4, 5, 6}), out));
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{"The image " + out.string() + " could not be written."}));
    // The data file is what fails here, so the old header must not have been replaced by the time
    // that failure is found.
    EXPECT_EQ(test::readTextFile(dir / "old.dep"), "old header");
    EXPECT_EQ(files(), (std::vector<std::string>{"old.dep", "old.kuv"}));
}

TEST_F(CalcImages, AFailedWriteInALockedFolderLeavesTheOldPair) {
    fs::create_directory(dir / "locked");
    test::writeTextFile(dir / "locked" / "old.dep", "old header");
    test::writeTextFile(dir / "locked" / "old.kuv", "old data");
    // The folder can be listed and entered, but nothing in it can be created, renamed or deleted.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    fs::path out = dir / "locked" / "old.dep";
    {
        // A privileged user is not held back by permission bits, so the write is tried as an
        // ordinary one, and the test is skipped where that cannot be done. The block ends the
        // change of user before the permissions are restored.
        test::AsUnprivilegedUser user({dir / "locked"});
        if (!user.active()) GTEST_SKIP() << user.reason();
        EXPECT_FALSE(outputBinary2(state, grid({1, 2, 3, 4, 5, 6}), out));
    }
    fs::permissions(dir / "locked", fs::perms::owner_all);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "The image " + out.string() + " could not be written.");
    EXPECT_EQ(test::readTextFile(dir / "locked" / "old.dep"), "old header");
    EXPECT_EQ(test::readTextFile(dir / "locked" / "old.kuv"), "old data");
}

TEST_F(CalcImages, RefusesADataFileShorterThanTheGrid) {
    // Twenty bytes are five singles, one short of the six cells.
    test::writeTextFile(dir / "short.kuv", std::string(20, '\0'));
    CalcGrid g = grid({7, 7, 7, 7, 7, 7});
    EXPECT_FALSE(prepareDEM(dir / "short.dep", g));
    EXPECT_FALSE(prepareDEM(dir / "missing.dep", g));
    // The last cell still holds its 7, so neither refused read has written a part of its data
    // there.
    EXPECT_EQ(g(2, 3), 7);
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{"File not read.", "File not read."}));
}

TEST_F(CalcImages, CheckForFileIsFalseOnlyForAFileMissingFromAnExistingFolder) {
    test::writeTextFile(dir / "here.txt", "x");
    const std::vector<std::pair<fs::path, bool>> table = {
        {dir / "here.txt", true},
        {dir / "absent.txt", false},
        {dir / "nofolder" / "absent.txt", true},
    };
    for (const auto& [path, flag] : table) {
        // Set to the wrong answer first, so that a call which returns the flag without storing it
        // is caught.
        state.fileFlag = !flag;
        EXPECT_EQ(checkForFile(state, path), flag) << path;
        EXPECT_EQ(state.fileFlag, flag);
    }
}

}  // namespace
}  // namespace kuv
