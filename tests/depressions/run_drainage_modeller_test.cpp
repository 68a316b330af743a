// The drainage network modeller's run on files: the refusals in the order
// they are made (each before the dialog would hide, nothing written), the
// flooded images, the outputs of the four algorithms and the masked area,
// and the same files with one thread, two and all.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "conditioning/file_fixtures.h"
#include "conditioning/fill_planchon_darboux.h"
#include "depressions/run_drainage_modeller.h"
#include "depressions/run_morphometrics.h"
#include "raster/image_header.h"
#include "raster/image_io.h"
#include "raster/message_texts.h"
#include "raster/row_strips.h"
#include "support/failing_outputs.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

// Three basins in a row: 1 and 2 spill into each other (nested 4 at level
// 2), which spills with 3 into each other (nested 5 at level 3), which
// leaves over the east edge at 15.
const Rows kThreeLevels = {{20, 20, 20, 20, 20, 20, 20, 20, 20},
                           {20, 18, 18, 18, 18, 18, 18, 18, 20},
                           {20, 12, 1, 5, 2, 8, 3, 12, 15},
                           {20, 18, 18, 18, 18, 18, 18, 18, 20},
                           {20, 20, 20, 20, 20, 20, 20, 20, 20}};

class DrainageModellerRun : public ConditioningFiles {
  protected:
    DrainageModellerRun() {
        writeDem("chain", kThreeLevels);
        DepressionMorphometricsOptions m;
        m.demName = "chain";
        EXPECT_TRUE(runDepressionMorphometrics(m));
        host.clear();
    }
    bool run(DrainageModellerOptions o) {
        accepted = false;
        return runDrainageNetworkModeller(o, [this] { accepted = true; });
    }
    static DrainageModellerOptions options(const std::string& depth,
                                           const std::string& outlet = "") {
        DrainageModellerOptions o;
        o.demName = "chain";
        o.infoFileName = "chain";
        o.runoffText = depth;
        o.outletText = outlet;
        return o;
    }
    bool accepted = false;
};

TEST_F(DrainageModellerRun, RefusesInTheOrderOfItsChecks) {
    const std::string dif = (dir / "chain.dif").string();
    const std::string dem = (dir / "chain.dep").string();
    const std::string lower = "An Error has Occurred", upper = "An Error Has Occurred";
    const std::string difText = readTextFile(dir / "chain.dif");
    struct Case {
        const char* name;
        DrainageModellerOptions o;
        std::string title, text;
        std::function<void()> prepare = {};
    };
    DrainageModellerOptions empty;
    DrainageModellerOptions noDem = options("1");
    noDem.demName = "absent";
    DrainageModellerOptions noDif = options("1");
    noDif.infoFileName = "absent";
    const std::vector<Case> cases = {
        {"an empty depth", empty, lower, "Invalid file threshold value."},
        {"a missing DEM", noDem, upper, "DEM file does not exist."},
        {"a missing .dif", noDif, upper, "Depression info file does not exist."},
        {"letters", options("abc"), lower, "Invalid file threshold value."},
        {"a negative depth", options("-1"), lower, "Invalid file threshold value."},
        {"a bad .dif line", options("1"), upper, "Line 2 of " + dif + " could not be read.",
         [&] {
             writeTextFile(dir / "chain.dif",
                           difText.substr(0, difText.find('\n') + 1) + "1 1\r\n");
         }},
        {"a .dif of another DEM", options("1"), upper,
         "The depression info file " + dif + " does not fit the DEM " + dem + " (depression 1).",
         [&] {
             std::string t = difText;
             const std::size_t line = t.find('\n') + 1;
             t.replace(line, t.find('\r', line) - line, "1 1 interior 40 3 12 11 1 3 11 4 4 N/A");
             writeTextFile(dir / "chain.dif", t);
         }},
        {"letters in the outlet", options("1", "x"), upper, "Outlet contains non-numeric values."},
        {"outlet 0", options("1", "0"), upper, "There is no depression 0 in " + dif + "."},
        {"outlet n + 1", options("1", "6"), upper, "There is no depression 6 in " + dif + "."},
        {"a missing level image", options("1"), upper,
         "The image " + (dir / "chain_depressions2.dep").string() +
             " is missing or does not fit the DEM. Run Morphometrics and Connectivity on this DEM "
             "first.",
         [&] { std::filesystem::remove(dir / "chain_depressions2.dep"); }},
        {"a watershed image of another size", options("1", "5"), upper,
         "The image " + (dir / "chain_WtrShd1.dep").string() +
             " is missing or does not fit the DEM. Run Morphometrics and Connectivity on this DEM "
             "first.",
         [&] {
             writeDem("chain_WtrShd1", {{1, 1}});
         }},
    };
    for (const Case& c : cases) {
        host.clear();
        const auto before = files();
        if (c.prepare) c.prepare();
        const auto prepared = files();
        EXPECT_FALSE(run(c.o)) << c.name;
        EXPECT_FALSE(accepted) << c.name;
        ASSERT_EQ(host.messages.size(), 1u) << c.name;
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation) << c.name;
        EXPECT_EQ(host.messages[0].title, c.title) << c.name;
        EXPECT_EQ(host.messages[0].text, c.text) << c.name;
        EXPECT_FALSE(statusShown()) << c.name;
        EXPECT_EQ(files(), prepared) << c.name;
        // Put back what the case broke.
        writeTextFile(dir / "chain.dif", difText);
        if (!exists("chain_depressions2.dep") || c.prepare) {
            DepressionMorphometricsOptions m;
            m.demName = "chain";
            ASSERT_TRUE(runDepressionMorphometrics(m));
        }
        (void)before;
    }
}

TEST_F(DrainageModellerRun, AnExtentIdTheFileLacksEndsTheRunBeforeWriting) {
    writeDem("chain_depressions1", {{0, 0, 0, 0, 0, 0, 0, 0, 0},
                                    {0, 0, 0, 0, 0, 0, 0, 0, 0},
                                    {0, 0, 9, 0, 0, 0, 0, 0, 0},
                                    {0, 0, 0, 0, 0, 0, 0, 0, 0},
                                    {0, 0, 0, 0, 0, 0, 0, 0, 0}});
    EXPECT_FALSE(run(options("1")));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{
                  "The image " + (dir / "chain_depressions1.dep").string() +
                  " holds depression ids that " + (dir / "chain.dif").string() +
                  " does not list. Run Morphometrics and Connectivity on this DEM again."}));
    EXPECT_FALSE(exists("chain_floodedAreas.dep"));
    EXPECT_FALSE(exists("chain_floodedDEM.dep"));
}

TEST_F(DrainageModellerRun, AHugeDepthGivesTheDepressionFill) {
    ASSERT_TRUE(run(options("1000", "5")));
    EXPECT_TRUE(accepted);
    BorderedGrid filled = gridFromRows(kThreeLevels);
    priorityFloodFill(filled);
    const Rows flooded = readRows("chain_floodedDEM", 9);
    const Rows marks = readRows("chain_floodedAreas", 9);
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 9; ++c) {
            EXPECT_EQ(flooded[r - 1][c - 1], filled(c, r)) << r << "," << c;
            // Raised cells are marked; so are the extent cells at the
            // spill level, the pour cell among them.
            if (filled(c, r) != kThreeLevels[r - 1][c - 1]) {
                EXPECT_EQ(marks[r - 1][c - 1], 1) << r << "," << c;
            }
            if (filled(c, r) == kThreeLevels[r - 1][c - 1] && filled(c, r) > 15) {
                EXPECT_EQ(marks[r - 1][c - 1], 0) << r << "," << c;
            }
        }
    EXPECT_TRUE(exists("chain_D8ca.dep"));
    EXPECT_FALSE(exists("chain_D8pntr.dep"));
    // The masked area holds the connected watersheds: here every cell that
    // drains to the outermost depression.
    const Rows area = readRows("chain_D8ca", 9);
    const Rows masked = readRows("chain_MaskedCA", 9);
    EXPECT_EQ(masked[2][7], area[2][7]);
    EXPECT_EQ(host.statusEvents.front().text, "Running: DDNM");
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(DrainageModellerRun, DepthZeroAndAHeaderOnlyFileLeaveTheDem) {
    ASSERT_TRUE(run(options("0")));
    EXPECT_EQ(readRows("chain_floodedDEM", 9), kThreeLevels);
    EXPECT_FALSE(exists("chain_MaskedCA.dep"));
    const std::string difText = readTextFile(dir / "chain.dif");
    writeTextFile(dir / "only.dif", difText.substr(0, difText.find('\n') + 1));
    DrainageModellerOptions o = options("5");
    o.infoFileName = "only.dif";
    o.unit = ElevationUnit::Feet;
    ASSERT_TRUE(run(o));
    const Rows flooded = readRows("chain_floodedDEM", 9);
    const Rows marks = readRows("chain_floodedAreas", 9);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 9; ++c) {
            EXPECT_EQ(flooded[r][c], static_cast<float>(kThreeLevels[r][c] * 0.305));
            EXPECT_EQ(marks[r][c], 0);
        }
}

TEST_F(DrainageModellerRun, EveryAlgorithmWritesItsFiles) {
    struct Case {
        FlowAlgorithm algorithm;
        const char* pointer;
        const char* area;
    };
    for (const Case& c : {Case{FlowAlgorithm::D8, "chain_D8pntr", "chain_D8ca"},
                          Case{FlowAlgorithm::Rho8, "chain_Rho8pntr", "chain_Rho8ca"},
                          Case{FlowAlgorithm::FD8, "chain_FD8pntr", "chain_FD8ca"},
                          Case{FlowAlgorithm::FRho8, "chain_FRho8pntr", "chain_FRho8ca"}}) {
        DrainageModellerOptions o = options("0.5", "1");
        o.algorithm = c.algorithm;
        o.pointerFile = true;
        ASSERT_TRUE(run(o)) << c.area;
        EXPECT_TRUE(exists(std::string(c.pointer) + ".dep")) << c.pointer;
        EXPECT_TRUE(exists(std::string(c.area) + ".dep")) << c.area;
        EXPECT_TRUE(exists("chain_MaskedCA.dep")) << c.area;
        std::filesystem::remove(dir / "chain_MaskedCA.dep");
    }
    // FD8 with only the pointer, an outlet named: nothing masked.
    DrainageModellerOptions o = options("0.5", "1");
    o.algorithm = FlowAlgorithm::FD8;
    o.pointerFile = true;
    o.catchmentArea = false;
    std::filesystem::remove(dir / "chain_FD8ca.dep");
    ASSERT_TRUE(run(o));
    EXPECT_FALSE(exists("chain_FD8ca.dep"));
    EXPECT_FALSE(exists("chain_MaskedCA.dep"));
}

// The flooded areas, the flooded DEM, the pointer, the area and the masked
// area of an earlier run stay as they were when a later one of them fails.
TEST_F(DrainageModellerRun, ARunWhoseLaterImageFailsLeavesTheEarlierImages) {
    DrainageModellerOptions o = options("0.5", "1");
    o.pointerFile = true;
    ASSERT_TRUE(run(o));
    o.runoffText = "1000";
    const auto earlier = test::folderContents(dir.path());
    EXPECT_EQ(test::failEachOutputInTurn(dir.path(), [&] { return run(o); }), 5);
    // The run that succeeded wrote every image anew.
    std::vector<std::string> changed =
        test::changedFiles(earlier, test::folderContents(dir.path()));
    std::erase_if(changed,
                  [](const std::string& name) { return !name.ends_with(".kuv (changed)"); });
    EXPECT_EQ(changed, (std::vector<std::string>{
                           "chain_D8ca.kuv (changed)", "chain_D8pntr.kuv (changed)",
                           "chain_MaskedCA.kuv (changed)", "chain_floodedAreas.kuv (changed)",
                           "chain_floodedDEM.kuv (changed)"}));
}

TEST_F(DrainageModellerRun, AHugeDepthFloodsToTheDepressionFillOnSampleAndRandomDems) {
    std::vector<std::pair<std::string, BorderedGrid>> dems;
    {
        std::filesystem::copy_file(std::filesystem::path(KUV_SAMPLES_DIR) / "sample_dem.dep",
                                   dir / "sample_dem.dep");
        std::filesystem::copy_file(std::filesystem::path(KUV_SAMPLES_DIR) / "sample_dem.kuv",
                                   dir / "sample_dem.kuv");
        ImageHeader h;
        ASSERT_TRUE(readHeader(dir / "sample_dem.dep", h));
        BorderedGrid sample = BorderedGrid::withRing(h.cols, h.rows);
        ASSERT_TRUE(readImage(dir / "sample_dem.dep", sample, 999999.0f, 1.0));
        dems.emplace_back("sample_dem", sample);
    }
    std::mt19937 gen(57);
    for (int i = 0; i < 8; ++i) {
        const std::string name = "random" + std::to_string(i);
        BorderedGrid g = randomDem(gen, 6 + 3 * i, 5 + 2 * i, i % 2 ? 1.0f : 0.5f);
        writeImageFile(dir / (name + ".dep"), g.cols(), g.rows(), interior(g));
        dems.emplace_back(name, g);
    }
    for (auto& [name, dem] : dems) {
        DepressionMorphometricsOptions m;
        m.demName = name;
        ASSERT_TRUE(runDepressionMorphometrics(m)) << name;
        for (const char* depth : {"1000000", "0"}) {
            DrainageModellerOptions o = options(depth);
            o.demName = name;
            o.infoFileName = name;
            ASSERT_TRUE(run(o)) << name << " " << depth;
            BorderedGrid want = dem;
            if (std::string(depth) != "0") priorityFloodFill(want);
            const Rows flooded = readRows(name + "_floodedDEM", dem.cols());
            for (int r = 1; r <= dem.rows(); ++r)
                for (int c = 1; c <= dem.cols(); ++c)
                    ASSERT_EQ(flooded[r - 1][c - 1], want(c, r))
                        << name << " " << depth << " at " << r << "," << c;
        }
    }
}

TEST_F(DrainageModellerRun, TheRandomFieldIsOneDrawACellRowsOuter) {
    host.seedRandom(11);
    const LegacyGrid<double> field = ddnm::randomFieldFor(3, 4);
    host.seedRandom(11);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) {
            const double k = std::floor(static_cast<double>(host.rnd() * 1000.0f));
            EXPECT_EQ(field(r, c), k / 1000.0) << r << "," << c;
            EXPECT_GE(field(r, c), 0.0);
            EXPECT_LE(field(r, c), 0.999);
        }
}

TEST_F(DrainageModellerRun, TheMaskKeepsTheConnectedWatershedsOnly) {
    // Depth 0: nothing spills, so only the outlet's own watershed is
    // connected; the masked area is the area there and 0 elsewhere.
    ASSERT_TRUE(run(options("0", "3")));
    const Rows area = readRows("chain_D8ca", 9);
    const Rows masked = readRows("chain_MaskedCA", 9);
    const Rows sheds = readRows("chain_WtrShd1", 9);
    int kept = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 9; ++c) {
            EXPECT_EQ(masked[r][c], sheds[r][c] == 3 ? area[r][c] : 0.0f) << r << "," << c;
            kept += masked[r][c] > 0;
        }
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 45);
}

TEST_F(DrainageModellerRun, AcceptsAFullPathAndAPickedInfoFileName) {
    DrainageModellerOptions o = options("0.5");
    o.demName = (dir / "chain.dep").string();
    o.infoFileName = "chain.dif";
    o.fillSinglePixelPits = true;
    o.lnOutput = true;
    ASSERT_TRUE(run(o));
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(exists("chain_floodedDEM.dep"));
    EXPECT_TRUE(exists("chain_D8ca.dep"));
}

TEST_F(DrainageModellerRun, ADemReachingTheRingIsRefusedAfterReadingAndWritesNothing) {
    Rows high = kThreeLevels;
    high[0][0] = 999999;
    writeDem("chain", high);
    const auto before = files();
    EXPECT_FALSE(run(options("1")));
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kRingReached}));
    EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace kuv::test

namespace kuv::test {
namespace {

// Every file of the run's outputs, by name, byte for byte.
std::map<std::string, std::string> outputsOf(const std::filesystem::path& dir,
                                             const std::string& prefix) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// The whole run on the sample DEM, every algorithm with its pointer, the
// pits filled and an outlet's mask: the files of one thread, two and all
// are the same bytes (the random field drawn from the same seed).
TEST_F(DrainageModellerRun, TheFilesAreTheSameWithOneTwoAndAllThreads) {
    std::filesystem::copy_file(std::filesystem::path(KUV_SAMPLES_DIR) / "sample_dem.dep",
                               dir / "sample_dem.dep");
    std::filesystem::copy_file(std::filesystem::path(KUV_SAMPLES_DIR) / "sample_dem.kuv",
                               dir / "sample_dem.kuv");
    DepressionMorphometricsOptions m;
    m.demName = "sample_dem";
    ASSERT_TRUE(runDepressionMorphometrics(m));
    const auto before = outputsOf(dir.path(), "sample_dem");
    for (const FlowAlgorithm algorithm :
         {FlowAlgorithm::D8, FlowAlgorithm::Rho8, FlowAlgorithm::FD8, FlowAlgorithm::FRho8}) {
        std::map<std::string, std::string> one;
        for (const int threads : {1, 2, 0}) {
            speed::ScopedThreadCount count(threads);
            DrainageModellerOptions o = options("0.02", "2");
            o.demName = "sample_dem";
            o.infoFileName = "sample_dem";
            o.algorithm = algorithm;
            o.pointerFile = true;
            o.fillSinglePixelPits = true;
            host.seedRandom(29);
            ASSERT_TRUE(run(o));
            const auto files = outputsOf(dir.path(), "sample_dem");
            ASSERT_GT(files.size(), before.size() + 4);
            if (threads == 1) one = files;
            for (const auto& [name, bytes] : one)
                EXPECT_TRUE(files.count(name) && files.at(name) == bytes)
                    << name << ", algorithm " << static_cast<int>(algorithm) << ", threads "
                    << threads;
        }
        for (const auto& [name, bytes] : one)
            if (!before.count(name)) std::filesystem::remove(dir / name);
    }
}

}  // namespace
}  // namespace kuv::test
