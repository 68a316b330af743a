#include "raster/image_header.h"

#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace kuv {
namespace {

using test::TempDir;
using test::writeTextFile;

// The nine lines of a header in one key style, before line ends are added.
struct Style {
    const char* name;
    std::vector<std::string> keys;  // the nine key texts, separators included
};

const std::vector<std::string> kValues = {"-3.5", "1203.25", "4800", "4000", "3000",
                                          "2000", "100",     "80",   "float"};

const Style kStyles[] = {
    {"TAB",
     {"min:\t", "max:\t", "north:\t", "south:\t", "east:\t", "west:\t", "cols:\t", "rows:\t",
      "data type:\t"}},
    {"copy block",
     {"min:     ", "max:     ", "north:\t", "south:\t", "east:\t", "west:\t", "cols:\t", "rows:\t",
      "data type:\t"}},
    {"five blanks",
     {"min:     ", "max:     ", "north:     ", "south:     ", "east:     ", "west:     ",
      "cols:     ", "rows:     ", "data:     "}},
    {"12 columns",
     {"min:        ", "max:        ", "north:      ", "south:      ", "east:       ",
      "west:       ", "cols:       ", "rows:       ", "data:       "}},
    {"10 columns",
     {"min:      ", "max:      ", "north:    ", "south:    ", "east:      ", "west:      ",
      "cols:      ", "rows:      ", "data type:"}},
};

std::string joinLines(const std::vector<std::string>& lines, const std::string& end) {
    std::string s;
    for (const auto& l : lines) s += l + end;
    return s;
}

std::vector<std::string> styledLines(const Style& style) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < 9; ++i) lines.push_back(style.keys[i] + kValues[i]);
    return lines;
}

void expectSample(const ImageHeader& h) {
    EXPECT_EQ(h.min, -3.5f);
    EXPECT_EQ(h.max, 1203.25f);
    EXPECT_EQ(h.north, 4800.0);
    EXPECT_EQ(h.south, 4000.0);
    EXPECT_EQ(h.east, 3000.0);
    EXPECT_EQ(h.west, 2000.0);
    EXPECT_EQ(h.cols, 100);
    EXPECT_EQ(h.rows, 80);
    EXPECT_EQ(h.gridRes, 10.0f);
}

TEST(ReadHeader, EveryKeyStyleAndLineEnd) {
    TempDir dir;
    for (const Style& style : kStyles) {
        for (const char* end : {"\r\n", "\n", "\r"}) {
            SCOPED_TRACE(std::string(style.name) + " / " +
                         (end[0] == '\r' ? (end[1] ? "CRLF" : "CR") : "LF"));
            const auto path = dir / "h.dep";
            const std::vector<std::string> lines = styledLines(style);
            writeTextFile(path, joinLines(lines, end));
            ImageHeader h;
            EXPECT_TRUE(readHeader(path, h));
            expectSample(h);
            // Lines 3 to 8 are kept as they stand, key text and all.
            ASSERT_TRUE(h.linesAsRead);
            EXPECT_EQ(std::vector<std::string>(h.linesAsRead->begin(), h.linesAsRead->end()),
                      std::vector<std::string>(lines.begin() + 2, lines.begin() + 8));
        }
    }
}

TEST(ReadHeader, NinthLineIsNotRead) {
    TempDir dir;
    auto lines = styledLines(kStyles[0]);
    for (const std::string ninth : {"data type:float", "data:       float", "rubbish", ""}) {
        lines[8] = ninth;
        writeTextFile(dir / "h.dep", joinLines(lines, "\r\n"));
        ImageHeader h;
        EXPECT_TRUE(readHeader(dir / "h.dep", h)) << ninth;
        expectSample(h);
    }
    lines.pop_back();  // eight lines, the last without a line end
    writeTextFile(dir / "h.dep",
                  joinLines(lines, "\r\n").substr(0, joinLines(lines, "\r\n").size() - 2));
    ImageHeader h;
    EXPECT_TRUE(readHeader(dir / "h.dep", h));
    expectSample(h);
}

// One line replaced in an otherwise good TAB-style header.
struct LineCase {
    int line;  // 1..8
    std::string text;
    bool usable;
    void (*check)(const ImageHeader&);
};

TEST(ReadHeader, ValueTextOfALine) {
    const LineCase cases[] = {
        // The text after the colon, trimmed: a trailing blank does no harm.
        {1, "min: 12 ", true, [](const ImageHeader& h) { EXPECT_EQ(h.min, 12.0f); }},
        {1, "min:\t-3.5", true, [](const ImageHeader& h) { EXPECT_EQ(h.min, -3.5f); }},
        {2, "max:        0", true, [](const ImageHeader& h) { EXPECT_EQ(h.max, 0.0f); }},
        // Lines 1 and 2 without a colon: after the first TAB, else the last blank.
        {1, "min\t7", true, [](const ImageHeader& h) { EXPECT_EQ(h.min, 7.0f); }},
        {2, "max value 9", true, [](const ImageHeader& h) { EXPECT_EQ(h.max, 9.0f); }},
        // No separator after the key is needed.
        {5, "east:123", true, [](const ImageHeader& h) { EXPECT_EQ(h.east, 123.0); }},
        {3, "north:4800.5", true, [](const ImageHeader& h) { EXPECT_EQ(h.north, 4800.5); }},
        // cols and rows round half to even.
        {7, "cols:\t100.5", true, [](const ImageHeader& h) { EXPECT_EQ(h.cols, 100); }},
        {7, "cols:\t101.5", true, [](const ImageHeader& h) { EXPECT_EQ(h.cols, 102); }},
        {8, "rows:\t32767", true, [](const ImageHeader& h) { EXPECT_EQ(h.rows, 32767); }},
        // Out of range or not a number: refused, the field keeps its value (-1).
        {7, "cols:\t40000", false, [](const ImageHeader& h) { EXPECT_EQ(h.cols, -1); }},
        {8, "rows:\t32768", false, [](const ImageHeader& h) { EXPECT_EQ(h.rows, -1); }},
        {3, "north:\tabc", false, [](const ImageHeader& h) { EXPECT_EQ(h.north, -1.0); }},
        {1, "min:\t1,5", false, [](const ImageHeader& h) { EXPECT_EQ(h.min, -1.0f); }},
        {4, "south:", false, [](const ImageHeader& h) { EXPECT_EQ(h.south, -1.0); }},
        {3, "north 4800", false, [](const ImageHeader& h) { EXPECT_EQ(h.north, -1.0); }},
        // In range but no usable size: stored, and refused.
        {8, "rows:\t0", false, [](const ImageHeader& h) { EXPECT_EQ(h.rows, 0); }},
        {7, "cols:\t-5", false, [](const ImageHeader& h) { EXPECT_EQ(h.cols, -5); }},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto lines = styledLines(kStyles[0]);
        lines[c.line - 1] = c.text;
        writeTextFile(dir / "h.dep", joinLines(lines, "\r\n"));
        ImageHeader h{-1, -1, -1, -1, -1, -1, -1, -1, -1, {}};
        EXPECT_EQ(readHeader(dir / "h.dep", h), c.usable);
        c.check(h);
        // The other lines were read all the same.
        if (c.line != 2) {
            EXPECT_EQ(h.max, 1203.25f);
        }
        if (c.line != 6) {
            EXPECT_EQ(h.west, 2000.0);
        }
    }
}

TEST(ReadHeader, GridResFromTheExtent) {
    TempDir dir;
    auto lines = styledLines(kStyles[0]);
    lines[6] = "cols:\t50";
    writeTextFile(dir / "h.dep", joinLines(lines, "\r\n"));
    ImageHeader h;
    ASSERT_TRUE(readHeader(dir / "h.dep", h));
    EXPECT_EQ(h.gridRes, 15.0f);  // (800 / 80 + 1000 / 50) / 2

    // Computed in double precision, rounded once to single.
    ImageHeader g;
    g.north = 1.0;
    g.south = 0.0;
    g.east = 1.0;
    g.west = 0.0;
    g.rows = 3;
    g.cols = 7;
    EXPECT_EQ(computeGridRes(g), static_cast<float>((1.0 / 3.0 + 1.0 / 7.0) / 2.0));
}

TEST(ReadHeader, MissingOrShortFile) {
    TempDir dir;
    ImageHeader h{1, 2, 3, 4, 5, 6, 7, 8, 9, {}};
    EXPECT_FALSE(readHeader(dir / "missing.dep", h));
    EXPECT_EQ(h.min, 1.0f);
    EXPECT_EQ(h.north, 3.0);
    EXPECT_EQ(h.cols, 8);
    EXPECT_EQ(h.rows, 9);

    // Seven lines: the first seven fields are read, rows keeps its value.
    auto lines = styledLines(kStyles[0]);
    lines.resize(7);
    writeTextFile(dir / "short.dep", joinLines(lines, "\r\n"));
    ImageHeader s{0, 0, 0, 0, 0, 0, 0, 0, 0, {}};
    EXPECT_FALSE(readHeader(dir / "short.dep", s));
    EXPECT_EQ(s.cols, 100);
    EXPECT_EQ(s.rows, 0);
    EXPECT_EQ(s.west, 2000.0);
    // A header that held the lines of a full file holds none once a short
    // file is read into it.
    writeTextFile(dir / "full.dep", joinLines(styledLines(kStyles[0]), "\r\n"));
    ASSERT_TRUE(readHeader(dir / "full.dep", s));
    ASSERT_TRUE(s.linesAsRead);
    EXPECT_FALSE(readHeader(dir / "short.dep", s));
    EXPECT_FALSE(s.linesAsRead);

    writeTextFile(dir / "empty.dep", "");
    ImageHeader e;
    EXPECT_FALSE(readHeader(dir / "empty.dep", e));
    EXPECT_FALSE(readHeader(dir.path(), e));  // a folder
}

// A numpunct that makes ',' the decimal separator of the global locale.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(ReadHeader, PeriodWhateverTheLocale) {
    TempDir dir;
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    writeTextFile(dir / "h.dep", joinLines(styledLines(kStyles[0]), "\r\n"));
    ImageHeader h;
    const bool ok = readHeader(dir / "h.dep", h);
    std::locale::global(previous);
    EXPECT_TRUE(ok);
    expectSample(h);
}

TEST(DataPath, DepBecomesKuv) {
    EXPECT_EQ(dataPathOf("/w/dem.dep"), std::filesystem::path("/w/dem.kuv"));
    EXPECT_EQ(dataPathOf("/w/DEM.DEP"), std::filesystem::path("/w/DEM.kuv"));
    EXPECT_EQ(dataPathOf("dem.x.dep"), std::filesystem::path("dem.x.kuv"));
    // A path without the ending never loses characters of its own.
    EXPECT_EQ(dataPathOf("/w/dem.txt"), std::filesystem::path("/w/dem.txt.kuv"));
    EXPECT_EQ(dataPathOf("/w/dem"), std::filesystem::path("/w/dem.kuv"));
}

TEST(DataPath, AHeaderInCapitalsKeepsADataFileOfTheSameCase) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    for (const char* name : {"UP.KUV", "Mixed.Kuv", "old.kuv", "both.kuv", "both.KUV"})
        test::writeTextFile(dir / name, "");
    const std::pair<const char*, const char*> cases[] = {
        {"UP.DEP", "UP.KUV"},        // a pair made elsewhere
        {"Mixed.Dep", "Mixed.Kuv"},  // each letter follows the header's
        {"old.DEP", "old.kuv"},      // no "old.KUV": the lower-case file
        {"none.DEP", "none.kuv"},    // neither exists: the lower-case name
        {"both.DEP", "both.KUV"},    // the same-case file is the header's own
        {"both.dep", "both.kuv"},
    };
    for (const auto& [header, data] : cases)
        EXPECT_EQ(dataPathOf(dir / header), dir / data) << header;
}

}  // namespace
}  // namespace kuv
