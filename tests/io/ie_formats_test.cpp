// Import/Export Raster runs over foreign files as other programs write them:
// GRASS maps with null cells and optional keys, ArcView grids whose rows
// begin with nan, Idrisi documentation files in two letter cases, and the
// texts KUV's own exports hold for cells without a number.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "io/io_fixture.h"
#include "io/run_ie.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

using IEFormats = IOFiles;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One single-mode run of the dialog.
bool run(IEConversion conversion, const std::string& input, const std::string& output) {
    IEOptions o;
    o.conversion = conversion;
    o.inputName = input;
    o.outputName = output;
    return runIE(o);
}

std::vector<bool> nanMask(const std::vector<float>& cells) {
    std::vector<bool> mask;
    for (float v : cells) mask.push_back(std::isnan(v));
    return mask;
}

TEST_F(IEFormats, GrassMapsWithNullCellsImportAndExportWithTheirNulls) {
    // A GRASS export of a latitude/longitude map with nulls and its keys.
    write("elev.txt",
          "north: 36:43:58.5N\nsouth: 36:43:28.5N\neast: 121:29:30W\n"
          "west: 121:30:30W\nnull: *\ntype: float\nmultiplier: 1\nrows: 2\ncols: 4\n"
          "12.5 * 13 14 \n* 15 16 * \n");
    ASSERT_TRUE(run(IEConversion::GtoT, "elev.txt", "elev"));
    EXPECT_TRUE(texts().empty());
    const std::vector<float> got = cells("elev.dep");
    EXPECT_EQ(nanMask(got),
              (std::vector<bool>{false, true, false, false, true, false, false, true}));
    EXPECT_EQ(got[0], 12.5f);
    EXPECT_EQ(got[6], 16.0f);
    const std::string header = bytes("elev.dep");
    EXPECT_EQ(header.rfind("min:     12.5\r\nmax:     16\r\nnorth:\t36.7329166666667\r\n", 0), 0u)
        << header;

    // Exported again, the NaN cells are GRASS's null cells.
    ASSERT_TRUE(run(IEConversion::TtoG, "elev", "back"));
    const std::string text = bytes("back.asc");
    EXPECT_NE(text.find("12.5 * 13 14 \r\n* 15 16 * \r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("NaN"), std::string::npos);

    // A cell of infinite size is refused with its line, nothing written.
    write("big.txt", "north: 2\nsouth: 0\neast: 2\nwest: 0\nrows: 1\ncols: 2\n1 inf\n");
    EXPECT_FALSE(run(IEConversion::GtoT, "big.txt", "big"));
    EXPECT_EQ(texts(), std::vector<std::string>{"Line 7 of " + p("big.txt").string() +
                                                " could not be read."});
    EXPECT_FALSE(exists("big.dep"));
}

TEST_F(IEFormats, ArcViewGridsWithNanRowsImportAndNaNCellsExportAsTheDeclaredNoData) {
    // The layouts of a grid whose no-data value is nan and of one whose
    // first data row begins with nan.
    write("nodata_nan.asc",
          "ncols 3\nnrows 2\nxllcorner 440720\nyllcorner 3750120\n"
          "cellsize 60\nNODATA_value nan\nnan 2 3\n4 nan 6\n");
    write("starting_with_nan.asc",
          "ncols        3\nnrows        2\nxllcorner    440720\n"
          "yllcorner    3750120\ncellsize     60\n"
          "nan 2 3\n4 5 6\n");
    ASSERT_TRUE(run(IEConversion::ArcAsciiToT, "nodata_nan.asc", "a"));
    ASSERT_TRUE(run(IEConversion::ArcAsciiToT, "starting_with_nan.asc", "b"));
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(nanMask(cells("a.dep")), (std::vector<bool>{true, false, false, false, true, false}));
    EXPECT_EQ(nanMask(cells("b.dep")),
              (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_EQ(bytes("a.dep").rfind("min:\t2\r\nmax:\t6\r\n", 0), 0u);

    // ASCII export: the NaN cells are the declared NODATA_value.
    ASSERT_TRUE(run(IEConversion::TtoArcAscii, "a", "a_out.asc"));
    const std::string text = bytes("a_out.asc");
    EXPECT_NE(text.find("NODATA_value  -32768\r\n-32768 2 3\r\n4 -32768 6\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    // Binary export: the cells' bits unchanged.
    ASSERT_TRUE(run(IEConversion::TtoArcBin, "a", "a_bin"));
    EXPECT_EQ(bytes("a_bin.flt"), bytes("a.kuv"));
    ASSERT_TRUE(run(IEConversion::ArcBintoT, "a_bin.hdr", "a_back"));
    EXPECT_EQ(bytes("a_back.kuv"), bytes("a.kuv"));

    // A band-interleaved header is refused with what the import expects.
    write("bil.hdr",
          "BYTEORDER I\nLAYOUT BIL\nNROWS 2\nNCOLS 3\nNBANDS 1\nNBITS 32\n"
          "ULXMAP 440750\nULYMAP 3750210\nXDIM 60\nYDIM 60\n");
    write("bil.bil", floatBytes({1, 2, 3, 4, 5, 6}));
    host.clear();
    EXPECT_FALSE(run(IEConversion::ArcBintoT, "bil.hdr", "bil"));
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_NE(texts()[0].find("is not the header of a float grid"), std::string::npos);
    EXPECT_NE(texts()[0].find("ncols, nrows, xllcorner or xllcenter"), std::string::npos);
    EXPECT_NE(texts()[0].find(p("bil.flt").string()), std::string::npos);
    EXPECT_FALSE(exists("bil.dep"));
}

TEST_F(IEFormats, IdrisiExportsLeaveOneDocumentationFileAndImportsRefuseTwo) {
    writeImage("dem", 3, 2, {1, 2, 3, 4, 5, 6}, 260, 200, 190, 100);
    ASSERT_TRUE(run(IEConversion::TtoIbin, "dem", "q"));
    ASSERT_TRUE(run(IEConversion::TtoI, "dem", "q"));
    EXPECT_TRUE(exists("q.RDC"));
    EXPECT_FALSE(exists("q.rdc"));
    ASSERT_TRUE(run(IEConversion::ItoT, "q.rst", "back"));
    EXPECT_EQ(cells("back.dep"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(texts().empty());

    // Two documentation files written by another program: refused, naming both.
    write("q.rdc", bytes("q.RDC"));
    EXPECT_FALSE(run(IEConversion::ItoT, "q.rst", "two"));
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_NE(texts()[0].find(p("q.RDC").string() + " and " + p("q.rdc").string()),
              std::string::npos);
    EXPECT_FALSE(exists("two.dep"));

    // A data file with 5 of its 6 values: refused, nothing written.
    host.clear();
    fs::remove(p("q.rdc"));
    write("q.rst", "1\n2\n3\n4\n5\n");
    EXPECT_FALSE(run(IEConversion::ItoT, "q.rst", "short"));
    EXPECT_EQ(texts(), std::vector<std::string>{p("q.rst").string() +
                                                " holds 5 values; its header gives 2 rows of 3."});
    EXPECT_FALSE(exists("short.dep"));
}

}  // namespace
}  // namespace kuv::test
