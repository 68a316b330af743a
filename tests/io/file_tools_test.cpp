// Line-end repair and blank images: the bytes each writes and what each
// refuses, leaving the folder as it was.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "io/io_fixture.h"
#include "io/line_ends.h"
#include "io/run_blank_image.h"
#include "io/run_dem_format.h"
#include "support/unprivileged_user.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

using FileTools = IOFiles;

// Ends are counted before they are rewritten: "\r\n" is one end, but "\n\r", "\n\n" and "\r\r" are
// two each, so "x\n\ry" gains an empty line. Text whose last line has no end is given one, while
// empty input stays empty instead of becoming a lone CR LF.
TEST(LineEnds, EveryLineEndBecomesCrLf) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"x\r\ny\r\n", "x\r\ny\r\n"},
        {"x\ny\n", "x\r\ny\r\n"},
        {"x\ry\r", "x\r\ny\r\n"},
        {"x\n\ny", "x\r\n\r\ny\r\n"},
        {"x\r\ry", "x\r\n\r\ny\r\n"},
        {"x\r\n\r\ny", "x\r\n\r\ny\r\n"},
        {"x\n\ry", "x\r\n\r\ny\r\n"},
        {"x\r\ny", "x\r\ny\r\n"},
        {"", ""},
        {"\n", "\r\n"},
        {"\r", "\r\n"},
    };
    for (const auto& c : cases) {
        // Whole, and fed a byte at a time (a CR LF pair split between blocks).
        for (std::size_t block : {c.in.size() + 1, std::size_t{1}}) {
            // A new object for each run, since it carries state from one feed to the next: fed
            // byte by byte, the LF of "x\r\ny" arrives in a later call than its CR and must not
            // count as a second end.
            io::LineEndRepair repair;
            std::string out;
            // The smaller of the block and what is left keeps the last feed inside the string. For
            // the empty case the loop never runs, so finish alone has to produce nothing.
            for (std::size_t i = 0; i < c.in.size(); i += block)
                ASSERT_TRUE(repair.feed(c.in.data() + i, std::min(block, c.in.size() - i), out));
            // Only finish can know that no more text follows, so the end missing after the "y" of
            // "x\r\ny" can't be added any earlier.
            repair.finish(out);
            EXPECT_EQ(out, c.out) << testing::PrintToString(c.in) << " in blocks of " << block;
        }
    }
    io::LineEndRepair repair;
    std::string out;
    // The offset counts from the start of all the text fed, not of the block: "ab\n" fills offsets
    // 0 to 2, "c" is at 3 and the NUL at 4. Lengths are passed because a NUL would end a C string.
    EXPECT_TRUE(repair.feed("ab\n", 3, out));
    EXPECT_FALSE(repair.feed("c\0d", 3, out));
    EXPECT_EQ(repair.nulOffset(), 4u);
}

TEST_F(FileTools, RepairRewritesTheFileInPlace) {
    write("dem.asc", "x\ny\r");
    // A bystander with a temporary-looking name: the repair must neither overwrite it nor remove
    // it, and the listing below shows that nothing else was left beside it.
    write("tmp54.tmp", "mine");
    ::chmod(p("dem.asc").c_str(), 0640);
    DEMFormatOptions o{"dem.asc"};
    bool accepted = false;
    // The callback reports that the options were accepted; the refusals further down check that it
    // isn't called for a missing or empty name.
    ASSERT_TRUE(runDEMFormat(o, [&] { accepted = true; }));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(bytes("dem.asc"), "x\r\ny\r\n");
    // The repaired file must keep the mode set above, 0640, whatever way its new bytes are put in
    // place.
    EXPECT_EQ(fs::status(p("dem.asc")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(bytes("tmp54.tmp"), "mine");
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.asc", "tmp54.tmp"}));
    EXPECT_EQ(host.statusEvents.front().text, "Running: DEM Format");
    EXPECT_TRUE(texts().empty());
    // A large file in several blocks, with a CR LF across a block's edge.
    std::string big(1 << 20, 'a');
    // The CR is the last byte of the first 1,048,576 and its LF the first byte after them, so
    // reading in blocks of a size that divides 1 MiB splits the pair.
    big[(1 << 20) - 1] = '\r';
    big += "\nb\nc";
    write("big.txt", big);
    ASSERT_TRUE(repairLineEnds(p("big.txt")));
    std::string expected(1 << 20, 'a');
    expected[(1 << 20) - 1] = '\r';
    // The split pair stays a single end, the bare LF after "b" becomes CR LF, and the unfinished
    // "c" gets an end.
    expected += "\nb\r\nc\r\n";
    EXPECT_EQ(bytes("big.txt"), expected);
}

// A symbolic link stays a link; the file it names is repaired.
TEST_F(FileTools, RepairThroughASymbolicLinkKeepsTheLink) {
    fs::create_directory(p("data"));
    write("data/dem.asc", "x\ny\n");
    // The link's text is relative, so it is resolved from the link's own folder. Reading the link
    // back below shows that this text wasn't rewritten.
    fs::create_symlink("data/dem.asc", p("link.asc"));
    DEMFormatOptions o{"link.asc"};
    ASSERT_TRUE(runDEMFormat(o));
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(fs::is_symlink(p("link.asc")));
    EXPECT_EQ(fs::read_symlink(p("link.asc")), fs::path("data/dem.asc"));
    EXPECT_EQ(bytes("data/dem.asc"), "x\r\ny\r\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"data", "link.asc"}));
    // The listing above covers only the top folder, so the folder of the real file is read
    // separately for anything the repair left there.
    std::vector<std::string> inData;
    for (const auto& e : fs::directory_iterator(p("data"))) inData.push_back(e.path().filename());
    EXPECT_EQ(inData, std::vector<std::string>{"dem.asc"});
}

TEST_F(FileTools, RepairRefusesLeavingEverythingAsItWas) {
    // The length is given because the string would otherwise stop at the NUL. That NUL is at byte
    // 5, counted from 0, after an LF that could already have been converted: the file must still
    // come out unchanged.
    write("bin.dat", std::string("ab\ncd\0ef\n", 9));
    DEMFormatOptions o{"bin.dat"};
    EXPECT_FALSE(runDEMFormat(o));
    EXPECT_EQ(texts(), std::vector<std::string>{"The file " + p("bin.dat").string() +
                                                " holds binary data (a NUL byte at byte 5); "
                                                "its line ends were not changed."});
    EXPECT_EQ(bytes("bin.dat"), std::string("ab\ncd\0ef\n", 9));

    struct Case {
        const char* name;
        std::string message;
    } refusals[] = {
        {"", "You must specify a DEM file."},
        {"dem", "DEM file does not exist."},
        {"no/folder/x.asc", "DEM file does not exist."},
    };
    for (const auto& c : refusals) {
        host.clear();
        DEMFormatOptions r{c.name};
        bool accepted = false;
        EXPECT_FALSE(runDEMFormat(r, [&] { accepted = true; }));
        EXPECT_FALSE(accepted);
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
    }
    write("locked.asc", "x\ny\n");
    ::chmod(p("locked.asc").c_str(), 0);
    host.clear();
    {
        // Root can read a file whatever its mode, so the refusal shows only under an ordinary
        // user; where the switch isn't active the check is skipped. The braces end this object's
        // life before the mode is restored for reading the bytes back.
        AsUnprivilegedUser user({p("locked.asc")});
        if (user.active()) {
            EXPECT_FALSE(repairLineEnds(p("locked.asc")));
            EXPECT_EQ(texts(), std::vector<std::string>{"The file " + p("locked.asc").string() +
                                                        " could not be read."});
        }
    }
    ::chmod(p("locked.asc").c_str(), 0600);
    EXPECT_EQ(bytes("locked.asc"), "x\ny\n");
    for (const std::string& name : files())
        EXPECT_TRUE(name == "bin.dat" || name == "locked.asc") << name;
}

const std::string kBlankHeader =
    crlf({"min:        0", "max:        0", "north:      500", "south:      0", "east:       1000",
          "west:       0", "cols:       50", "rows:       25", "data:       float"});

TEST_F(FileTools, BlankImageOfTypedCoordinates) {
    BlankImageOptions o;
    o.outputName = "blank";
    o.minX = "0";
    o.maxX = "1000";
    o.minY = "0";
    o.maxY = "500";
    o.cols = "50";
    o.rows = "25";
    bool accepted = false;
    ASSERT_TRUE(runBlankImage(o, [&] { accepted = true; }));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(bytes("blank.dep"), kBlankHeader);
    // 25 rows of 50 columns at 4 bytes a cell make 5000 bytes, all zero, which agrees with the
    // header's min and max of 0.
    EXPECT_EQ(bytes("blank.kuv"), std::string(5000, '\0'));
    EXPECT_EQ(host.statusEvents.front().text, "Running: Create Blank Image");

    // A typed 2.50 is written as 2.5; 12.5 rows are 12; a folder is kept.
    fs::create_directories(p("a/b"));
    // The same options are used again, so the Y range and the 50 columns carry over from the first
    // image.
    o.outputName = (dir / "a/b/abc").string();
    o.minX = "2.50";
    o.maxX = "1000";
    o.rows = "12.5";
    ASSERT_TRUE(runBlankImage(o));
    const std::string header = bytes("a/b/abc.dep");
    // Searching for both lines as one string also checks that west directly follows east.
    EXPECT_NE(header.find("east:       1000\r\nwest:       2.5\r\n"), std::string::npos) << header;
    EXPECT_NE(header.find("rows:       12\r\n"), std::string::npos);
    EXPECT_EQ(fs::file_size(p("a/b/abc.kuv")), 12u * 50 * 4);
}

TEST_F(FileTools, BlankImageCopiesAnExtent) {
    writeImage("dem", 3, 2, {1, 2, 3, 4, 5, 6}, 260, 200, 190, 100);
    int rows = 0, cols = 0;
    // Both results are ints, so swapping them would still compile; the unequal sizes, 2 rows and 3
    // columns, would reveal it.
    ASSERT_TRUE(blankImageSizeOf("dem", rows, cols));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(cols, 3);
    EXPECT_FALSE(blankImageSizeOf("none", rows, cols));
    BlankImageOptions o;
    o.outputName = "half";
    // Only the extent comes from the image: rows and columns are still the typed ones. The 90 by
    // 60 extent is cut into 6 columns and 4 rows, giving 4 * 6 * 4 = 96 bytes of data.
    o.fromImage = true;
    o.imageName = "dem";
    o.rows = "4";
    o.cols = "6";
    ASSERT_TRUE(runBlankImage(o));
    EXPECT_EQ(bytes("half.dep"), crlf({"min:        0", "max:        0", "north:      260",
                                       "south:      200", "east:       190", "west:       100",
                                       "cols:       6", "rows:       4", "data:       float"}));
    EXPECT_EQ(fs::file_size(p("half.kuv")), 96u);

    // An image whose header makes no grid lends no extent: its header is
    // named, nothing is written.
    writeImage("upside", 3, 2, {1, 2, 3, 4, 5, 6}, 200, 260, 190, 100);
    host.clear();
    o.outputName = "none";
    o.imageName = "upside";
    EXPECT_FALSE(runBlankImage(o));
    EXPECT_EQ(texts(), std::vector<std::string>{"The header of " + p("upside.dep").string() +
                                                " cannot be used: north (200) is not above "
                                                "south (260)."});
    // The box at fault is handed back in the options themselves, so the caller's object changes on
    // a refusal.
    EXPECT_EQ(o.failedBox, BlankImageBox::Image);
    EXPECT_FALSE(exists("none.dep"));
}

TEST_F(FileTools, BlankImageRefusals) {
    BlankImageOptions base;
    base.outputName = "blank";
    base.minX = "0";
    base.maxX = "1000";
    base.minY = "0";
    base.maxY = "500";
    base.cols = "50";
    base.rows = "25";
    // Each case spoils a valid set of options, so its message can come only from that change.
    // Sizes are refused just outside 1 to 32,767, at 0 and 32768. "ten" fails as a number, whereas
    // "nan" and the infinities are read as numbers and refused by the extent check.
    struct Case {
        std::function<void(BlankImageOptions&)> spoil;
        const char* message;
        BlankImageBox box;
    } cases[] = {
        {[](BlankImageOptions& o) { o.outputName = " "; }, "Output image name not specified.",
         BlankImageBox::None},
        {[](BlankImageOptions& o) { o.rows = ""; }, "Number of rows or columns not specified.",
         BlankImageBox::None},
        {[](BlankImageOptions& o) { o.minY = ""; }, "Co-ordinate not specified.",
         BlankImageBox::None},
        {[](BlankImageOptions& o) { o.maxX = "ten"; }, "Inappropriate co-ordinate.",
         BlankImageBox::MaxX},
        {[](BlankImageOptions& o) { o.rows = "0"; }, "Inappropriate rows value.",
         BlankImageBox::Rows},
        {[](BlankImageOptions& o) { o.cols = "32768"; }, "Inappropriate columns value.",
         BlankImageBox::Cols},
        {[](BlankImageOptions& o) { o.rows = "x"; }, "Inappropriate rows value.",
         BlankImageBox::Rows},
        {[](BlankImageOptions& o) {
             // The typed coordinates are still valid here, but they don't stand in for the image
             // name that was left empty.
             o.fromImage = true;
             o.imageName = "";
         },
         "Co-ordinate not specified.", BlankImageBox::None},
        {[](BlankImageOptions& o) {
             o.fromImage = true;
             o.imageName = "none";
         },
         "File does not exist.", BlankImageBox::Image},
        // The extent, by the shared check, names the box at fault.
        {[](BlankImageOptions& o) {
             o.minX = "1000";
             o.maxX = "2.5";
         },
         "Maximum X (2.5) is not above Minimum X (1000).", BlankImageBox::MaxX},
        {[](BlankImageOptions& o) { o.maxY = "0"; }, "Maximum Y (0) is not above Minimum Y (0).",
         BlankImageBox::MaxY},
        {[](BlankImageOptions& o) { o.maxY = "nan"; }, "Maximum Y (NaN) is not a finite number.",
         BlankImageBox::MaxY},
        {[](BlankImageOptions& o) { o.minX = "-inf"; },
         "Minimum X (-Infinity) is not a finite number.", BlankImageBox::MinX},
        {[](BlankImageOptions& o) { o.minY = "+Infinity"; },
         "Minimum Y (Infinity) is not a finite number.", BlankImageBox::MinY},
        {[](BlankImageOptions& o) {
             // Each edge is finite, but their difference, 2e308, is beyond the largest double,
             // about 1.8e308. The height becomes Infinity and dividing it by 25 rows doesn't bring
             // it back.
             o.minY = "-1e308";
             o.maxY = "1e308";
         },
         "The cell height from Maximum Y, Minimum Y and Number of rows (Infinity) is not a finite "
         "number above 0.",
         BlankImageBox::MaxY},
    };
    for (const auto& c : cases) {
        host.clear();
        // A fresh copy keeps one case's spoiled fields and failed box out of the next.
        BlankImageOptions o = base;
        c.spoil(o);
        bool accepted = false;
        EXPECT_FALSE(runBlankImage(o, [&] { accepted = true; })) << c.message;
        EXPECT_FALSE(accepted);
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(o.failedBox, c.box) << c.message;
    }
    EXPECT_TRUE(files().empty());
    // A folder that does not exist: nothing left behind.
    host.clear();
    // These options pass the checks, so the failure comes from the writing. The empty listing also
    // shows that the folders in the path weren't created.
    BlankImageOptions o = base;
    o.outputName = (dir / "no/folder/x").string();
    EXPECT_FALSE(runBlankImage(o));
    EXPECT_EQ(texts(), std::vector<std::string>{"The image " + p("no/folder/x.dep").string() +
                                                " could not be written."});
    EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace kuv::test
