#include "raster/tool_input.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "raster/image_io.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A 3 × 2 DEM of ordinary elevations with one cell set to `value`, the
// ring at 999999 as the tools read it.
BorderedGrid demWith(float value) {
    BorderedGrid dem = BorderedGrid::withRing(3, 2, 10.0f);
    dem.setRing(kRingValue);
    dem(2, 2) = value;
    return dem;
}

TEST(RefuseRingValues, RefusesTheRingValueAndEveryCellThatIsNotFinite) {
    struct Case {
        float value;
        bool ringRefused;       // refuseRingValues
        bool nonFiniteRefused;  // refuseNonFiniteValues
    };
    const Case cases[] = {
        {10.0f, false, false},
        {-3.0e38f, false, false},
        {std::nextafter(999999.0f, 0.0f), false, false},
        {999999.0f, true, false},
        {3.0e38f, true, false},
        {kInf, true, true},
        {-kInf, true, true},
        {kNaN, true, true},
        {-kNaN, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(reachesRingOrNotFinite(c.value), c.ringRefused);
        RecordingHost rec;
        ScopedHost scope(rec);
        EXPECT_EQ(refuseRingValues(demWith(c.value)), c.ringRefused);
        EXPECT_EQ(rec.messageTexts(), c.ringRefused ? std::vector<std::string>{kRingReached}
                                                    : std::vector<std::string>{});
        rec.clear();
        EXPECT_EQ(refuseNonFiniteValues(demWith(c.value)), c.nonFiniteRefused);
        EXPECT_EQ(rec.messageTexts(), c.nonFiniteRefused ? std::vector<std::string>{kNotFinite}
                                                         : std::vector<std::string>{});
        if (!rec.messages.empty()) {
            EXPECT_EQ(rec.messages[0].title, kTitleError);
            EXPECT_EQ(rec.messages[0].icon, MessageIcon::Exclamation);
        }
    }
}

TEST(RefuseRingValues, LooksAtTheDataCellsOnly) {
    // A ring of NaN (as some tools set it) is not the DEM's.
    BorderedGrid dem = BorderedGrid::withRing(2, 2, 1.0f);
    dem.setRing(kNaN);
    RecordingHost rec;
    ScopedHost scope(rec);
    EXPECT_FALSE(refuseRingValues(dem));
    EXPECT_FALSE(refuseNonFiniteValues(dem));
    EXPECT_TRUE(rec.messages.empty());
}

TEST(RefuseCellSize, RefusesASizeNotAboveZeroAndEdgesThatAreNotFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double north, south, east, west;
        float gridRes;
        bool refused;
    };
    const Case cases[] = {
        {"usable", 20, 0, 30, 0, 10.0f, false},
        {"cell size 0", 20, 0, 30, 0, 0.0f, true},
        {"negative cell size", 20, 0, 30, 0, -1.0f, true},
        {"cell size NaN", 20, 0, 30, 0, std::nanf(""), true},
        {"cell size inf", 20, 0, 30, 0, std::numeric_limits<float>::infinity(), true},
        {"no north-south extent", 5, 5, 30, 0, 10.0f, true},
        {"no east-west extent", 20, 0, 7, 7, 10.0f, true},
        {"north NaN", nan, 0, 30, 0, 10.0f, true},
        {"north inf", inf, 0, 30, 0, 10.0f, true},
        {"south -inf", 20, -inf, 30, 0, 10.0f, true},
        {"east NaN", 20, 0, nan, 0, 10.0f, true},
        {"west inf", 20, 0, 30, inf, 10.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageHeader h;
        h.north = c.north;
        h.south = c.south;
        h.east = c.east;
        h.west = c.west;
        h.gridRes = c.gridRes;
        h.cols = 3;
        h.rows = 2;
        RecordingHost rec;
        ScopedHost scope(rec);
        EXPECT_EQ(refuseCellSize(h), c.refused);
        EXPECT_EQ(rec.messageTexts(),
                  c.refused ? std::vector<std::string>{kBadCellSize} : std::vector<std::string>{});
    }
}

// A header claiming far more cells than its data file holds is refused
// before a grid of its size is made (32,767 × 32,767 cells would take 4 GB).
TEST(ReadInputImage, ADataFileThatIsNotTheHeadersSizeIsRefusedBeforeTheGridIsMade) {
    RecordingHost rec;
    ScopedHost scope(rec);
    test::TempDir dir;
    const fs::path header = dir / "big.dep";
    test::writeHeaderFile(header, kMaxImageDimension, kMaxImageDimension);
    EXPECT_FALSE(dataFileFits(header, kMaxImageDimension, kMaxImageDimension));  // no data file
    for (const std::size_t bytes : {std::size_t{1600}, std::size_t{0}}) {
        test::writeTextFile(dir / "big.kuv", std::string(bytes, '\0'));
        rec.clear();
        ImageHeader h;
        BorderedGrid grid(0, 2, 0, 2, 1.0f);
        EXPECT_FALSE(dataFileFits(header, kMaxImageDimension, kMaxImageDimension));
        EXPECT_FALSE(readInputImage(header, h, grid, kRingValue, 1.0));
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"File not read."});
        EXPECT_EQ(grid.size(), 9u);  // no grid of the header's size was made
    }
    // The size it describes is read.
    test::writeImageFile(dir / "ok.dep", 3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(dataFileFits(dir / "ok.dep", 2, 3));
    EXPECT_FALSE(dataFileFits(dir / "ok.dep", 3, 3));
    ImageHeader h;
    BorderedGrid grid;
    EXPECT_TRUE(readInputImage(dir / "ok.dep", h, grid, kRingValue, 1.0));
    EXPECT_EQ(grid(3, 2), 6.0f);
}

// A header the tool read and checked is read again with the data: a file
// that now reads otherwise (a row fewer with a data file of that size,
// another north, another maximum) is refused with "File not read." before
// the data are read, so no check made on the first read is left behind;
// the same header reads the data with the header as read now.
TEST(ReadCheckedInputImage, AHeaderChangedSinceItWasCheckedIsRefused) {
    RecordingHost rec;
    ScopedHost scope(rec);
    test::TempDir dir;
    const fs::path path = dir / "dem.dep";
    const struct {
        const char* change;
        int rows;
        double north;
        float max;
        bool read;
    } cases[] = {{"none", 2, 100, 0, true},
                 {"rows", 1, 100, 0, false},
                 {"north", 2, 101, 0, false},
                 {"max", 2, 100, 7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        rec.clear();
        test::writeHeaderFile(path, 3, 2, 100, 0, 100, 0);
        test::writeTextFile(dir / "dem.kuv", std::string(24, '\0'));
        ImageHeader checked;
        ASSERT_TRUE(readInputHeader(path, checked));
        test::writeHeaderFile(path, 3, c.rows, c.north, 0, 100, 0, 0, c.max);
        test::writeTextFile(dir / "dem.kuv", std::string(12u * c.rows, '\0'));
        ImageHeader header = checked;
        BorderedGrid grid;
        EXPECT_EQ(readCheckedInputImage(path, header, grid, kRingValue, 1.0), c.read);
        EXPECT_EQ(rec.messageTexts(),
                  c.read ? std::vector<std::string>{} : std::vector<std::string>{"File not read."});
        EXPECT_EQ(grid.empty(), !c.read);
        EXPECT_EQ(header.rows, 2);
        EXPECT_EQ(header.north, 100.0);  // the header as checked, or as read again unchanged
        ImageHeader again = checked;
        EXPECT_EQ(readInputHeaderAgain(path, again), c.read);
    }
}

}  // namespace
}  // namespace kuv
