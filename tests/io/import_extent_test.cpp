// The extents the foreign grid formats state: every import refuses one that
// is no grid (edges not finite or out of order, counts that are not whole,
// cell sizes not above 0), names the key, and writes nothing.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/io_fixture.h"
#include "io/run_arcview.h"
#include "io/run_grass.h"
#include "io/run_idrisi.h"
#include "io/run_surfer.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// One faulty input: `text` is the whole content written to the header file, and `fault` is the end
// of the one message it must cause.
struct Case {
    std::string text;
    std::string fault;  // the message after "The header of <file> cannot be used: "
};

// Holds the loop that the tests for each format share. A test supplies the header file's name, its
// cases and the import function; the import gets the header's path and the output path and must
// return false.
class ImportExtents : public IOFiles {
  protected:
    // Imports each case's file `file` with `import` and expects its one
    // refusal, the old output pair untouched.
    void expectRefusals(const std::string& file, const std::vector<Case>& cases,
                        const std::function<bool(const fs::path&, const fs::path&)>& import) {
        // The old pair is plain text and no valid image. An import that opened its output before
        // checking the header would destroy it, and the byte comparisons below would show that.
        write("out.dep", "old header");
        write("out.kuv", "old data");
        const std::string start = "The header of " + p(file).string() + " cannot be used: ";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // Messages pile up in the host, so they are cleared for each case; otherwise the
            // second case would also see the refusal of the first.
            host.clear();
            write(file, c.text);
            EXPECT_FALSE(import(p(file), p("out.dep")));
            // Comparing the whole list also checks the count: a header with a fault gives exactly
            // one message, not a run of follow-up errors.
            EXPECT_EQ(texts(), std::vector<std::string>{start + c.fault});
            EXPECT_EQ(bytes("out.dep"), "old header");
            EXPECT_EQ(bytes("out.kuv"), "old data");
        }
    }
};

TEST_F(ImportExtents, GrassHeadersThatGiveNoGridAreRefused) {
    const auto head = [](const std::string& north, const std::string& south,
                         const std::string& east, const std::string& west,
                         const std::string& rows) {
        // The text holds five data rows whatever `rows` says. With 4.6 rows, a reader that rounded
        // to 5 would find all its data and import, so the refusal must come from the count itself.
        return "north: " + north + "\nsouth: " + south + "\neast: " + east + "\nwest: " + west +
               "\nrows: " + rows + "\ncols: 3\n1 2 3\n4 5 6\n1 2 3\n4 5 6\n1 2 3\n";
    };
    // Equal edges are refused like reversed ones, because north must be strictly above south. The
    // messages print the parsed number and not the typed text: nan shows as NaN and -inf as
    // -Infinity.
    expectRefusals(
        "in.asc",
        {
            {head("100", "200", "40", "10", "2"), "north (100) is not above south (200)."},
            {head("100", "100", "40", "10", "2"), "north (100) is not above south (100)."},
            {head("nan", "100", "40", "10", "2"), "north (NaN) is not a finite number."},
            {head("200", "-inf", "40", "10", "2"), "south (-Infinity) is not a finite number."},
            {head("200", "100", "10", "40", "2"), "east (10) is not above west (40)."},
            {head("200", "100", "40", "10", "4.6"), "rows (4.6) is not a whole number."},
        },
        importGRASS);
    // The same file with whole, ordered numbers imports.
    write("in.asc", head("200", "100", "40", "10", "5"));
    // The control case: the same builder with 5 rows matches its data and imports, so the refusals
    // above are due to the numbers and not to the layout of the text.
    EXPECT_TRUE(importGRASS(p("in.asc"), p("out.dep")));
}

TEST_F(ImportExtents, ArcViewCellSizesAndCornersThatGiveNoGridAreRefused) {
    const auto grid = [](const std::string& xll, const std::string& cellsize,
                         const std::string& ncols) {
        return "ncols " + ncols + "\nnrows 2\nxllcorner " + xll + "\nyllcorner 200\ncellsize " +
               cellsize + "\n1 2 3\n4 5 6\n";
    };
    // The size 1e308 is itself finite and above 0, but 2 rows of it make 2e308, past the largest
    // double of about 1.8e308, so the computed edge is infinite. The 3 columns overflow as well;
    // the message names the y edge, so that one is reported first.
    const std::vector<Case> cases = {
        {grid("100", "0", "3"), "cellsize (0) is not a finite number above 0."},
        {grid("100", "-10", "3"), "cellsize (-10) is not a finite number above 0."},
        {grid("100", "nan", "3"), "cellsize (NaN) is not a finite number above 0."},
        {grid("100", "inf", "3"), "cellsize (Infinity) is not a finite number above 0."},
        {grid("100", "1e308", "3"),
         "yllcorner + nrows * cellsize (Infinity) is not a finite number."},
        {grid("nan", "30", "3"), "xllcorner (NaN) is not a finite number."},
        {grid("100", "30", "2.5"), "ncols (2.5) is not a whole number."},
    };
    expectRefusals("in.asc", cases, importArcViewASCII);
    // The binary grid's header is read by the same rules.
    write("in.flt", std::string(24, '\0'));
    // Two of the ASCII cases are reused by index, the zero cell size and the overflowing edge.
    // Reordering `cases` changes what is tested here.
    expectRefusals("in.hdr", {cases[0], cases[4]}, importArcViewBinary);
}

TEST_F(ImportExtents, IdrisiDocumentationThatGivesNoGridIsRefused) {
    // Only the parts under test vary. The Y limits stay at 200 and 260, a valid pair, so a refusal
    // can come only from the X limits or the row count.
    const auto doc = [](const std::string& fileType, const std::string& minX,
                        const std::string& maxX, const std::string& rows) {
        return crlf({"file format : IDRISI Raster A.1", "file title  : ", "data type   : real",
                     "file type   : " + fileType, "columns     : 3", "rows        : " + rows,
                     "ref. system : plane", "ref. units  : m", "unit dist.  : 1",
                     "min. X      : " + minX, "max. X      : " + maxX, "min. Y      : 200",
                     "max. Y      : 260", "pos'n error : unknown", "resolution  : 30",
                     "min. value  : 0", "max. value  : 0"});
    };
    for (const char* fileType : {"ascii", "binary"}) {
        SCOPED_TRACE(fileType);
        // Six values in either form, matching 2 rows of 3 columns. The std::string makes the
        // comparison one of text; two plain const char* values would be compared by address.
        write("in.rst",
              fileType == std::string("ascii") ? "1\n2\n3\n4\n5\n6\n" : std::string(6 * 4, '\0'));
        // For a count, nan and -inf get the same message as 4.6, since neither is a whole number;
        // the limits have a message of their own for values that are not finite.
        const std::vector<Case> cases = {
            {doc(fileType, "100", "100", "2"), "max. X (100) is not above min. X (100)."},
            {doc(fileType, "190", "100", "2"), "max. X (100) is not above min. X (190)."},
            {doc(fileType, "nan", "190", "2"), "min. X (NaN) is not a finite number."},
            {doc(fileType, "100", "NaN", "2"), "max. X (NaN) is not a finite number."},
            {doc(fileType, "100", "190", "4.6"), "rows (4.6) is not a whole number."},
            {doc(fileType, "100", "190", "nan"), "rows (NaN) is not a whole number."},
            {doc(fileType, "100", "190", "-inf"), "rows (-Infinity) is not a whole number."},
        };
        // expectRefusals passes the path of the file it rewrites, here in.rdc, but the Idrisi
        // imports take the data file. The first argument is therefore ignored and in.rst is given
        // instead.
        const auto import = [&](const fs::path&, const fs::path& out) {
            return fileType == std::string("ascii") ? importIdrisiASCII(p("in.rst"), out)
                                                    : importIdrisiBinary(p("in.rst"), out);
        };
        expectRefusals("in.rdc", cases, import);
    }
}

TEST_F(ImportExtents, SurferLimitsThatGiveNoGridAreRefused) {
    const auto grid = [](const std::string& x, const std::string& y) {
        return "DSAA\n3 2\n" + x + "\n" + y + "\n1 6\n1 2 3\n4 5 6\n";
    };
    // The last case has limits that are each finite and in order, yet ymax - ymin is 2e308 and
    // overflows to infinity. Checking the limits alone would let it through, so the derived cell
    // height is checked too.
    expectRefusals("in.grd",
                   {
                       {grid("100 0", "0 50"), "xmax (0) is not above xmin (100)."},
                       {grid("100 100", "0 50"), "xmax (100) is not above xmin (100)."},
                       {grid("0 100", "50 0"), "ymax (0) is not above ymin (50)."},
                       {grid("nan 100", "0 50"), "xmin (NaN) is not a finite number."},
                       {grid("0 100", "0 inf"), "ymax (Infinity) is not a finite number."},
                       {grid("0 100", "-1e308 1e308"),
                        "The cell height from ymax, ymin and ny (Infinity) is not a finite number "
                        "above 0."},
                   },
                   importSurferGrid);
}

}  // namespace
}  // namespace kuv::test
