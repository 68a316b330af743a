// Rate of downslope change: the rate over grids and the run procedure.

#include "hydrology/downslope_change.h"

#include <gtest/gtest.h>

#include "flow_fixtures.h"
#include "host/recording_host.h"
#include "hydrology/run_downslope_change.h"
#include "raster/d8_pointer.h"
#include "raster/message_texts.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<float>>;

// The limits passed are the ring rows and columns, 0 and rows() + 1 or cols() + 1, so the whole
// interior lies within them.
PointerGrid pointerOf(const BorderedGrid& dem, float gridRes) {
    PointerGrid p = PointerGrid::withRing(dem.cols(), dem.rows());
    calcD8Pointer(dem, {}, p, 0, dem.rows() + 1, 0, dem.cols() + 1, gridRes);
    return p;
}

TEST(DownslopeChange, RatesAlongTheD8Direction) {
    RecordingHost h;
    ScopedHost scope{h};
    // The DEM as its own attribute: the drop per unit distance. The cell at
    // 10 drains south-east to 4 (diagonal, 1.414213 x 2 m); the east column
    // drains south; the lowest cell and the pit get 0.
    const BorderedGrid dem = test::gridFromRows({{10, 12, 9}, {11, 8, 7}, {12, 9, 4}});
    const BorderedGrid rate = downslopeChangeRate(pointerOf(dem, 2.0f), dem, 2.0f);
    // The centre holds 8. South-east falls 4 over 2.83 m, a slope of 1.41, and beats east, which
    // falls 1 over 2 m. The comparison is exact, so the diagonal factor must be 1.414213; a
    // full-precision root of 2 gives a different float.
    EXPECT_EQ(rate(2, 2), static_cast<float>((8.0f - 4.0f) / (2.0 * 1.414213)));
    EXPECT_EQ(rate(3, 1), (9.0f - 7.0f) / 2.0f);
    EXPECT_EQ(rate(3, 3), 0.0f);
    // Edge cells never drain into the ring; a flat DEM is all 0.
    const BorderedGrid flat = test::gridFromRows({{5, 5}, {5, 5}});
    EXPECT_EQ(test::rowsOf(downslopeChangeRate(pointerOf(flat, 1.0f), flat, 1.0f)),
              (Rows{{0, 0}, {0, 0}}));
    // Another attribute: the change is the attribute's, positive where it
    // falls downslope.
    const BorderedGrid line = test::gridFromRows({{3, 2, 1}});
    const BorderedGrid attr = test::gridFromRows({{1, 5, 2}});
    std::vector<int> columns;
    const BorderedGrid r = downslopeChangeRate(pointerOf(line, 1.0f), attr, 1.0f,
                                               [&](int c) { columns.push_back(c); });
    // The DEM only sets the direction, here east, and the attribute gives the change: 1 - 5 = -4,
    // then 5 - 2 = 3. The last cell has no receiver and gets 0.
    EXPECT_EQ(test::rowsOf(r), (Rows{{-4, 3, 0}}));
    // The callback runs once per column, in order and counted from 1.
    EXPECT_EQ(columns, (std::vector<int>{1, 2, 3}));
}

// A plain struct and not a test fixture, so that a test can build a fresh directory, host and
// valid set of options for each of its cases.
struct SlopeChangeFiles {
    test::TempDir dir;
    RecordingHost h;
    ScopedHost scope{h};
    DownslopeChangeOptions o;
    SlopeChangeFiles() {
        h.setWorkingDirectory(dir.path());
        test::writeImageFile(dir / "dem.dep", 3, 1, {3, 2, 1}, 10.0);
        test::writeImageFile(dir / "attr.dep", 3, 1, {1, 5, 2}, 10.0);
        o.demName = "dem";
        o.attributeName = "attr";
        o.outputName = "rate";
    }
};

TEST(DownslopeChangeRun, WritesTheRateAndReplacesAnOutput) {
    SlopeChangeFiles f;
    ASSERT_TRUE(calcDownslopeChange(f.o));
    // The images have a cell size of 10, so the attribute steps of -4 and 3 become -0.4 and 0.3.
    EXPECT_EQ(test::readDataFile(f.dir / "rate.kuv"), (std::vector<float>{-0.4f, 0.3f, 0.0f}));
    EXPECT_EQ(f.h.statusEvents.front().text, slopechangetext::kRunning);
    EXPECT_EQ(f.h.progressValues.back(), 1.0f);
    // The DEM as its own attribute, written over the earlier output.
    f.o.attributeName = " dem ";
    // The blanks around the name must be ignored for the DEM to be found. The new rates, 1 / 10
    // for each step, differ from the first run's, so leftover data would be noticed.
    ASSERT_TRUE(calcDownslopeChange(f.o));
    EXPECT_EQ(test::readDataFile(f.dir / "rate.kuv"), (std::vector<float>{0.1f, 0.1f, 0.0f}));
    EXPECT_TRUE(f.h.messages.empty());
}

TEST(DownslopeChangeRun, ChecksInOrder) {
    struct Case {
        const char* name;
        std::function<void(SlopeChangeFiles&)> change;
        const char* title;
        const char* text;
    };
    // Each case spoils one input of a valid set, so the message belongs to the check of that
    // input. The failed read cuts the data file to 4 bytes, one value of three, while the header
    // still describes the full image.
    const Case cases[] = {
        {"no output", [](auto& f) { f.o.outputName = " "; }, kTitleErrorLowerHas,
         slopechangetext::kNoDemOrOutput},
        {"no attribute", [](auto& f) { f.o.attributeName = ""; }, kTitleErrorLowerHas,
         slopechangetext::kNoAttribute},
        {"DEM missing", [](auto& f) { f.o.demName = "none"; }, kTitleError, kDemMissing},
        {"attribute missing", [](auto& f) { f.o.attributeName = "none"; }, kTitleError,
         slopechangetext::kAttributeMissing},
        {"other dimensions",
         [](auto& f) {
             // One column of three rows has as many cells as the DEM's one row of three, so
             // comparing cell counts alone would miss the difference.
             test::writeImageFile(f.dir / "attr.dep", 1, 3, {1, 1, 1});
         },
         slopechangetext::kDimensionsTitle, slopechangetext::kDimensions},
        {"DEM reaching the ring",
         [](auto& f) {
             test::writeImageFile(f.dir / "dem.dep", 3, 1, {1, 999999, 1});
         },
         kTitleError, kRingReached},
        {"failed read", [](auto& f) { fs::resize_file(f.dir / "attr.kuv", 4); }, kTitleError,
         kFileNotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlopeChangeFiles f;
        c.change(f);
        EXPECT_FALSE(calcDownslopeChange(f.o));
        // A fatal check, because the next lines index the first message.
        ASSERT_EQ(f.h.messages.size(), 1u);
        EXPECT_EQ(f.h.messages[0].title, c.title);
        EXPECT_EQ(f.h.messages[0].text, c.text);
        EXPECT_FALSE(fs::exists(f.dir / "rate.dep"));
        // A refusal may come before any status text is shown. If there was one, the last event
        // must have cleared it.
        if (!f.h.statusEvents.empty()) {
            EXPECT_EQ(f.h.statusEvents.back().kind, RecordingHost::StatusEvent::Clear);
        }
    }
}

}  // namespace
}  // namespace kuv
