// Network index and re-infiltration zones: the walks over grids against
// the plain walk, the cases of the tool, and the run procedure.

#include "hydrology/network_index.h"

#include <cmath>

#include <gtest/gtest.h>

#include <random>

#include "flow_fixtures.h"
#include "host/recording_host.h"
#include "hydrology/mass_accumulation.h"
#include "hydrology/run_downslope_change.h"
#include "hydrology/run_mass_accumulation.h"
#include "hydrology/run_network_index.h"
#include "hydrology/run_secondary_attributes.h"
#include "hydrology/secondary_attributes.h"
#include "raster/d8_pointer.h"
#include "raster/message_texts.h"
#include "raster/neighbours.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using test::gridFromRows;
using Rows = std::vector<std::vector<float>>;

PointerGrid pointerOf(const BorderedGrid& dem) {
    PointerGrid p = PointerGrid::withRing(dem.cols(), dem.rows());
    calcD8Pointer(dem, {}, p, 0, dem.rows() + 1, 0, dem.cols() + 1, 1.0f);
    return p;
}

// The network index walk as the tool describes it: every start cell walks
// its whole path, using the values of finished (start) cells it meets.
BorderedGrid plainNetworkIndex(const PointerGrid& p, const BorderedGrid& wi, const BorderedGrid& m,
                               float background) {
    BorderedGrid out = BorderedGrid::withRing(wi.cols(), wi.rows());
    Grid<std::uint8_t> finished = Grid<std::uint8_t>::withRing(wi.cols(), wi.rows());
    for (int c = 1; c <= wi.cols(); ++c)
        for (int r = 1; r <= wi.rows(); ++r) {
            if (m(c, r) == background || finished(c, r)) continue;
            finished(c, r) = 1;
            const float m0 = m(c, r);
            float low = wi(c, r);
            int pc = c, pr = r;
            for (;;) {
                const std::uint8_t code = p(pc, pr);
                if (code == 0) break;
                int k = 0;
                while (d8::code[k] != code) ++k;
                pc += d8::dc[k];
                pr += d8::dr[k];
                if (m(pc, pr) != m0) break;
                if (finished(pc, pr)) {
                    low = std::min(low, out(pc, pr));
                    break;
                }
                low = std::min(low, wi(pc, pr));
            }
            out(c, r) = low;
        }
    return out;
}

TEST(NetworkIndex, EqualsThePlainWalkOnRandomDemsAndMasks) {
    std::mt19937 gen(21);
    for (int trial = 0; trial < 6; ++trial) {
        const BorderedGrid dem = test::randomDem(gen, 27, 19);
        BorderedGrid wi = BorderedGrid::withRing(27, 19), mask = BorderedGrid::withRing(27, 19);
        std::uniform_real_distribution<float> u(0.0f, 20.0f);
        std::uniform_int_distribution<int> values(0, trial % 3 + 1);
        for (int r = 1; r <= 19; ++r)
            for (int c = 1; c <= 27; ++c) {
                wi(c, r) = u(gen);
                mask(c, r) = static_cast<float>(values(gen));
            }
        const PointerGrid p = pointerOf(dem);
        for (float background : {kNoMaskBackground, 0.0f, 2.0f}) {
            std::string where;
            EXPECT_TRUE(test::sameCells(networkIndex(p, wi, mask, background),
                                        plainNetworkIndex(p, wi, mask, background), &where))
                << where << " trial " << trial << " background " << background;
        }
    }
}

TEST(NetworkIndex, CasesOfTheTool) {
    // A path falling east; wetness 5, 2, 7, 4.
    const BorderedGrid dem = gridFromRows({{4, 3, 2, 1}});
    const PointerGrid p = pointerOf(dem);
    const BorderedGrid wi = gridFromRows({{5, 2, 7, 4}});
    const BorderedGrid none = BorderedGrid::withRing(4, 1);
    // No mask: the least along the whole path, the last cell its own.
    EXPECT_EQ(test::rowsOf(networkIndex(p, wi, none, kNoMaskBackground)), (Rows{{2, 2, 4, 4}}));
    // Mask values 1, 1, 2, 2: the path is cut where the value changes.
    const BorderedGrid twoValues = gridFromRows({{1, 1, 2, 2}});
    EXPECT_EQ(test::rowsOf(networkIndex(p, wi, twoValues, 9)), (Rows{{2, 2, 4, 4}}));
    const BorderedGrid cut = gridFromRows({{1, 2, 2, 2}});
    EXPECT_EQ(test::rowsOf(networkIndex(p, wi, cut, 9)), (Rows{{5, 2, 4, 4}}));
    // Background cells keep 0.
    EXPECT_EQ(test::rowsOf(networkIndex(p, wi, cut, 1)), (Rows{{0, 2, 4, 4}}));
}

TEST(Reinfiltration, CasesOfTheTool) {
    const BorderedGrid none = BorderedGrid::withRing(4, 1);
    // One path whose wetness falls at every step: every cell after the
    // first gets 1, the first 0.
    const PointerGrid line = pointerOf(gridFromRows({{4, 3, 2, 1}}));
    EXPECT_EQ(test::rowsOf(
                  reinfiltrationZones(line, gridFromRows({{9, 7, 5, 3}}), none, kNoMaskBackground)),
              (Rows{{0, 1, 1, 1}}));
    EXPECT_EQ(test::rowsOf(
                  reinfiltrationZones(line, gridFromRows({{1, 7, 5, 8}}), none, kNoMaskBackground)),
              (Rows{{0, 0, 1, 0}}));
    // A pit at the centre of 3 x 3 cells: all eight neighbours drain into
    // it. Against the centre's wetness 4, every neighbour's 9 marks it 1
    // but the south-east neighbour's 0 marks it 0; that walk starts last in
    // the column-by-column scan, so its mark stays.
    const BorderedGrid dem = gridFromRows({{9, 5, 9}, {5, 1, 9}, {9, 9, 9}});
    const BorderedGrid wi = gridFromRows({{9, 9, 9}, {9, 4, 9}, {9, 9, 0}});
    const BorderedGrid mask = BorderedGrid::withRing(3, 3);
    EXPECT_EQ(reinfiltrationZones(pointerOf(dem), wi, mask, kNoMaskBackground)(2, 2), 0.0f);
    const BorderedGrid wi2 = gridFromRows({{9, 9, 9}, {9, 4, 9}, {9, 9, 8}});
    EXPECT_EQ(reinfiltrationZones(pointerOf(dem), wi2, mask, kNoMaskBackground)(2, 2), 1.0f);
}

struct NetworkFiles {
    test::TempDir dir;
    RecordingHost h;
    ScopedHost scope{h};
    NetworkIndexOptions o;
    int accepted = 0;
    NetworkFiles() {
        h.setWorkingDirectory(dir.path());
        test::writeImageFile(dir / "dem.dep", 4, 1, {4, 3, 2, 1}, 10.0);
        test::writeImageFile(dir / "wi.dep", 4, 1, {5, 2, 7, 4}, 10.0);
        test::writeImageFile(dir / "mask.dep", 4, 1, {1, 2, 2, 2}, 10.0);
        o.demName = "dem";
        o.wetnessIndexName = "wi";
        o.outputName = "ni";
        o.maskName = "mask";
        o.backgroundText = "1";
    }
    bool run() {
        return calcNetworkIndex(o, [this] { ++accepted; });
    }
};

TEST(NetworkIndexRun, BothOptionsWithAndWithoutAMask) {
    NetworkFiles f;
    ASSERT_TRUE(f.run());
    EXPECT_EQ(test::readDataFile(f.dir / "ni.kuv"), (std::vector<float>{0, 2, 4, 4}));
    f.o.useMask = false;
    ASSERT_TRUE(f.run());
    EXPECT_EQ(test::readDataFile(f.dir / "ni.kuv"), (std::vector<float>{2, 2, 4, 4}));
    f.o.reinfiltrationZones = true;
    f.o.outputName = (f.dir / "zones.dep").string();
    ASSERT_TRUE(f.run());
    EXPECT_EQ(test::readDataFile(f.dir / "zones.kuv"), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_EQ(f.accepted, 3);
    EXPECT_TRUE(f.h.messages.empty());
    EXPECT_EQ(f.h.progressValues.back(), 1.0f);
}

TEST(NetworkIndexRun, ChecksInOrder) {
    struct Case {
        const char* name;
        std::function<void(NetworkFiles&)> change;
        const char* title;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"no wetness name", [](auto& f) { f.o.wetnessIndexName = " "; }, kTitleErrorLowerHas,
         networktext::kNoNames, false},
        {"no DEM", [](auto& f) { f.o.demName = "none"; }, kTitleError, kDemMissing, false},
        {"no wetness index", [](auto& f) { f.o.wetnessIndexName = "none"; }, kTitleError,
         networktext::kWetnessMissing, false},
        {"empty mask name", [](auto& f) { f.o.maskName = ""; }, kTitleError,
         networktext::kMaskMissing, false},
        {"no mask value", [](auto& f) { f.o.backgroundText = " "; }, kTitleError,
         networktext::kNoMaskValue, false},
        {"pasted text", [](auto& f) { f.o.backgroundText = "1a"; }, kTitleError,
         networktext::kInvalidValue, false},
        {"wetness index rows",
         [](auto& f) {
             test::writeImageFile(f.dir / "wi.dep", 4, 2, {1, 1, 1, 1, 1, 1, 1, 1});
         },
         networktext::kDimensionsTitle, networktext::kWetnessDimensions, true},
        {"mask columns",
         [](auto& f) {
             test::writeImageFile(f.dir / "mask.dep", 3, 1, {1, 1, 1});
         },
         networktext::kDimensionsTitle, networktext::kMaskDimensions, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkFiles f;
        c.change(f);
        EXPECT_FALSE(f.run());
        ASSERT_EQ(f.h.messages.size(), 1u);
        EXPECT_EQ(f.h.messages[0].title, c.title);
        EXPECT_EQ(f.h.messages[0].text, c.text);
        EXPECT_EQ(f.accepted, c.accepted ? 1 : 0);
        EXPECT_FALSE(fs::exists(f.dir / "ni.dep"));
    }
}

// The user's path on the sample DEM: the wetness index from the secondary
// terrain attributes, then the network index (with and without a mask),
// the re-infiltration zones, mass accumulation by each routing and the
// rate of downslope change of the wetness index.
TEST(CompoundTools, TheSampleDemEndToEnd) {
    test::TempDir dir;
    RecordingHost h;
    ScopedHost scope{h};
    h.setWorkingDirectory(dir.path());
    for (const char* ext : {".dep", ".kuv"})
        fs::copy_file(fs::path(KUV_SAMPLES_DIR) / (std::string("sample_dem") + ext),
                      dir / (std::string("sample_dem") + ext));
    SecondaryAttributesOptions sta;
    sta.demName = "sample_dem";
    sta.wetnessIndex = true;
    ASSERT_TRUE(calcSecondaryAttributes(sta));
    const std::vector<float> dem = test::readDataFile(dir / "sample_dem.kuv");
    const std::vector<float> wi = test::readDataFile(dir / "sample_dem_WI.kuv");
    const int cols = 320, rows = 260;
    ASSERT_EQ(dem.size(), static_cast<std::size_t>(cols) * rows);
    // A mask of two halves, west 1 and east 2; loading 1, efficiency 80.
    std::vector<float> mask(dem.size()), ones(dem.size(), 1.0f), eff(dem.size(), 80.0f);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = (i % cols) < cols / 2 ? 1.0f : 2.0f;
    test::writeImageFile(dir / "mask.dep", cols, rows, mask, 10.0);
    test::writeImageFile(dir / "load.dep", cols, rows, ones, 10.0);
    test::writeImageFile(dir / "eff.dep", cols, rows, eff, 10.0);

    NetworkIndexOptions ni;
    ni.demName = "sample_dem";
    ni.wetnessIndexName = "sample_dem_WI";
    ni.outputName = "ni";
    ni.useMask = false;
    ASSERT_TRUE(calcNetworkIndex(ni));
    ni.outputName = "ni_masked";
    ni.useMask = true;
    ni.maskName = "mask";
    ni.backgroundText = "0";
    ASSERT_TRUE(calcNetworkIndex(ni));
    ni.outputName = "zones";
    ni.reinfiltrationZones = true;
    ASSERT_TRUE(calcNetworkIndex(ni));
    const std::vector<float> index = test::readDataFile(dir / "ni.kuv");
    const std::vector<float> masked = test::readDataFile(dir / "ni_masked.kuv");
    const std::vector<float> zones = test::readDataFile(dir / "zones.kuv");
    for (std::size_t i = 0; i < wi.size(); ++i) {
        ASSERT_LE(index[i], wi[i]);
        ASSERT_LE(index[i], masked[i]);  // a cut path has fewer cells to take from
        ASSERT_LE(masked[i], wi[i]);
        ASSERT_TRUE(zones[i] == 0.0f || zones[i] == 1.0f);
    }

    for (MassMethod m : {MassMethod::D8, MassMethod::FD8, MassMethod::DInfinity}) {
        MassAccumulationOptions mass;
        mass.demName = "sample_dem";
        mass.loadingName = "load";
        mass.efficiencyName = "eff";
        mass.outputName = "mass";
        mass.method = m;
        ASSERT_TRUE(runMassAccumulation(mass));
        // Every cell holds at least its own loading, and less than it would
        // with nothing lost on the way (the 83,200 cells of the DEM).
        for (float v : test::readDataFile(dir / "mass.kuv")) {
            ASSERT_GE(v, 1.0f);
            ASSERT_LT(v, 83200.0f);
        }
    }

    DownslopeChangeOptions change;
    change.demName = "sample_dem";
    change.attributeName = "sample_dem_WI";
    change.outputName = "change";
    ASSERT_TRUE(calcDownslopeChange(change));
    for (float v : test::readDataFile(dir / "change.kuv")) ASSERT_TRUE(std::isfinite(v));
    EXPECT_TRUE(h.messages.empty());
}

}  // namespace
}  // namespace kuv
