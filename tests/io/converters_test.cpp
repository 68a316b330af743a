// The raster converters: the bytes each writes, what each import reads
// back, and what each refuses, writing nothing.

#include <gtest/gtest.h>

#include "io/grass_format.h"
#include "io/idrisi_format.h"
#include "io/io_fixture.h"
#include "io/run_arcview.h"
#include "io/run_bitmap.h"
#include "io/run_grass.h"
#include "io/run_idrisi.h"
#include "io/run_ie.h"
#include "io/run_surfer.h"
#include "io/run_xyz.h"
#include "io/value_scan.h"
#include "raster/file_steps.h"
#include "raster/image_header.h"
#include "raster/number_text.h"
#include "raster/write_faults.h"
#include "support/failing_outputs.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

using Converters = IOFiles;
using io::idrisiValueText;
using io::parseToken;

// ---- Number text --------------------------------------------------------

// The Idrisi form by its definition: the 7-digit text's value shown with 15
// significant digits, the exponent in four digits.
std::string idrisiOracle(float v) {
    // The expected text starts from the 7-digit text and not from the float itself. Widening
    // 0.000012f straight to double would give about 1.2000000424E-05, and the extra digits would
    // show among the 15 printed. Parsing "1.2E-05" instead gives 1.20000000000000E-0005.
    const std::string general = formatSingle(v);
    const double d = *parseNumber(general);
    // A zero of either sign compares equal to 0 here and takes the fixed text, so a minus sign on
    // a zero cell is dropped. Without this return, a parsed -0 would print with its sign.
    if (d == 0) return "0.00000000000000E+0000";
    char buf[64];
    // A precision of 14 counts the digits after the point, which makes 15 with the one before it.
    // to_chars writes no terminating null, so the string is built from the returned end pointer.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14);
    std::string s(buf, r.ptr);
    const size_t e = s.find('e');
    // stoi reads the sign along with the digits, "+02" as 2 and "-05" as -5. The sign is then put
    // back by hand because the padding works on the absolute value: 2 becomes "2", then "0002". A
    // single's exponent has at most two digits, so 4 - digits.size() cannot wrap below zero.
    const int x = std::stoi(s.substr(e + 1));
    std::string digits = std::to_string(std::abs(x));
    digits.insert(0, 4 - digits.size(), '0');
    return s.substr(0, e) + "E" + (x < 0 ? "-" : "+") + digits;
}

// Three fixed texts pin the format itself, so that an error shared by the converter and the oracle
// above would still show. The random part then compares the two over the whole range of singles.
TEST(IdrisiValueText, MatchesItsDefinition) {
    EXPECT_EQ(idrisiValueText(250), "2.50000000000000E+0002");
    EXPECT_EQ(idrisiValueText(0), "0.00000000000000E+0000");
    EXPECT_EQ(idrisiValueText(-0.0025f), "-2.50000000000000E-0003");
    std::mt19937 random(3);
    for (int i = 0; i < 300000; ++i) {
        // Drawing the bits and not the value makes each binary exponent equally likely, so very
        // small and very large singles come up as often as ordinary heights. Patterns that are NaN
        // or infinite are skipped, since the oracle's form is defined for numbers.
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (!std::isfinite(v)) continue;
        ASSERT_EQ(idrisiValueText(v), idrisiOracle(v)) << formatSingle(v);
    }
}

TEST(ValueScan, TokensReadAsParseNumberReadsThem) {
    // The table holds the tokens on which two number readers tend to disagree: a missing digit
    // before or after the point, an exponent without digits, doubled signs, hexadecimal, a decimal
    // comma, overflow and underflow, and last a digit one from outside ASCII. What counts is
    // agreement with parseNumber, both on accepting a token and on its value, so no expected
    // values are listed.
    const char* tokens[] = {
        "1",   "-2.5", "+3",    ".5",     "5.",    "1e5",  "1E-05", "-1.5e+3",   "1e",  "e5",
        ".",   "-",    "+",     "1..2",   "1e5e",  "0x10", "inf",   "-Infinity", "NaN", "-nan",
        "1,5", "*",    "1e400", "1e-400", "00012", "-0",   "1.2.3", "--1",       "+-1", "١"};
    for (const char* t : tokens) {
        const auto a = parseToken(t);
        const auto b = parseNumber(t);
        // Acceptance is compared first, because the value check below dereferences both results
        // once a holds a value.
        ASSERT_EQ(a.has_value(), b.has_value()) << t;
        if (a && !std::isnan(*a)) {
            // Comparing bits tells "-0" from 0, which == would not. NaN results are left out since
            // two NaNs may differ in their bits, and for them it is enough that both readers
            // accepted the token.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*a), std::bit_cast<std::uint64_t>(*b)) << t;
        }
    }
    std::mt19937_64 random(9);
    // Each random double is tried as its own text and as the text of the single nearest to it,
    // which covers both number formats that the converters write. Infinite and NaN draws are kept,
    // as their texts must be treated alike too.
    for (int i = 0; i < 200000; ++i) {
        const double d = std::bit_cast<double>(random());
        for (const std::string& t : {formatDouble(d), formatSingle(static_cast<float>(d))}) {
            const auto a = parseToken(t);
            const auto b = parseNumber(t);
            ASSERT_EQ(a.has_value(), b.has_value()) << t;
            if (a && !std::isnan(*a)) {
                ASSERT_EQ(*a, *b) << t;
            }
        }
    }
}

TEST(ValueScan, SinglesAreCorrectlyRoundedAndNeverInfinite) {
    const float largest = std::numeric_limits<float>::max();
    // A case without a value must be refused. The limit is the half-way point between the largest
    // single, 2^128 - 2^104, and 2^128, which is 2^128 - 2^103 or
    // 340282356779733661637539395458142568448. One less still rounds down to the largest single,
    // while the half-way point itself would go to the even neighbour, 2^128, which is no finite
    // single. At the other end underflow is accepted: 1e-50 becomes 0.
    struct Case {
        const char* token;
        std::optional<float> value;
    } cases[] = {
        {"3.4028235e38", largest},
        {"-3.4028235e38", -largest},
        {"+3.40282347e+38", largest},
        {"340282356779733661637539395458142568447", largest},  // just below the half-way
        {"340282356779733661637539395458142568448", std::nullopt},
        {"3.402824e38", std::nullopt},
        {"1e39", std::nullopt},
        {"-1e39", std::nullopt},
        {"1e400", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"Infinity", std::nullopt},
        {"1e-50", 0.0f},
        {"1.4e-45", std::numeric_limits<float>::denorm_min()},
        {"0.1", 0.1f},
        {"16777217", 16777216.0f},
        {"1e", std::nullopt},
        {"*", std::nullopt},
        {"x", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<float> v = io::parseSingle(c.token);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.token;
        if (v) {
            // The comparison is by bits so that 1e-50 has to give +0, and 1.4e-45 exactly the
            // smallest subnormal single.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*v), std::bit_cast<std::uint32_t>(*c.value))
                << c.token;
        }
    }
    // -0 equals 0 under ==, so the sign bit is asked for directly: a value that underflows keeps
    // its sign.
    EXPECT_TRUE(std::signbit(*io::parseSingle("-1e-50")));
    EXPECT_TRUE(std::isnan(*io::parseSingle("nan")));
    EXPECT_TRUE(std::isnan(*io::parseSingle("NaN")));
    // A long text near a half-way point between two singles: one rounding.
    EXPECT_EQ(*io::parseSingle("1.00000005960464477539062500001"), std::nextafter(1.0f, 2.0f));
    // This text is exactly 1 + 2^-24, half way between 1 and the next single, 1 + 2^-23. The text
    // above exceeds it by 1e-29, far less than the step of a double near 1, about 2.2e-16. A
    // reader that went through a double would therefore lose the excess, land on this tie and
    // return 1 for both.
    EXPECT_EQ(*io::parseSingle("1.000000059604644775390625"), 1.0f);  // the tie, to even
    // Texts of every magnitude read as a correctly rounding reader reads them.
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        const double d = std::bit_cast<double>(random());
        // The bounds keep the reference clear of overflow and of subnormal results: 1e38 lies
        // below the largest single and 1e-37 above the smallest normal one, about 1.18e-38. They
        // admit some 249 of the 2048 exponents a double can have, so roughly one draw in eight is
        // compared.
        if (!std::isfinite(d) || std::fabs(d) > 1e38 || std::fabs(d) < 1e-37) continue;
        char buf[64];
        // A precision of 16 gives 17 significant digits, enough to name the double uniquely, so
        // the texts are longer than any single needs and the rounding is put to work.
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 16);
        const std::string t(buf, r.ptr);
        const std::optional<float> v = io::parseSingle(t);
        ASSERT_TRUE(v) << t;
        ASSERT_EQ(*v, std::strtof(t.c_str(), nullptr)) << t;
    }
    // Doubles rounded once, refused beyond the range.
    EXPECT_EQ(*io::singleFromDouble(3.4028235e38), largest);
    // The half-way point to 2^128 is about 3.40282357e38. The value accepted above, 3.4028235e38,
    // is already greater than the largest single but below that point and rounds back to it.
    // 3.4028236e38 is past it and has to be refused instead of turning into infinity.
    EXPECT_FALSE(io::singleFromDouble(3.4028236e38));
    EXPECT_FALSE(io::singleFromDouble(-HUGE_VAL));
    EXPECT_TRUE(std::isnan(*io::singleFromDouble(std::nan(""))));
}

// ---- GRASS -------------------------------------------------------------

const std::string kGrassText = crlf({"north:\t200", "south:\t100", "east:\t40", "west:\t10",
                                     "rows:\t2", "cols:\t3", "1 2.5 -3 ", "4 5 1.2E-05 "});
// The importer writes the header lines in this fixed order, with cols before rows although the
// text above has them the other way round. The edge and size lines keep the tab of the input's own
// lines, while min and max are padded with blanks. The range -3 to 5 comes from the cells, as the
// text states none.
const std::string kGrassHeader =
    crlf({"min:     -3", "max:     5", "north:\t200", "south:\t100", "east:\t40", "west:\t10",
          "cols:\t3", "rows:\t2", "data type:\tfloat"});
// 0.000012f checks that a small value survives both as "1.2E-05" and as "0.000012", the two
// spellings used in the layouts below.
const std::vector<float> kGrassCells = {1, 2.5f, -3, 4, 5, 0.000012f};

// writeImage takes the edges as north, south, east, west, so the 10, 40 below puts the east edge
// under the west one. The expected text is the one that serves as ordinary import input elsewhere,
// with east 40 and west 10.
TEST_F(Converters, GrassExportOrdersEastAndWestAndEndsValuesWithABlank) {
    // East below west: the header states them ordered.
    writeImage("dem", 3, 2, kGrassCells, 200, 100, 10, 40);
    ASSERT_TRUE(exportGRASS(p("dem.dep"), p("dem.asc")));
    EXPECT_EQ(bytes("dem.asc"), kGrassText);
    EXPECT_TRUE(texts().empty());
}

// All layouts have to end in the same header bytes and the same cells. They vary the line ends,
// the order of the keys, extra null and type lines, blank lines and the breaking of rows. In the
// last case the six values lie two to a line over three lines, which works when values are counted
// in reading order and not by line.
TEST_F(Converters, GrassImportReadsEveryLayoutAlike) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"as exported", kGrassText},
        {"LF", withLineEnds(kGrassText, "\n")},
        {"CR", withLineEnds(kGrassText, "\r")},
        {"keys reordered", crlf({"cols:\t3", "west:\t10", "north:\t200", "rows:\t2", "east:\t40",
                                 "south:\t100", "1 2.5 -3", "4 5 1.2E-05"})},
        {"null and type lines",
         crlf({"north:\t200", "south:\t100", "null: -9999", "east:\t40", "west:\t10", "type: float",
               "rows:\t2", "cols:\t3", "1 2.5 -3 ", "", "4 5 1.2E-05 ", ""})},
        {"a row over two lines", crlf({"north:\t200", "south:\t100", "east:\t40", "west:\t10",
                                       "rows:\t2", "cols:\t3", "1  2.5", "\t-3 4", "5 0.000012"})},
    };
    for (const auto& c : cases) {
        write("in.asc", c.text);
        ASSERT_TRUE(importGRASS(p("in.asc"), p("out.dep"))) << c.what;
        EXPECT_EQ(bytes("out.dep"), kGrassHeader) << c.what;
        EXPECT_EQ(cells("out.dep"), kGrassCells) << c.what;
    }
    EXPECT_TRUE(texts().empty());
    // Capital keys read alike; the header keeps the file's own lines.
    write("caps.asc", crlf({"NORTH: 200", "South: 100", "EAST: 40", "WEST: 10", "ROWS: 2",
                            "COLS: 3", "1 2.5 -3", "4 5 1.2E-05"}));
    // The capital keys end up in the header this importer writes, so its bytes differ from
    // kGrassHeader. The result is therefore checked through readHeader, which has to accept keys
    // in capitals as well.
    ASSERT_TRUE(importGRASS(p("caps.asc"), p("caps.dep")));
    ImageHeader h;
    ASSERT_TRUE(readHeader(p("caps.dep"), h));
    EXPECT_EQ(h.north, 200);
    EXPECT_EQ(h.cols, 3);
    EXPECT_EQ(cells("caps.dep"), kGrassCells);
}

TEST_F(Converters, GrassImportRefusesWhatItCannotReadAndWritesNothing) {
    const std::string head = "north: 200\nsouth: 100\neast: 40\nwest: 10\nrows: 2\ncols: 3\n";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {head + "1 x -3\n4 5 6\n", "Line 7 of " + p("in.asc").string() + " could not be read."},
        {head + "1 2 3\n4 inf 6\n", "Line 8 of " + p("in.asc").string() + " could not be read."},
        {head + "1 2 3\n4 5 1e39\n", "Line 8 of " + p("in.asc").string() + " could not be read."},
        {head + "1 2 3\n-Infinity 5 6\n",
         "Line 8 of " + p("in.asc").string() + " could not be read."},
        {"multiplier: x\n" + head + "1 2 3\n4 5 6\n",
         "Line 1 of " + p("in.asc").string() + " could not be read."},
        {"multiplier: 1e300\n" + head + "1 2 3\n4 5 6\n",
         "Line 8 of " + p("in.asc").string() + " could not be read."},
        {"north: 36:61N\n" + head.substr(head.find('\n') + 1) + "1 2 3\n4 5 6\n",
         "Line 1 of " + p("in.asc").string() + " could not be read."},
        {"null:\n" + head + "1 2 3\n4 5 6\n",
         "Line 1 of " + p("in.asc").string() + " could not be read."},
        {head + "1 2.5\n4 5 6\n",
         p("in.asc").string() + " holds 5 values; its header gives 2 rows of 3."},
        {"north: 200\nsouth: 100\neast: 40\nwest: 10\ncols: 3\n1 2 3\n4 5 6\n",
         "The header of " + p("in.asc").string() + " gives no rows."},
        {"north: 200\nsouth: x\n", "Line 2 of " + p("in.asc").string() + " could not be read."},
    };
    // The outputs exist beforehand with known contents, so a refusal that had already begun to
    // write would show. Plain absence of the files could not tell an output left untouched from
    // one deleted.
    write("out.dep", "old header");
    write("out.kuv", "old data");
    for (const auto& c : cases) {
        host.clear();
        write("in.asc", c.text);
        EXPECT_FALSE(importGRASS(p("in.asc"), p("out.dep")));
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytes("out.dep"), "old header");
        EXPECT_EQ(bytes("out.kuv"), "old data");
    }
    // The whole folder is listed, so a temporary file left behind by one of the refused imports
    // would fail the test.
    EXPECT_EQ(files(), (std::vector<std::string>{"in.asc", "out.dep", "out.kuv"}));
}

// Cells compared bit for bit, every NaN alike.
bool sameCells(const std::vector<float>& a, const std::vector<float>& b) {
    // vector's own == is no use here, because a NaN is unequal to itself and equal images with
    // null cells would compare as different. The sizes are compared first so that b[i] stays in
    // range. Bits are compared only where neither cell is NaN, which keeps -0 distinct from 0.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) != std::isnan(b[i])) return false;
        if (!std::isnan(a[i]) &&
            std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]))
            return false;
    }
    return true;
}

std::string cellsText(const std::vector<float>& cells) {
    std::string t;
    for (float v : cells) t += formatSingle(v) + " ";
    return t;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(Converters, GrassImportReadsNullCellsAsNaNAndNumericNullsAsNumbers) {
    // The layout of GRASS's own exports of a map with null cells.
    const std::string head = "north: 4928010\nsouth: 4927950\neast: 609090\nwest: 609000\n";
    // The sizes are kept apart from the edges so that null and type lines can be put between the
    // two, or before both.
    const std::string size = "rows: 2\ncols: 3\n";
    const std::vector<float> starCells = {1, kNaN, 3, kNaN, 5, 6};
    // A cell is NaN when it reads "*" or nan, or when it repeats a null text that is not a number,
    // such as N/A or nodata. A numeric null such as -9999 is stored as that number, and "*" still
    // works beside it.
    struct Case {
        const char* what;
        std::string text;
        std::vector<float> cells;
    } cases[] = {
        {"* cells", head + size + "1 * 3 \n* 5 6 \n", starCells},
        {"null: *", head + "null: *\n" + size + "1 * 3\n* 5 6\n", starCells},
        {"numeric null stays its number",
         head + "null: -9999\n" + size + "1 -9999 3\n* 5 6\n",
         {1, -9999, 3, kNaN, 5, 6}},
        {"null text that is no number", head + "null: N/A\n" + size + "1 N/A 3\n* 5 6\n",
         starCells},
        {"type and null before the edges",
         "type: float\nnull: nodata\n" + head + size + "1 nodata 3\nnodata 5 6\n", starCells},
        {"type: int", head + "type: int\n" + size + "1 * 3\n* 5 6\n", starCells},
        {"nan", head + size + "1 nan 3\nNaN 5 6\n", starCells},
        {"every cell null", head + size + "* * *\n* * *\n", {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}},
    };
    for (const auto& c : cases) {
        host.clear();
        write("in.asc", c.text);
        ASSERT_TRUE(importGRASS(p("in.asc"), p("out.dep"))) << c.what;
        EXPECT_TRUE(sameCells(cells("out.dep"), c.cells))
            << c.what << ": " << cellsText(cells("out.dep"));
        EXPECT_TRUE(texts().empty()) << c.what;
        const std::string header = bytes("out.dep");
        // NaN cells must not reach the range lines: a min or max of NaN or Infinity would leave
        // the image without a usable range.
        EXPECT_EQ(header.find("NaN"), std::string::npos) << c.what;
        EXPECT_EQ(header.find("Infinity"), std::string::npos) << c.what;
    }
    // The range is that of the cells that hold numbers.
    write("in.asc", head + size + "1 * 3\n* 5 6\n");
    ASSERT_TRUE(importGRASS(p("in.asc"), p("out.dep")));
    // The two null cells take no part, so the range is 1 to 6.
    EXPECT_EQ(rangeLines("out.dep"), "min:     1\r\nmax:     6\r\n");
    // A map without any number keeps the empty range's starts.
    write("in.asc", head + size + "* * *\n* * *\n");
    ASSERT_TRUE(importGRASS(p("in.asc"), p("out.dep")));
    // With no number to replace either start, min stays above max in the header, which marks the
    // range as empty. Code that reads the range must be ready for that order.
    EXPECT_EQ(rangeLines("out.dep"), "min:     9999999\r\nmax:     -9999999\r\n");
}

TEST_F(Converters, GrassImportScalesEveryValueByTheMultiplier) {
    const std::string head = "north: 200\nsouth: 100\neast: 40\nwest: 10\nrows: 2\ncols: 3\n";
    // The multiplier line comes before the edges here and after the sizes in the last case below.
    // The "*" cell must stay NaN, not be refused as a text that cannot be multiplied.
    write("in.asc", "multiplier: 0.1\n" + head + "10 * 65\n-7 3.3 16777217\n");
    ASSERT_TRUE(importGRASS(p("in.asc"), p("out.dep")));
    // In double, rounded once to single.
    const std::vector<float> expected = {
        static_cast<float>(10 * 0.1),  kNaN,
        static_cast<float>(65 * 0.1),  static_cast<float>(-7 * 0.1),
        static_cast<float>(3.3 * 0.1), static_cast<float>(16777217 * 0.1)};
    EXPECT_TRUE(sameCells(cells("out.dep"), expected)) << cellsText(cells("out.dep"));
    // This guards the sample itself. 16777217 is 2^24 + 1, which no single can hold. Scaled in
    // double it is 1677721.7 and rounds to 1677721.75; rounded first and scaled in single it is
    // 1677721.625. Were the two equal, the comparison above could not tell one rounding from two.
    EXPECT_NE(expected[5], static_cast<float>(16777217.0f * 0.1f));
    EXPECT_TRUE(texts().empty());
    // A multiplier of 1 reads the values as they are.
    write("in.asc", head + "multiplier: 1\n1 2.5 -3\n4 5 1.2E-05\n");
    // The cells are compared with == against the unscaled ones, so a multiplier of 1 must not
    // disturb even 0.000012.
    ASSERT_TRUE(importGRASS(p("in.asc"), p("one.dep")));
    EXPECT_EQ(cells("one.dep"), kGrassCells);
}

// Degrees count whole, minutes by 1/60 and seconds by 1/3600, negative for S and W. Hence
// 36:43:58.5N is 36 + 0.716667 + 0.01625 = 36.732917. Hemisphere letters may be small, and blanks
// around the text are ignored. Refused are minutes or seconds of 60 and more, a fraction in a part
// that another part follows, an empty part, and a minus sign beside a letter.
TEST(GrassFormat, DegreesMinutesAndSeconds) {
    struct Case {
        const char* text;
        // Chooses which pair of letters is accepted: N and S when true, E and W when false.
        bool latitude;
        std::optional<double> value;
    } cases[] = {
        {"36:43:58.5N", true, 36 + 43 / 60.0 + 58.5 / 3600.0},
        {"36:43:58.5S", true, -(36 + 43 / 60.0 + 58.5 / 3600.0)},
        {"121:30W", false, -121.5},
        {"121:30:00E", false, 121.5},
        {"45N", true, 45.0},
        {"0.5s", true, -0.5},
        {"  80:15:36w ", false, -(80 + 15 / 60.0 + 36 / 3600.0)},
        {"36:43:58.5E", true, std::nullopt},  // a longitude's letter on a latitude
        {"121:30N", false, std::nullopt},
        {"36:43:58.5", true, std::nullopt},  // no hemisphere
        {"36:61N", true, std::nullopt},
        {"36:43:60N", true, std::nullopt},
        {"36.5:10N", true, std::nullopt},
        {"36:10.5:10N", true, std::nullopt},
        {"-36:10N", true, std::nullopt},
        {"36::10N", true, std::nullopt},
        {"N", true, std::nullopt},
        {"", true, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> v = io::parseDegrees(c.text, c.latitude);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            // EXPECT_DOUBLE_EQ allows a few units in the last place, since the parser may add the
            // three parts in another order than the table's formula.
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
}

TEST_F(Converters, GrassImportOfALatitudeLongitudeHeaderWritesDecimalDegrees) {
    write("in.asc", crlf({"north: 36:43:58.5N", "south: 36:43:28.5N", "east: 121:29:30W",
                          "west: 121:30:30W", "rows: 2", "cols: 4", "1 2 3 4", "5 6 7 8"}));
    ASSERT_TRUE(importGRASS(p("in.asc"), p("out.dep")));
    // The four edges are rewritten with 15 significant digits, because the image header holds
    // plain numbers. The cols and rows lines keep the blank of the input, where the rewritten
    // lines have a tab. West longitudes turn negative, so 121:29:30W is -121.491666666667 and
    // still lies east of -121.508333333333.
    EXPECT_EQ(bytes("out.dep"),
              crlf({"min:     1", "max:     8", "north:\t36.7329166666667",
                    "south:\t36.7245833333333", "east:\t-121.491666666667",
                    "west:\t-121.508333333333", "cols: 4", "rows: 2", "data type:\tfloat"}));
    ImageHeader h;
    ASSERT_TRUE(readHeader(p("out.dep"), h));
    // The edges are read back from rounded text. With 15 digits, 121.508333333333 has 12 decimals
    // and may be off by 5e-13, so the tolerance of 1e-12 is about as tight as the format allows.
    EXPECT_NEAR(h.north, 36 + 43 / 60.0 + 58.5 / 3600.0, 1e-12);
    EXPECT_NEAR(h.west, -(121 + 30 / 60.0 + 30 / 3600.0), 1e-12);
    EXPECT_TRUE(texts().empty());
}

TEST_F(Converters, GrassExportWritesCellsWithoutANumberAsTheNullCell) {
    const float inf = std::numeric_limits<float>::infinity();
    writeImage("dem", 3, 2, {1, 2, 3, 4, 5, 6}, 200, 100, 40, 10);
    // Only the data file is overwritten, which leaves a correct header beside cells that are NaN
    // or infinite. Each of these must become "*", as a text such as "inf" would be refused by the
    // importer.
    write("dem.kuv", floatBytes({1, kNaN, -3, -inf, 5, inf}));
    ASSERT_TRUE(exportGRASS(p("dem.dep"), p("dem.asc")));
    EXPECT_EQ(bytes("dem.asc"), crlf({"north:\t200", "south:\t100", "east:\t40", "west:\t10",
                                      "rows:\t2", "cols:\t3", "1 * -3 ", "* 5 * "}));
    // And back: the null cells are NaN.
    ASSERT_TRUE(importGRASS(p("dem.asc"), p("back.dep")));
    // The way back is not lossless: an infinite cell left as "*" and returns as NaN.
    EXPECT_TRUE(sameCells(cells("back.dep"), {1, kNaN, -3, kNaN, 5, kNaN}));
    EXPECT_TRUE(texts().empty());
}

// ---- Idrisi ------------------------------------------------------------

std::string idrisiDoc(const std::string& dataType, const std::string& fileType, int cols,
                      int rows) {
    // The stated minimum and maximum are both 0, which matches none of the data used with this
    // text, so a correct range after an import can only come from the cells. With 3 columns and 2
    // rows the edges give square cells of 30: 90 / 3 and 60 / 2.
    return crlf({"file format : IDRISI Raster A.1", "file title  : ", "data type   : " + dataType,
                 "file type   : " + fileType, "columns     : " + std::to_string(cols),
                 "rows        : " + std::to_string(rows), "ref. system : plane", "ref. units  : m",
                 "unit dist.  : 1", "min. X      : 100", "max. X      : 190", "min. Y      : 200",
                 "max. Y      : 260", "pos'n error : unknown", "resolution  : 30",
                 "min. value  : 0", "max. value  : 0"});
}

// The exporter's text is compared byte for byte, including its uneven capitals and the two empty
// lineage lines. The range -1.5 to 250 is that of kIdrisiCells, and the resolution is 90 / 3 = 30.
std::string idrisiExportDoc(const char* fileType) {
    return crlf({"file format : IDRISI Raster A.1",
                 "file Title  : ",
                 "data type   : real",
                 std::string("file type   : ") + fileType,
                 "columns     : 3",
                 "rows        : 2",
                 "ref.System  : plane",
                 "ref.units   : m",
                 "unit dist.  : 1.0000000",
                 "min. X      : 100",
                 "max. X      : 190",
                 "min. Y      : 200",
                 "max. Y      : 260",
                 "pos'n error : unknown",
                 "resolution  : 30",
                 "min. value  : -1.5",
                 "max. value  : 250",
                 "display min : -1.5",
                 "display max : 250",
                 "Value units : unspecified",
                 "Value Error : unknown",
                 "flag Value  : none",
                 "flag def'n  : none",
                 "legend cats : 0",
                 "lineage     : ",
                 "lineage     : "});
}

// The values are chosen for the text form: a maximum above 100, a zero, a negative fraction, and
// 0.000012, which would be lost in a format with a fixed, small number of decimals.
const std::vector<float> kIdrisiCells = {250, 0, -1.5f, 1, 0.000012f, 3};

TEST_F(Converters, IdrisiAsciiExportWritesTheDocumentationAndOneValueALine) {
    writeImage("dem", 3, 2, kIdrisiCells, 260, 200, 190, 100);
    // An output name without an extension gets both of them. The ASCII export writes its
    // documentation as .RDC in capitals, the binary export below as .rdc, and the importers have
    // to find either one from the name of the .rst file.
    ASSERT_TRUE(exportIdrisiASCII(p("dem.dep"), p("out")));
    EXPECT_EQ(bytes("out.RDC"), idrisiExportDoc("ascii"));
    EXPECT_EQ(bytes("out.rst"),
              crlf({"2.50000000000000E+0002", "0.00000000000000E+0000", "-1.50000000000000E+0000",
                    "1.00000000000000E+0000", "1.20000000000000E-0005", "3.00000000000000E+0000"}));
    // And back: the capital .RDC is found, 0.000012 survives.
    ASSERT_TRUE(importIdrisiASCII(p("out.rst"), p("back.dep")));
    EXPECT_EQ(bytes("back.dep"),
              crlf({"min:     -1.5", "max:     250", "north:\t260", "south:\t200", "east:\t190",
                    "west:\t100", "cols:\t3", "rows:\t2", "data type:\tfloat"}));
    EXPECT_EQ(cells("back.dep"), kIdrisiCells);
    EXPECT_TRUE(texts().empty());
}

TEST_F(Converters, IdrisiBinaryExportReplacesOnlyTheExtensionAndRoundTrips) {
    writeImage("dem", 3, 2, kIdrisiCells, 260, 200, 190, 100);
    // The folder's name contains ".dep" itself. Replacing the first ".dep" in the whole path would
    // change the folder instead of the file's extension.
    fs::create_directory(p("x.deposit"));
    ASSERT_TRUE(exportIdrisiBinary(p("dem.dep"), p("x.deposit/N.dep")));
    EXPECT_EQ(bytes("x.deposit/N.rdc"), idrisiExportDoc("binary"));
    // Cells are stored alike in both formats, so the data file must be a byte-for-byte copy.
    EXPECT_EQ(bytes("x.deposit/N.rst"), bytes("dem.kuv"));
    ASSERT_TRUE(importIdrisiBinary(p("x.deposit/N.rst"), p("back.dep")));
    EXPECT_EQ(cells("back.dep"), kIdrisiCells);
    ImageHeader a, b;
    ASSERT_TRUE(readHeader(p("dem.dep"), a));
    ASSERT_TRUE(readHeader(p("back.dep"), b));
    EXPECT_EQ(std::tie(a.north, a.south, a.east, a.west, a.cols, a.rows),
              std::tie(b.north, b.south, b.east, b.west, b.cols, b.rows));
    // The output may name the input image: dem.rdc and dem.rst.
    ASSERT_TRUE(exportIdrisiBinary(p("dem.dep"), p("dem.dep")));
    EXPECT_EQ(bytes("dem.rst"), bytes("dem.kuv"));
    // A missing data file: nothing written.
    fs::remove(p("dem.kuv"));
    // The header still exists at this point, so the missing data file has to be noticed before the
    // documentation is written; otherwise gone.rdc would be left without its cells.
    EXPECT_FALSE(exportIdrisiBinary(p("dem.dep"), p("gone.dep")));
    EXPECT_EQ(texts(), std::vector<std::string>{"KUV file does not exist."});
    EXPECT_FALSE(exists("gone.rdc"));
    EXPECT_FALSE(exists("gone.rst"));
}

TEST_F(Converters, IdrisiBinaryImportReadsRealIntegerAndByte) {
    // 0x8000 is 32768 as an unsigned number and has to be read as 32768 - 65536 = -32768. 32767 is
    // the greatest value that stays positive.
    const std::string ints = Bytes().u16(0x8000).u16(0).u16(1).u16(2).u16(3).u16(32767).s;
    const std::string byteCells = Bytes().u8(255).u8(0).u8(1).u8(2).u8(3).u8(4).s;
    struct Case {
        const char* type;
        std::string data;
        std::vector<float> cells;
    } cases[] = {
        {"real", floatBytes({1, 2, 3, 4, 5, 6}), {1, 2, 3, 4, 5, 6}},
        {"integer", ints, {-32768, 0, 1, 2, 3, 32767}},
        {"byte", byteCells, {255, 0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        write("a.rdc", idrisiDoc(c.type, "binary", 3, 2));
        write("a.rst", c.data);
        ASSERT_TRUE(importIdrisiBinary(p("a.rst"), p("out.dep"))) << c.type;
        EXPECT_EQ(cells("out.dep"), c.cells) << c.type;
    }
    // out.dep now belongs to the last case, the byte cells, hence the range 0 to 255. The
    // documentation states 0 for both ends, so the range was taken from the cells.
    EXPECT_EQ(bytes("out.dep"),
              crlf({"min:     0", "max:     255", "north:\t260", "south:\t200", "east:\t190",
                    "west:\t100", "cols:\t3", "rows:\t2", "data type:\tfloat"}));
    EXPECT_TRUE(texts().empty());
}

TEST_F(Converters, IdrisiImportsRefuseWhatTheyCannotRead) {
    const std::string rst = p("a.rst").string();
    struct Case {
        bool binary;
        std::string doc;  // empty: no documentation file
        std::string data;
        std::string message;
    } cases[] = {
        {true, idrisiDoc("RGB24", "binary", 3, 2), floatBytes({1, 2, 3, 4, 5, 6}),
         "The Idrisi data type RGB24 cannot be imported; real, integer and byte can."},
        {true, idrisiDoc("real", "binary", 3, 2), floatBytes({1, 2, 3, 4, 5}),
         "The data file " + rst + " holds 20 bytes; 2 rows of 3 cells need 24."},
        {true, idrisiDoc("real", "ascii", 3, 2), "1\n2\n3\n4\n5\n6\n",
         "This import function requires Idrisi binary files."},
        {false, idrisiDoc("real", "binary", 3, 2), floatBytes({1, 2, 3, 4, 5, 6}),
         "This import function requires Idrisi ASCII files."},
        {false, "", "1\n2\n3\n4\n5\n6\n", "Missing " + p("a.rdc").string() + "."},
        {false, idrisiDoc("real", "ascii", 3, 2), "1\n2\nthree\n4\n5\n6\n",
         "Line 3 of " + rst + " could not be read."},
        {false, idrisiDoc("real", "ascii", 3, 2), "1\n2\n3\n4\n5\n6\n7\n",
         rst + " holds 7 values; its header gives 2 rows of 3."},
        // Too few values are refused as the binary and other text imports
        // refuse them, not filled with 0.
        {false, idrisiDoc("real", "ascii", 3, 2), "5\n6\n7\n8\n9\n",
         rst + " holds 5 values; its header gives 2 rows of 3."},
        {false, idrisiDoc("real", "ascii", 3, 2), "",
         rst + " holds 0 values; its header gives 2 rows of 3."},
        {false, idrisiDoc("real", "ascii", 3, 2), "1\n2\ninf\n4\n5\n6\n",
         "Line 3 of " + rst + " could not be read."},
        {false, idrisiDoc("real", "ascii", 3, 0).substr(0, 107), "1\n",
         "Line 6 of " + p("a.rdc").string() + " could not be read."},
    };
    for (const auto& c : cases) {
        host.clear();
        // The documentation of the case before must go first, or the case with an empty doc would
        // find it and not report it missing.
        fs::remove(p("a.rdc"));
        if (!c.doc.empty()) write("a.rdc", c.doc);
        write("a.rst", c.data);
        const bool ok = c.binary ? importIdrisiBinary(p("a.rst"), p("out.dep"))
                                 : importIdrisiASCII(p("a.rst"), p("out.dep"));
        EXPECT_FALSE(ok) << c.message;
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        // No case here succeeds and nothing was written beforehand, so absence is enough to prove
        // that a refusal leaves no output, not even the header alone.
        EXPECT_FALSE(exists("out.dep"));
        EXPECT_FALSE(exists("out.kuv"));
    }
    host.clear();
    EXPECT_FALSE(importIdrisiASCII(p("none.rst"), p("out.dep")));
    EXPECT_EQ(texts(), std::vector<std::string>{"Missing " + p("none.rst").string() + "."});
}

TEST_F(Converters, IdrisiDocumentationInTwoLetterCasesLeavesOneAfterAnExport) {
    writeImage("dem", 3, 2, kIdrisiCells, 260, 200, 190, 100);
    // Binary, then ASCII to the same name: the ASCII export's q.RDC
    // replaces the binary export's q.rdc.
    ASSERT_TRUE(exportIdrisiBinary(p("dem.dep"), p("q.dep")));
    ASSERT_TRUE(exportIdrisiASCII(p("dem.dep"), p("q")));
    // The whole folder is listed because a q.rdc left beside q.RDC would do harm: with two
    // documentation files for one data file, both importers refuse to read it.
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv", "q.RDC", "q.rst"}));
    // q.rst now holds text. That the binary import refuses it by its file type shows that it read
    // the new q.RDC and not the replaced documentation.
    EXPECT_FALSE(importIdrisiBinary(p("q.rst"), p("b.dep")));
    EXPECT_EQ(texts(),
              std::vector<std::string>{"This import function requires Idrisi binary files."});
    host.clear();
    ASSERT_TRUE(importIdrisiASCII(p("q.rst"), p("a.dep")));
    EXPECT_EQ(cells("a.dep"), kIdrisiCells);
    // ASCII, then binary: q.rdc alone.
    ASSERT_TRUE(exportIdrisiBinary(p("dem.dep"), p("q.dep")));
    EXPECT_TRUE(exists("q.rdc"));
    EXPECT_FALSE(exists("q.RDC"));
    ASSERT_TRUE(importIdrisiBinary(p("q.rst"), p("b.dep")));
    EXPECT_EQ(cells("b.dep"), kIdrisiCells);
    EXPECT_TRUE(texts().empty());
}

TEST_F(Converters, IdrisiImportsRefuseTwoDocumentationFilesNamingBoth) {
    // The two names differ only in case, so the test needs a file system that keeps them apart.
    // Each one suits one of the two importers, yet both must refuse, as nothing tells which of
    // them describes q.rst.
    write("q.rdc", idrisiDoc("real", "binary", 3, 2));
    write("q.RDC", idrisiDoc("real", "ascii", 3, 2));
    write("q.rst", "1\n2\n3\n4\n5\n6\n");
    const std::string message = p("q.rst").string() + " has two documentation files, " +
                                p("q.RDC").string() + " and " + p("q.rdc").string() +
                                "; remove the one that does not describe it.";
    EXPECT_FALSE(importIdrisiBinary(p("q.rst"), p("out.dep")));
    EXPECT_FALSE(importIdrisiASCII(p("q.rst"), p("out.dep")));
    EXPECT_EQ(texts(), (std::vector<std::string>{message, message}));
    EXPECT_FALSE(exists("out.dep"));
    EXPECT_FALSE(exists("out.kuv"));
    // Another stem is another image's.
    fs::remove(p("q.RDC"));
    // Only the extension may vary in case. Q.RDC belongs to another stem, which leaves q.rdc as
    // the single documentation of q.rst. It says binary, so the ASCII import now refuses for the
    // file type and no longer for two files.
    write("Q.RDC", idrisiDoc("real", "ascii", 3, 2));
    host.clear();
    EXPECT_FALSE(importIdrisiASCII(p("q.rst"), p("out.dep")));
    EXPECT_EQ(texts(),
              std::vector<std::string>{"This import function requires Idrisi ASCII files."});
}

TEST_F(Converters, IdrisiBinaryImportOfCellsBeyondTheRealsWritesAFiniteRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    write("a.rdc", idrisiDoc("real", "binary", 3, 2));
    // The cells are stored exactly as they come, infinities and NaN included, but the range passes
    // over them. The largest single is finite and does count, which makes the maximum the hardest
    // number to write as text.
    write("a.rst", floatBytes({inf, 2, kNaN, -inf, largest, -1}));
    ASSERT_TRUE(importIdrisiBinary(p("a.rst"), p("out.dep")));
    // The largest single is written with eight digits. Seven, 3.402823E+38, would read back as a
    // smaller number, and the maximum in the header would fall below a cell of the image; the
    // check on h.max depends on this.
    EXPECT_EQ(rangeLines("out.dep"), "min:     -1\r\nmax:     3.4028235E+38\r\n");
    ImageHeader h;
    ASSERT_TRUE(readHeader(p("out.dep"), h));
    EXPECT_EQ(h.max, largest);
    EXPECT_TRUE(sameCells(cells("out.dep"), {inf, 2, kNaN, -inf, largest, -1}));
}

// ---- ArcView -----------------------------------------------------------

const std::string kArcTabHeader =
    crlf({"min:\t1", "max:\t6", "north:\t260", "south:\t200", "east:\t190", "west:\t100",
          "cols:\t3", "rows:\t2", "data type:\tfloat"});

TEST_F(Converters, ArcViewExportsPadTheKeysAndKeepTheCellSizeWhole) {
    writeImage("dem", 3, 2, {1, 2, 3, 4, 5, 6}, 260, 200, 190, 100);
    // Each key is padded to 14 columns, so the values line up: "ncols" takes nine blanks and
    // "cellsize" six. The corner is the west and south edge, and the cell size is 90 / 3 = 60 / 2
    // = 30.
    const std::vector<std::string> head = {"ncols         3",   "nrows         2",
                                           "xllcorner     100", "yllcorner     200",
                                           "cellsize      30",  "NODATA_value  -32768"};
    ASSERT_TRUE(exportArcViewASCII(p("dem.dep"), p("dem.asc")));
    EXPECT_EQ(bytes("dem.asc"),
              crlf({head[0], head[1], head[2], head[3], head[4], head[5], "1 2 3", "4 5 6"}));
    // A name without an extension gets .hdr for the header and .flt for the cells.
    ASSERT_TRUE(exportArcViewBinary(p("dem.dep"), p("bin")));
    EXPECT_EQ(bytes("bin.hdr"), crlf({head[0], head[1], head[2], head[3], head[4], head[5],
                                      "byteorder     lsbfirst"}));
    EXPECT_EQ(bytes("bin.flt"), bytes("dem.kuv"));
    // Both import back as the same image.
    ASSERT_TRUE(importArcViewASCII(p("dem.asc"), p("a.dep")));
    ASSERT_TRUE(importArcViewBinary(p("bin.hdr"), p("b.dep")));
    // The importer works the far edges out from the corner: 100 + 3 * 30 = 190 east and 200 + 2 *
    // 30 = 260 north. ArcView imports put a tab after min and max, where the GRASS and Idrisi
    // imports pad with blanks.
    EXPECT_EQ(bytes("a.dep"), kArcTabHeader);
    EXPECT_EQ(bytes("b.dep"), kArcTabHeader);
    EXPECT_EQ(cells("a.dep"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(cells("b.dep"), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(texts().empty());
}

TEST_F(Converters, ArcViewExportWritesAGeographicCellInFullAndRefusesOblongCells) {
    // 3″ cells: 1200 columns over one degree.
    writeImage("geo", 1200, 2, std::vector<float>(2400, 1.0f), 2.0 / 1200, 0, 1, 0);
    ASSERT_TRUE(exportArcViewBinary(p("geo.dep"), p("geo")));
    // One degree over 1200 columns needs all 15 digits. A cell size cut to 0.000833 would put the
    // east edge at 1200 * 0.000833 = 0.9996 instead of 1.
    EXPECT_NE(bytes("geo.hdr").find("cellsize      0.000833333333333333\r\n"), std::string::npos);

    // The cells are 90 / 3 = 30 wide and 80 / 2 = 40 high. The header has room for one cell size,
    // so such an image cannot be described. The refusal has to come before an output is opened, as
    // the checks on the three files show.
    writeImage("oblong", 3, 2, {1, 2, 3, 4, 5, 6}, 280, 200, 190, 100);
    const std::string message =
        "ArcView grids have square cells; the cells of this image are 30 wide and 40 high.";
    EXPECT_FALSE(exportArcViewASCII(p("oblong.dep"), p("o.asc")));
    EXPECT_FALSE(exportArcViewBinary(p("oblong.dep"), p("o")));
    EXPECT_EQ(texts(), (std::vector<std::string>{message, message}));
    EXPECT_FALSE(exists("o.asc"));
    EXPECT_FALSE(exists("o.hdr"));
    EXPECT_FALSE(exists("o.flt"));
}

TEST_F(Converters, ArcViewAsciiImportReadsTheHeaderByKey) {
    // Different headers must give identical bytes. With the centre keys the edges are half a cell
    // further out: 115 - 15 = 100 and 215 - 15 = 200. Keys may come in any order and in capitals,
    // the NODATA_value line may be absent, and values may run across lines and end without a line
    // break.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"plain",
         "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\n"
         "NODATA_value -9999\n1 2 3\n4 5 6\n"},
        {"no NODATA_value",
         "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\n"
         "1 2 3\n4 5 6\n"},
        {"centre keys",
         "ncols 3\nnrows 2\nxllcenter 115\nyllcenter 215\ncellsize 30\n"
         "1 2 3\n4 5 6\n"},
        {"capitals",
         "NCOLS 3\r\nNROWS 2\r\nXLLCORNER 100\r\nYLLCORNER 200\r\nCELLSIZE 30\r\n"
         "NODATA_VALUE -9999\r\n1 2 3\r\n4 5 6\r\n"},
        {"keys in another order, values across lines",
         "cellsize 30\nnrows 2\nncols 3\nyllcorner 200\nxllcorner 100\n1 2\n3\t4  5\n6"},
    };
    for (const auto& c : cases) {
        write("in.asc", c.text);
        ASSERT_TRUE(importArcViewASCII(p("in.asc"), p("out.dep"))) << c.what;
        EXPECT_EQ(bytes("out.dep"), kArcTabHeader) << c.what;
        EXPECT_EQ(cells("out.dep"), (std::vector<float>{1, 2, 3, 4, 5, 6})) << c.what;
    }
    EXPECT_TRUE(texts().empty());

    const std::string in = p("in.asc").string();
    // The first case shows that a missing key is reported by its name. A line with an unknown key,
    // "zone 5", is refused with its number, not skipped, since in a text grid it could as well be
    // a damaged data row. A count of 40000 columns is refused for its size, above 32,767, before
    // the single value is missed.
    struct Refusal {
        std::string text;
        std::string message;
    } refusals[] = {
        {"ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\n1 2 3\n4 5 6\n",
         "The header of " + in + " gives no cellsize."},
        {"ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\n1 x 3\n4 5 6\n",
         "Line 6 of " + in + " could not be read."},
        {"ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\nzone 5\n1 2 3\n4 5 6\n",
         "Line 6 of " + in + " could not be read."},
        {"ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\n1 2 3\n4 5\n",
         in + " holds 5 values; its header gives 2 rows of 3."},
        {"ncols 40000\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\n1\n",
         in + " has 40000 columns; an image holds at most 32,767 rows and columns."},
    };
    // The accepted layouts left an image under this name. It is removed so that the absence of
    // out.dep below proves something about the refusals.
    fs::remove(p("out.dep"));
    fs::remove(p("out.kuv"));
    for (const auto& r : refusals) {
        host.clear();
        write("in.asc", r.text);
        EXPECT_FALSE(importArcViewASCII(p("in.asc"), p("out.dep")));
        EXPECT_EQ(texts(), std::vector<std::string>{r.message});
        EXPECT_FALSE(exists("out.dep"));
    }
}

TEST_F(Converters, ArcViewBinaryImportHonoursTheByteOrderAndFindsAnExtensionlessDataFile) {
    Bytes big;
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        // The highest byte goes first, so 1.0f, bits 3F800000, is stored as 3F 80 00 00. Read
        // without swapping, none of the six cells would match.
        big.u8(u >> 24).u8(u >> 16).u8(u >> 8).u8(u);
    }
    write("msb.hdr",
          "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\n"
          "nbits 32\nbyteorder msbfirst\n");
    write("msb.flt", big.s);
    ASSERT_TRUE(importArcViewBinary(p("msb.hdr"), p("msb.dep")));
    EXPECT_EQ(cells("msb.dep"), (std::vector<float>{1, 2, 3, 4, 5, 6}));

    // There is no byteorder line here, and the cells are written in the machine's own order, so a
    // header without that key is read as lsbfirst. The data file is found under the header's name
    // without any extension.
    write("grid.hdr", "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\n");
    write("grid", floatBytes({6, 5, 4, 3, 2, 1}));
    ASSERT_TRUE(importArcViewBinary(p("grid.hdr"), p("grid.dep")));
    EXPECT_EQ(bytes("grid.dep"), kArcTabHeader);
    EXPECT_EQ(cells("grid.dep"), (std::vector<float>{6, 5, 4, 3, 2, 1}));
    EXPECT_TRUE(texts().empty());

    // Three cells make 12 bytes where 2 * 3 * 4 = 24 are needed. The size is checked against the
    // header before anything is written, so no short image results.
    write("grid", floatBytes({6, 5, 4}));
    EXPECT_FALSE(importArcViewBinary(p("grid.hdr"), p("short.dep")));
    EXPECT_EQ(texts(), std::vector<std::string>{"The data file " + p("grid").string() +
                                                " holds 12 bytes; 2 rows of 3 cells need 24."});
    EXPECT_FALSE(exists("short.dep"));
}

TEST_F(Converters, ArcViewAsciiImportReadsNanInAnyDataRow) {
    // After these five lines the next one may be either another key or the first data row. A row
    // that begins with nan starts with a letter just as a key does, so it has to be recognised as
    // a number before it is refused as an unknown key. A finite no-data value, -9999, stays an
    // ordinary cell.
    const std::string head = "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<float> cells;
    } cases[] = {
        // The layouts of grids whose no-data value is nan, and of grids
        // whose first data row begins with a nan cell.
        {"NODATA_value nan",
         head + "NODATA_value nan\nnan 2 3\n4 nan nan\n",
         {kNaN, 2, 3, 4, kNaN, kNaN}},
        {"first row starts with nan",
         head + "NODATA_value -9999\nnan nan 3\n4 5 -9999\n",
         {kNaN, kNaN, 3, 4, 5, -9999}},
        {"no NODATA_value, NaN", head + "NaN 2 3\n4 5 6\n", {kNaN, 2, 3, 4, 5, 6}},
        {"one value a line", head + "nan\n2\n3\n4\n5\nnan\n", {kNaN, 2, 3, 4, 5, kNaN}},
    };
    for (const auto& c : cases) {
        host.clear();
        write("in.asc", c.text);
        ASSERT_TRUE(importArcViewASCII(p("in.asc"), p("out.dep"))) << c.what;
        EXPECT_TRUE(sameCells(cells("out.dep"), c.cells))
            << c.what << ": " << cellsText(cells("out.dep"));
        EXPECT_TRUE(texts().empty()) << c.what;
    }
    // This is the range of the last case, nan 2 3 4 5 nan, whose null cells at both ends are
    // passed over.
    EXPECT_EQ(rangeLines("out.dep"), "min:\t2\r\nmax:\t5\r\n");
    // A line of a word that is neither a key nor a number is no data row.
    write("in.asc", head + "nodata -9999\n1 2 3\n4 5 6\n");
    EXPECT_FALSE(importArcViewASCII(p("in.asc"), p("bad.dep")));
    EXPECT_EQ(texts(), std::vector<std::string>{"Line 6 of " + p("in.asc").string() +
                                                " could not be read."});
}

TEST_F(Converters, ArcViewExportsHoldOnlyTheTextsTheirHeadersAnnounce) {
    const float inf = std::numeric_limits<float>::infinity();
    // This is a quiet NaN with extra bits set in its lower part. A conversion that read the cells
    // and wrote a standard NaN in its place would change those bits, which the byte comparisons
    // below would show.
    const float payload = std::bit_cast<float>(0x7FC01234u);
    writeImage("dem", 3, 2, {1, 2, 3, 4, 5, 6}, 260, 200, 190, 100);
    write("dem.kuv", floatBytes({1, kNaN, 3, -inf, payload, inf}));
    // ASCII: the cells without a number are the declared NODATA_value.
    ASSERT_TRUE(exportArcViewASCII(p("dem.dep"), p("dem.asc")));
    EXPECT_EQ(
        bytes("dem.asc"),
        crlf({"ncols         3", "nrows         2", "xllcorner     100", "yllcorner     200",
              "cellsize      30", "NODATA_value  -32768", "1 -32768 3", "-32768 -32768 -32768"}));
    // Read back, they are that number (the image format has no no-data value).
    ASSERT_TRUE(importArcViewASCII(p("dem.asc"), p("a.dep")));
    // The declared number comes back as plain cells, so a round trip through text turns each cell
    // without a number into -32768, and it then counts in the range. The binary round trip below
    // keeps them apart and has the range 1 to 3.
    EXPECT_EQ(cells("a.dep"), (std::vector<float>{1, -32768, 3, -32768, -32768, -32768}));
    // Binary: the cells' bits as they are, NaN payloads too.
    ASSERT_TRUE(exportArcViewBinary(p("dem.dep"), p("bin")));
    EXPECT_EQ(bytes("bin.flt"), bytes("dem.kuv"));
    ASSERT_TRUE(importArcViewBinary(p("bin.hdr"), p("b.dep")));
    EXPECT_EQ(bytes("b.kuv"), bytes("dem.kuv"));
    EXPECT_EQ(rangeLines("b.dep"), "min:\t1\r\nmax:\t3\r\n");
    EXPECT_TRUE(texts().empty());
}

TEST_F(Converters, ArcViewBinaryImportSaysWhatItExpectsOfAHeader) {
    const std::string hdr = p("g.hdr").string();
    // The text begins with the bracket that closes the reason each message opens. The reason
    // differs from case to case, the list of accepted keys does not.
    const std::string expects =
        "): the import reads the keys ncols, nrows, xllcorner or xllcenter, yllcorner or "
        "yllcenter, cellsize and byteorder (lsbfirst or msbfirst), with the cells in " +
        p("g.flt").string() + ".";
    struct Case {
        const char* what;
        std::string header;
        const char* dataFile;
        std::string message;
    } cases[] = {
        {"band-interleaved header beside a .flt",
         "BYTEORDER I\nLAYOUT BIL\nNROWS 2\nNCOLS 3\nNBANDS 1\nNBITS 32\nULXMAP 115\n"
         "ULYMAP 245\nXDIM 30\nYDIM 30\n",
         "g.flt", hdr + " is not the header of a float grid (line 1 cannot be read" + expects},
        {"no corner key",
         "NROWS 2\nNCOLS 3\nULXMAP 115\nULYMAP 245\nXDIM 30\nYDIM 30\nBYTEORDER LSBFIRST\n",
         "g.flt", hdr + " is not the header of a float grid (it gives no xllcorner" + expects},
        {"a float-grid header whose data file is .bil",
         "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\nbyteorder lsbfirst\n",
         "g.bil",
         "There is no " + p("g.flt").string() + ": the float-grid import reads the cells of " +
             hdr + " from the .flt file of the same name."},
    };
    for (const auto& c : cases) {
        host.clear();
        // Both possible data files are removed, so that the last case does not find the g.flt of
        // an earlier one.
        fs::remove(p("g.flt"));
        fs::remove(p("g.bil"));
        write("g.hdr", c.header);
        write(c.dataFile, floatBytes({1, 2, 3, 4, 5, 6}));
        EXPECT_FALSE(importArcViewBinary(p("g.hdr"), p("out.dep"))) << c.what;
        EXPECT_EQ(texts(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_FALSE(exists("out.dep"));
        EXPECT_FALSE(exists("out.kuv"));
    }
}

TEST_F(Converters, TextImportsRefuseValuesBeyondTheSingleRangeAndKeepItsEnds) {
    // 3.4028235e38 is the largest single; 3.402824e38 rounds beyond it.
    const float largest = std::numeric_limits<float>::max();
    const std::string grass = "north: 200\nsouth: 100\neast: 40\nwest: 10\nrows: 1\ncols: 3\n";
    const std::string arc = "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 10\n";
    write("a.rdc", idrisiDoc("real", "ascii", 3, 1));
    // Writes three values as the first data row of the chosen format and imports them: 0 GRASS, 1
    // ArcView, 2 Idrisi, 3 Surfer. The Idrisi file has one value a line, so blanks become line
    // breaks. Surfer grids need at least two rows, which is why a fixed second row is added.
    const auto import = [&](int format, const std::string& values) {
        switch (format) {
            case 0:
                write("in.asc", grass + values + "\n");
                return importGRASS(p("in.asc"), p("out.dep"));
            case 1:
                write("in.asc", arc + values + "\n");
                return importArcViewASCII(p("in.asc"), p("out.dep"));
            case 2: {
                std::string lines = values;
                std::replace(lines.begin(), lines.end(), ' ', '\n');
                write("a.rst", lines + "\n");
                return importIdrisiASCII(p("a.rst"), p("out.dep"));
            }
            default:
                write("in.grd", "DSAA\n3 2\n0 100\n0 50\n0 0\n" + values + "\n1 2 3\n");
                return importSurferGrid(p("in.grd"), p("out.dep"));
        }
    };
    const fs::path files[] = {p("in.asc"), p("in.asc"), p("a.rst"), p("in.grd")};
    // The line on which the third value stands, by format: after six header lines for GRASS, five
    // for ArcView and five for Surfer, and the third line of an Idrisi file with one value a line.
    const int lines[] = {7, 6, 3, 6};
    for (int format = 0; format < 4; ++format) {
        host.clear();
        // 3.40282356e38 is greater than the largest single, but still below the half-way point of
        // about 3.402823568e38, so it rounds down to the largest and is accepted.
        ASSERT_TRUE(import(format, "3.4028235e38 -3.4028235E+38 3.40282356e38")) << format;
        std::vector<float> got = cells("out.dep");
        ASSERT_GE(got.size(), 3u);
        // The image holds six cells with the fixed row 1 2 3 first, as that row is the northern
        // one. Without it, the row under test starts at index 0 as in the other formats.
        if (format == 3) got.erase(got.begin(), got.begin() + 3);  // Surfer: south row last
        EXPECT_EQ(got[0], largest) << format;
        EXPECT_EQ(got[1], -largest) << format;
        EXPECT_EQ(got[2], largest) << format;
        ImageHeader h;
        ASSERT_TRUE(readHeader(p("out.dep"), h)) << format;
        EXPECT_EQ(h.max, largest) << format;
        EXPECT_NE(bytes("out.dep").find("3.4028235E+38"), std::string::npos) << format;
        for (const char* beyond : {"1e39", "-1e39", "3.402824e38", "inf", "-Infinity", "INF"}) {
            host.clear();
            // The accepted import above wrote this header, so it has to go before its absence can
            // prove the refusal.
            fs::remove(p("out.dep"));
            EXPECT_FALSE(import(format, std::string("1 2 ") + beyond)) << format << beyond;
            EXPECT_EQ(texts(),
                      std::vector<std::string>{"Line " + std::to_string(lines[format]) + " of " +
                                               files[format].string() + " could not be read."})
                << format << beyond;
            EXPECT_FALSE(exists("out.dep"));
        }
    }
}

// ---- Surfer ------------------------------------------------------------

TEST_F(Converters, SurferImportIsNodeRegisteredAndRowsRunSouthToNorth) {
    const std::string text = crlf({"DSAA", "3 2", "0 100", "0 50", "1 6", "1 2 3 ", "4 5 6 "});
    // The limits in the file are those of the outer nodes, while the image's edges lie half a cell
    // beyond. In x the nodes are 100 / (3 - 1) = 50 apart, which gives -25 and 125; in y they are
    // 50 / (2 - 1) = 50 apart, which gives -25 and 75.
    const std::string header =
        crlf({"min:\t1", "max:\t6", "north:\t75", "south:\t-25", "east:\t125", "west:\t-25",
              "cols:\t3", "rows:\t2", "data type:\tfloat"});
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        write("in.grd", withLineEnds(text, end));
        ASSERT_TRUE(importSurferGrid(p("in.grd"), p("out.dep")));
        EXPECT_EQ(bytes("out.dep"), header);
        EXPECT_EQ(cells("out.dep"), (std::vector<float>{4, 5, 6, 1, 2, 3}));
    }
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(files(), (std::vector<std::string>{"in.grd", "out.dep", "out.kuv"}));
}

TEST_F(Converters, SurferImportReadsRowsInLinesOfTen) {
    std::string text = "DSAA\r\n25 2\r\n0 24\r\n0 1\r\n0 49\r\n";
    for (int row = 0; row < 2; ++row) {
        for (int c = 0; c < 25; ++c) {
            text += std::to_string(row * 25 + c) + " ";
            // A line ends after values 10, 20 and 25 of a row, and a blank line follows the row.
            // The importer has to go by the count of 25 columns, as neither kind of break marks a
            // row of the image by itself.
            if (c % 10 == 9 || c == 24) text += "\r\n";
        }
        text += "\r\n";
    }
    write("in.grd", text);
    ASSERT_TRUE(importSurferGrid(p("in.grd"), p("out.dep")));
    std::vector<float> expected;
    // Values 25 to 49 are the second row of the file, the northern one, and so come first in the
    // image.
    for (int c = 25; c < 50; ++c) expected.push_back(static_cast<float>(c));
    for (int c = 0; c < 25; ++c) expected.push_back(static_cast<float>(c));
    EXPECT_EQ(cells("out.dep"), expected);
}

TEST_F(Converters, SurferImportRefusesOtherGrids) {
    const std::string in = p("in.grd").string();
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"DSBB\n3 2\n", in + " is not a Surfer ASCII grid (its first line is not DSAA)."},
        {"DSAA\n3 2\n0 100\n0 50\n1 6\n1 2 3\n4 5\n",
         in + " holds 5 values; its header gives 2 rows of 3."},
        {"DSAA\n1 2\n0 100\n0 50\n1 6\n1\n2\n",
         "A Surfer grid needs at least two nodes in each direction."},
        {"DSAA\n3 2\n0\n0 50\n", "Line 3 of " + in + " could not be read."},
    };
    for (const auto& c : cases) {
        host.clear();
        write("in.grd", c.text);
        EXPECT_FALSE(importSurferGrid(p("in.grd"), p("out.dep")));
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(exists("out.dep"));
    }
}

// ---- XYZ ---------------------------------------------------------------

TEST_F(Converters, XyzExportWritesTheSouthEastCornersNorthRowFirst) {
    writeImage("dem", 2, 2, {1, 2, 3, 4}, 10, 0, 10, 0);
    ASSERT_TRUE(exportXYZ(p("dem.dep"), p("pts")));
    // The cells are 10 / 2 = 5 wide and high. The first has its east side at 0 + 5 and its south
    // side at 10 - 5, hence "5 5 1"; the rows then go on from north to south.
    EXPECT_EQ(bytes("pts"), crlf({"5\t5\t1", "10\t5\t2", "5\t0\t3", "10\t0\t4"}));
    // Geographic cells keep every digit of their corners.
    writeImage("geo", 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 45.0025, 45, -79.9975, -80);
    ASSERT_TRUE(exportXYZ(p("geo.dep"), p("geo.txt")));
    const std::string text = bytes("geo.txt");
    // The cells are 0.0025 / 3 degrees wide, so the first corner lies at -80 + 0.000833333 and
    // 45.0025 - 0.000833333. Fewer digits would move neighbouring corners together.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "-79.9991666666667\t45.0016666666667\t1");
    EXPECT_TRUE(texts().empty());
}

// ---- Bitmaps -----------------------------------------------------------

TEST_F(Converters, BitmapImportPacksTheColours) {
    BitmapSpec rgb;
    rgb.width = 4;
    // The bytes of a pixel are stored blue, green, red, and a cell packs them as red + 256 * green
    // + 65536 * blue. The four pixels are pure red, 255, green, 255 * 256 = 65280, blue, 255 *
    // 65536 = 16711680, and white, the sum of the three.
    rgb.rows = {{0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}};
    write("c.bmp", bitmapBytes(rgb));
    ASSERT_TRUE(BMPtoKUV(p("c.bmp"), p("c.dep")));
    EXPECT_EQ(cells("c.dep"), (std::vector<float>{255, 65280, 16711680, 16777215}));
    // The maximum is 16777215 written with seven digits, which makes it 1.677722E+07, slightly
    // above the true cell. A bitmap has no map edges, so they count pixels from 0.
    EXPECT_EQ(bytes("c.dep"), crlf({"min:        255", "max:        1.677722E+07", "north:      1",
                                    "south:      0", "east:       4", "west:       0",
                                    "cols:       4", "rows:       1", "data:       float"}));
    // The import succeeded and still shows one message, a notice without an icon. Callers must not
    // take a message for a failure here.
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "c must be displayed using the 'RGB' palette.");
    EXPECT_EQ(host.messages[0].title, "System Warning");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(host.statusText(), "");
}

TEST_F(Converters, BitmapImportReadsPalettesRowsAndHeaders) {
    // Entries are blue, green, red like the pixels. The last one packs to 30 + 256 * 20 + 65536 *
    // 10 = 660510, and the second, with a blue of 1, to 65536.
    const std::vector<std::array<unsigned char, 3>> palette = {
        {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {10, 20, 30}};
    // The widths of 5 are there for the padding of bitmap rows to a multiple of four bytes: 5
    // bytes are stored as 8, and 15 as 16. A reader that ignored it would shift the second row.
    // Whether rows are stored from the top or the bottom, the cells must come out with the top row
    // first.
    struct Case {
        const char* what;
        BitmapSpec spec;
        std::vector<float> cells;
    } cases[] = {
        {"8-bit, index 3",
         {5, 2, 8, {{3, 3, 0, 1, 2}, {2, 1, 0, 3, 3}}, palette},
         {660510, 660510, 0, 65536, 256, 256, 65536, 0, 660510, 660510}},
        {"24-bit, 5 wide",
         {5,
          2,
          24,
          {{1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0},
           {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5}}},
         {65536, 131072, 196608, 262144, 327680, 1, 2, 3, 4, 5}},
        {"top-down", {2, 2, 8, {{1, 2}, {3, 0}}, palette, 40, 0, true}, {65536, 256, 660510, 0}},
        {"V5 header", {2, 2, 8, {{1, 2}, {3, 0}}, palette, 124}, {65536, 256, 660510, 0}},
    };
    for (const auto& c : cases) {
        host.clear();
        write("b.bmp", bitmapBytes(c.spec));
        ASSERT_TRUE(BMPtoKUV(p("b.bmp"), p("b.dep"))) << c.what;
        EXPECT_EQ(cells("b.dep"), c.cells) << c.what;
    }
    ImageHeader h;
    ASSERT_TRUE(readHeader(p("b.dep"), h));
    EXPECT_EQ(h.north, 2);
    EXPECT_EQ(h.south, 0);
    EXPECT_EQ(h.east, 2);
    EXPECT_EQ(h.west, 0);
}

TEST_F(Converters, BitmapImportRefusesDepthsCompressionAndShortFiles) {
    BitmapSpec four{2, 1, 4, {{0x12}}};
    BitmapSpec packed{2, 1, 8, {{1, 2}}, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 40, 1};
    BitmapSpec whole{
        4, 2, 24, {std::vector<unsigned char>(12, 7), std::vector<unsigned char>(12, 9)}};
    // With headers of 14 and 40 bytes and two rows of 12, the file is 78 bytes long, so 70 cuts
    // into the cells. The cut to 20 bytes in the table ends within the headers, before the sizes
    // can be read in full.
    const std::string truncated = bitmapBytes(whole).substr(0, 70);
    // The second pixel has index 5, but the palette has two entries. The importer must refuse it
    // before looking the colour up, and reports it with the same message as a file that ends
    // early.
    BitmapSpec outside{2, 1, 8, {{1, 5}}, {{0, 0, 0}, {1, 1, 1}}};
    const std::string file = p("x.bmp").string();
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {bitmapBytes(four),
         "This is not an 8-bit or 24-bit bitmap. Please convert your image to either of these "
         "formats."},
        {bitmapBytes(packed),
         "Compressed bitmaps cannot be imported. Please save the bitmap uncompressed."},
        {truncated, "The bitmap " + file + " is shorter than its header says."},
        {bitmapBytes(whole).substr(0, 20),
         "The bitmap " + file + " is shorter than its header says."},
        {bitmapBytes(outside), "The bitmap " + file + " is shorter than its header says."},
    };
    // The header exists beforehand and the data file does not, so the loop checks both halves: an
    // old file stays as it was, and no new one appears beside it.
    write("x.dep", "old");
    for (const auto& c : cases) {
        host.clear();
        write("x.bmp", c.bytes);
        EXPECT_FALSE(BMPtoKUV(p("x.bmp"), p("x.dep")));
        EXPECT_EQ(texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(bytes("x.dep"), "old");
        EXPECT_FALSE(exists("x.kuv"));
    }
}

// ---- Every converter -----------------------------------------------------

class EveryConverter : public IOFiles {
  protected:
    // Sets up one good input for each conversion in the table below, under separate names, so that
    // one folder serves them all and a failure can be put down to what the test changes.
    EveryConverter() {
        writeImage("dem", 3, 2, {1, 2, 3, 4, 5, 6}, 260, 200, 190, 100);
        write("bin.rdc", idrisiDoc("real", "binary", 3, 2));
        write("bin.rst", floatBytes({1, 2, 3, 4, 5, 6}));
        write("txt.rdc", idrisiDoc("real", "ascii", 3, 2));
        write("txt.rst", "1\n2\n3\n4\n5\n6\n");
        write("g.asc", kGrassText);
        write("av.hdr", "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\n");
        write("av.flt", floatBytes({1, 2, 3, 4, 5, 6}));
        write("ava.asc",
              "ncols 3\nnrows 2\nxllcorner 100\nyllcorner 200\ncellsize 30\n1 2 3\n4 5 6\n");
        write("s.grd", "DSAA\n3 2\n0 100\n0 50\n1 6\n1 2 3\n4 5 6\n");
        BitmapSpec b{1, 1, 24, {{1, 2, 3}}};
        write("pic.bmp", bitmapBytes(b));
        // Files of the scratch names other programs use: never touched.
        write("out_tmp.dep", "mine");
        write("SurfToKUV_NLFix.tmp", "mine");
        write("tempFile", "mine");
    }
};

TEST_F(EveryConverter, RefusesAMissingInputAndAnUnwritableFolderLeavingOldOutputs) {
    struct Case {
        IEConversion conversion;
        const char* input;
        const char* missingMessage;  // nullptr: "Missing <path>."
    } cases[] = {
        {IEConversion::IbinToT, "bin.rst", nullptr},
        {IEConversion::ItoT, "txt.rst", nullptr},
        {IEConversion::GtoT, "g.asc", "Input file does not exist"},
        {IEConversion::ArcBintoT, "av.hdr", "Input file does not exist"},
        {IEConversion::ArcAsciiToT, "ava.asc", "Input file does not exist"},
        {IEConversion::SurfToKUV, "s.grd", "Input file does not exist"},
        {IEConversion::BMPtoKUV, "pic.bmp", "Input file does not exist"},
        {IEConversion::TtoIbin, "dem.dep", "KUV file does not exist."},
        {IEConversion::TtoI, "dem.dep", "Input file does not exist"},
        {IEConversion::TtoG, "dem.dep", "Input file does not exist"},
        {IEConversion::TtoArcBin, "dem.dep", "Input file does not exist"},
        {IEConversion::TtoArcAscii, "dem.dep", "Input file does not exist"},
        {IEConversion::XYZ, "dem.dep", "Input file does not exist"},
    };
    for (const auto& c : cases) {
        const std::string name = c.input;
        const fs::path output = ieOutputPath("out", c.conversion);
        const std::vector<fs::path> written = ieWrittenFiles(output, c.conversion);
        // The files that the conversion would write are put in place with known contents. They
        // have to survive a failed attempt and be replaced by the successful one at the end.
        for (const auto& f : written) writeTextFile(f, "old");

        host.clear();
        // The missing file keeps the extension of the real input, so that the refusal is for its
        // absence and not for the kind of name.
        const fs::path missing = p("missing" + name.substr(name.find('.')));
        EXPECT_FALSE(convertRaster(c.conversion, missing, output)) << name;
        const std::string expected =
            c.missingMessage ? c.missingMessage : "Missing " + missing.string() + ".";
        EXPECT_EQ(texts(), std::vector<std::string>{expected}) << name;
        for (const auto& f : written) EXPECT_EQ(readTextFile(f), "old") << f;

        host.clear();
        // The folders on this path do not exist, so the output cannot be created although the
        // input is good.
        const fs::path nowhere = ieOutputPath((dir / "no/such/folder/out").string(), c.conversion);
        EXPECT_FALSE(convertRaster(c.conversion, p(name), nowhere)) << name;
        ASSERT_EQ(host.messages.size(), 1u) << name;
        // rfind from position 0 tests how the text begins. The middle is left open because either
        // of the two output files may be the one that is named.
        EXPECT_EQ(host.messages[0].text.rfind("The file " + dir.path().string(), 0), 0u)
            << host.messages[0].text;
        EXPECT_NE(host.messages[0].text.find(" could not be written."), std::string::npos);

        // And the conversion itself works.
        host.clear();
        // The good run comes last, as it overwrites the old contents that the refusals are checked
        // against. It also shows that input and output name were usable all along.
        EXPECT_TRUE(convertRaster(c.conversion, p(name), output)) << name;
        for (const auto& f : written) EXPECT_NE(readTextFile(f), "old") << f;
    }
    for (const char* scratch : {"out_tmp.dep", "SurfToKUV_NLFix.tmp", "tempFile"})
        EXPECT_EQ(bytes(scratch), "mine") << scratch;
}

// An export writes a header and a data file: when either fails to be
// written, or the second cannot take its place (a folder holds its name),
// the files of an earlier export stay as they were.
TEST_F(EveryConverter, AnExportWhoseSecondFileFailsLeavesTheEarlierFiles) {
    for (const IEConversion c :
         {IEConversion::TtoIbin, IEConversion::TtoI, IEConversion::TtoArcBin}) {
        SCOPED_TRACE(static_cast<int>(c));
        const fs::path output = ieOutputPath("out", c);
        const std::vector<fs::path> written = ieWrittenFiles(output, c);
        // The code below indexes both files, so the test stops here if a conversion's list were
        // shorter.
        ASSERT_EQ(written.size(), 2u);
        const auto exportDem = [&] { return convertRaster(c, p("dem.dep"), output); };
        writeTextFile(written[0], "old header");
        writeTextFile(written[1], "old data");
        EXPECT_EQ(failEachOutputInTurn(dir.path(), exportDem), 2);
        // The header is written afresh so that the second half of the test starts from known
        // contents. The data file's name is then taken by a folder: both new files can be
        // prepared, but the second cannot be moved into place, so the first must not stay replaced
        // either.
        writeTextFile(written[0], "old header");
        fs::remove(written[1]);
        fs::create_directory(written[1]);
        // The snapshot is taken once the folder is in place, so the comparison covers the old
        // header, the folder and any temporary file left behind.
        const auto before = folderContents(dir.path());
        host.clear();
        EXPECT_FALSE(exportDem());
        EXPECT_EQ(changedFiles(before, folderContents(dir.path())), std::vector<std::string>{});
        EXPECT_EQ(texts(), std::vector<std::string>{"The file " + written[1].string() +
                                                    " could not be written."});
        // remove also deletes the folder, as long as it is empty. Left there, it would block a
        // later conversion that writes to the same data name, as the two Idrisi exports do.
        fs::remove(written[0]);
        fs::remove(written[1]);
    }
}

// An export over the two files of an earlier, larger export, in a folder
// that refuses hard links and name exchange, with the disk's free room from
// none to more than the export needs: each earlier file must first be kept
// aside by a copy, and an export that cannot keep one (the copy refused, or
// the disk full) writes neither of its files; one that can writes both.
TEST_F(EveryConverter, AnExportThatCannotKeepTheEarlierFilesAsideLeavesThemWhole) {
    // Returns false for the steps that swap names or make hard links, and a false answer from the
    // hook makes the step fail. This leaves copying as the one way to keep an earlier file.
    const auto withoutLinks = [](seam::FileStep step) {
        return step != seam::FileStep::Exchange && step != seam::FileStep::LinkOld &&
               step != seam::FileStep::KeepLink;
    };
    seam::ScopedFileStepHook hook(
        [&](seam::FileStep step, const fs::path&) { return withoutLinks(step); });
    for (const IEConversion c :
         {IEConversion::TtoIbin, IEConversion::TtoI, IEConversion::TtoArcBin}) {
        SCOPED_TRACE(static_cast<int>(c));
        const fs::path output = ieOutputPath("out", c);
        const std::vector<fs::path> written = ieWrittenFiles(output, c);
        ASSERT_EQ(written.size(), 2u);
        // Restores both earlier files and returns the folder as it then stands. At 300 and 5000
        // bytes they are larger than what an export of six cells writes, so the copies weigh
        // heavily in the room that is needed.
        const auto earlier = [&] {
            writeTextFile(written[0], std::string(300, 'h'));
            writeTextFile(written[1], std::string(5000, 'd'));
            return folderContents(dir.path());
        };
        const auto exportDem = [&] { return convertRaster(c, p("dem.dep"), output); };
        // What an export without limits writes, and the room it takes.
        earlier();
        long long needed = 0;
        {
            // The room of 2^30 bytes is far more than needed. What is missing from it afterwards
            // is the use of the whole export, with the copies of the earlier files included, and
            // the levels below are measured against that.
            seam::ScopedFreeRoom room(1LL << 30);
            ASSERT_TRUE(exportDem());
            needed = (1LL << 30) - room.left();
        }
        const auto exported = folderContents(dir.path());
        // The second file's copy refused.
        {
            const auto before = earlier();
            // The links are refused in this condition again, so they stay refused whether this
            // hook replaces the outer one or runs beside it. Only the copy of the second file
            // fails, after that of the first may have been made, and the first file must be left
            // whole too.
            seam::ScopedFileStepHook refuseCopy([&](seam::FileStep step, const fs::path& target) {
                return withoutLinks(step) &&
                       (step != seam::FileStep::KeepCopy || target != written[1]);
            });
            host.clear();
            EXPECT_FALSE(exportDem());
            EXPECT_EQ(changedFiles(before, folderContents(dir.path())), std::vector<std::string>{});
        }
        int succeeded = 0;
        for (int level = 0; level <= 25; ++level) {
            // Multiplying before dividing makes level 24 exactly the room needed, and level 25
            // about a twenty-fourth more. For 6000 bytes, levels 23, 24 and 25 give 5750, 6000 and
            // 6250.
            const long long free = needed * level / 24;
            SCOPED_TRACE(free);
            // The earlier files are restored before the room is limited, so each level begins with
            // both of them whole, whatever the previous level did.
            const auto before = earlier();
            seam::ScopedFreeRoom room(free);
            host.clear();
            if (exportDem()) {
                ++succeeded;
                // A success must leave the same folder as the export without limits, which also
                // rules out copies that were kept aside and not removed.
                EXPECT_EQ(changedFiles(exported, folderContents(dir.path())),
                          std::vector<std::string>{});
            } else {
                EXPECT_NE(texts().back().find(" could not be written."), std::string::npos);
                EXPECT_EQ(changedFiles(before, folderContents(dir.path())),
                          std::vector<std::string>{});
            }
        }
        // Levels 24 and 25 have enough room and the 24 below do not. A third success would mean
        // that an export went through with less than it needs, and fewer that it asks for more
        // than it uses.
        EXPECT_EQ(succeeded, 2);
        // The pair is removed so that it does not appear in the snapshots of the next conversion,
        // which may write other names.
        for (const fs::path& f : written) fs::remove(f);
    }
}

}  // namespace
}  // namespace kuv::test
