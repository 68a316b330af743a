/*
 * Runs the stream-burning command on small rasters and checks the DEM it writes, its messages and
 * its status display. The fixture supplies a flat DEM of 10 and a raster with one stream cell;
 * each test overwrites rasters or changes options, then calls runBurnStreams and reads the output
 * back. The host records what a run showed, so it has to be cleared between two runs in one test
 * for the counts to hold.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "conditioning/run_burn_streams.h"
#include "conditioning/stream_burning.h"
#include "file_fixtures.h"
#include "support/grid_builders.h"

namespace kuv {
namespace {

using test::Rows;

class BurnStreamsRun : public test::ConditioningFiles {
  protected:
    void SetUp() override {
        writeDem("dem", {{10, 10, 10, 10}, {10, 10, 10, 10}});
        writeDem("streams", {{0, 0, 0, 0}, {1, 0, 0, 0}});
    }
    BurnStreamsOptions options() {
        BurnStreamsOptions o;
        o.demName = "dem";
        o.streamsName = "streams";
        o.outputName = "out";
        return o;
    }
};

TEST_F(BurnStreamsRun, ChecksTheBoxesInTheDialogsOrder) {
    writeDem("narrow", {{0, 1}});
    // Where a case holds two faults, the message proves which check comes first: with both the
    // decrement and the stream name blank, the decrement is reported. Some titles differ only in
    // capitals and are compared exactly.
    struct Case {
        BurnStreamsOptions o;
        const char* message;
        const char* title;
        bool beforeStatus;
    };
    auto with = [&](auto change) {
        BurnStreamsOptions o = options();
        change(o);
        return o;
    };
    const std::vector<Case> cases = {
        {with([](auto& o) { o.outputName = " "; }),
         "It is necessary to enter an Input or Output image name.", "An Error has Occurred", true},
        {with([](auto& o) {
             o.demName = "";
             o.decrementText = "";
         }),
         "It is necessary to enter an Input or Output image name.", "An Error has Occurred", true},
        {with([](auto& o) {
             o.decrementText = "  ";
             o.streamsName = "";
         }),
         "It is necessary to enter an elevation decrement value.", "An Error has Occurred", true},
        {with([](auto& o) {
             o.streamsName = "";
             o.demName = "nothere";
         }),
         "It is necessary to enter a stream image name.", "An Error has Occurred", true},
        {with([](auto& o) {
             o.decayText = "";
             o.demName = "nothere";
         }),
         "It is necessary to enter the decay coefficient.", "An Error has Occurred", true},
        {with([](auto& o) {
             o.demName = "nothere";
             o.decrementText = "x";
         }),
         "DEM file does not exist.", "An Error Has Occurred", true},
        {with([](auto& o) {
             o.decrementText = "one";
             o.streamsName = "nothere";
         }),
         "The elevation decrement must be a number.", "An Error has Occurred", true},
        {with([](auto& o) {
             o.streamsName = "nothere";
             o.decayText = "x";
         }),
         "Stream file does not exist.", "An Error Has Occurred", true},
        {with([](auto& o) { o.decayText = "1,5"; }), "The decay coefficient must be a number.",
         "An Error has Occurred", true},
        {with([](auto& o) { o.streamsName = "narrow"; }), "Images do not have the same dimensions.",
         "An error Has Occurred", false}};
    for (Case c : cases) {
        host.clear();
        int accepted = 0;
        // Only the size mismatch is found after the options are accepted and the status is up, so
        // that case alone expects one call of the callback. The status must be gone again there
        // too.
        EXPECT_FALSE(runBurnStreams(c.o, [&] { ++accepted; }));
        EXPECT_EQ(accepted, c.beforeStatus ? 0 : 1) << c.message;
        ASSERT_EQ(host.messages.size(), 1u) << c.message;
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(statusShown(), !c.beforeStatus) << c.message;
        EXPECT_FALSE(host.statusVisible());
    }
    EXPECT_FALSE(exists("out.dep"));
}

TEST_F(BurnStreamsRun, TheSimpleModeLowersEveryNonZeroCellOnly) {
    writeDem("streams", {{0, 2.5f, 0, -1}, {1, 0, 0, 0}});
    BurnStreamsOptions o = options();
    o.gradient = false;
    // An empty decay passes because the simple mode does not need it; the gradient mode refuses
    // it.
    o.decayText = "";
    o.decrementText = "0.75";
    int accepted = 0;
    ASSERT_TRUE(runBurnStreams(o, [&] {
        ++accepted;
        EXPECT_FALSE(statusShown());  // accepted before the run starts
    }));
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(readRows("out", 4), (Rows{{10, 9.25f, 10, 9.25f}, {9.25f, 10, 10, 10}}));
    EXPECT_EQ(host.statusEvents.front().text, "Running: Burn-in streams");
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(BurnStreamsRun, TheGradientModeDecaysWithDistanceFromTheStreams) {
    writeDem("dem", {{10, 10, 10, 10}, {10, 10, 10, 10}}, 2.0);
    writeDem("streams", {{0, 0, 0, 0}, {1, 0, 0, 0}}, 2.0);  // distances come from its cell size
    BurnStreamsOptions o = options();
    o.decrementText = "3";
    o.decayText = "1.5";
    ASSERT_TRUE(runBurnStreams(o));
    const Rows out = readRows("out", 4);
    auto burned = [](float d) {
        // The lowering is H * (g / (g + d))^k with cell size g = 2, H = 3 and k = 1.5. At d = 2
        // the ratio is 0.5 and 10 falls to about 8.94; at d = 6 it is 0.25 and 10 falls to 9.625.
        // The ratio is taken in float and the power in double, since the exact comparisons below
        // depend on the rounding.
        const float g = 2.0f, r = g / (g + d);
        return static_cast<float>(10.0 - 3.0 * std::pow(static_cast<double>(r), 1.5));
    };
    const float diag = static_cast<float>(2.0 * std::sqrt(2.0));
    EXPECT_EQ(out[1][0], 7.0f);  // the stream cell goes down by exactly H
    EXPECT_EQ(out[1][1], burned(2.0f));
    EXPECT_EQ(out[1][3], burned(6.0f));
    // The diagonal distance, about 2.83, comes from a square root that may round differently,
    // hence a tolerance of a few last places.
    EXPECT_FLOAT_EQ(out[0][1], burned(diag));
}

TEST_F(BurnStreamsRun, ADecayOfZeroLowersTheWholeDemByTheDecrement) {
    BurnStreamsOptions o = options();
    // Any ratio to the power 0 is 1, so distance no longer matters and 10 becomes 8 everywhere.
    o.decayText = "0";
    o.decrementText = "2";
    ASSERT_TRUE(runBurnStreams(o));
    EXPECT_EQ(readRows("out", 4), (Rows{{8, 8, 8, 8}, {8, 8, 8, 8}}));
}

TEST_F(BurnStreamsRun, WithoutStreamCellsTheGradientModeLowersAlmostNothing) {
    writeDem("streams", {{0, 0, 0, 0}, {0, 0, 0, 0}});
    BurnStreamsOptions o = options();
    ASSERT_TRUE(runBurnStreams(o));
    // Without a stream cell the distance stands at 9999999. The ratio is then 1e-7 and its power
    // about 3e-11, far below the spacing of floats near 10, so the expected value rounds to 10
    // itself.
    const float r = 1.0f / (1.0f + 9999999.0f);
    const float expected = static_cast<float>(10.0 - 1.0 * std::pow(static_cast<double>(r), 1.5));
    for (const auto& row : readRows("out", 4))
        for (float v : row) EXPECT_EQ(v, expected);
}

TEST_F(BurnStreamsRun, TheOutputMayNameTheDemAndFailuresWriteNothing) {
    BurnStreamsOptions o = options();
    o.gradient = false;
    o.outputName = "dem";
    ASSERT_TRUE(runBurnStreams(o));
    EXPECT_EQ(readRows("dem", 4)[1][0], 9.0f);

    host.clear();
    // Four bytes cannot hold eight cells: the stream file still passes the check that it exists,
    // and the run fails on reading it.
    std::filesystem::resize_file(dir / "streams.kuv", 4);
    o.outputName = "out";
    EXPECT_FALSE(runBurnStreams(o));
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{"File not read."}));
    EXPECT_FALSE(exists("out.dep"));
    EXPECT_FALSE(host.statusVisible());
}

}  // namespace
}  // namespace kuv
