// Channel link classes and their report; downslope flow-path lengths with
// and without a mask.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "hydrology/stream_network_analysis.h"
#include "raster/message_texts.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

Rows plateau(int cols, int rows, float v = 100.0f) {
    return Rows(static_cast<std::size_t>(rows),
                std::vector<float>(static_cast<std::size_t>(cols), v));
}
Rows below(const Rows& dem, float level) {
    Rows s = dem;
    for (auto& row : s)
        for (float& v : row) v = v < level ? 1.0f : 0.0f;
    return s;
}

class LinkClassFiles : public ConditioningFiles {
  protected:
    Rows classes(const Rows& dem, bool stats = false, double cell = 10.0) {
        writeDem("dem", dem, cell);
        writeDem("str", below(dem, 50.0f), cell);
        fs::path out = dir / "cls.dep";
        EXPECT_TRUE(streamLinkClass(dir / "dem.dep", dir / "str.dep", out, 1.0f, stats, 1.0f));
        return readRows("cls", static_cast<int>(dem[0].size()));
    }
};

TEST_F(LinkClassFiles, ClassesOfSmallNetworks) {
    struct Case {
        const char* what;
        Rows dem;
        Rows want;
    };
    // Column 2 of a 3-wide grid carries the channel; others stand at 100.
    const auto channel = [](std::vector<float> col) {
        Rows d = plateau(3, static_cast<int>(col.size()));
        for (std::size_t r = 0; r < col.size(); ++r) d[r][1] = col[r];
        return d;
    };
    const auto colClasses = [](std::vector<float> col) {
        Rows w = plateau(3, static_cast<int>(col.size()), 0.0f);
        for (std::size_t r = 0; r < col.size(); ++r) w[r][1] = col[r];
        return w;
    };
    // Two sources at (1,1) and (3,1) join at (2,2), which runs down m = 2
    // cells to a pit.
    Rows join = plateau(3, 5);
    join[0][0] = 30;
    join[0][2] = 30;
    join[1][1] = 20;
    join[2][1] = 19;
    join[3][1] = 18;
    join[4][1] = 10;
    Rows joinWant = plateau(3, 5, 0.0f);
    joinWant[0][0] = 3;
    joinWant[0][2] = 3;
    joinWant[1][1] = 4;
    joinWant[2][1] = 2;
    joinWant[3][1] = 2;
    joinWant[4][1] = 5;
    // The confluence is itself the trace end: the two sources meet in a pit.
    Rows endJoin = plateau(3, 2);
    endJoin[0][0] = 30;
    endJoin[0][2] = 30;
    endJoin[1][1] = 10;
    Rows endJoinWant = plateau(3, 2, 0.0f);
    endJoinWant[0][0] = 3;
    endJoinWant[0][2] = 3;
    endJoinWant[1][1] = 4;
    // Two confluences one below the other: a third source joins at (2,3).
    Rows two = join;
    two[2][0] = 25;
    Rows twoWant = joinWant;
    twoWant[2][0] = 3;
    twoWant[2][1] = 4;
    const Case cases[] = {
        {"unbranched stream", channel({40, 39, 38, 37, 30}), colClasses({3, 1, 1, 1, 5})},
        {"single cell", channel({100, 30, 100}), colClasses({0, 3, 0})},
        {"two sources joining", join, joinWant},
        {"confluence at a trace end", endJoin, endJoinWant},
        {"two confluences", two, twoWant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(classes(c.dem), c.want);
    }
}

std::string reportOf(int ext, const char* extLen, const char* extAvg, int intLinks,
                     const char* intLen, const char* intAvg, int sources, int nodes, int outlets) {
    return std::string(
               "Channel Link Classification Key\r\n"
               "------------------------------\r\n"
               "1\tExterior Link\r\n2\tInterior Link\r\n3\tSource Node\r\n"
               "4\tLink Node\r\n5\tOutlet Node\r\n\r\n"
               "Network Statistics\r\n------------------------------\r\n") +
           "Exterior Links:                        \t" + std::to_string(ext) + "\r\n" +
           "Total Length of Exterior Links:  \t" + extLen + " m\r\n" +
           "Average Exterior Link Length:    \t" + extAvg + " m\r\n" +
           "Interior Links:                        \t" + std::to_string(intLinks) + "\r\n" +
           "Total Length of Interior Links:  \t" + intLen + " m\r\n" +
           "Average Interior Link Length:    \t" + intAvg + " m\r\n" +
           "Source Nodes:                          \t" + std::to_string(sources) + "\r\n" +
           "Link Nodes:                            \t" + std::to_string(nodes) + "\r\n" +
           "Outlet Nodes:                            \t" + std::to_string(outlets);
}

TEST_F(LinkClassFiles, TheReportByteForByte) {
    // Two sources joining, the trunk two cells and a pit, cell size 10: the
    // sources count in the exterior length, the link node in the interior.
    Rows join = plateau(3, 5);
    join[0][0] = 30;
    join[0][2] = 30;
    join[1][1] = 20;
    join[2][1] = 19;
    join[3][1] = 18;
    join[4][1] = 10;
    classes(join, true);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].title, "dem.dep");
    EXPECT_EQ(host.reports[0].text, reportOf(2, "20.0", "10.0", 1, "30.0", "30.0", 2, 1, 1));
    // Without a confluence there is no interior link: its average is 0.0 m.
    host.reports.clear();
    Rows line = plateau(3, 4);
    for (int r = 0; r < 4; ++r) line[r][1] = 40.0f - static_cast<float>(r);
    classes(line, true);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].text, reportOf(1, "30.0", "30.0", 0, "0.0", "0.0", 1, 0, 1));
}

class FlowLengthFiles : public ConditioningFiles {
  protected:
    bool run(const Rows& dem, bool useMask, float maskValue, const Rows* mask = nullptr,
             double cell = 10.0) {
        writeDem("dem", dem, cell);
        if (mask) writeDem("mask", *mask, cell);
        fs::path out = dir / "len.dep";
        cols_ = static_cast<int>(dem[0].size());
        return downslopeFlowLength(dir / "dem.dep", out, dir / "mask.dep", 1.0f, useMask,
                                   maskValue);
    }
    Rows lengths() const { return readRows("len", cols_); }
    int cols_ = 0;
};

TEST_F(FlowLengthFiles, LengthsWithoutAMask) {
    const Rows bowl = {{5, 5, 5}, {5, 0, 5}, {5, 5, 5}};
    ASSERT_TRUE(run(bowl, false, -99999.0f));
    EXPECT_EQ(lengths(), (Rows{{14.14f, 10, 14.14f}, {10, 0, 10}, {14.14f, 10, 14.14f}}));
    // Every cell is of class 1: a mask value of 1 makes every cell a target.
    ASSERT_TRUE(run(bowl, false, 1.0f));
    EXPECT_EQ(lengths(), plateau(3, 3, 0.0f));
}

TEST_F(FlowLengthFiles, AWalkContinuesFromARoundedValue) {
    // A diagonal chain rising to the south-west: the lower cells come first
    // in raster order, so each walk joins a rounded length.
    Rows dem = plateau(4, 4);
    dem[0][3] = 0;
    dem[1][2] = 1;
    dem[2][1] = 2;
    dem[3][0] = 3;
    ASSERT_TRUE(run(dem, false, -99999.0f));
    const Rows got = lengths();
    EXPECT_EQ(got[1][2], 14.14f);
    EXPECT_EQ(got[2][1], 28.28f);
    EXPECT_EQ(got[3][0], 42.42f);  // 42.43 if summed unrounded
}

TEST_F(FlowLengthFiles, MasksEndPathsAtTargetsAndAtRegionEdges) {
    // A valley down column 2 to a pit, the sides falling towards it.
    Rows dem(5, std::vector<float>(3));
    for (int r = 0; r < 5; ++r) {
        dem[r][1] = 10.0f - static_cast<float>(r);
        dem[r][0] = dem[r][2] = 20.0f - static_cast<float>(r);
    }
    dem[0][1] = 19.5f;  // the valley's head cell is no stream cell
    Rows streams = plateau(3, 5, 0.0f);
    for (int r = 1; r < 5; ++r) streams[r][1] = 1.0f;
    ASSERT_TRUE(run(dem, true, 1.0f, &streams));
    // Stream cells hold 0 whatever their code (the last one is a pit), and so
    // do the head and the side cells, which drain straight into the stream.
    EXPECT_EQ(lengths(), plateau(3, 5, 0.0f));
    // Two steps above the stream a cell holds one step.
    const Rows line = {{1, 2, 3}};
    const Rows target = {{1, 0, 0}};
    ASSERT_TRUE(run(line, true, 1.0f, &target));
    EXPECT_EQ(lengths(), (Rows{{0, 0, 10}}));

    // Regions of a mask with several values and a mask value no cell has:
    // each path runs to the last cell of its own region.
    const Rows longLine = {{1, 2, 3, 4, 5, 6}};
    const Rows regions = {{7, 7, 7, 8, 8, 8}};
    ASSERT_TRUE(run(longLine, true, -5.0f, &regions));
    EXPECT_EQ(lengths(), (Rows{{0, 10, 20, 0, 10, 20}}));
}

TEST_F(FlowLengthFiles, TheMessagesShowNoIcon) {
    const Rows bowl = {{5, 5, 5}, {5, 0, 5}, {5, 5, 5}};
    struct Case {
        const char* what;
        bool writeDemFile, useMask;
        Rows mask;
        Rows dem;
        const char* message;
    };
    const Case cases[] = {
        {"no DEM", false, false, {}, bowl, "DEM file not found"},
        {"no mask", true, true, {}, bowl, "Mask file not found"},
        {"mask of other size", true, true, plateau(2, 3, 1.0f), bowl,
         "Input images do not have identical dimensions"},
        {"DEM at the ring value",
         true,
         false,
         {},
         {{5, 5, 5}, {5, 0, 999999}, {5, 5, 5}},
         kRingReached},
        {"DEM with a cell that is not a number",
         true,
         false,
         {},
         {{5, 5, 5}, {5, 0, std::nanf("")}, {5, 5, 5}},
         kRingReached},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& f : fs::directory_iterator(dir.path())) fs::remove(f.path());
        host.messages.clear();
        if (c.writeDemFile) writeDem("dem", c.dem);
        if (!c.mask.empty()) writeDem("mask", c.mask);
        fs::path out = dir / "len.dep";
        EXPECT_FALSE(
            downslopeFlowLength(dir / "dem.dep", out, dir / "mask.dep", 1.0f, c.useMask, 1.0f));
        EXPECT_FALSE(exists("len.dep"));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(host.messages[0].title, std::string(kTitleError));
        EXPECT_EQ(host.statusEvents.back().text,
                  "Running: Downslope flowpath length (pre-processing)");
    }
}

TEST_F(LinkClassFiles, ACellSizeOfZeroIsRefusedBeforeAnythingIsWritten) {
    // Lengths of 0 and link classes of a DEM without cells: refused.
    const Rows bowl = {{9, 9, 9, 9}, {9, 5, 4, 9}, {9, 3, 1, 0}, {9, 9, 9, 9}};
    writeDem("dem", bowl, 0.0);
    writeDem("str", below(bowl, 6.0f), 0.0);
    fs::path cls = dir / "cls.dep", len = dir / "len.dep";
    EXPECT_FALSE(streamLinkClass(dir / "dem.dep", dir / "str.dep", cls, 1.0f, true, 1.0f));
    EXPECT_FALSE(downslopeFlowLength(dir / "dem.dep", len, dir / "mask.dep", 1.0f, false, 1.0f));
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>(2, kBadCellSize)));
    EXPECT_FALSE(exists("cls.dep") || exists("len.dep"));
    EXPECT_TRUE(host.reports.empty());
}

}  // namespace
}  // namespace kuv::test
