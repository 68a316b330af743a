// The flow routing run: checks, names, passes and files.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "flow_fixtures.h"
#include "host/recording_host.h"
#include "hydrology/flow_outputs.h"
#include "raster/image_header.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"
#include "support/test_support.h"
#include "support/working_folder.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Four rows falling east by 1 per cell, cell size 10.
const std::vector<float> kEastward = {4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1};

// Each test gets its own temporary folder, set as the host's working directory and holding a small
// DEM. The options live as long as the test, so a test that runs several times carries every
// earlier setting into the next run unless it resets them.
struct Run : ::testing::Test {
    test::TempDir dir;
    RecordingHost h;
    // The scope refers to the host, so it must be declared after it: members are built in this
    // order and destroyed in reverse, which keeps the host alive for as long as it is installed.
    ScopedHost scope{h};
    FlowRoutingOptions options;
    int accepted = 0;

    Run() {
        h.setWorkingDirectory(dir.path());
        // The values are given row by row from the north, here 4 columns by 3 rows.
        test::writeImageFile(dir / "dem.dep", 4, 3, kEastward, 10.0);
        options.demName = "dem";
    }
    // The callback counts accepted runs. A run refused by the option checks leaves the count as it
    // was.
    bool run() {
        return runFlowRouting(options, [this] { ++accepted; });
    }
    // The files of the working directory other than the DEM's.
    std::set<std::string> outputs() const {
        // A set is compared as a whole, so a test fails on an unexpected extra file as well as on
        // a missing one.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string n = e.path().filename().string();
            if (n != "dem.dep" && n != "dem.kuv") names.insert(n);
        }
        return names;
    }
    // Takes the name of the header file; dataPathOf leads from it to the data file beside it.
    std::vector<float> data(const std::string& header) const {
        return test::readDataFile(dataPathOf(dir / header));
    }
};

// An image is a header and a data file, so each base name stands for two entries of the set that
// outputs() returns.
std::set<std::string> pair(std::initializer_list<const char*> headers) {
    std::set<std::string> s;
    for (const char* hd : headers) {
        std::string n = hd;
        s.insert(n + ".dep");
        s.insert(n + ".kuv");
    }
    return s;
}

TEST_F(Run, DefaultsWriteTheD8SpecificCatchmentArea) {
    ASSERT_TRUE(run());
    EXPECT_EQ(outputs(), pair({"dem_D8_SCA"}));
    // Each row gathers 1..4 cells eastward; specific area = cells × 10.
    EXPECT_EQ(data("dem_D8_SCA.dep"),
              (std::vector<float>{10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40}));
    // The callback must come exactly once for one run.
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(h.statusEvents.front().text, "Running: Flow Algorithms");
    // The label set at the start has to be gone when the run returns.
    EXPECT_FALSE(h.statusVisible());
    EXPECT_TRUE(h.messages.empty());
    ImageHeader out;
    ASSERT_TRUE(readHeader(dir / "dem_D8_SCA.dep", out));
    // The header's range is that of the area values, 1 × 10 to 4 × 10, and not the DEM's 1 to 4.
    EXPECT_EQ(out.min, 10.0f);
    EXPECT_EQ(out.max, 40.0f);
    EXPECT_EQ(out.cols, 4);
    EXPECT_EQ(out.rows, 3);
}

TEST_F(Run, DispersalOnlyWritesTheDispersalNameAndLeavesCatchmentTicked) {
    options.dispersalArea = true;
    options.catchmentArea = false;
    ASSERT_TRUE(run());
    EXPECT_EQ(outputs(), pair({"dem_D8_SDA"}));
    // Dispersal area counts the cells downslope, the cell itself included. The western cell passes
    // through all four of its row and gets 4 × 10 = 40, the eastern one only 10.
    EXPECT_EQ(data("dem_D8_SDA.dep"),
              (std::vector<float>{40, 30, 20, 10, 40, 30, 20, 10, 40, 30, 20, 10}));
    // The run changes the caller's options: catchmentArea was false and comes back true although
    // no catchment file was written. Running again with the same options would therefore write
    // both areas.
    EXPECT_TRUE(options.catchmentArea);
    EXPECT_TRUE(options.dispersalArea);
}

TEST_F(Run, BothAreasAndPointerGiveThreeFilesThePointerOfTheInvertedSurface) {
    options.dispersalArea = true;
    options.pointerFile = true;
    ASSERT_TRUE(run());
    EXPECT_EQ(outputs(), pair({"dem_D8_SCA", "dem_D8_SDA", "dem_D8_pntr"}));
    // On the inverted surface the flow goes west, which has code 32. The diagonal neighbours are
    // just as much lower but farther away, so the cardinal one is steeper. The western column has
    // no lower neighbour and gets 0.
    EXPECT_EQ(data("dem_D8_pntr.dep"),
              (std::vector<float>{0, 32, 32, 32, 0, 32, 32, 32, 0, 32, 32, 32}));
    EXPECT_TRUE(options.catchmentArea);
    EXPECT_TRUE(options.dispersalArea);
}

TEST_F(Run, EveryMethodWritesItsNames) {
    struct Case {
        FlowAlgorithm alg;
        bool area;
        std::set<std::string> files;
    };
    // Where area is false the pointer must come alone, which shows that a pointer can be written
    // without an area output.
    const std::vector<Case> cases = {
        {FlowAlgorithm::D8, true, pair({"dem_D8_pntr", "dem_D8_UCA"})},
        {FlowAlgorithm::Rho8, true, pair({"dem_Rho8_pntr", "dem_Rho8_UCA"})},
        {FlowAlgorithm::FD8, true, pair({"dem_FD8pntr", "dem_FD8_UCA"})},
        {FlowAlgorithm::FRho8, true, pair({"dem_FRho8pntr", "dem_FRho8_UCA"})},
        {FlowAlgorithm::DInfinity, true, pair({"dem_Dinf_pntr", "dem_Dinf_UCA"})},
        {FlowAlgorithm::D8, false, pair({"dem_D8_pntr"})},
        {FlowAlgorithm::DInfinity, false, pair({"dem_Dinf_pntr"})},
        {FlowAlgorithm::ADRA, false, pair({"dem_ADRApntr"})},
        {FlowAlgorithm::FD8Quinn, false, pair({"dem_FD8QuinnPntr"})},
    };
    for (const auto& tc : cases) {
        // Outputs of the previous case are removed so that the comparison sees this run only. An
        // output such as dem_D8_pntr.dep has another stem than the DEM, so only the DEM's two
        // files stay.
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().stem() != "dem") fs::remove(e.path());
        options.algorithm = tc.alg;
        options.pointerFile = true;
        options.catchmentArea = tc.area;
        options.outputType = AreaOutputType::TotalArea;
        EXPECT_TRUE(run()) << methodCode(tc.alg);
        EXPECT_EQ(outputs(), tc.files) << methodCode(tc.alg);
    }
}

// The DEM's header rewritten during the run (a row fewer, another north):
// every output of every method, the pointer, both areas and ADRA's streams,
// keeps the lines of the header the DEM was read with.
TEST_F(Run, EveryOutputKeepsTheHeaderTheDemWasReadWith) {
    for (const FlowAlgorithm alg :
         {FlowAlgorithm::D8, FlowAlgorithm::Rho8, FlowAlgorithm::FD8, FlowAlgorithm::FRho8,
          FlowAlgorithm::DInfinity, FlowAlgorithm::ADRA, FlowAlgorithm::FD8Quinn,
          FlowAlgorithm::MonteCarlo}) {
        SCOPED_TRACE(methodCode(alg));
        // The DEM is removed too and written afresh, because the previous method's run left it
        // with a changed header.
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
        test::writeImageFile(dir / "dem.dep", 4, 3, kEastward, 10.0);
        options.algorithm = alg;
        options.pointerFile = true;
        options.catchmentArea = true;
        // These two methods refuse dispersal area, so asking for it would end the run before any
        // file could be checked.
        options.dispersalArea = alg != FlowAlgorithm::ADRA && alg != FlowAlgorithm::FD8Quinn;
        const test::HeaderChangedMidRun change(h, dir / "dem.dep");
        EXPECT_TRUE(run());
        // Without this check the test could pass although the header had never changed during the
        // run.
        EXPECT_TRUE(change.done());
        // At least two images of two files each are expected, so the loop below cannot pass for
        // want of headers.
        EXPECT_GE(outputs().size(), 4u);
        for (const std::string& name : outputs()) {
            // The data files hold no header lines.
            if (!name.ends_with(".dep")) continue;
            EXPECT_EQ(test::linesThreeToEight(dir / name), change.linesBefore()) << name;
        }
    }
}

TEST_F(Run, TheDispersiveMaskFilesAgreeAndHoldNoRing) {
    options.pointerFile = true;
    // With the area off, each run writes its pointer only, and the two names differ, so the second
    // run leaves the first file in place.
    options.catchmentArea = false;
    options.algorithm = FlowAlgorithm::FD8;
    ASSERT_TRUE(run());
    options.algorithm = FlowAlgorithm::FRho8;
    ASSERT_TRUE(run());
    const std::vector<float> fd8 = data("dem_FD8pntr.dep");
    EXPECT_EQ(fd8, data("dem_FRho8pntr.dep"));
    // Every cell but the eastern column sees its eastern neighbours lower:
    // E and SE on the north row, NE, E and SE in the middle, NE and E in the south.
    EXPECT_EQ(fd8, (std::vector<float>{6, 6, 6, 0, 7, 7, 7, 0, 3, 3, 3, 0}));
}

TEST_F(Run, ADemFromAnotherFolderWritesIntoTheWorkingDirectory) {
    test::TempDir other;
    test::writeImageFile(other / "hills.dep", 4, 3, kEastward, 10.0);
    options.demName = (other / "hills.dep").string();
    ASSERT_TRUE(run());
    EXPECT_TRUE(fs::exists(dir / "hills_D8_SCA.dep"));
    // The DEM's own folder must stay without outputs, even though the DEM was named by its full
    // path.
    EXPECT_FALSE(fs::exists(other / "hills_D8_SCA.dep"));
    options.demName = "dem.dep";  // a bare name with its extension
    ASSERT_TRUE(run());
    EXPECT_TRUE(fs::exists(dir / "dem_D8_SCA.dep"));
}

TEST_F(Run, LogarithmAndOutputTypes) {
    // The DEM is replaced by one with cell size 0.5, so a cell covers 0.25. One cell gives ln 0.25
    // = -1.386, and the four cells of the eastern column cover 1, whose logarithm is 0.
    test::writeImageFile(dir / "dem.dep", 4, 3, kEastward, 0.5);
    options.lnOutput = true;
    options.outputType = AreaOutputType::TotalArea;
    ASSERT_TRUE(run());
    // ln(cells × 0.25), two decimals.
    EXPECT_EQ(data("dem_D8_UCA.dep")[0], -1.39f);
    EXPECT_EQ(data("dem_D8_UCA.dep")[3], 0.0f);
    // The logarithm is still on from the first run. Upslope elements ignore the cell size, so the
    // row holds ln 1, ln 2, ln 3 and ln 4.
    options.outputType = AreaOutputType::UpslopeElements;
    options.algorithm = FlowAlgorithm::DInfinity;
    ASSERT_TRUE(run());
    EXPECT_EQ(data("dem_Dinf_NUE.dep"), (std::vector<float>{0, 0.69f, 1.1f, 1.39f, 0, 0.69f, 1.1f,
                                                            1.39f, 0, 0.69f, 1.1f, 1.39f}));
}

TEST_F(Run, SpeedAndMemoryModesWriteIdenticalFiles) {
    // The winding valley has a flow path long enough to make memory mode work in several levels. A
    // short slope would leave that part untested.
    const BorderedGrid serp = test::serpentineDem(61, 40);
    test::writeImageFile(dir / "dem.dep", 61, 40, test::interior(serp), 2.0);
    for (FlowAlgorithm alg : {FlowAlgorithm::D8, FlowAlgorithm::Rho8, FlowAlgorithm::FD8,
                              FlowAlgorithm::FRho8, FlowAlgorithm::DInfinity}) {
        std::vector<float> files[2];
        for (bool memory : {false, true}) {
            options.algorithm = alg;
            options.optimizeForMemory = memory;
            options.dispersalArea = true;
            options.catchmentArea = true;
            // Both modes must start from the same seed, since Rho8 and FRho8 draw random numbers
            // and would otherwise differ for that reason alone.
            h.seedRandom(99);
            ASSERT_TRUE(run());
            // The bool serves as the index: 0 holds the speed mode's values, 1 the memory mode's.
            files[memory] =
                data(demBaseName("dem.dep") + areaSuffix(alg, AreaOutputType::SpecificArea, false));
            const auto dispersal =
                data("dem" + areaSuffix(alg, AreaOutputType::SpecificArea, true));
            // The dispersal values are appended to the catchment values, so one comparison covers
            // both files.
            files[memory].insert(files[memory].end(), dispersal.begin(), dispersal.end());
        }
        EXPECT_EQ(files[0], files[1]) << methodCode(alg);
    }
}

TEST_F(Run, SeededRandomRoutingsRepeat) {
    const BorderedGrid rough = test::roughDem(20, 15, 3);
    test::writeImageFile(dir / "dem.dep", 20, 15, test::interior(rough), 1.0);
    for (FlowAlgorithm alg :
         {FlowAlgorithm::Rho8, FlowAlgorithm::FRho8, FlowAlgorithm::MonteCarlo}) {
        options.algorithm = alg;
        options.outputType = AreaOutputType::UpslopeElements;
        const std::string name = "dem" + areaSuffix(alg, AreaOutputType::UpslopeElements, false);
        // The seed is set before each run, as the run before it has moved the generator on.
        h.seedRandom(5);
        ASSERT_TRUE(run()) << methodCode(alg);
        const std::vector<float> first = data(name);
        h.seedRandom(5);
        ASSERT_TRUE(run());
        EXPECT_EQ(first, data(name)) << methodCode(alg);
        h.seedRandom(6);
        ASSERT_TRUE(run());
        // A different seed must change the result. Otherwise the equality above would also hold
        // for a method that drew no random numbers.
        EXPECT_NE(first, data(name)) << methodCode(alg);
        // A cell counts itself, so no area is below one cell.
        for (float v : first) EXPECT_GE(v, 1.0f);
    }
}

TEST_F(Run, MonteCarloWritesTheMeanAreaWithTheOlderHeader) {
    // One row falling east by 1 m per cell; errors of 0.01 m never turn it.
    test::writeImageFile(dir / "dem.dep", 4, 1, {4, 3, 2, 1}, 10.0);
    options.algorithm = FlowAlgorithm::MonteCarlo;
    // The error table ends at 4 sigma, here 0.04 m. Two neighbours' errors can thus take at most
    // 0.08 m from a drop of 1 m, and the flow direction holds in every realisation.
    options.rmsErrorText = "0.01";
    ASSERT_TRUE(run());
    EXPECT_EQ(outputs(), pair({"dem_MCS_SCA"}));
    EXPECT_EQ(data("dem_MCS_SCA.dep"), (std::vector<float>{10, 20, 30, 40}));
    const std::string header = test::readTextFile(dir / "dem_MCS_SCA.dep");
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // header begins with the min line in this spacing.
    EXPECT_EQ(header.rfind("min:     ", 0), 0u);
    // Dispersal area of the hidden option, inverted in the grid's own layout.
    options.dispersalArea = true;
    // The catchment area has to be cleared by hand, since it is still on from the run above. The
    // first run's file also remains, so only the new file's values are compared.
    options.catchmentArea = false;
    ASSERT_TRUE(run());
    EXPECT_EQ(data("dem_MCS_SDA.dep"), (std::vector<float>{40, 30, 20, 10}));
}

TEST_F(Run, MonteCarloRealisationsVaryOnATiltedFlat) {
    // The eastern column is a flat of outlets; errors route it differently
    // from one realisation to the next, the same way in both modes.
    options.algorithm = FlowAlgorithm::MonteCarlo;
    options.outputType = AreaOutputType::UpslopeElements;
    std::vector<float> means[2];
    for (bool memory : {false, true}) {
        options.optimizeForMemory = memory;
        // Seeding anew for each mode gives both the same series of errors, which the exact
        // comparison of the means needs.
        h.seedRandom(21);
        ASSERT_TRUE(run());
        means[memory] = data("dem_MCS_NUE.dep");
    }
    EXPECT_EQ(means[0], means[1]);
    const std::vector<float>& mean = means[0];
    // The western cell receives nothing in any realisation and the third cell always gathers its
    // own row, so their means are whole numbers.
    EXPECT_EQ(mean[0], 1.0f);
    EXPECT_EQ(mean[2], 3.0f);
    // Were the flat routed alike every time, all three outlets would have whole means. A fraction
    // in at least one of them shows that the realisations differ.
    EXPECT_TRUE(mean[3] != std::floor(mean[3]) || mean[7] != std::floor(mean[7]) ||
                mean[11] != std::floor(mean[11]));
    // Each outlet gathers the four cells of its own row, and whatever a neighbour on the flat
    // passes on can only add to that.
    for (int i : {3, 7, 11}) EXPECT_GE(mean[i], 4.0f);
}

// One refused set-up: the function changes default options, and the remaining fields are the
// message that must appear. Titles are compared exactly, and they differ in the capital of Has
// between the checks.
struct Refusal {
    const char* name;
    std::function<void(FlowRoutingOptions&)> set;
    const char* title;
    const char* text;
    MessageIcon icon = MessageIcon::Exclamation;
};

TEST_F(Run, RefusalsComeBeforeAnythingIsWritten) {
    using A = FlowAlgorithm;
    const std::vector<Refusal> cases = {
        {"missing DEM", [](auto& o) { o.demName = "nothing"; }, "An Error Has Occurred",
         "DEM file does not exist."},
        {"empty DEM box", [](auto& o) { o.demName = ""; }, "An Error Has Occurred",
         "DEM file does not exist."},
        {"no output type", [](auto& o) { o.outputType = AreaOutputType::None; },
         "An Error Has Occurred", "You must specify a catchment area/dispersal area output."},
        {"ADRA with dispersal area",
         [](auto& o) {
             o.algorithm = A::ADRA;
             o.dispersalArea = true;
         },
         "Warning",
         "The ADRA flow routing algorithm is not appropriate for calculating dispersal area."},
        {"FD8-Quinn with dispersal area",
         [](auto& o) {
             // Dispersal area is asked for alone here, so the refusal does not depend on the
             // catchment area being on too.
             o.algorithm = A::FD8Quinn;
             o.dispersalArea = true;
             o.catchmentArea = false;
         },
         "Warning",
         "The FD8(Quinn) flow routing algorithm is not appropriate for calculating dispersal "
         "area."},
        {"no output", [](auto& o) { o.catchmentArea = false; }, "An Error has Occurred",
         "Please provide an output."},
        {"empty RMS box",
         [](auto& o) {
             o.algorithm = A::MonteCarlo;
             // An empty box has a message of its own, unlike text that is not a number.
             o.rmsErrorText = "";
         },
         "An Error has Occurred", "Please provide an RMS error value."},
        {"RMS not a number",
         [](auto& o) {
             o.algorithm = A::MonteCarlo;
             o.rmsErrorText = "abc";
         },
         "An Error has Occurred", "The RMS error must be a number greater than 0."},
        {"RMS of 0",
         [](auto& o) {
             o.algorithm = A::MonteCarlo;
             o.rmsErrorText = "0";
         },
         "An Error has Occurred", "The RMS error must be a number greater than 0."},
        {"p not a number",
         [](auto& o) {
             o.algorithm = A::FD8;
             o.pointerFile = true;
             o.exponentText = "six";
         },
         "An Error has Occurred", "The p value must be a number."},
        {"FD8-Quinn with an empty p box",
         [](auto& o) {
             o.algorithm = A::FD8Quinn;
             o.exponentText = "";
         },
         "An Error has Occurred", "The p value must be a number."},
        {"CIT not a number",
         [](auto& o) {
             o.algorithm = A::FD8Quinn;
             // The text starts like a number but its exponent has no digits. The whole text has to
             // be a number, so reading just the leading 1 would not do.
             o.channelThresholdText = "1e";
         },
         "An Error has Occurred", "The CIT value must be a number."},
        {"ADRA bound not a number",
         [](auto& o) {
             o.algorithm = A::ADRA;
             o.upperBoundText = "x";
         },
         "An Error has Occurred", "The transition boundaries must be numbers."},
        // Values beyond the single-precision range are no usable numbers.
        {"FD8 p beyond single precision",
         [](auto& o) {
             o.algorithm = A::FD8;
             o.pointerFile = true;
             // The value fits a double but not a float, whose largest value is about 3.4e38, so it
             // is refused with the same message as text.
             o.exponentText = "1e40";
         },
         "An Error has Occurred", "The p value must be a number."},
        {"FD8-Quinn p beyond single precision",
         [](auto& o) {
             o.algorithm = A::FD8Quinn;
             o.pointerFile = true;
             o.exponentText = "1e39";
         },
         "An Error has Occurred", "The p value must be a number."},
        {"CIT beyond single precision",
         [](auto& o) {
             o.algorithm = A::FD8Quinn;
             o.pointerFile = true;
             // The range counts on the negative side as well.
             o.channelThresholdText = "-1e39";
         },
         "An Error has Occurred", "The CIT value must be a number."},
        {"ADRA bound beyond single precision",
         [](auto& o) {
             o.algorithm = A::ADRA;
             o.pointerFile = true;
             o.lowerBoundText = "1e39";
         },
         "An Error has Occurred", "The transition boundaries must be numbers."},
    };
    for (const auto& tc : cases) {
        // Messages and status events of the previous case are dropped, so the checks below count
        // this case alone.
        h.clear();
        // Each case starts from the defaults. A setting left over from an earlier case could
        // trigger another refusal first.
        options = FlowRoutingOptions{};
        options.demName = "dem";
        tc.set(options);
        EXPECT_FALSE(run()) << tc.name;
        // Exactly one message means that the first failed check ends the run and no second box
        // follows.
        ASSERT_EQ(h.messages.size(), 1u) << tc.name;
        EXPECT_EQ(h.messages[0].title, tc.title) << tc.name;
        EXPECT_EQ(h.messages[0].text, tc.text) << tc.name;
        EXPECT_EQ(h.messages[0].icon, tc.icon) << tc.name;
        EXPECT_TRUE(outputs().empty()) << tc.name;
        EXPECT_TRUE(h.statusEvents.empty()) << tc.name;  // the status is set only once accepted
    }
    // The callback is for accepted runs only, so it must not have been called by any of the cases.
    EXPECT_EQ(accepted, 0);
}

TEST_F(Run, DemsTheRoutingCannotHandleAreRefused) {
    struct Case {
        const char* name;
        std::vector<float> values;
        double cellSize;
        bool dispersal;
        const char* text;
        MessageIcon icon;
    };
    // An elevation of 999999 collides with the value of the ring around the grid. The third case
    // turns dispersal on because there it is the inverted surface, and not the DEM itself, that
    // reaches this value.
    const std::vector<Case> cases = {
        {"zero cell size", kEastward, 0.0, false, kBadCellSize, MessageIcon::Exclamation},
        {"an elevation of 999999",
         {4, 3, 2, 999999, 4, 3, 2, 1, 4, 3, 2, 1},
         10.0,
         false,
         kRingReached,
         MessageIcon::Exclamation},
        {"an inverted surface reaching 999999",
         {4, 3, 2, -999996, 4, 3, 2, 1, 4, 3, 2, 1},
         10.0,
         true,
         kRingReached,
         MessageIcon::Exclamation},
    };
    for (const auto& tc : cases) {
        h.clear();
        test::writeImageFile(dir / "dem.dep", 4, 3, tc.values, tc.cellSize);
        options.dispersalArea = tc.dispersal;
        // The pointer is asked for as well, so a file written before the refusal would show up in
        // outputs().
        options.pointerFile = true;
        EXPECT_FALSE(run()) << tc.name;
        ASSERT_EQ(h.messageTexts(), std::vector<std::string>{tc.text}) << tc.name;
        EXPECT_EQ(h.messages[0].icon, tc.icon);
        EXPECT_TRUE(outputs().empty()) << tc.name;
        // A refusal at this stage must not leave a status label behind.
        EXPECT_FALSE(h.statusVisible());
    }
}

TEST_F(Run, ACellThatIsNotFiniteIsRefusedByEveryMethod) {
    // One -inf cell gave 64 NaN areas with FD8 and the ring value in two
    // cells with D-infinity; NaN and +inf spread alike. Refused as the ring
    // value is, by every method, for the catchment and the dispersal area.
    const float inf = std::numeric_limits<float>::infinity();
    for (float odd : {std::numeric_limits<float>::quiet_NaN(), -inf, inf}) {
        for (FlowAlgorithm alg : {FlowAlgorithm::D8, FlowAlgorithm::FD8, FlowAlgorithm::FD8Quinn,
                                  FlowAlgorithm::ADRA, FlowAlgorithm::DInfinity}) {
            for (bool dispersal : {false, true}) {
                // ADRA and FD8-Quinn give no dispersal area.
                if (dispersal && (alg == FlowAlgorithm::FD8Quinn || alg == FlowAlgorithm::ADRA))
                    continue;
                SCOPED_TRACE(std::to_string(odd) + " " + std::to_string(static_cast<int>(alg)) +
                             (dispersal ? " dispersal" : " catchment"));
                h.clear();
                // The odd value sits in the second row and second column, an inner cell with
                // neighbours on all sides.
                test::writeImageFile(dir / "dem.dep", 4, 3, {4, 3, 2, 1, 4, odd, 2, 1, 4, 3, 2, 1},
                                     10.0);
                // Starting from the defaults keeps the previous method's and dispersal's settings
                // out of this run.
                options = FlowRoutingOptions{};
                options.demName = "dem";
                options.algorithm = alg;
                options.dispersalArea = dispersal;
                options.pointerFile = true;
                EXPECT_FALSE(run());
                EXPECT_EQ(h.messageTexts(), std::vector<std::string>{kRingReached});
                EXPECT_TRUE(outputs().empty());
            }
        }
    }
}

TEST_F(Run, AShortDataFileIsNotRead) {
    // The header promises 4 × 3 cells, which take 48 bytes at four bytes each, while the data file
    // holds 8. The run must stop with a message and not route a partly filled grid.
    test::writeHeaderFile(dir / "dem.dep", 4, 3, 30, 0, 40, 0);
    test::writeTextFile(dir / "dem.kuv", "12345678");
    EXPECT_FALSE(run());
    EXPECT_EQ(h.messageTexts(), std::vector<std::string>{"File not read."});
    EXPECT_TRUE(outputs().empty());
    EXPECT_FALSE(h.statusVisible());
}

TEST_F(Run, ASecondRunCannotStartWhileOneRuns) {
    // Starts as true, so the check below also fails if the callback is never called.
    bool inner = true;
    ASSERT_TRUE(runFlowRouting(options, [&] {
        // The inner run gets a copy because a run can change the options it is given, and these
        // are still in use by the outer one.
        FlowRoutingOptions again = options;
        again.dispersalArea = true;
        inner = runFlowRouting(again);
    }));
    EXPECT_FALSE(inner);
    // Had the inner run gone ahead, its dispersal file would be here as well. The outer run must
    // finish unharmed by the refused attempt.
    EXPECT_EQ(outputs(), pair({"dem_D8_SCA"}));
}

TEST_F(Run, AFailedWriteIsReportedAndTheRunFails) {
    // The working directory has gone: the DEM is read, the output cannot be
    // written.
    options.demName = (dir / "dem.dep").string();
    h.setWorkingDirectory(dir / "gone");
    EXPECT_FALSE(run());
    ASSERT_EQ(h.messages.size(), 1u);
    // Only the fixed part of the message is searched for, and the rest of its wording is left
    // open.
    EXPECT_NE(h.messages[0].text.find("could not be written"), std::string::npos);
    EXPECT_FALSE(h.statusVisible());
}

// ---- The ADRA and FD8-Quinn drivers ----

TEST_F(Run, AdraAndQuinnDriversConvertTheirAreas) {
    struct Case {
        const char* name;
        FlowAlgorithm alg;
        std::vector<float> dem;
        int cols, rows;
        double cellSize;
        AreaOutputType type;
        bool ln;
        const char* file;
        std::vector<float> want;
    };
    using A = FlowAlgorithm;
    using T = AreaOutputType;
    // One cell of size 0.5 covers 0.25, which gives -1.39. The two other values of that case are
    // ln 0.5 = -0.69 and ln 0.75 = -0.29.
    const float ln01 = static_cast<float>(roundToDecimals(std::log(0.25), 2));
    // On a level DEM no cell has a lower neighbour, so each holds only itself: 1 element, 10 × 10
    // = 100 in total and 100 / 10 = 10 as specific area. The logarithm of one element is 0.
    const std::vector<Case> cases = {
        {"all equal, elements",
         A::ADRA,
         {5, 5, 5, 5},
         2,
         2,
         10,
         T::UpslopeElements,
         false,
         "dem_ADRA_NUE",
         {1, 1, 1, 1}},
        {"all equal, total",
         A::FD8Quinn,
         {5, 5, 5, 5},
         2,
         2,
         10,
         T::TotalArea,
         false,
         "dem_FD8Quinn_UCA",
         {100, 100, 100, 100}},
        {"all equal, specific",
         A::ADRA,
         {5, 5, 5, 5},
         2,
         2,
         10,
         T::SpecificArea,
         false,
         "dem_ADRA_SCA",
         {10, 10, 10, 10}},
        {"all equal, ln elements",
         A::FD8Quinn,
         {5, 5, 5, 5},
         2,
         2,
         10,
         T::UpslopeElements,
         true,
         "dem_FD8Quinn_NUE",
         {0, 0, 0, 0}},
        {"one cell", A::ADRA, {7}, 1, 1, 10, T::UpslopeElements, false, "dem_ADRA_NUE", {1}},
        // A row falling east: every cell passes all to its east neighbour.
        {"g 30, total",
         A::FD8Quinn,
         {3, 2, 1},
         3,
         1,
         30,
         T::TotalArea,
         false,
         "dem_FD8Quinn_UCA",
         {900, 1800, 2700}},
        {"g 30, specific",
         A::ADRA,
         {3, 2, 1},
         3,
         1,
         30,
         T::SpecificArea,
         false,
         "dem_ADRA_SCA",
         {30, 60, 90}},
        {"g 30, elements",
         A::ADRA,
         {3, 2, 1},
         3,
         1,
         30,
         T::UpslopeElements,
         false,
         "dem_ADRA_NUE",
         {1, 2, 3}},
        {"g below 1, ln total",
         A::FD8Quinn,
         {3, 2, 1},
         3,
         1,
         0.5,
         T::TotalArea,
         true,
         "dem_FD8Quinn_UCA",
         {ln01, static_cast<float>(roundToDecimals(std::log(0.5), 2)),
          static_cast<float>(roundToDecimals(std::log(0.75), 2))}},
    };
    for (const auto& tc : cases)
        for (bool memory : {false, true}) {
            // Everything goes, the DEM included, as the next case may have another size and cell
            // size.
            for (const auto& e : fs::directory_iterator(dir.path())) fs::remove(e.path());
            test::writeImageFile(dir / "dem.dep", tc.cols, tc.rows, tc.dem, tc.cellSize);
            options = FlowRoutingOptions{};
            options.demName = "dem";
            options.algorithm = tc.alg;
            options.outputType = tc.type;
            options.lnOutput = tc.ln;
            options.optimizeForMemory = memory;
            // With the streams image off and no pointer asked for, the area is the only image
            // either method writes.
            options.createStreamsFile = false;
            ASSERT_TRUE(run()) << tc.name;
            EXPECT_EQ(outputs(), pair({tc.file})) << tc.name;
            EXPECT_EQ(data(std::string(tc.file) + ".dep"), tc.want) << tc.name << memory;
        }
    // Halves round to even: 2.125 cells give 2.12.
    EXPECT_EQ(areaOutputValue(2.125, AreaOutputType::UpslopeElements, false, 30.0f), 2.12f);
}

TEST_F(Run, AdraAndQuinnImagesByBoxes) {
    struct Case {
        FlowAlgorithm alg;
        bool pointer;
        bool streams;
        std::set<std::string> files;
    };
    using A = FlowAlgorithm;
    // The pointer box adds two images, the method's own pointer and the D8 pointer. The streams
    // box counts for ADRA only; FD8-Quinn runs with it ticked and writes no streams image.
    const std::vector<Case> cases = {
        {A::ADRA, false, false, pair({"dem_ADRA_SCA"})},
        {A::ADRA, false, true, pair({"dem_ADRA_SCA", "dem_ADRA_Streams"})},
        {A::ADRA, true, false, pair({"dem_ADRA_SCA", "dem_ADRApntr", "dem_D8_pntr"})},
        {A::ADRA, true, true,
         pair({"dem_ADRA_SCA", "dem_ADRApntr", "dem_D8_pntr", "dem_ADRA_Streams"})},
        {A::FD8Quinn, false, true, pair({"dem_FD8Quinn_SCA"})},
        {A::FD8Quinn, true, true, pair({"dem_FD8Quinn_SCA", "dem_FD8QuinnPntr", "dem_D8_pntr"})},
    };
    for (const auto& tc : cases) {
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().stem() != "dem") fs::remove(e.path());
        options.algorithm = tc.alg;
        options.pointerFile = tc.pointer;
        options.createStreamsFile = tc.streams;
        EXPECT_TRUE(run());
        EXPECT_EQ(outputs(), tc.files) << methodCode(tc.alg) << tc.pointer << tc.streams;
        // The messages are not cleared between cases, so this holds for all the runs so far.
        EXPECT_TRUE(h.messages.empty());
    }
    // The D8 pointer of the eastward plane.
    EXPECT_EQ(data("dem_D8_pntr.dep"), (std::vector<float>{2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 0}));
}

TEST_F(Run, AdraAndQuinnAreasAreTheSameWithAndWithoutThePointerFile) {
    // Without the pointer file the drivers make the D8 codes as bytes only;
    // with it they read the written grid's codes. Both give the same files.
    const BorderedGrid dem = test::roughDem(37, 23, 7u);
    test::writeImageFile(dir / "dem.dep", 37, 23, test::interior(dem), 10.0);
    options.outputType = AreaOutputType::UpslopeElements;
    options.upperBoundText = "20";
    options.channelThresholdText = "3000";
    for (FlowAlgorithm alg : {FlowAlgorithm::ADRA, FlowAlgorithm::FD8Quinn})
        for (bool memory : {false, true}) {
            options.algorithm = alg;
            options.optimizeForMemory = memory;
            options.createStreamsFile = alg == FlowAlgorithm::ADRA;
            const std::string area =
                alg == FlowAlgorithm::ADRA ? "dem_ADRA_NUE.dep" : "dem_FD8Quinn_NUE.dep";
            // Index 0 is the run without the pointer file, index 1 the run with it. Both write the
            // area under the same name, so each result is read before the next run replaces it.
            std::vector<float> got[2], streams[2];
            for (bool pointer : {false, true}) {
                options.pointerFile = pointer;
                ASSERT_TRUE(run());
                got[pointer] = data(area);
                // FD8-Quinn writes no streams image. Both entries then stay empty and compare as
                // equal.
                if (options.createStreamsFile) streams[pointer] = data("dem_ADRA_Streams.dep");
            }
            EXPECT_EQ(got[0], got[1]) << methodCode(alg) << memory;
            EXPECT_EQ(streams[0], streams[1]) << methodCode(alg) << memory;
            // Guards against an empty success: the two grids must hold real accumulation, not just
            // cells that count themselves.
            EXPECT_GT(*std::max_element(got[0].begin(), got[0].end()), 10.0f);
        }
}

TEST_F(Run, AdraStreamsMarkTheChannelCells) {
    // The eastward plane under an upper bound of 0.05: the givers of
    // columns 2 and 3 have x = 10 × area × 0.1² ≥ 0.1 and are channels; the
    // western column's one-sided difference gives x = 0.025; the outlets of
    // column 4 join by the D8 inflow of their channel neighbours.
    options.algorithm = FlowAlgorithm::ADRA;
    options.upperBoundText = "0.05";
    ASSERT_TRUE(run());
    EXPECT_EQ(data("dem_ADRA_Streams.dep"),
              (std::vector<float>{0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1}));
    // No cell reaches this bound, though it is still a valid single-precision number. The outlets
    // drop out as well, because they become channels only through channel neighbours.
    options.upperBoundText = "1e30";
    ASSERT_TRUE(run());
    EXPECT_EQ(data("dem_ADRA_Streams.dep"), std::vector<float>(12, 0.0f));
}

TEST_F(Run, QuinnPAbove100RunsWith100) {
    // The uneven slopes give cells several lower neighbours of different steepness, so the
    // exponent p has an effect on how the flow is shared.
    test::writeImageFile(dir / "dem.dep", 4, 3, {9, 7, 2, 1, 8, 3, 2, 0, 9, 4, 1, 0.5f}, 10.0);
    options.algorithm = FlowAlgorithm::FD8Quinn;
    options.outputType = AreaOutputType::UpslopeElements;
    options.channelThresholdText = "2000";
    std::vector<float> got[3];
    const char* ps[3] = {"250", "100", "2"};
    for (int i = 0; i < 3; ++i) {
        options.exponentText = ps[i];
        ASSERT_TRUE(run());
        got[i] = data("dem_FD8Quinn_NUE.dep");
    }
    EXPECT_EQ(got[0], got[1]);
    // The equality above means something only if p matters on this DEM, and the run with p = 2
    // shows that it does.
    EXPECT_NE(got[1], got[2]);
}

TEST_F(Run, AdraOutputsGoToTheWorkingDirectoryWhateverTheDemsFolder) {
    fs::create_directories(dir / "data");
    test::writeImageFile(dir / "data" / "hills.dep", 4, 3, kEastward, 10.0);
    // The DEM lies in a subfolder of the working directory. The output must still land in the
    // working directory itself and not beside the DEM.
    options.demName = (dir / "data" / "hills.dep").string();
    options.algorithm = FlowAlgorithm::FD8Quinn;
    ASSERT_TRUE(run());
    EXPECT_TRUE(fs::exists(dir / "hills_FD8Quinn_SCA.dep"));
    EXPECT_FALSE(fs::exists(dir / "data" / "hills_FD8Quinn_SCA.dep"));
}

TEST_F(Run, AdraAndQuinnStatusTextsInOrder) {
    struct Case {
        FlowAlgorithm alg;
        bool memory;
        std::vector<std::string> texts;
    };
    // Only memory mode has a pre-processing step, so speed mode goes straight from the general
    // text to the method's own.
    const std::vector<Case> cases = {
        {FlowAlgorithm::ADRA,
         true,
         {"Running: Flow Algorithms", "Running: ADRA (pre-processing)", "Running: ADRA",
          "Running: ADRA (writing file)"}},
        {FlowAlgorithm::ADRA,
         false,
         {"Running: Flow Algorithms", "Running: ADRA", "Running: ADRA (writing file)"}},
        {FlowAlgorithm::FD8Quinn,
         true,
         {"Running: Flow Algorithms", "Running: FD8-Quinn (pre-processing)", "Running: FD8-Quinn",
          "Running: FD8-Quinn (writing file)"}},
        {FlowAlgorithm::FD8Quinn,
         false,
         {"Running: Flow Algorithms", "Running: FD8-Quinn", "Running: FD8-Quinn (writing file)"}},
    };
    for (const auto& tc : cases) {
        // Status events add up over the runs, so they are cleared to leave the texts of this run
        // alone.
        h.clear();
        options.algorithm = tc.alg;
        options.optimizeForMemory = tc.memory;
        ASSERT_TRUE(run());
        std::vector<std::string> texts = test::statusTexts(h);
        // The run clears the label at its end.
        texts.erase(std::remove(texts.begin(), texts.end(), std::string()), texts.end());
        EXPECT_EQ(texts, tc.texts) << methodCode(tc.alg) << tc.memory;
    }
}

}  // namespace
}  // namespace kuv
