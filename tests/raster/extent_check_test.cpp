/*
 * Checks how the extent of an image is judged and how a refusal is worded. Six numbers go through
 * extentFault, which gives one fault; extentFaultText turns that fault, the numbers and the
 * caller's labels into a sentence, and refuseExtent shows the sentence behind a prefix. The later
 * test takes the same wording through header files on disk, where readHeader just fails while
 * readInputHeader tells the user which edge is to blame. A RecordingHost put in place by
 * ScopedHost collects the messages, so it has to exist before the call whose message is compared.
 */
#include "raster/extent_check.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "raster/tool_input.h"
#include "support/test_support.h"

namespace kuv {
namespace {

using test::TempDir;
using test::writeTextFile;

constexpr double kInf = std::numeric_limits<double>::infinity();
// std::nan is an ordinary library function, so this is const where kInf can be constexpr.
const double kNaN = std::nan("");

TEST(ExtentCheck, ATableOfExtentsAndTheFaultEachIsRefusedFor) {
    const ExtentLabels labels = headerKeyLabels();
    struct Case {
        const char* what;
        // In the order north, south, east, west, cols, rows, so {200, 100, 40, 10, 3, 4.6} has 4.6
        // rows.
        ExtentValues extent;
        ExtentFault fault;
        const char* text;
    };
    // Some rows break more than one rule and so fix the order of the checks. With west at
    // infinity, east 40 is not above it either, yet the fault is WestNotFinite; infinite cols are
    // not whole rather than out of range. The last four rows have finite, ordered edges and fail
    // on the derived size: 1e308 - -1e308 overflows a double to Infinity, 5e-324 / 2 rounds to 0,
    // a width of 1e300 is too large for a single, and 1e-300 becomes 0 as a single.
    const Case cases[] = {
        {"usable", {200, 100, 40, 10, 3, 2}, ExtentFault::None, ""},
        {"one cell", {1, 0, 1, 0, 1, 1}, ExtentFault::None, ""},
        {"negative co-ordinates", {-100, -200, -10, -40, 3, 2}, ExtentFault::None, ""},
        {"the largest size", {32767, 0, 32767, 0, 32767, 32767}, ExtentFault::None, ""},
        {"north NaN",
         {kNaN, 100, 40, 10, 3, 2},
         ExtentFault::NorthNotFinite,
         "north (NaN) is not a finite number."},
        {"north inf",
         {kInf, 100, 40, 10, 3, 2},
         ExtentFault::NorthNotFinite,
         "north (Infinity) is not a finite number."},
        {"south -inf",
         {200, -kInf, 40, 10, 3, 2},
         ExtentFault::SouthNotFinite,
         "south (-Infinity) is not a finite number."},
        {"east NaN",
         {200, 100, kNaN, 10, 3, 2},
         ExtentFault::EastNotFinite,
         "east (NaN) is not a finite number."},
        {"west inf",
         {200, 100, 40, kInf, 3, 2},
         ExtentFault::WestNotFinite,
         "west (Infinity) is not a finite number."},
        {"north below south",
         {100, 200, 40, 10, 3, 2},
         ExtentFault::NorthNotAboveSouth,
         "north (100) is not above south (200)."},
        {"north equal to south",
         {100, 100, 40, 10, 3, 2},
         ExtentFault::NorthNotAboveSouth,
         "north (100) is not above south (100)."},
        {"east and west swapped",
         {200, 100, 10, 40, 3, 2},
         ExtentFault::EastNotAboveWest,
         "east (10) is not above west (40)."},
        {"east equal to west",
         {200, 100, 10, 10, 3, 2},
         ExtentFault::EastNotAboveWest,
         "east (10) is not above west (10)."},
        {"rows 4.6",
         {200, 100, 40, 10, 3, 4.6},
         ExtentFault::RowsNotWhole,
         "rows (4.6) is not a whole number."},
        {"cols 2.5",
         {200, 100, 40, 10, 2.5, 2},
         ExtentFault::ColsNotWhole,
         "cols (2.5) is not a whole number."},
        {"rows NaN",
         {200, 100, 40, 10, 3, kNaN},
         ExtentFault::RowsNotWhole,
         "rows (NaN) is not a whole number."},
        {"cols inf",
         {200, 100, 40, 10, kInf, 2},
         ExtentFault::ColsNotWhole,
         "cols (Infinity) is not a whole number."},
        {"rows 0",
         {200, 100, 40, 10, 3, 0},
         ExtentFault::RowsOutOfRange,
         "rows (0) is not from 1 to 32,767."},
        {"cols 32768",
         {200, 100, 40, 10, 32768, 2},
         ExtentFault::ColsOutOfRange,
         "cols (32768) is not from 1 to 32,767."},
        {"edges too far apart for a double",
         {1e308, -1e308, 40, 10, 3, 2},
         ExtentFault::CellHeight,
         "The cell height from north, south and rows (Infinity) is not a finite number above 0."},
        {"edges too close for a cell",
         {5e-324, 0, 40, 10, 3, 2},
         ExtentFault::CellHeight,
         "The cell height from north, south and rows (0) is not a finite number above 0."},
        {"a width beyond a single",
         {200, 100, 1e300, 0, 1, 2},
         ExtentFault::CellSize,
         "The cell size from north, south, east, west, cols and rows (Infinity) is not a finite "
         "single-precision number above 0."},
        {"a size below a single",
         {1e-300, 0, 1e-300, 0, 1, 1},
         ExtentFault::CellSize,
         "The cell size from north, south, east, west, cols and rows (0) is not a finite "
         "single-precision number above 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(extentFault(c.extent), c.fault);
        EXPECT_EQ(extentFaultText(c.fault, c.extent, labels), c.text);
        // A new recorder for each case, so that the comparison below sees no message of an earlier
        // one.
        RecordingHost rec;
        ScopedHost scope(rec);
        EXPECT_EQ(refuseExtent(c.extent, labels, "In x: "), c.fault != ExtentFault::None);
        // A usable extent must stay silent; a refused one gives exactly one message, the prefix
        // followed by the unchanged fault text.
        EXPECT_EQ(rec.messageTexts(),
                  c.fault == ExtentFault::None
                      ? std::vector<std::string>{}
                      : std::vector<std::string>{"In x: " + std::string(c.text)});
    }
    EXPECT_TRUE(usableCellSize(30));
    // Zero and NaN matter here: a test for negative sizes alone would let both through.
    for (double bad : {0.0, -10.0, kNaN, kInf, -kInf}) EXPECT_FALSE(usableCellSize(bad)) << bad;
    EXPECT_EQ(cellSizeFaultText("cellsize", -10), "cellsize (-10) is not a finite number above 0.");
}

TEST(ExtentCheck, TheLabelsNameTheBoxesOrLinesOfTheCaller) {
    // North 100 lies below south 200, so the sentence takes the first two labels, while the
    // numbers still come from the extent.
    const ExtentValues e{100, 200, 40, 10, 3, 2};
    EXPECT_EQ(
        extentFaultText(extentFault(e), e,
                        {"Maximum Y", "Minimum Y", "Maximum X", "Minimum X", "Columns", "Rows"}),
        "Maximum Y (100) is not above Minimum Y (200).");
}

// The header reader takes "nan" and "inf" on an edge line for no number,
// and the tools' header read names the line instead of "File not read.".
TEST(ExtentCheck, AnEdgeThatIsNotFiniteMakesAHeaderUnreadableAndIsNamed) {
    TempDir dir;
    // Only north and east vary. The other lines stay valid, so a failed read can be put down to
    // one of these two.
    const auto header = [](const std::string& north, const std::string& east) {
        return "min:\t1\r\nmax:\t6\r\nnorth:\t" + north + "\r\nsouth:\t100\r\neast:\t" + east +
               "\r\nwest:\t10\r\ncols:\t3\r\nrows:\t2\r\ndata type:\tfloat\r\n";
    };
    const std::filesystem::path path = dir / "h.dep";
    const std::string start = "The header of " + path.string() + " cannot be used: ";
    const struct {
        std::string north, east;
        std::string message;
    } cases[] = {
        {"nan", "40", start + "north (NaN) is not a finite number."},
        {"NaN", "40", start + "north (NaN) is not a finite number."},
        {"inf", "40", start + "north (Infinity) is not a finite number."},
        // Beyond the double range: no number at all.
        {"1e999", "40", "File not read."},
        {"200", "-inf", start + "east (-Infinity) is not a finite number."},
        {"200", "x", "File not read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.north + " " + c.east);
        writeTextFile(path, header(c.north, c.east));
        // 7 and 8 occur in no edge line of the file, so a field that still holds them was not
        // assigned.
        ImageHeader h;
        h.north = 7;
        h.east = 8;
        EXPECT_FALSE(readHeader(path, h));
        // The field keeps its value, as for any text that is no number.
        EXPECT_EQ(h.north, c.north == "200" ? 200 : 7);
        // The read fails as a whole, but the good edge is still stored: for "200" and "-inf",
        // north becomes 200 and east stays 8.
        EXPECT_EQ(h.east, c.east == "40" ? 40 : 8);
        // Set up after readHeader, so the message compared below comes from readInputHeader alone.
        RecordingHost rec;
        ScopedHost scope(rec);
        EXPECT_FALSE(readInputHeader(path, h));
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{c.message});
    }
    // The counterpart with usable edges: the header reads, no edge line is reported and the extent
    // is accepted without a message.
    writeTextFile(path, header("200", "40"));
    ImageHeader h;
    ASSERT_TRUE(readHeader(path, h));
    EXPECT_FALSE(nonFiniteEdgeLine(path));
    RecordingHost rec;
    ScopedHost scope(rec);
    EXPECT_FALSE(refuseHeaderExtent(path, h));
    // The file still says 200. The refusal with 50 shows that the extent is judged from the header
    // passed in, with the path used for the message.
    h.north = 50;
    EXPECT_TRUE(refuseHeaderExtent(path, h));
    // One message for two calls: the accepted extent before the change added none.
    EXPECT_EQ(rec.messageTexts(),
              std::vector<std::string>{start + "north (50) is not above south (100)."});
}

}  // namespace
}  // namespace kuv
