/*
 * Checks the two ways from a cell file to pixels. ViewRenderer draws a sampled view and keeps what
 * it has read from one render call to the next, so some tests call it twice and compare counters.
 * postImage fills a byte buffer of the caller at one pixel per cell and tells the user of failures
 * through the host. Each test writes a small image into a temporary folder, with values and
 * palettes picked so that the expected bytes can be worked out by hand. The inputs hold only a
 * pointer to the palette, which must therefore outlive them.
 */
#include "display/view_render.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "display/post_image.h"
#include "host/recording_host.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// An image whose cell (c, r) holds 1000 r + c.
struct IndexImage {
    TempDir dir;
    fs::path header, data;
    int cols, rows;
    IndexImage(int c, int r) : cols(c), rows(r) {
        // Only the header path goes to writeImageFile; the tests rely on the floats landing beside
        // it under the same stem, as .kuv.
        header = dir / "idx.dep";
        data = dir / "idx.kuv";
        std::vector<float> v(static_cast<std::size_t>(c) * r);
        // Rows are stored one after another. The value identifies its cell only below 1000
        // columns: in a wider image (1000, 0) and (0, 1) both hold 1000.
        for (int j = 0; j < r; ++j)
            for (int i = 0; i < c; ++i) v[static_cast<std::size_t>(j) * c + i] = 1000.0f * j + i;
        test::writeImageFile(header, c, r, v);
    }
};

// Entry k is k in all three channels, so a drawn byte shows directly which index was chosen,
// whatever the channel order.
PaletteColours grey() {
    PaletteColours p;
    for (int k = 0; k < 256; ++k)
        p.rgb.push_back({static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k),
                         static_cast<std::uint8_t>(k)});
    return p;
}

// Asks for the whole image with one sample per cell; a test that samples overrides the start, step
// and sampled sizes afterwards.
RenderInput inputFor(const IndexImage& img, const PaletteColours& pal) {
    RenderInput in;
    in.dataPath = img.data;
    in.cols = img.cols;
    in.rows = img.rows;
    in.sampledCols = img.cols;
    in.sampledRows = img.rows;
    in.min = 0;
    // For 40 × 30 cells the largest value is 29,039, just under this limit of 30,000.
    in.max = 1000.0f * img.rows;
    in.palette = &pal;
    in.n = 255;
    return in;
}

TEST(ViewRender, SampledViewHoldsEveryStepthCell) {
    IndexImage img(1011, 30);
    PaletteColours pal = grey();
    RenderInput in = inputFor(img, pal);
    in.startCol = 3;
    in.startRow = 2;
    in.step = 5;
    // The view has 1001 columns and 25 rows; 1001 / 5 = 200 drops the last, incomplete step.
    in.sampledCols = 1001 / 5;
    in.sampledRows = 25 / 5;
    ViewRenderer r;
    Dib dib;
    ASSERT_EQ(r.render(in, dib), RenderStatus::Ok);
    const Grid<float>& g = r.viewGrid();
    EXPECT_EQ(g.colLo(), 3);
    EXPECT_EQ(g.rowLo(), 2);
    EXPECT_EQ(g.width(), 200);
    EXPECT_EQ(g.height(), 5);
    EXPECT_EQ(g(3, 2), 2000.0f + 3);
    // The grid counts samples from the start cell, not source cells: sample 199 is column 3 + 199
    // * 5 = 998 and sample 4 is row 2 + 4 * 5 = 22, so the value is 22,998.
    EXPECT_EQ(g(3 + 199, 2 + 4), 1000.0f * (2 + 20) + 3 + 995);
    EXPECT_EQ(dib.width, 200);
    EXPECT_EQ(dib.height, 5);
}

TEST(ViewRender, APaletteChangeReadsNothingNewButAChangedFileIsReadAgain) {
    IndexImage img(40, 30);
    PaletteColours pal = grey();
    RenderInput in = inputFor(img, pal);
    ViewRenderer r;
    Dib dib;
    ASSERT_EQ(r.render(in, dib), RenderStatus::Ok);
    // bytesRead is a running total, so an unchanged value proves that a render did no reading:
    // 4,800 here, and 9,600 after the second read below.
    const auto first = r.bytesRead();
    EXPECT_EQ(first, 40u * 30u * 4u);
    PaletteColours other = grey();
    for (auto& c : other.rgb) c = {c[2], 0, c[0]};
    in.palette = &other;
    in.mapping = ColourMapping::Equalised;
    ASSERT_EQ(r.render(in, dib), RenderStatus::Ok);
    EXPECT_EQ(r.bytesRead(), first);
    // The same file rewritten (a tool replaced it): read again.
    std::vector<float> v(40 * 30, 5.0f);
    // The new file has the same path and the same length, so neither gives the change away.
    fs::remove(img.data);
    test::writeImageFile(img.header, 40, 30, v);
    ASSERT_EQ(r.render(in, dib), RenderStatus::Ok);
    EXPECT_EQ(r.bytesRead(), 2 * first);
    EXPECT_EQ(r.viewGrid()(0, 0), 5.0f);
}

TEST(ViewRender, AShortDataFileIsRefused) {
    IndexImage img(10, 10);
    // One byte short: the last float is incomplete, and that alone must fail the render.
    fs::resize_file(img.data, 10 * 10 * 4 - 1);
    PaletteColours pal = grey();
    ViewRenderer r;
    Dib dib;
    EXPECT_EQ(r.render(inputFor(img, pal), dib), RenderStatus::DataReadFailed);
}

TEST(ViewRender, AMissingCacheIsBuiltOnceThenRead) {
    IndexImage img(8, 6);
    PaletteColours pal = grey();
    RenderInput in = inputFor(img, pal);
    in.mapping = ColourMapping::ScaledShaded;
    in.shadeCachePath = img.dir / "idx.kuv_HS";
    int builds = 0;
    ViewRenderer r;
    Dib dib;
    auto build = [&] {
        ++builds;
        // The cache holds one byte per cell, 48 in all, each with the value 50.
        test::writeTextFile(in.shadeCachePath, std::string(8 * 6, char(50)));
        return ShadeBuild::Built;
    };
    ASSERT_EQ(r.render(in, dib, build), RenderStatus::Ok);
    EXPECT_EQ(builds, 1);
    // Cell (7, 0) = 7 -> index 0; shade 50 halves every byte.
    ScaledMapping sm(in.min, in.max, 255, 254);
    // The cell looked at is column 7 of row 5, value 5007, within the limits 0 to 6000.
    int k = sm.index(1000.0f * 5 + 7);
    // Three bytes per pixel put column 7 at byte 21 of its line.
    EXPECT_EQ(dib.line(5)[3 * 7], blendByte(static_cast<std::uint8_t>(k), 50));
    ASSERT_EQ(r.render(in, dib, build), RenderStatus::Ok);
    EXPECT_EQ(builds, 1);
}

TEST(ViewRender, AShortCacheFailsAndARefusedBuildDrawsUnshaded) {
    IndexImage img(8, 6);
    PaletteColours pal = grey();
    RenderInput in = inputFor(img, pal);
    in.mapping = ColourMapping::ScaledShaded;
    in.shadeCachePath = img.dir / "idx.kuv_HS";
    test::writeTextFile(in.shadeCachePath, std::string(8 * 6 - 1, char(50)));
    ViewRenderer r;
    Dib dib;
    // This builder reports success but writes nothing, so the 47-byte file still falls short of
    // the 48 cells.
    EXPECT_EQ(r.render(in, dib, [] { return ShadeBuild::Built; }), RenderStatus::ShadeReadFailed);
    // A refusal is no error: the status is Ok, and the caller learns of the missing shading from
    // shadingDropped.
    ASSERT_EQ(r.render(in, dib, [] { return ShadeBuild::Refused; }), RenderStatus::Ok);
    EXPECT_TRUE(r.shadingDropped());
}

// Writes the 2 × 2 image 1 2 / 3 4 as s.dep in `dir`; the input posts it
// whole between 1 and 4 with `pal` (entries 0..n).
PostImageInput smallSquare(const TempDir& dir, const PaletteColours& pal, int n) {
    test::writeImageFile(dir / "s.dep", 2, 2, {1, 2, 3, 4});
    PostImageInput in;
    in.dataPath = dir / "s.kuv";
    in.cols = 2;
    in.rows = 2;
    in.min = 1;
    in.max = 4;
    in.palette = &pal;
    in.n = n;
    return in;
}

TEST(PostImage, WholeImageAtOnePixelPerCell) {
    TempDir dir;
    PaletteColours pal;
    // All twelve numbers differ, so a wrong entry or swapped channels would show.
    pal.rgb = {{10, 11, 12}, {20, 21, 22}, {30, 31, 32}, {40, 41, 42}};
    PostImageInput in = smallSquare(dir, pal, 3);
    std::vector<std::uint8_t> bytes(postImageStride(2) * 2, 0);
    ASSERT_TRUE(postImage(in, bytes.data(), postImageStride(2)));
    // First three bytes: value 3 (index 2) as blue, green, red.
    EXPECT_EQ(bytes[0], 32);
    EXPECT_EQ(bytes[1], 31);
    EXPECT_EQ(bytes[2], 30);
    EXPECT_EQ(bytes[5], 40);  // value 4 takes entry n
    // Lines run bottom-up and are padded from 6 to 8 bytes: offset 8 starts the row 1 2, and its
    // red byte comes from entry 0.
    EXPECT_EQ(bytes[8 + 2], 10);
}

TEST(PostImage, EqualisationCountsEveryCellAndPaddingStaysZero) {
    TempDir dir;
    // Classes 0,0,0,0,1,1,2,3 with min 0, max 4, n = 4 (scaled index = v).
    test::writeImageFile(dir / "e.dep", 8, 1, {0, 0, 0, 0, 1, 1, 2, 3});
    PaletteColours pal;
    // Only red carries the entry number, which is why byte 3c + 2 is compared below.
    for (int k = 0; k <= 4; ++k) pal.rgb.push_back({static_cast<std::uint8_t>(k), 0, 0});
    PostImageInput in;
    in.dataPath = dir / "e.kuv";
    in.cols = 8;
    in.rows = 1;
    in.mapping = ColourMapping::Equalised;
    in.min = 0;
    in.max = 4;
    in.palette = &pal;
    in.n = 4;
    std::vector<std::uint8_t> bytes(postImageStride(8), 0);
    ASSERT_TRUE(postImage(in, bytes.data(), postImageStride(8)));
    // Equal cells share an entry; the single cells 2 and 3 both end in the top entry, 4.
    int expected[] = {1, 1, 1, 1, 3, 3, 4, 4};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(bytes[3 * c + 2], expected[c]) << c;

    test::writeImageFile(dir / "f.dep", 5, 1, {0, 1, 2, 3, 4});
    in.dataPath = dir / "f.kuv";
    in.cols = 5;
    EXPECT_EQ(postImageStride(5), 16u);
    // Five pixels take 15 bytes, so byte 15 is the one padding byte.
    std::vector<std::uint8_t> five(16, 0);
    ASSERT_TRUE(postImage(in, five.data(), 16));
    EXPECT_EQ(five[15], 0);
}

TEST(PostImage, ReadFailuresAreReportedAndUnshadedMappingsNeedNoCache) {
    TempDir dir;
    RecordingHost rec;
    ScopedHost scope(rec);
    PaletteColours pal = grey();
    PostImageInput in = smallSquare(dir, pal, 255);
    in.shadeCachePath = dir / "none.kuv_HS";
    std::vector<std::uint8_t> bytes(postImageStride(2) * 2, 0);
    in.mapping = outputMapping(true, false, false, false);  // unscaled: never shaded
    EXPECT_TRUE(postImage(in, bytes.data(), postImageStride(2)));
    // The cache path names no file, yet nothing is reported, because this mapping does not look
    // for it.
    EXPECT_TRUE(rec.messages.empty());
    in.mapping = ColourMapping::ScaledShaded;
    EXPECT_FALSE(postImage(in, bytes.data(), postImageStride(2)));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, "File not read properly.");
    // Four floats need 16 bytes. The mapping is unshaded again, so this failure can only come from
    // the data file.
    fs::resize_file(dir / "s.kuv", 15);
    in.mapping = ColourMapping::Scaled;
    EXPECT_FALSE(postImage(in, bytes.data(), postImageStride(2)));
    EXPECT_EQ(rec.messages.size(), 2u);
}

}  // namespace
}  // namespace kuv
