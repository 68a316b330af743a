/*
 * Runs splitRGB on small images written into a temporary folder and checks the three bands it
 * makes of packed values, where a value is red + 256 × green + 65536 × blue. A test writes a
 * header and a data file with the support helpers, installs a RecordingHost through ScopedHost,
 * calls splitRGB and then reads back the band files or the recorded events. The recorder has to be
 * in place before the call, because messages, captions and progress are read from it afterwards. A
 * run also leaves the composite in sharedGrid and sharedHeader, which one test reads.
 */
#include "raster/split_rgb.h"
#include "raster/run_split_rgb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "host/recording_host.h"
#include "raster/image_header.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

struct Bands {
    std::vector<float> red, green, blue;
};

// Takes the output name that was given to splitRGB, not a band's own name: for rgb.dep the red
// values come from rgb_red.kuv.
Bands readBands(const fs::path& outHeader) {
    return {test::readDataFile(dataPathOf(bandHeaderPath(outHeader, "_red"))),
            test::readDataFile(dataPathOf(bandHeaderPath(outHeader, "_green"))),
            test::readDataFile(dataPathOf(bandHeaderPath(outHeader, "_blue")))};
}

// Bare names in a set, so the order in which the folder is listed cannot affect a comparison.
std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

struct ColourCase {
    float value;
    int red, green, blue;
};

// The order matters: the table is written as one row of pixels, and column i is checked against
// entry i. For example, 5649426 = 18 + 256 × 52 + 65536 × 86, and 2147483520 is 0x7FFFFF80, whose
// low bytes are 0x80, 0xFF and 0xFF. Bits above the low 24 are dropped, so 16777216 gives zero in
// all bands.
const ColourCase kColourCases[] = {
    {16777215, 255, 255, 255},
    {65280, 0, 255, 0},
    {16711680, 0, 0, 255},
    {5649426, 18, 52, 86},
    {0, 0, 0, 0},
    {255.5f, 0, 1, 0},  // rounds to the even 256
    {254.5f, 254, 0, 0},
    {2.5f, 2, 0, 0},
    {3.5f, 4, 0, 0},
    {-1, 255, 255, 255},  // two's-complement bits
    {16777216, 0, 0, 0},  // bit 24 alone
    {-2147483648.0f, 0, 0, 0},
    {2147483520.0f, 128, 255, 255},  // the largest float below 2^31
};

TEST(SplitRGB, BandsOfPackedValues) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    std::vector<float> values;
    for (const ColourCase& t : kColourCases) values.push_back(t.value);
    const int cols = static_cast<int>(values.size());
    test::writeImageFile(dir / "rgb_in.dep", cols, 1, values);
    ASSERT_TRUE(splitRGB(dir / "rgb_in.dep", dir / "rgb.dep"));
    EXPECT_TRUE(rec.messages.empty());
    const Bands b = readBands(dir / "rgb.dep");
    // The sizes are asserted, not just expected, because the loop below indexes the bands by the
    // number of cases.
    ASSERT_EQ(b.red.size(), values.size());
    ASSERT_EQ(b.green.size(), values.size());
    ASSERT_EQ(b.blue.size(), values.size());
    for (int i = 0; i < cols; ++i) {
        SCOPED_TRACE(testing::Message() << "value " << static_cast<double>(values[i]));
        EXPECT_EQ(b.red[i], kColourCases[i].red);
        EXPECT_EQ(b.green[i], kColourCases[i].green);
        EXPECT_EQ(b.blue[i], kColourCases[i].blue);
    }
}

TEST(SplitRGB, WholeValuesReassemble) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    std::vector<float> values;
    // An odd step makes the low byte differ from one value to the next while the range up to 2^24
    // - 1 is covered in 16433 values; the list after it adds the values next to the byte
    // boundaries.
    for (int v = 0; v <= 16777215; v += 1021) values.push_back(static_cast<float>(v));
    for (int v : {255, 256, 65535, 65536, 16777214, 16777215})
        values.push_back(static_cast<float>(v));
    while (values.size() % 128 != 0) values.push_back(0);
    // The padding with zeros makes this division exact: 16433 + 6 values grow to 16512, which is
    // 129 rows of 128.
    const int rows = static_cast<int>(values.size() / 128);
    test::writeImageFile(dir / "in.dep", 128, rows, values);
    ASSERT_TRUE(splitRGB(dir / "in.dep", dir / "out.dep"));
    const Bands b = readBands(dir / "out.dep");
    ASSERT_EQ(b.blue.size(), values.size());
    // Exact equality is fair here: whole numbers up to 16777215 fit a float without rounding, and
    // the sum is taken in double.
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(b.red[i] + 256.0 * b.green[i] + 65536.0 * b.blue[i], values[i]) << i;
}

TEST(SplitRGB, BandHeaderPaths) {
    struct Case {
        const char* out;
        const char* red;
        const char* blue;
    };
    // The suffix goes before the last extension, whose case is kept. A dot in a folder name is not
    // taken for an extension, and a name without one gets .dep.
    const Case cases[] = {
        {"rgb.dep", "rgb_red.dep", "rgb_blue.dep"},
        {"/data/my.data/rgb.dep", "/data/my.data/rgb_red.dep", "/data/my.data/rgb_blue.dep"},
        {"rgb.old.dep", "rgb.old_red.dep", "rgb.old_blue.dep"},
        {"/data/my.data/rgb", "/data/my.data/rgb_red.dep", "/data/my.data/rgb_blue.dep"},
        {"RGB.DEP", "RGB_red.DEP", "RGB_blue.DEP"},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(bandHeaderPath(t.out, "_red"), fs::path(t.red)) << t.out;
        EXPECT_EQ(bandHeaderPath(t.out, "_blue"), fs::path(t.blue)) << t.out;
    }
}

TEST(SplitRGB, BandFilesBesideTheOutputName) {
    struct Case {
        const char* out;
        std::set<std::string> files;
    };
    const Case cases[] = {
        {"rgb.dep",
         {"rgb_red.dep", "rgb_red.kuv", "rgb_green.dep", "rgb_green.kuv", "rgb_blue.dep",
          "rgb_blue.kuv"}},
        {"rgb.old.dep",
         {"rgb.old_red.dep", "rgb.old_red.kuv", "rgb.old_green.dep", "rgb.old_green.kuv",
          "rgb.old_blue.dep", "rgb.old_blue.kuv"}},
        {"rgb",
         {"rgb_red.dep", "rgb_red.kuv", "rgb_green.dep", "rgb_green.kuv", "rgb_blue.dep",
          "rgb_blue.kuv"}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.out);
        test::TempDir dir;
        RecordingHost rec;
        ScopedHost scope(rec);
        test::writeImageFile(dir / "in.dep", 2, 2, {1, 2, 3, 4});
        // The dotted folder shows that the real run, too, looks for the extension in the file name
        // alone. Being separate from the input's folder, it holds nothing but the bands when it is
        // listed.
        const fs::path folder = dir / "my.data";
        fs::create_directory(folder);
        ASSERT_TRUE(splitRGB(dir / "in.dep", folder / t.out));
        EXPECT_EQ(filesIn(folder), t.files);
    }
}

TEST(SplitRGB, BandHeaderText) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    test::writeImageFile(dir / "grey.dep", 3, 2,
                         std::vector<float>(6, 128 + 256 * 128 + 65536 * 128));
    // Replaces the header with one of uneven extents, which the bands must carry over. North has
    // 16 significant digits and comes back with 15, so 4912345.123456789 is written as
    // 4912345.12345679.
    test::writeHeaderFile(dir / "grey.dep", 3, 2, 4912345.123456789, 4000, 3000.25, -2000);
    ASSERT_TRUE(splitRGB(dir / "grey.dep", dir / "band.dep"));
    // One text serves all three bands, since the packed value is 128 in each byte. The lines end
    // in CR LF, and min and max are those of the band, not of the composite.
    const std::string expected =
        "min:        128\r\n"
        "max:        128\r\n"
        "north:      4912345.12345679\r\n"
        "south:      4000\r\n"
        "east:       3000.25\r\n"
        "west:       -2000\r\n"
        "cols:       3\r\n"
        "rows:       2\r\n"
        "data:       float\r\n";
    for (const char* suffix : {"_red", "_green", "_blue"})
        EXPECT_EQ(test::readTextFile(dir / (std::string("band") + suffix + ".dep")), expected)
            << suffix;
    // The text must also be readable by the program's own header reader, not merely match.
    ImageHeader h;
    ASSERT_TRUE(readHeader(dir / "band_green.dep", h));
    EXPECT_EQ(h.cols, 3);
    EXPECT_EQ(h.rows, 2);
    EXPECT_EQ(h.min, 128.0f);
    EXPECT_EQ(h.west, -2000.0);
}

TEST(SplitRGB, EachBandHasItsOwnRange) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    // red 10..200, green 0..7, blue 3 throughout
    test::writeImageFile(
        dir / "in.dep", 2, 2,
        {10 + 256 * 7 + 65536 * 3, 200 + 65536 * 3, 50 + 256 * 2 + 65536 * 3, 60 + 65536 * 3});
    ASSERT_TRUE(splitRGB(dir / "in.dep", dir / "out.dep"));
    struct Range {
        const char* file;
        float min, max;
    };
    // Taking the bytes of the four pixels apart gives red 10, 200, 50, 60, green 7, 0, 2, 0 and
    // blue 3 in all of them.
    for (const Range& t : {Range{"out_red.dep", 10, 200}, Range{"out_green.dep", 0, 7},
                           Range{"out_blue.dep", 3, 3}}) {
        ImageHeader h;
        ASSERT_TRUE(readHeader(dir / t.file, h)) << t.file;
        EXPECT_EQ(h.min, t.min) << t.file;
        EXPECT_EQ(h.max, t.max) << t.file;
    }
}

TEST(SplitRGB, StaleBandFilesAreReplacedWhole) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    // The old data files are far longer than the new ones, so a write over their start alone would
    // leave a tail of x characters.
    for (const char* suffix : {"_red", "_green", "_blue"}) {
        test::writeTextFile(dir / (std::string("rgb") + suffix + ".dep"), "stale header");
        test::writeTextFile(dir / (std::string("rgb") + suffix + ".kuv"), std::string(4000, 'x'));
    }
    test::writeImageFile(dir / "in.dep", 2, 1, {65280, 255});
    ASSERT_TRUE(splitRGB(dir / "in.dep", dir / "rgb.dep"));
    // Two pixels of four bytes each; the 4000 old bytes are gone.
    EXPECT_EQ(fs::file_size(dir / "rgb_red.kuv"), 8u);
    // 65280 is 255 × 256, so its green is 255; 255 lies wholly in the red byte, so its green is 0.
    EXPECT_EQ(test::readDataFile(dir / "rgb_green.kuv"), (std::vector<float>{255, 0}));
    EXPECT_EQ(test::readTextFile(dir / "rgb_blue.dep").substr(0, 4), "min:");
    // No temporary file is left behind.
    EXPECT_EQ(filesIn(dir.path()).size(), 8u);
}

TEST(SplitRGB, StatusAndProgress) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    // Four rows, so that the progress values below come out as exact quarters, one for each
    // finished row.
    test::writeImageFile(dir / "in.dep", 2, 4, std::vector<float>(8, 1));
    ASSERT_TRUE(splitRGB(dir / "in.dep", dir / "out.dep"));
    // The caption is set once for the whole run, not once per band, and cleared at the end.
    ASSERT_EQ(rec.statusEvents.size(), 2u);
    EXPECT_EQ(rec.statusEvents[0].kind, RecordingHost::StatusEvent::Caption);
    EXPECT_EQ(rec.statusEvents[0].text, "Running: Split RGB");
    EXPECT_EQ(rec.statusEvents[1].kind, RecordingHost::StatusEvent::Clear);
    EXPECT_EQ(rec.progressValues, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_FALSE(rec.progressVisible());
}

TEST(SplitRGB, KeepsTheCompositeInTheSharedGridAndHeader) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    test::writeImageFile(dir / "in.dep", 3, 2, {1, 2, 3, 4, 5, 6}, 10.0);
    ASSERT_TRUE(splitRGB(dir / "in.dep", dir / "out.dep"));
    EXPECT_EQ(sharedHeader.cols, 3);
    EXPECT_EQ(sharedHeader.rows, 2);
    // Two rows of cell size 10 above a south edge of 0.
    EXPECT_EQ(sharedHeader.north, 20.0);
    // The shared grid has a ring one cell wide around the image, so its highest indices are cols +
    // 1 and rows + 1, and the image itself starts at (1, 1).
    ASSERT_EQ(sharedGrid.colHi(), 4);
    ASSERT_EQ(sharedGrid.rowHi(), 3);
    EXPECT_EQ(sharedGrid(1, 1), 1.0f);
    EXPECT_EQ(sharedGrid(3, 2), 6.0f);
    // A ring cell holds this fill value, not a pixel.
    EXPECT_EQ(sharedGrid(0, 0), 999999.0f);
}

// Every failure writes no band file, says why once and clears the status.
void expectRefused(RecordingHost& rec, const fs::path& folder, MessageIcon icon,
                   const std::string& text) {
    // The input files stay in the folder, so what is looked for is the prefix of a band name;
    // callers must therefore use out.dep as the output name.
    for (const std::string& name : filesIn(folder)) {
        EXPECT_EQ(name.find("out_"), std::string::npos) << name;
    }
    // Must hold before the first message is read. A failed ASSERT leaves this helper only, and the
    // calling test goes on.
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].icon, icon);
    EXPECT_EQ(rec.messages[0].title, "An Error Has Occurred");
    // An empty text means that the wording is left unchecked.
    if (!text.empty()) {
        EXPECT_EQ(rec.messages[0].text, text);
    }
    ASSERT_FALSE(rec.statusEvents.empty());
    EXPECT_EQ(rec.statusEvents.back().kind, RecordingHost::StatusEvent::Clear);
}

TEST(SplitRGB, UnreadableHeaderWritesNothing) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    EXPECT_FALSE(splitRGB(dir / "missing.dep", dir / "out.dep"));
    expectRefused(rec, dir.path(), MessageIcon::Exclamation, "");
}

TEST(SplitRGB, UnreadableDataWritesNothing) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    test::writeHeaderFile(dir / "in.dep", 3, 3);
    // Nine floats would take 36 bytes, and this file has five.
    test::writeTextFile(dir / "in.kuv", "short");
    EXPECT_FALSE(splitRGB(dir / "in.dep", dir / "out.dep"));
    expectRefused(rec, dir.path(), MessageIcon::None, "File not read.");
}

TEST(SplitRGB, ValuesThatAreNoPackedColourAreRefused) {
    // Besides the values that are not finite, these lie just outside the 32-bit integer range:
    // 2147483648 is 2^31, and -2147483904 is the next float below -2^31, which itself is still
    // accepted in the table above.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            2147483648.0f,
                            3e9f,
                            -2147483904.0f};
    for (float bad : values) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(bad));
        test::TempDir dir;
        RecordingHost rec;
        ScopedHost scope(rec);
        // The bad value comes last, after three good ones, so a run that wrote bands while still
        // checking would leave files behind.
        test::writeImageFile(dir / "in.dep", 2, 2, {65280, 1, 2, bad});
        EXPECT_FALSE(splitRGB(dir / "in.dep", dir / "out.dep"));
        expectRefused(rec, dir.path(), MessageIcon::Exclamation,
                      "The image holds values that are not packed colours.");
    }
}

TEST(SplitRGB, BandThatCannotBeWrittenIsReported) {
    test::TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    test::writeImageFile(dir / "in.dep", 2, 2, {1, 2, 3, 4});
    // The missing folder lets the input be read and split, so the failure comes from writing.
    EXPECT_FALSE(splitRGB(dir / "in.dep", dir / "no such folder" / "out.dep"));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
    // Red is the band named and there is a single message, so the run stops at the first band that
    // fails instead of reporting all three.
    EXPECT_NE(rec.messages[0].text.find("out_red.dep"), std::string::npos);
    EXPECT_EQ(rec.statusEvents.back().kind, RecordingHost::StatusEvent::Clear);
}

}  // namespace
}  // namespace kuv
