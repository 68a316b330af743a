// Find Main Channel: heads, junctions and the traces on small fixtures of
// stream, pointer and contributing-area grids, and the run procedure with
// the recording host.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "hydrology/main_channel.h"
#include "hydrology/run_main_channel.h"
#include "raster/image_header.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

using Codes = std::vector<std::vector<int>>;

// Turns rows of codes into a pointer grid. The grid counts from 1 and takes the column first, so
// codes[0][2] lands at (3, 1). The ring holds 99, which differs from the codes the fixtures use,
// so a ring cell cannot be mistaken for a path end of code 0.
PointerGrid pointerOf(const Codes& codes) {
    const int rows = static_cast<int>(codes.size()), cols = static_cast<int>(codes[0].size());
    PointerGrid p = PointerGrid::withRing(cols, rows, 99);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) p(c, r) = static_cast<std::uint8_t>(codes[r - 1][c - 1]);
    return p;
}

// The output starts at 0 throughout, so a 1 in the returned rows was written by the trace and a 0
// marks a cell it passed over. The three inputs need the same number of columns and rows.
Rows channel(const Rows& streams, const Codes& codes, const Rows& area) {
    const BorderedGrid s = gridFromRows(streams);
    BorderedGrid out = BorderedGrid::withRing(s.cols(), s.rows(), 0.0f);
    basin::mainChannel(s, pointerOf(codes), gridFromRows(area), out);
    return rowsOf(out);
}

// Code 2 drains east, 32 west, and 0 ends a path. In the third grid the walk from the first cell
// marks the second and stops before the 2; the last cell is then cut off, a head with nothing
// below it, and stays 0.
TEST(MainChannel, SinglePathsAndBreaks) {
    EXPECT_EQ(channel({{1, 1, 1, 1}}, {{2, 2, 2, 0}}, {{1, 2, 3, 4}}), (Rows{{0, 1, 1, 1}}))
        << "all but the head; the last cell of code 0 is marked";
    EXPECT_EQ(channel({{0, 1, 0}}, {{0, 2, 0}}, {{0, 1, 0}}), (Rows{{0, 0, 0}}))
        << "an isolated stream cell";
    EXPECT_EQ(channel({{1, 1, 2, 1}}, {{2, 2, 2, 0}}, {{1, 2, 3, 4}}), (Rows{{0, 1, 0, 0}}))
        << "a cell of 2 breaks the network";
    EXPECT_EQ(channel({{1, 1, 1}, {0, 0, 0}, {1, 1, 1}}, {{2, 2, 0}, {0, 0, 0}, {32, 32, 0}},
                      {{1, 2, 3}, {0, 0, 0}, {3, 2, 1}}),
              (Rows{{0, 1, 1}, {0, 0, 0}, {1, 0, 0}}))
        << "two networks, one main channel each";
}

TEST(MainChannel, Junctions) {
    // Two arms form a Y: code 4 leads south-east from (1, 1) over (2, 2), code 16 south-west from
    // (5, 1) over (4, 2). They meet at (3, 3), and 8 leads south to the end.
    const Rows streams = {{1, 0, 0, 0, 1}, {0, 1, 0, 1, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}};
    const Codes codes = {{4, 0, 0, 0, 16}, {0, 4, 0, 16, 0}, {0, 0, 8, 0, 0}, {0, 0, 0, 0, 0}};
    // Only the cells just above the junction, (2, 2) and (4, 2), change their areas between the
    // cases.
    const auto area = [](float left, float right) {
        return Rows{{1, 0, 0, 0, 1}, {0, left, 0, right, 0}, {0, 0, 5, 0, 0}, {0, 0, 6, 0, 0}};
    };
    const Rows leftWins = {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}};
    const Rows rightWins = {{0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}};
    EXPECT_EQ(channel(streams, codes, area(2, 2)), leftWins)
        << "a tie: the head first in scan order marks";
    EXPECT_EQ(channel(streams, codes, area(2, 3)), rightWins) << "the greater area wins";
    // With both arms at -100 neither carries on through the junction, so the trunk below it stays
    // 0 as well.
    EXPECT_EQ(channel(streams, codes, area(-100, -100)), Rows(4, std::vector<float>(5, 0)))
        << "areas below -99 never win";
    // Heads directly above the junction: their own areas decide.
    EXPECT_EQ(channel({{1, 0, 1}, {0, 1, 0}, {0, 1, 0}}, {{4, 0, 16}, {0, 8, 0}, {0, 0, 0}},
                      {{1, 0, 2}, {0, 4, 0}, {0, 5, 0}}),
              (Rows{{0, 0, 0}, {0, 1, 0}, {0, 1, 0}}));
}

class MainChannelRun : public ::testing::Test, public AnalysisFixture {
  protected:
    // The stream stops at column 3 while the DEM falls on to column 4, so the trace has to end
    // before a cell that is no stream.
    MainChannelRun() {
        image("streams", {{1, 1, 1, 0}}, 10.0);
        image("dem", {{4, 3, 2, 1}}, 10.0);
        image("area", {{1, 2, 3, 4}}, 10.0);
    }
};

TEST_F(MainChannelRun, WritesTheChannel) {
    MainChannelOptions o{{"streams", "dem", "area"}, "main"};
    EXPECT_TRUE(runMainChannel(o));
    EXPECT_EQ(read("main"), (Rows{{0, 1, 1, 0}}));
    ImageHeader h{};
    ASSERT_TRUE(readHeader(path("main"), h));
    EXPECT_EQ(h.min, 0.0f);
    EXPECT_EQ(h.max, 1.0f);
    EXPECT_EQ(h.cols, 4);
    EXPECT_EQ(h.rows, 1);
    EXPECT_NE(header("main").find("data type:\tfloat"), std::string::npos);
    EXPECT_EQ(statusTexts(),
              (std::vector<std::string>{"Running: Find Main Channel (pre-processing)",
                                        "Running: Find Main Channel (Pass 1 of 2)",
                                        "Running: Find Main Channel (Pass 2 of 2)"}));
    // The right result here needs the stream image read before the output replaces it. The first
    // run wrote to another name, so the input is still unchanged.
    MainChannelOptions same{{"streams", "dem", "area"}, "streams"};
    EXPECT_TRUE(runMainChannel(same)) << "an output named like the stream image";
    EXPECT_EQ(read("streams"), (Rows{{0, 1, 1, 0}}));
}

TEST_F(MainChannelRun, OtherEdgesAreAccepted) {
    // Still 4 x 1 cells, but with a cell size of 30 against 10 in the other images: the extents
    // differ and the run goes ahead.
    writeImageFile(path("area"), 4, 1, {1, 2, 3, 4}, 30.0);
    MainChannelOptions o{{"streams", "dem", "area"}, "main"};
    EXPECT_TRUE(runMainChannel(o));
}

TEST_F(MainChannelRun, Refusals) {
    // Five columns against the four of the fixture images, for the two cases of differing
    // dimensions.
    image("wide", {{1, 1, 1, 1, 1}});
    image("out", {{7}});
    const std::string before = bytes("out");
    struct Case {
        MainChannelOptions options;
        std::string message;
        std::string title;
    };
    const std::vector<Case> cases = {
        {{{"streams", " ", "area"}, "out"},
         "It is necessary to enter an Input.",
         kTitleErrorLowerHas},
        {{{"streams", "dem", "area"}, ""},
         "It is necessary to enter an output name.",
         kTitleErrorLowerHas},
        {{{"none", "dem", "area"}, "out"}, "Stream file does not exist.", kTitleError},
        {{{"streams", "none", "area"}, "out"}, kDemMissing, kTitleError},
        {{{"streams", "dem", "nodir/none"}, "out"},
         "Contributing area file does not exist.",
         kTitleError},
        {{{"streams", "wide", "area"}, "out"}, kDimensionsDiffer, kTitleError},
        {{{"streams", "dem", "wide"}, "out"}, kDimensionsDiffer, kTitleError},
    };
    for (const Case& c : cases) {
        rec.clear();
        MainChannelOptions o = c.options;
        bool accepted = false;
        EXPECT_FALSE(runMainChannel(o, [&] { accepted = true; })) << c.message;
        EXPECT_FALSE(accepted) << c.message;
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{c.message});
        // A failed EXPECT_EQ does not end the test, so the list may be empty here and must not be
        // indexed unchecked.
        if (!rec.messages.empty()) {
            EXPECT_EQ(rec.messages[0].title, c.title);
        }
        EXPECT_EQ(bytes("out"), before) << "an existing output is left as it was";
        EXPECT_FALSE(rec.statusVisible());
    }
}

TEST_F(MainChannelRun, FailedReadsAndWrites) {
    image("out", {{7}});
    const std::string before = bytes("out");
    // Cuts the data but leaves the header at 4 x 1, so the dimension check passes and the failure
    // comes from reading the cells.
    std::filesystem::resize_file(wd / "area.kuv", 4);
    MainChannelOptions o{{"streams", "dem", "area"}, "out"};
    EXPECT_FALSE(runMainChannel(o));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{kFileNotRead});
    EXPECT_EQ(bytes("out"), before);

    image("area", {{1, 2, 3, 4}}, 10.0);
    // Drops the message of the first run, so that the count below covers the second run alone.
    rec.clear();
    MainChannelOptions nowhere{{"streams", "dem", "area"}, (wd / "nodir" / "out.dep").string()};
    EXPECT_FALSE(runMainChannel(nowhere));
    EXPECT_EQ(rec.messages.size(), 1u) << "the unwritable folder is reported";
    EXPECT_FALSE(std::filesystem::exists(wd / "nodir"));
}

}  // namespace
}  // namespace kuv::test
