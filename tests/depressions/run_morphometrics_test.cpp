// The morphometrics run end to end on small DEMs in a working directory:
// the files of one and of three levels, the refusals, names, units and
// options, and the top-level depressions against the depression fill.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <sstream>

#include "conditioning/file_fixtures.h"
#include "conditioning/fill_planchon_darboux.h"
#include "depressions/depression_bottoms.h"
#include "depressions/depression_info.h"
#include "depressions/depression_measures.h"
#include "depressions/depression_names.h"
#include "depressions/depression_nesting.h"
#include "depressions/depression_watersheds.h"
#include "depressions/glyph_pointer.h"
#include "depressions/pit_fill.h"
#include "depressions/run_morphometrics.h"
#include "morphometrics_oracle.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/legacy_image_io.h"
#include "raster/message_texts.h"
#include "raster/rounding.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

// One interior depression spilling over the north edge at (1,3).
const Rows kEdgeOutlet = {{9, 9, 7, 9, 9}, {9, 8, 6, 8, 9}, {9, 8, 1, 8, 9}, {9, 8, 8, 8, 9}};

// Three basins in a row: 1 and 2 spill into each other (nested 4 at level
// 2), which spills with 3 into each other (nested 5 at level 3), which
// leaves over the east edge at 15.
const Rows kThreeLevels = {{20, 20, 20, 20, 20, 20, 20, 20, 20},
                           {20, 18, 18, 18, 18, 18, 18, 18, 20},
                           {20, 12, 1, 5, 2, 8, 3, 12, 15},
                           {20, 18, 18, 18, 18, 18, 18, 18, 20},
                           {20, 20, 20, 20, 20, 20, 20, 20, 20}};

class MorphometricsRunTest : public ConditioningFiles {
  protected:
    bool run(const std::string& name, ElevationUnit unit = ElevationUnit::Meters,
             bool pits = false) {
        DepressionMorphometricsOptions o;
        o.demName = name;
        o.unit = unit;
        o.removeSinglePixelPits = pits;
        accepted = false;
        return runDepressionMorphometrics(o, [this] { accepted = true; });
    }
    // The .dif's lines without their CR LF.
    std::vector<std::string> difLines(const std::string& base) const {
        std::istringstream in(readTextFile(dir / (base + ".dif")));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(l);
        }
        return lines;
    }
    std::vector<DifLine> readDif(const std::string& base) {
        std::vector<DifLine> lines;
        int n = 0;
        EXPECT_TRUE(prepareInfoFile(dir / (base + ".dif"), lines, n));
        return lines;
    }
    bool accepted = false;
};

std::vector<std::string> pairs(const std::string& base, const std::vector<std::string>& suffixes) {
    std::vector<std::string> out;
    for (const auto& s : suffixes) {
        out.push_back(base + s + ".dep");
        out.push_back(base + s + ".kuv");
    }
    return out;
}

TEST_F(MorphometricsRunTest, OneLevelWritesItsImagesAndTheInformationFile) {
    writeDem("edge", kEdgeOutlet);
    ASSERT_TRUE(run("edge"));
    EXPECT_TRUE(accepted);
    std::vector<std::string> want = {"edge.dep", "edge.dif", "edge.kuv"};
    for (const auto& f : pairs("edge", {"_WtrShd1", "_WtrShd2", "_all_deps", "_depressions1"}))
        want.push_back(f);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(files(), want);
    EXPECT_EQ(difLines("edge"),
              (std::vector<std::string>{
                  "Loop# Depression# Exterior/Interior Outlet_X Outlet_Y Outlet_Z Maximum_depth "
                  "Depression_size Catchment_area Volume Drains_to Nested_in",
                  "1 1 interior 1 3 7 6 3 20 7 exterior exterior N/A"}));
    EXPECT_EQ(readTextFile(dir / "edge.dif").substr(readTextFile(dir / "edge.dif").size() - 5),
              "N/A\r\n");
    EXPECT_EQ(readRows("edge_depressions1", 5),
              (Rows{{0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}}));
    EXPECT_EQ(readRows("edge_all_deps", 5), readRows("edge_depressions1", 5));
    EXPECT_EQ(readRows("edge_WtrShd2", 5), Rows(4, std::vector<float>(5, 1)));
    EXPECT_EQ(headerLines("edge_WtrShd1")[8], "data type:\tfloat");
    EXPECT_TRUE(host.messages.empty());
    // The status: the run's caption, then the level, then cleared.
    ASSERT_GE(host.statusEvents.size(), 3u);
    EXPECT_EQ(host.statusEvents.front().text, "Running: Depression Morphometrics and Connectivity");
    EXPECT_EQ(host.statusEvents[1].text,
              "Running: Depression Morphometrics and Connectivity (level 1)");
    EXPECT_EQ(host.statusEvents.back().kind, RecordingHost::StatusEvent::Clear);
}

TEST_F(MorphometricsRunTest, ThreeLevelsNestDepressionsLevelByLevel) {
    writeDem("chain", kThreeLevels);
    writeDem("chain_WtrShd7", {{1}});  // of an earlier run with more levels
    ASSERT_TRUE(run("chain"));
    for (int k = 1; k <= 4; ++k) EXPECT_TRUE(exists("chain_WtrShd" + std::to_string(k) + ".dep"));
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(exists("chain_depressions" + std::to_string(k) + ".dep"));
    EXPECT_FALSE(exists("chain_WtrShd5.dep"));
    EXPECT_FALSE(exists("chain_depressions4.dep"));
    EXPECT_TRUE(exists("chain_WtrShd7.dep"));
    const std::vector<std::string> lines = difLines("chain");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "1 1 interior 3 4 5 4 2 20 4 2 2 4");
    EXPECT_EQ(lines[2], "1 2 interior 3 5 5 3 1 10 3 1 1 4");
    EXPECT_EQ(lines[3], "1 3 interior 3 7 8 5 1 15 5 2 4 5");
    EXPECT_EQ(lines[4], "2 4 interior 3 6 8 7 4 30 16 3 3 5");
    EXPECT_EQ(lines[5], "3 5 interior 3 9 15 14 8 45 62 exterior exterior N/A");
    EXPECT_EQ(readRows("chain_all_deps", 9)[2], (std::vector<float>{0, 5, 1, 1, 2, 4, 3, 5, 5}));
    EXPECT_EQ(readRows("chain_depressions2", 9)[2],
              (std::vector<float>{0, 0, 4, 4, 4, 4, 0, 0, 0}));
    EXPECT_EQ(readRows("chain_WtrShd3", 9)[2], (std::vector<float>{5, 5, 5, 5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(readRows("chain_WtrShd4", 9), readRows("chain_WtrShd3", 9));
}

TEST_F(MorphometricsRunTest, OutputsGoToTheWorkingDirectoryUnderTheBaseName) {
    std::filesystem::create_directory(dir / "elsewhere");
    writeDem("elsewhere/far", kEdgeOutlet);
    ASSERT_TRUE(run((dir / "elsewhere" / "far.dep").string()));
    EXPECT_TRUE(exists("far.dif"));
    EXPECT_TRUE(exists("far_WtrShd1.dep"));
    EXPECT_TRUE(exists("far_all_deps.dep"));
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / "far.dif"));
}

TEST_F(MorphometricsRunTest, ABaseNameWithAMinusWarnsOnceAndCompletes) {
    writeDem("dem-1m", kThreeLevels);
    ASSERT_TRUE(run("dem-1m"));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "Warning");
    EXPECT_EQ(host.messages[0].text,
              "Inappropriate character in file name. File name has been changed.");
    EXPECT_TRUE(exists("dem-1m.dif"));
    EXPECT_TRUE(exists("dem_1m_WtrShd1.dep"));
    EXPECT_TRUE(exists("dem_1m_WtrShd4.dep"));
    EXPECT_TRUE(exists("dem_1m_all_deps.dep"));
    EXPECT_FALSE(exists("dem-1m_WtrShd1.dep"));
    EXPECT_EQ(difLines("dem-1m")[5], "3 5 interior 3 9 15 14 8 45 62 exterior exterior N/A");
}

TEST_F(MorphometricsRunTest, UnitsScaleElevationsAndPitsCanBeRemoved) {
    writeDem("edge", kEdgeOutlet);
    ASSERT_TRUE(run("edge", ElevationUnit::Feet));
    const std::vector<DifLine> feet = readDif("edge");
    EXPECT_EQ(feet[1].outletElevation, 7.0 * 0.305);
    EXPECT_EQ(feet[1].maxDepth, 1.83);
    EXPECT_EQ(feet[1].watershedArea, 20);

    // A single-cell pit on a slope is its own depression unless removed.
    writeDem("pit", {{1, 2, 3, 4}, {2, 3, 4, 5}, {3, 4, 2, 6}, {4, 5, 6, 7}});
    ASSERT_TRUE(run("pit"));
    EXPECT_EQ(readDif("pit").size(), 3u);
    ASSERT_TRUE(run("pit", ElevationUnit::Meters, true));
    EXPECT_EQ(readDif("pit").size(), 2u);
}

TEST_F(MorphometricsRunTest, AFailedWriteStopsTheRunAndRemovesWhatItWrote) {
    writeDem("chain", kThreeLevels);
    // An image of an earlier run, which the failed run replaces and puts back.
    writeTextFile(dir / "chain_WtrShd1.dep", "earlier header");
    writeTextFile(dir / "chain_WtrShd1.kuv", "earlier data");
    std::filesystem::create_directory(dir / "chain_depressions2.dep");  // in the way
    EXPECT_FALSE(run("chain"));
    EXPECT_TRUE(accepted);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
    EXPECT_EQ(files(), (std::vector<std::string>{"chain.dep", "chain.kuv", "chain_WtrShd1.dep",
                                                 "chain_WtrShd1.kuv", "chain_depressions2.dep"}));
    EXPECT_EQ(readTextFile(dir / "chain_WtrShd1.dep"), "earlier header");
    EXPECT_EQ(readTextFile(dir / "chain_WtrShd1.kuv"), "earlier data");
    EXPECT_FALSE(host.statusVisible());
}

// A level writes its images side by side and tells the first that failed,
// in the order of the levels and of the images within one: the run stops
// there with that image's message, and everything it wrote is removed.
TEST_F(MorphometricsRunTest, AFailedWriteAtAnyImageOfALevelIsToldAloneInOrder) {
    writeDem("chain", kThreeLevels);
    for (const char* blocked : {"chain_WtrShd2.dep", "chain_depressions2.dep", "chain_WtrShd3.dep",
                                "chain_depressions3.dep", "chain_WtrShd4.dep"}) {
        std::filesystem::create_directory(dir / blocked);  // in the way
        // An image after it in the same level is in the way too: the first
        // one is told.
        if (std::string(blocked) == "chain_depressions3.dep")
            std::filesystem::create_directory(dir / "chain_WtrShd4.dep");
        host.clear();
        EXPECT_FALSE(run("chain")) << blocked;
        ASSERT_EQ(host.messages.size(), 1u) << blocked;
        EXPECT_EQ(host.messages[0].text,
                  "The image " + (dir / blocked).string() + " could not be written.");
        std::vector<std::string> want = {"chain.dep", "chain.kuv", blocked};
        if (std::string(blocked) == "chain_depressions3.dep") want.push_back("chain_WtrShd4.dep");
        std::sort(want.begin(), want.end());
        EXPECT_EQ(files(), want) << blocked;
        for (const auto& f : want)
            if (f.rfind(".dep") == f.size() - 4 && f.find('_') != std::string::npos)
                std::filesystem::remove(dir / f);
    }
}

// Before each level the run asks how much room the working directory has
// left (here through the free-space seam). A level that does not fit stops
// the run with one message naming it; the folder then holds the whole
// levels before it, as a run of that many levels writes them, and no .dif
// or combined image. An earlier complete run under the same name is in the
// folder each time: its files that would not belong with the kept levels
// are removed, the kept ones are this run's.
TEST_F(MorphometricsRunTest, ALevelWithoutRoomStopsTheRunAfterTheWholeLevelsBefore) {
    struct Case {
        int roomyLevels;  // levels the folder has room for
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {0,
         {"_WtrShd1", "_WtrShd2", "_WtrShd3", "_WtrShd4", "_all_deps", "_depressions1",
          "_depressions2", "_depressions3"}},  // nothing written: the earlier run stays
        {1, {"_WtrShd1", "_WtrShd2", "_depressions1"}},
        {2, {"_WtrShd1", "_WtrShd2", "_WtrShd3", "_depressions1", "_depressions2"}},
    };
    writeDem("chain", kThreeLevels);
    ASSERT_TRUE(run("chain"));
    std::map<std::string, std::string> complete;
    for (const auto& f : files()) complete[f] = readTextFile(dir / f);
    for (const Case& c : cases) {
        ASSERT_TRUE(run("chain"));                                 // the earlier complete run
        writeTextFile(dir / "chain_WtrShd2.dep", "stale header");  // written again if kept
        host.clear();
        int asked = 0;
        velm::ScopedFreeSpace space([&](const std::filesystem::path& folder) {
            EXPECT_EQ(folder, host.workingDirectory());
            const std::uintmax_t free = ++asked <= c.roomyLevels
                                            ? std::numeric_limits<std::uintmax_t>::max()
                                            : std::uintmax_t{1000};
            return std::filesystem::space_info{free, free, free};
        });
        EXPECT_FALSE(run("chain")) << c.roomyLevels;
        EXPECT_EQ(asked, c.roomyLevels + 1);
        ASSERT_EQ(host.messages.size(), 1u) << c.roomyLevels;
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        const std::string& text = host.messages[0].text;
        EXPECT_NE(text.find("for level " + std::to_string(c.roomyLevels + 1) + " of"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("it needs "), std::string::npos) << text;
        EXPECT_NE(text.find("; 0.0 MB are free."), std::string::npos) << text;
        std::vector<std::string> want = {"chain.dep", "chain.kuv"};
        if (c.roomyLevels == 0) want.push_back("chain.dif");
        for (const auto& f : pairs("chain", c.kept)) want.push_back(f);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(files(), want) << c.roomyLevels;
        for (const auto& f : want) {
            if (c.roomyLevels == 0 && f == "chain_WtrShd2.dep") continue;
            EXPECT_EQ(readTextFile(dir / f), complete[f]) << c.roomyLevels << " " << f;
        }
        EXPECT_FALSE(host.statusVisible());
    }
}

// The stop keeps a reserve free for other programs on the disk, the larger
// of 5 % of the file system and 2 GB: a disk that holds level k but not
// level k and the reserve stops the run before it with one message; one
// that holds both goes on, and the run writes what a run with room writes.
TEST_F(MorphometricsRunTest, ALevelGoesOnOnlyWhenTheReserveStaysFreeAfterIt) {
    writeDem("chain", kThreeLevels);
    ASSERT_TRUE(run("chain"));
    std::map<std::string, std::string> complete;
    for (const auto& f : files()) complete[f] = readTextFile(dir / f);
    const std::string stopped[] = {
        " Nothing was written.",
        " The run stopped after level 1; the images of level 1 are kept, the information file "
        "and the combined depression image are not written.",
        " The run stopped after level 2; the images of levels 1 to 2 are kept, the information "
        "file and the combined depression image are not written."};
    struct Disk {
        std::uintmax_t capacity, reserve;
        const char* reserveText;
    };
    for (const Disk disk : {Disk{10'000'000'000, 2'000'000'000, "2000.0 MB"},
                            Disk{100'000'000'000, 5'000'000'000, "5000.0 MB"}})
        for (int level = 1; level <= 3; ++level)
            for (const bool holdsBoth : {false, true}) {
                const std::string what = std::to_string(disk.capacity) + ", level " +
                                         std::to_string(level) + (holdsBoth ? ", both" : "");
                ASSERT_TRUE(run("chain")) << what;  // the folder as the complete run leaves it
                MorphometricsRun levelRun = runFor(5, 9);
                levelRun.demHeader = dir / "chain.dep";
                levelRun.totalDepressNum = 3;
                levelRun.loopNum = level;
                const std::uintmax_t both =
                    velm::levelBytes(levelRun) + disk.reserve - (holdsBoth ? 0 : 1);
                host.clear();
                int asked = 0;
                velm::ScopedFreeSpace space([&](const std::filesystem::path&) {
                    const std::uintmax_t free = ++asked == level ? both : disk.capacity;
                    return std::filesystem::space_info{disk.capacity, free, free};
                });
                if (holdsBoth) {
                    EXPECT_TRUE(run("chain")) << what;
                    EXPECT_EQ(asked, 3) << what;
                    EXPECT_TRUE(host.messages.empty()) << what;
                    for (const auto& [f, bytes] : complete)
                        EXPECT_EQ(readTextFile(dir / f), bytes) << what << " " << f;
                    continue;
                }
                EXPECT_FALSE(run("chain")) << what;
                EXPECT_EQ(asked, level) << what;
                EXPECT_EQ(host.messageTexts(),
                          (std::vector<std::string>{
                              "There is not enough free space in " +
                              host.workingDirectory().string() + " for level " +
                              std::to_string(level) + " of the depressions: it needs 0.1 MB, and " +
                              disk.reserveText + " are kept free for other programs; " +
                              disk.reserveText + " are free." + stopped[level - 1]}))
                    << what;
            }
}

// The DEM's header rewritten after the first level (a row fewer, another
// north, at the second level's room check) leaves the images of every level
// and the combined image with the header the DEM was read with.
TEST_F(MorphometricsRunTest, EveryLevelTakesTheHeaderTheDemWasReadWith) {
    writeDem("chain", kThreeLevels);
    const std::vector<std::string> before = linesThreeToEight(imagePath("chain"));
    int asked = 0;
    velm::ScopedFreeSpace space([&](const std::filesystem::path&) {
        if (++asked == 2) changeHeader(imagePath("chain"));
        constexpr std::uintmax_t kAll = std::numeric_limits<std::uintmax_t>::max();
        return std::filesystem::space_info{kAll, kAll, kAll};
    });
    ASSERT_TRUE(run("chain"));
    EXPECT_EQ(asked, 3);
    EXPECT_NE(linesThreeToEight(imagePath("chain")), before);
    int images = 0;
    for (const std::string& f : files())
        if (f != "chain.dep" && f.ends_with(".dep")) {
            EXPECT_EQ(linesThreeToEight(dir / f), before) << f;
            ++images;
        }
    EXPECT_EQ(images, 8);
}

// The room a level needs: its two images (three at level 1) and the
// closing files, the combined image and a .dif of twice the first-level
// depressions.
TEST(MorphometricsRoom, ALevelNeedsItsImagesAndTheClosingFiles) {
    MorphometricsRun run = runFor(300, 200);
    run.demHeader = "/nonexistent/dem.dep";  // no header to measure
    run.totalDepressNum = 10;
    const std::uintmax_t image = 300u * 200u * 4u + 1024u, dif = 256u + 20u * 256u;
    EXPECT_EQ(velm::levelBytes(run), 4 * image + dif);
    run.loopNum = 2;
    EXPECT_EQ(velm::levelBytes(run), 3 * image + dif);
}

// The reserve: 2 GB up to a file system of 40 GB, 5 % (rounded up) above.
TEST(MorphometricsRoom, TheReserveIsTheLargerOfFivePercentAndTwoGigabytes) {
    const std::pair<std::uintmax_t, std::uintmax_t> cases[] = {
        {0, 2'000'000'000},
        {40'000'000'000, 2'000'000'000},
        {40'000'000'001, 2'000'000'001},
        {100'000'000'000, 5'000'000'000},
        {std::numeric_limits<std::uintmax_t>::max(),
         std::numeric_limits<std::uintmax_t>::max() / 20 + 1},
    };
    for (const auto& [capacity, reserve] : cases)
        EXPECT_EQ(velm::reservedSpace(capacity), reserve) << capacity;
}

TEST_F(MorphometricsRunTest, AnInformationFileThatCannotBeWrittenIsRefusedBeforeTheRun) {
    writeDem("chain", kThreeLevels);
    std::filesystem::create_directory(dir / "chain.dif");  // in the way
    EXPECT_FALSE(run("chain"));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{"The file " + (dir / "chain.dif").string() +
                                        " could not be written."}));
    EXPECT_EQ(files(), (std::vector<std::string>{"chain.dep", "chain.dif", "chain.kuv"}));
    // The same for a level-1 image.
    std::filesystem::remove(dir / "chain.dif");
    std::filesystem::create_directory(dir / "chain_WtrShd1.kuv");
    host.clear();
    EXPECT_FALSE(run("chain"));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{"The image " + (dir / "chain_WtrShd1.dep").string() +
                                        " could not be written."}));
    EXPECT_EQ(files(), (std::vector<std::string>{"chain.dep", "chain.kuv", "chain_WtrShd1.kuv"}));
}

TEST_F(MorphometricsRunTest, RefusalsWriteNothing) {
    EXPECT_FALSE(run("absent"));
    EXPECT_FALSE(accepted);
    ASSERT_EQ(host.messageTexts(), (std::vector<std::string>{"DEM file does not exist."}));
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
    EXPECT_TRUE(files().empty());

    host.clear();
    writeHeaderFile(dir / "flat.dep", 2, 2, 0, 0, 2, 0);  // no north-south extent
    writeTextFile(dir / "flat.kuv", std::string(16, '\0'));
    EXPECT_FALSE(run("flat"));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kBadCellSize}));

    host.clear();
    writeDem("high", {{1, 2}, {999999, 3}});
    EXPECT_FALSE(run("high"));
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kRingReached}));
    EXPECT_EQ(files(), (std::vector<std::string>{"flat.dep", "flat.kuv", "high.dep", "high.kuv"}));

    // A NaN or -inf cell would give the .dif NaN volumes and infinite depths.
    for (const float cell :
         {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        host.clear();
        writeDem("holed", {{5, 5, 5}, {5, cell, 5}, {5, 5, 5}});
        EXPECT_FALSE(run("holed"));
        EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kRingReached}));
        EXPECT_FALSE(exists("holed.dif"));
        EXPECT_FALSE(exists("holed_WtrShd1.dep"));
        EXPECT_FALSE(exists("holed_all_deps.dep"));
        std::filesystem::remove(dir / "holed.dep");
        std::filesystem::remove(dir / "holed.kuv");
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"flat.dep", "flat.kuv", "high.dep", "high.kuv"}));
    EXPECT_TRUE(statusShown());
    EXPECT_FALSE(host.statusVisible());
}

// Raises every top-level interior depression (nestedIn "N/A") over its
// extent to its outlet elevation.
BorderedGrid topLevelSurface(const std::filesystem::path& dir, const std::string& base,
                             const BorderedGrid& dem) {
    std::vector<DifLine> lines;
    int n = 0;
    EXPECT_TRUE(prepareInfoFile(dir / (base + ".dif"), lines, n));
    BorderedGrid out = dem;
    int levels = 0;
    for (const DifLine& l : lines) levels = std::max(levels, static_cast<int>(l.nestingLevel));
    for (int k = 1; k <= levels; ++k) {
        BorderedGrid extent = BorderedGrid::withRing(dem.cols(), dem.rows());
        EXPECT_TRUE(readImage(dir / (base + "_depressions" + std::to_string(k) + ".dep"), extent,
                              0.0f, 1.0));
        for (int r = 1; r <= dem.rows(); ++r)
            for (int c = 1; c <= dem.cols(); ++c) {
                const int id = static_cast<int>(extent(c, r));
                if (id <= 0) continue;
                const DifLine& d = lines[id];
                if (d.nestedIn.kind == DifLink::Kind::NotApplicable)
                    out(c, r) = static_cast<float>(d.outletElevation);
            }
    }
    return out;
}

void writeGrid(const std::filesystem::path& path, const BorderedGrid& g) {
    writeImageFile(path, g.cols(), g.rows(), interior(g));
}

TEST_F(MorphometricsRunTest, TopLevelDepressionsAtTheirOutletsAreTheDepressionFill) {
    std::filesystem::copy_file(std::filesystem::path(KUV_SAMPLES_DIR) / "sample_dem.dep",
                               dir / "sample_dem.dep");
    std::filesystem::copy_file(std::filesystem::path(KUV_SAMPLES_DIR) / "sample_dem.kuv",
                               dir / "sample_dem.kuv");
    std::vector<std::pair<std::string, BorderedGrid>> dems;
    {
        ImageHeader h;
        BorderedGrid sample;
        ASSERT_TRUE(readHeader(dir / "sample_dem.dep", h));
        sample = BorderedGrid::withRing(h.cols, h.rows);
        ASSERT_TRUE(readImage(dir / "sample_dem.dep", sample, 999999.0f, 1.0));
        dems.emplace_back("sample_dem", sample);
    }
    std::mt19937 gen(18);
    for (int i = 0; i < 12; ++i) {
        const std::string name = "random" + std::to_string(i);
        BorderedGrid g = randomDem(gen, 5 + 3 * i, 4 + 2 * i, i % 2 ? 1.0f : 0.5f);
        writeGrid(dir / (name + ".dep"), g);
        dems.emplace_back(name, g);
    }
    for (auto& [name, dem] : dems) {
        ASSERT_TRUE(run(name)) << name;
        BorderedGrid filled = dem;
        priorityFloodFill(filled);
        std::string where;
        EXPECT_TRUE(sameCells(topLevelSurface(dir.path(), name, dem), filled, &where))
            << name << ": " << where;
    }
}

TEST_F(MorphometricsRunTest, EveryFileEqualsTheWholeGridRun) {
    std::filesystem::create_directory(dir / "plain");
    std::mt19937 gen(1810);
    std::vector<std::pair<std::string, Rows>> dems;
    for (int i = 0; i < 16; ++i) {
        const int rows = 3 + (i * 5) % 23, cols = 4 + (i * 7) % 29;
        if (i % 3 == 0)
            dems.emplace_back("flats" + std::to_string(i),
                              randomFlatDem(gen, rows, cols, 4 + i % 5));
        else
            dems.emplace_back("rough" + std::to_string(i),
                              rowsOf(i % 3 == 1 ? roughDem(cols, rows, 100 + i)
                                                : randomDem(gen, cols, rows, 0.5f)));
    }
    dems.emplace_back("chain", kThreeLevels);
    // A staircase of basins whose passes rise eastward: each level absorbs
    // the next basin, 30 levels deep.
    const int steps = 30;
    Rows stair(5, std::vector<float>(2 * steps + 1, 190));
    for (int c = 0; c < 2 * steps + 1; ++c) stair[0][c] = stair[4][c] = 200;
    stair[2][0] = 200;
    for (int i = 0; i < steps; ++i) {
        stair[2][1 + 2 * i] = static_cast<float>(1 + i % 3);
        if (i < steps - 1) stair[2][2 + 2 * i] = static_cast<float>(10 + i);
    }
    stair[2][2 * steps] = static_cast<float>(15 + steps);
    dems.emplace_back("stair", stair);
    // Pits each draining into the next down to the east edge: one level,
    // every chain runs the rest of the staircase.
    dems.emplace_back("down", eastStaircase(40));
    for (const auto& [name, rows] : dems) {
        for (const bool pits : {false, true}) {
            const auto before = files();
            writeDem(name, rows);
            ASSERT_TRUE(run(name, ElevationUnit::Meters, pits)) << name;
            ASSERT_TRUE(plainRun(host, dir / (name + ".dep"), dir / "plain", pits)) << name;
            int compared = 0;
            for (const auto& e : std::filesystem::directory_iterator(dir / "plain")) {
                const std::string f = e.path().filename().string();
                EXPECT_EQ(readTextFile(dir / f), readTextFile(e.path())) << name << " " << f;
                ++compared;
            }
            EXPECT_GE(compared, 9) << name;
            if (name == "stair" && !pits) {
                // L = steps levels: WtrShd 1..L+1, depressions 1..L, all_deps, .dif.
                EXPECT_EQ(compared, 2 * (steps + 1) + 2 * steps + 2 + 1) << name;
            }
            for (const auto& f : files())
                if (std::find(before.begin(), before.end(), f) == before.end() && f != "plain")
                    std::filesystem::remove(dir / f);
            std::filesystem::remove_all(dir / "plain");
            std::filesystem::create_directory(dir / "plain");
        }
    }
}

}  // namespace
}  // namespace kuv::test
