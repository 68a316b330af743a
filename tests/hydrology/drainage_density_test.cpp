// Drainage density: the per-basin sums, the report and the run procedure's
// refusals with the recording host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "hydrology/run_drainage_density.h"
#include "raster/message_texts.h"

namespace kuv::test {
namespace {

using Lines = std::vector<std::string>;

// Runs the whole tool on small images and returns the report rows for comparison. A cell size of
// 1000 m makes a side step 1 km and a cell 1 km^2, so the expected figures can be worked out by
// hand: density is stream length over basin area, the second figure is its inverse and the third
// is half of that.
class DrainageDensity : public ::testing::Test, public AnalysisFixture {
  protected:
    // The report rows after the separator; the images at cell size 1000.
    Lines rows(const Rows& streams, const Rows& dem, const Rows* watershed,
               const std::string& background = "", const std::string& streamValue = "1") {
        image("streams", streams, 1000.0);
        image("dem", dem, 1000.0);
        DrainageDensityOptions o;
        o.txtDEM = "streams";
        o.txtSV = streamValue;
        o.txtDEM2 = "dem";
        // A null watershed means the whole image is treated as one basin, and the mask name stays
        // empty.
        o.optWatershed = watershed != nullptr;
        o.txtStreamValue = background;
        if (watershed) {
            image("ws", *watershed, 1000.0);
            o.txtMask = "ws";
        }
        // A test calls this helper several times, so earlier reports must go before exactly one is
        // expected.
        rec.clear();
        EXPECT_TRUE(runDrainageDensity(o));
        EXPECT_EQ(rec.reports.size(), 1u);
        // The fatal ASSERT macros need a function returning void, so the helper records the
        // failure and returns early instead of indexing an empty list.
        if (rec.reports.empty()) return {};
        EXPECT_EQ(rec.reports[0].title, "streams.dep");
        Lines lines;
        const std::string& text = rec.reports[0].text;
        // Each line must end in a carriage return and line feed. Text after the last pair would be
        // dropped, so a final row without it would be missing from the result.
        for (std::size_t p = 0, q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
            lines.push_back(text.substr(p, q - p));
        EXPECT_GE(lines.size(), 6u);
        // The six heading lines are sliced off below, which would run past the end of a shorter
        // list.
        if (lines.size() < 6) return {};
        EXPECT_EQ(
            Lines(lines.begin(), lines.begin() + 6),
            (Lines{"Drainage Density", "", "Basin\tDrainage Density\tConstant of\t\tLength of",
                   "\t\t\tChannel Maintenance\tOverland Flow", "\t(km/km^2)\t(km)\t\t\t(km)",
                   std::string(90, '-')}));
        return Lines(lines.begin() + 6, lines.end());
    }
};

TEST_F(DrainageDensity, WholeImageAndBasins) {
    // Two stream cells with a side step each give 2 km over 3 km^2, a density of 0.667. Its
    // inverse is 1.500 and half of that 0.750.
    EXPECT_EQ(rows({{1, 1, 0}}, {{3, 2, 1}}, nullptr), (Lines{"1\t0.667\t\t1.500\t\t\t0.750"}))
        << "whole image, blank background: one basin 1";
    const Rows zeroBasin = {{0, 0, 4}};
    // Basin 0 has two cells and 2 km of stream, so its density is 1.000. Basin 4 holds no stream
    // cell and gets no row.
    EXPECT_EQ(rows({{1, 1, 0}}, {{3, 2, 1}}, &zeroBasin), (Lines{"0\t1.000\t\t1.000\t\t\t0.500"}))
        << "basin 0 with a blank background; the step into basin 4 counts in 0";
    const Rows oneCell = {{0, 5, 0}};
    EXPECT_EQ(rows({{0, 1, 1}}, {{3, 2, 1}}, &oneCell, "0"),
              (Lines{"5\t1.000\t\t1.000\t\t\t0.500"}))
        << "a side step; the stream cell on the background adds nothing";
    // The middle cell is the lowest and has no receiver, yet it adds 1.414 km to its 1 km^2 basin.
    EXPECT_EQ(rows({{0, 1, 0}}, {{3, 1, 3}}, &oneCell, "0"),
              (Lines{"5\t1.414\t\t0.707\t\t\t0.354"}))
        << "code 0 counts as a diagonal step";
    const Rows corner = {{0, 5}, {0, 0}};
    // The stream cell at 3 falls to the 1 on its south-west, the only lower neighbour, so the step
    // is 1.414 km.
    EXPECT_EQ(rows({{0, 1}, {0, 0}}, {{5, 3}, {1, 4}}, &corner, "0"),
              (Lines{"5\t1.414\t\t0.707\t\t\t0.354"}))
        << "a diagonal step";
    const Rows threeSeven = {{3, 7, 3}};
    // Basin 3 lies in two separate pieces but gives a single row, and the unused values between 3
    // and 7 give none.
    EXPECT_EQ(rows({{1, 1, 1}}, {{3, 2, 1}}, &threeSeven).size(), 2u) << "values 3 and 7";
    // The typed 0.1 is compared in double precision, where the stored float is about 0.1000000015.
    // The run still succeeds and writes a report with headings only.
    EXPECT_TRUE(rows({{0.1f, 0.1f, 0}}, {{3, 2, 1}}, nullptr, "", "0.1").empty())
        << "0.1 widened from single precision matches nothing";
}

TEST_F(DrainageDensity, Refusals) {
    image("streams", {{1, 0}});
    image("dem", {{2, 1}});
    image("ws", {{1, 1}});
    image("wide", {{1, 1, 1}});
    struct Case {
        DrainageDensityOptions options;
        std::string message;
        std::string title;
        bool accepted;
    };
    const auto opts = [](const char* s, const char* sv, const char* dem, bool ws, const char* mask,
                         const char* bg) {
        DrainageDensityOptions o;
        o.txtDEM = s;
        o.txtSV = sv;
        o.txtDEM2 = dem;
        o.optWatershed = ws;
        o.txtMask = mask;
        o.txtStreamValue = bg;
        return o;
    };
    // The last case differs from the rest: the whole image is basin 1, so a background of 1
    // removes the only basin. That is found only after the input has been accepted.
    const std::vector<Case> cases = {
        {opts("", "1", "dem", true, "ws", ""), "It is necessary to enter a stream image name.",
         kTitleErrorLowerHas, false},
        {opts("streams", "1", "dem", true, " ", ""),
         "It is necessary to enter a watershed image name.", kTitleErrorLowerHas, false},
        {opts("streams", "1", "", true, "ws", ""), "It is necessary to enter a DEM name.",
         kTitleErrorLowerHas, false},
        {opts("streams", "1", "nodir/dem", true, "ws", ""), kDemMissing, kTitleError, false},
        {opts("nostreams", "1", "dem", true, "ws", ""), "Stream image does not exist.", kTitleError,
         false},
        {opts("streams", "1", "dem", true, "nows", ""), "Watershed file does not exist.",
         kTitleError, false},
        {opts("streams", "", "dem", true, "ws", ""), "Invalid value", kTitleError, false},
        {opts("streams", "abc", "dem", true, "ws", ""), "Invalid value", kTitleError, false},
        {opts("streams", "1x", "dem", true, "ws", ""), "Invalid value", kTitleError, false},
        {opts("streams", "1", "dem", true, "ws", "-"), "Invalid value", kTitleError, false},
        // A stream value no single cell can hold.
        {opts("streams", "nan", "dem", true, "ws", ""), "Invalid value", kTitleError, false},
        {opts("streams", "inf", "dem", true, "ws", ""), "Invalid value", kTitleError, false},
        {opts("streams", "1e39", "dem", true, "ws", ""), "Invalid value", kTitleError, false},
        {opts("streams", "1", "dem", true, "ws", "NaN"), "Invalid value", kTitleError, false},
        {opts("streams", "1", "wide", true, "ws", ""), kDimensionsDiffer, kTitleError, false},
        {opts("streams", "1", "dem", true, "wide", ""), kDimensionsDiffer, kTitleError, false},
        {opts("streams", "1", "dem", false, "", "1"), kNoBasin, kTitleError, true},
    };
    for (const Case& c : cases) {
        rec.clear();
        DrainageDensityOptions o = c.options;
        bool accepted = false;
        EXPECT_FALSE(runDrainageDensity(o, [&] { accepted = true; })) << c.message;
        // The callback marks the point where the input is accepted, so it must not have run for
        // refusals of names, values or dimensions.
        EXPECT_EQ(accepted, c.accepted) << c.message;
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{c.message});
        // The check above does not stop the test, so the list may still be empty here.
        if (!rec.messages.empty()) {
            EXPECT_EQ(rec.messages[0].title, c.title);
        }
        EXPECT_TRUE(rec.reports.empty());
        EXPECT_FALSE(rec.statusVisible());
    }
}

TEST_F(DrainageDensity, AShortImageIsNotRead) {
    image("streams", {{1, 0}});
    image("dem", {{2, 1}});
    // Only one of the two values is left while the header is untouched, so the DEM still exists
    // with matching dimensions and the failure comes from reading its data.
    std::filesystem::resize_file(wd / "dem.kuv", 4);
    DrainageDensityOptions o;
    o.txtDEM = "streams";
    o.txtSV = "1";
    o.txtDEM2 = "dem";
    o.optWatershed = false;
    EXPECT_FALSE(runDrainageDensity(o));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{kFileNotRead});
    EXPECT_TRUE(rec.reports.empty());
}

}  // namespace
}  // namespace kuv::test
