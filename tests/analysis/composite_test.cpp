// RGB colour composite: packing, the stretches, the saturation cut-offs and
// the run procedure.

#include <cmath>
#include <limits>
#include <numeric>

#include <gtest/gtest.h>

#include "analysis/rgb_composite.h"
#include "analysis/run_composite.h"
#include "raster/message_texts.h"
#include "raster/split_rgb.h"
#include "transforms_fixture.h"

namespace kuv {
namespace {

// Values are given row by row, the column running fastest, and land in cells 1..cols by 1..rows.
// The border is built with 999999, far above the test values, so a method that took border cells
// for data would give visibly wrong results. v must hold at least cols * rows values; nothing
// checks it.
BorderedGrid bandOf(int cols, int rows, const std::vector<float>& v) {
    BorderedGrid g = BorderedGrid::withRing(cols, rows, 999999.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            g(c, r) = v[static_cast<std::size_t>((r - 1) * cols + c - 1)];
    return g;
}

TEST(CompositePacking, ComponentsAndPackedValues) {
    // Red is the low byte, green is multiplied by 256 and blue by 65536, so full green is 255 *
    // 256 = 65280 and full blue is 255 * 65536 = 16711680.
    EXPECT_EQ(rgb(255, 0, 0), 255);
    EXPECT_EQ(rgb(0, 255, 0), 65280);
    EXPECT_EQ(rgb(0, 0, 255), 16711680);
    EXPECT_EQ(rgb(255, 255, 255), 16777215);
    // Components outside 0..255 are held to the nearer end before packing, otherwise they would
    // spill into the next colour: 300 and 1000 count as 255, -4 as 0.
    EXPECT_EQ(rgb(300, -4, 1000), 255 + 65536 * 255);
    // Halves round to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and 127.5 gives 128. The
    // limits hold after rounding too: 255.5 gives 255, not 256. NaN has no colour and becomes 0.
    const struct {
        float v;
        int want;
    } components[] = {{2.5f, 2},     {3.5f, 4},    {300, 255},
                      {-3, 0},       {-0.4f, 0},   {std::numeric_limits<float>::quiet_NaN(), 0},
                      {255.5f, 255}, {127.5f, 128}};
    for (const auto& c : components) EXPECT_EQ(colourComponent(c.v), c.want) << c.v;
    BorderedGrid red = bandOf(2, 1, {255, 2.5f}), green = bandOf(2, 1, {0, 3.5f}),
                 blue = bandOf(2, 1, {0, 300});
    // The red band is input and output at once: its cells are replaced by the packed values, so
    // its own values are gone after the call.
    packComposite(red, green, blue);
    EXPECT_EQ(red(1, 1), 255.0f);
    // 2.5 rounds to 2, 3.5 to 4, and 300 is held to 255: 2 + 1024 + 16711680 = 16712706. That is
    // below 2^24, so a float holds it exactly and an exact comparison is in order.
    EXPECT_EQ(red(2, 1), static_cast<float>(2 + 256 * 4 + 65536 * 255));
    // The border was built with 999999 and reads 0 after packing.
    EXPECT_EQ(red(0, 0), 0.0f);
}

TEST(CompositeStretches, LinearAndSaturation) {
    BorderedGrid b = bandOf(3, 1, {15, 25, 10});
    // With limits 10 and 20, 15 gives (15 - 10) / 10 * 255 = 127.5 and 25 gives 1.5 * 255 = 382.5.
    // Keeping the result within 0..255 is left to the packing.
    linearStretch(b, 10, 20);
    EXPECT_EQ(b(1, 1), 127.5f);
    EXPECT_EQ(b(2, 1), 382.5f);  // not clipped
    EXPECT_EQ(b(3, 1), 0.0f);
    BorderedGrid flat = bandOf(2, 1, {4, 7});
    // Equal limits leave a range of zero to divide by, so the band must come through unchanged.
    linearStretch(flat, 4, 4);
    EXPECT_EQ(flat(2, 1), 7.0f);

    std::vector<float> hundred(100);
    std::iota(hundred.begin(), hundred.end(), 0.0f);
    BorderedGrid s = bandOf(10, 10, hundred);
    // Each value 0..99 occurs once, so one cell is one percent. The value 0 alone reaches 1
    // percent, and 99 percent is reached at 98, the 99th cell.
    const SaturationCutoffs cut = saturationCutoffs(s, 0, 99, 1, 99, false);
    EXPECT_TRUE(cut.lowFound && cut.highFound);
    EXPECT_EQ(cut.low, 0.0);
    EXPECT_EQ(cut.high, 98.0);
    saturationStretch(s, cut);
    // 49 lies halfway between the cut-offs 0 and 98, hence 255 / 2.
    EXPECT_EQ(s(10, 5), 127.5f);   // 49
    EXPECT_EQ(s(10, 10), 255.0f);  // 99 clipped to 98
    EXPECT_EQ(s(1, 1), 0.0f);

    // Zeros left out when the header minimum is exactly 0: the cells that
    // round to 0 are not counted, but N counts them.
    std::vector<float> zeros(100, 0.0f);
    // The first 50 cells stay 0 and the rest hold 1..50 once each, so zeros are exactly half of
    // the image.
    for (int i = 50; i < 100; ++i) zeros[static_cast<std::size_t>(i)] = static_cast<float>(i - 49);
    BorderedGrid z = bandOf(10, 10, zeros);
    const SaturationCutoffs withZeros = saturationCutoffs(z, 0, 50, 1, 99, false);
    EXPECT_EQ(withZeros.low, 0.0);
    // The percentages are still taken of all 100 cells. The value 1 makes 1 percent, but the cells
    // from 1 to 50 add up to 50 percent at most, so the high cut-off falls back to the header
    // maximum.
    const SaturationCutoffs noZeros = saturationCutoffs(z, 0, 50, 1, 99, true);
    EXPECT_EQ(noZeros.low, 1.0);
    EXPECT_FALSE(noZeros.highFound);  // 99 % is never reached: half the cells are out
    EXPECT_EQ(noZeros.high, 50.0);
    // A header minimum other than exactly 0: the check box changes nothing.
    const SaturationCutoffs half = saturationCutoffs(z, 0.5f, 50, 1, 99, true);
    const SaturationCutoffs halfKept = saturationCutoffs(z, 0.5f, 50, 1, 99, false);
    EXPECT_EQ(half.low, halfKept.low);
    EXPECT_EQ(half.high, halfKept.high);

    // One value holding most cells: the high cut-off comes at the next
    // counter value at the earliest.
    std::vector<float> most(100, 5.0f);
    most[99] = 9;
    BorderedGrid m = bandOf(10, 10, most);
    const SaturationCutoffs one = saturationCutoffs(m, 5, 9, 1, 99, false);
    // At 5 the count already stands at 99 of 100 cells, enough for both percentages. The high
    // cut-off is still 6, a value no cell has, which keeps the two apart and the stretch's divisor
    // above zero.
    EXPECT_EQ(one.low, 5.0);
    EXPECT_EQ(one.high, 6.0);
    // Equal cut-offs leave a band as read.
    BorderedGrid same = bandOf(2, 1, {3, 8});
    saturationStretch(same, {4, 4, true, true});
    EXPECT_EQ(same(2, 1), 8.0f);
    // One bin for each whole number, both ends included: 16777215 - 0 + 1. An infinite range has
    // no such count, and the result then tests false.
    EXPECT_EQ(saturationBinCount(0, 16777215), 16777216.0);
    EXPECT_FALSE(saturationBinCount(0, std::numeric_limits<float>::infinity()));
}

class CompositeRun : public test::TransformFiles {
  protected:
    CompositeRun() {
        // Red and green differ in north and south (50 and 49 against 70 and 69), so a test can
        // tell from the output header which band's position was copied.
        image("r", 2, 1, {255, 0}, 0, 255, 50, 49, 2, 0);
        image("g", 2, 1, {0, 255}, 0, 255, 70, 69, 2, 0);
        image("b", 2, 1, {0, 255}, 0, 255);
    }
    // Without a stretch the cells are packed as read, so expected values follow straight from the
    // three bands.
    CompositeOptions plain(const std::string& out = "comp") {
        CompositeOptions o;
        o.redName = "r";
        o.greenName = "g";
        o.blueName = "b";
        o.outputName = out;
        o.stretch = CompositeStretch::None;
        return o;
    }
    // The flag is reset first, so that a run accepted earlier in the same test can't hide a
    // refusal. The options go in by reference because the run reports back through them, as with
    // missingBand.
    bool run(CompositeOptions& o) {
        accepted = false;
        return runComposite(o, [this] { accepted = true; });
    }
    bool accepted = false;
};

TEST_F(CompositeRun, PacksWithTheRedHeaderAndQuotesTheOutputAsTyped) {
    CompositeOptions o = plain();
    ASSERT_TRUE(run(o));
    EXPECT_TRUE(accepted);
    // The first cell is red alone, 255. The second is green and blue: 65280 + 16711680 = 16776960.
    EXPECT_EQ(cells("comp"), (std::vector<float>{255, 16776960}));
    // The minimum and maximum are those of the packed cells, while the position lines come from
    // the red band.
    EXPECT_EQ(header("comp"),
              "min:     255\r\nmax:     1.677696E+07\r\nnorth:\t50\r\nsouth:\t49\r\neast:\t2\r\n"
              "west:\t0\r\ncols:\t2\r\nrows:\t1\r\ndata type:\tfloat\r\n");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "comp must be displayed using the 'RGB' palette.");
    EXPECT_EQ(host.messages[0].title, "System Warning");
    EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
    EXPECT_FALSE(host.statusVisible());
    // An output that names the red band keeps the red band's header lines.
    CompositeOptions over = plain("r");
    // Here the output replaces one of the inputs, so the red cells and header lines have to be
    // taken before the file is overwritten.
    ASSERT_TRUE(run(over));
    EXPECT_EQ(cells("r"), (std::vector<float>{255, 16776960}));
    EXPECT_NE(header("r").find("north:\t50\r\n"), std::string::npos);
}

TEST_F(CompositeRun, SaturationTextThatIsNoNumberAndCutOffsNotFound) {
    std::vector<float> hundred(100);
    std::iota(hundred.begin(), hundred.end(), 1.0f);
    image("h", 10, 10, hundred, 1, 100);
    std::vector<float> zeros(100, 0.0f);
    // Sixty zeros, then 1..40 once each.
    for (int i = 60; i < 100; ++i) zeros[static_cast<std::size_t>(i)] = static_cast<float>(i - 59);
    image("z", 10, 10, zeros, 0, 40);
    CompositeOptions o = plain();
    o.redName = o.greenName = "h";
    o.blueName = "z";
    o.stretch = CompositeStretch::Saturation;
    o.saturationText = "abc";
    // This acts on blue alone: the header minimum of the other two bands is 1, not 0.
    o.ignoreZeros = true;
    ASSERT_TRUE(run(o));
    const std::vector<float> packed = cells("comp");
    // Red and green: 1 % and 99 %, cut-offs 1 and 99; 50 becomes 127.5 and
    // packs as 128, 100 is clipped to 99.
    EXPECT_EQ(static_cast<int>(packed[49]) & 255, 128);
    EXPECT_EQ(static_cast<int>(packed[99]) & 255, 255);
    // Blue: zeros left out, so 99 % is never reached: the high cut-off is
    // the header maximum 40.
    EXPECT_EQ(static_cast<int>(packed[99]) >> 16, 255);
    // Cell 79 holds 20 and the low cut-off is 1, the first value counted: (20 - 1) / (40 - 1) *
    // 255 = 124.2. A low cut-off of 0 would give 128 instead.
    EXPECT_EQ(static_cast<int>(packed[79]) >> 16, 124);
    EXPECT_EQ(static_cast<int>(packed[0]) >> 16, 0);
    // The warning names blue only, as both cut-offs of red and green were found, and it comes
    // before the palette message.
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "The saturation cut-offs of the blue band were not found; its header "
                           "range was used.",
                           "comp must be displayed using the 'RGB' palette."}));
    EXPECT_EQ(host.messages[0].title, "Warning");
}

TEST_F(CompositeRun, RefusalsComeBeforeAnythingIsReadOrWritten) {
    image("small", 1, 1, {1}, 0, 1);
    // The single cell is 1, so a refusal of this band can only rest on its header range. It
    // matches "small" in size, which lets it pass the test of dimensions.
    image("wide", 1, 1, {1}, 0, 20000000);
    // The last field is the value expected in missingBand: 2 for green, 3 for blue, and 0 when the
    // refusal isn't about a file that can't be found.
    struct Case {
        const char *red, *green, *blue, *out;
        CompositeStretch stretch;
        const char* text;
        const char* title;
        int missing;
    };
    // The two titles differ in one capital. Names left blank are reported under the second, the
    // other refusals under the first, so they must not be merged.
    const char* E = "An Error Has Occurred";
    const char* e = "An Error has Occurred";
    const Case cases[] = {
        {"r", " ", "b", "o", CompositeStretch::None, "Band image missing.", e, 0},
        {"r", "g", "b", " ", CompositeStretch::None, "Output image name not specified.", e, 0},
        {"r", "g", "nothere", "o", CompositeStretch::None, "File does not exist.", E, 3},
        {"r", "nothere", "b", "o", CompositeStretch::None, "File does not exist.", E, 2},
        {"r", "g", "small", "o", CompositeStretch::None,
         "Input images must have identical dimensions.", E, 0},
        {"wide", "small", "small", "o", CompositeStretch::Saturation,
         "The value range of the red band is too wide for a saturation stretch.", E, 0},
    };
    for (const Case& c : cases) {
        host.clear();
        CompositeOptions o = plain("o");
        o.redName = c.red;
        o.greenName = c.green;
        o.blueName = c.blue;
        o.outputName = c.out;
        o.stretch = c.stretch;
        EXPECT_FALSE(run(o)) << c.text;
        EXPECT_FALSE(accepted);
        EXPECT_EQ(texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_EQ(o.missingBand, c.missing);
        EXPECT_TRUE(host.statusEvents.empty());
        EXPECT_FALSE(exists("o.dep"));
    }
}

TEST_F(CompositeRun, ASaturationNumberOutsideZeroToFiftyIsRefusedUnderTheSaturationStretch) {
    // A number the box never means, or a percentage that leaves no cells
    // between the cut-offs; a text that is no number keeps 1 and 99.
    for (const char* text : {"nan", "inf", "-Infinity", "1e39", "-1", "50", "75"}) {
        host.clear();
        CompositeOptions o = plain("o");
        o.stretch = CompositeStretch::Saturation;
        o.saturationText = text;
        EXPECT_FALSE(run(o)) << text;
        EXPECT_FALSE(accepted) << text;
        EXPECT_EQ(texts(), std::vector<std::string>{kSaturationRange}) << text;
        EXPECT_EQ(host.messages[0].title, kTitleError);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_FALSE(exists("o.dep")) << text;
        EXPECT_FALSE(exists("o.kuv")) << text;
        // The box is hidden under the other stretches and not read.
        o.stretch = CompositeStretch::Linear;
        host.clear();
        EXPECT_TRUE(run(o)) << text;
        // Removed so that the next text's checks for an absent output don't find this run's files.
        std::filesystem::remove(dir / "o.dep");
        std::filesystem::remove(dir / "o.kuv");
    }
    // The accepted range includes 0 and stops short of 50; blanks around the number do no harm.
    for (const char* text : {"0", "49.5", " 2 "}) {
        CompositeOptions o = plain("o");
        o.stretch = CompositeStretch::Saturation;
        o.saturationText = text;
        EXPECT_TRUE(run(o)) << text;
    }
}

}  // namespace
}  // namespace kuv
