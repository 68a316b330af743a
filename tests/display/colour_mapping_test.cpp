/*
 * Checks how cell values become pixel colours. A value is first turned into a palette index or
 * unpacked into bytes, the index may pass through an equalisation table, the colour may be
 * darkened by a hillshade percentage, and colourBlock writes the result into a bottom-up bitmap.
 * Two rules run through the expected numbers: halves round to the even neighbour, and a scaled
 * mapping stops at entry n - 1 on screen but reaches entry n for output. The palettes hold n + 1
 * colours, numbered from 0 to n.
 */
#include "display/colour_mapping.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Builds n + 1 entries whose red is k and blue 255 - k, so the channels of an entry differ and a
// wrong index or swapped channel shows. Entry 2 is (2, 4, 253).
PaletteColours ramp(int n) {
    PaletteColours p;
    for (int k = 0; k <= n; ++k)
        p.rgb.push_back({static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(2 * k % 256),
                         static_cast<std::uint8_t>(255 - k)});
    return p;
}

TEST(ScaledMapping, HalvesGoToEvenAndTheTopEntryIsNotUsedOnScreen) {
    struct Case {
        float v;
        int screen;
        int output;
    } cases[] = {{127.5f, 128, 128}, {126.5f, 126, 126}, {255.0f, 254, 255},
                 {-5.0f, 0, 0},      {0.0f, 0, 0},       {300.0f, 254, 255}};
    // The two mappings share range and n and differ in the last argument, the highest index they
    // may return. Hence 255 gives 254 on one and 255 on the other, and 300 is held to the same
    // limits.
    ScaledMapping screen(0.0f, 255.0f, 255, 254), output(0.0f, 255.0f, 255, 255);
    for (const Case& c : cases) {
        EXPECT_EQ(screen.index(c.v), c.screen) << c.v;
        EXPECT_EQ(output.index(c.v), c.output) << c.v;
    }
}

TEST(ScaledMapping, ValuesThatAreNotNumbersTakeTheFirstColour) {
    // NaN fails every comparison, so clamping alone does not settle it; index 0 is the required
    // result. The infinities clamp like other values out of range, here to 0 and to 3.
    ScaledMapping m(0.0f, 10.0f, 4, 3);
    EXPECT_EQ(m.index(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(m.index(std::numeric_limits<float>::infinity()), 3);
    EXPECT_EQ(m.index(-std::numeric_limits<float>::infinity()), 0);
}

// The value is held to 10..20 and the minimum subtracted; only a result above n = 4 is then
// reduced modulo 4. So 14 gives 4 and stays, 18 gives 8 and wraps to 0, and 25 is first cut to 20,
// gives 10 and ends at 2.
TEST(UnscaledMapping, WrapsAbovePaletteAndClampsToRange) {
    struct Case {
        float v;
        int k;
    } cases[] = {{12, 2}, {9, 0}, {25, 2}, {14, 4}, {18, 0}, {10, 0}, {20, 2}, {13.5f, 4}};
    for (const Case& c : cases) EXPECT_EQ(unscaledIndex(c.v, 10.0f, 20.0f, 4), c.k) << c.v;
}

TEST(PackedColour, ChannelsComeFromTheBytesOfTheValue) {
    struct Case {
        float v;
        std::uint8_t r, g, b;
    } cases[] = {{255, 255, 0, 0},
                 {65280, 0, 255, 0},
                 {16711680, 0, 0, 255},
                 {65536.0f * 255, 0, 0, 255},
                 {1 + 256 * 2 + 65536 * 3, 1, 2, 3},
                 {254.5f, 254, 0, 0},
                 {3e10f, 0, 0, 0}};
    for (const Case& c : cases) {
        // The channels start at 9, a value no case expects, so a channel left unwritten fails.
        std::uint8_t r = 9, g = 9, b = 9;
        packedColour(c.v, r, g, b);
        EXPECT_EQ(r, c.r) << c.v;
        EXPECT_EQ(g, c.g) << c.v;
        EXPECT_EQ(b, c.b) << c.v;
    }
}

TEST(Equalisation, EvenClassesSpreadOverThePalette) {
    // The expected entries agree with the running share of cells times n, less one at the first
    // class that is not empty: 1, 2, 3, 4 becomes 0, 2, 3, 4.
    std::vector<int> t = equalisationTable({25, 25, 25, 25}, 100, 4);
    EXPECT_EQ(t, (std::vector<int>{0, 2, 3, 4}));
}

TEST(Equalisation, OneFullClassTakesNMinusOneAndLaterClassesN) {
    std::vector<int> t = equalisationTable({0, 0, 100, 0}, 100, 4);
    EXPECT_EQ(t, (std::vector<int>{0, 0, 3, 4}));
}

TEST(Equalisation, UnevenClassesOfTheWholeImageExample) {
    // Classes 0,0,0,0,1,1,2,3 over 8 cells.
    std::vector<int> t = equalisationTable({4, 2, 1, 1}, 8, 4);
    EXPECT_EQ(t, (std::vector<int>{1, 3, 4, 4}));
}

TEST(HillshadeBlend, ShadeScalesTheColourWithHalvesToEven) {
    // The second argument is a percentage: 255 at 50 is 127.5 and rounds to 128, while 3 at 50 is
    // 1.5 and rounds to 2.
    EXPECT_EQ(blendByte(200, 100), 200);
    EXPECT_EQ(blendByte(200, 0), 0);
    EXPECT_EQ(blendByte(255, 50), 128);
    EXPECT_EQ(blendByte(3, 50), 2);
    EXPECT_EQ(blendByte(255, 255), 255);  // a foreign cache cannot overflow a byte
}

// Packed colour wins over the other switches. Equalisation counts only when scaling is on, and
// shading of an unscaled image appears on screen but not in output, the one row where the two
// columns differ.
TEST(MappingChoice, FirstMatchingLineOfTheTable) {
    using M = ColourMapping;
    struct Case {
        bool hs, eq, scaled, rgb;
        M screen, output;
    } cases[] = {
        {false, false, true, false, M::Scaled, M::Scaled},
        {true, false, true, false, M::ScaledShaded, M::ScaledShaded},
        {false, true, true, false, M::Equalised, M::Equalised},
        {true, true, true, false, M::EqualisedShaded, M::EqualisedShaded},
        {true, true, true, true, M::Packed, M::Packed},
        {false, false, false, true, M::Packed, M::Packed},
        {true, true, false, false, M::UnscaledShaded, M::Unscaled},
        {false, true, false, false, M::Unscaled, M::Unscaled},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenMapping(c.hs, c.eq, c.scaled, c.rgb), c.screen);
        EXPECT_EQ(outputMapping(c.hs, c.eq, c.scaled, c.rgb), c.output);
    }
}

TEST(ColourBlock, BottomUpRowsOfBlueGreenRedWithPadding) {
    PaletteColours pal = ramp(3);
    MappingParams p;
    p.mapping = ColourMapping::Scaled;
    p.min = 1.0f;
    p.max = 4.0f;
    p.palette = &pal;
    p.n = 3;
    p.outputClamp = true;
    // With min 1, max 4 and n = 3 the four values fall exactly on entries 0, 1, 2 and 3. Two
    // pixels take 6 bytes, padded to a row of 8, so the north row starts at byte 8.
    const float values[] = {1, 2, 3, 4};  // north row 1, 2; south row 3, 4
    Dib dib;
    dib.allocate(2, 2);
    EXPECT_EQ(dib.rowBytes, 8);
    colourBlock(values, nullptr, 2, 2, p, dib);
    // The first bytes in memory are the south-west cell (value 3, index 2).
    EXPECT_EQ(dib.bits[0], pal.blue(2));
    EXPECT_EQ(dib.bits[1], pal.green(2));
    EXPECT_EQ(dib.bits[2], pal.red(2));
    EXPECT_EQ(dib.bits[3 + 2], pal.red(3));  // value 4 takes entry n for output
    EXPECT_EQ(dib.bits[6], 0);               // padding
    EXPECT_EQ(dib.bits[8 + 2], pal.red(0));  // north-west: value 1
    p.outputClamp = false;
    colourBlock(values, nullptr, 2, 2, p, dib);
    EXPECT_EQ(dib.bits[3 + 2], pal.red(2));  // on screen entry n - 1
}

TEST(ColourBlock, ShadedMappingDarkensEachPixelByItsOwnShade) {
    PaletteColours pal;
    pal.rgb = {{200, 100, 50}, {255, 255, 255}};
    MappingParams p;
    p.mapping = ColourMapping::UnscaledShaded;
    p.min = 0;
    p.max = 1;
    p.palette = &pal;
    p.n = 1;
    // The first cell takes entry 1, white, at 50 per cent; the second takes entry 0 at full
    // strength. Swapped shades would change both pixels.
    const float values[] = {1, 0};
    const std::uint8_t shades[] = {50, 100};
    Dib dib;
    dib.allocate(2, 1);
    colourBlock(values, shades, 2, 1, p, dib);
    EXPECT_EQ(dib.bits[0], 128);  // blue 255 × 0.5
    EXPECT_EQ(dib.bits[3], 50);   // second pixel unchanged
    EXPECT_EQ(dib.bits[5], 200);
}

TEST(Dib, RowBytesPadToFour) {
    // Three bytes a pixel, rounded up to a multiple of four: 15 becomes 16 and 3 becomes 4, while
    // 12 already fits.
    EXPECT_EQ(dibRowBytes(5), 16);
    EXPECT_EQ(dibRowBytes(1), 4);
    EXPECT_EQ(dibRowBytes(4), 12);
}

}  // namespace
}  // namespace kuv
