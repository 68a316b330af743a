#include <gtest/gtest.h>

#include "raster/neighbours.h"
#include "vector/run_streamvec.h"
#include "vector/vector_bytes.h"
#include "vector/vector_fixture.h"

namespace kuv {
namespace {

using test::VtrBytes;
using test::writeTextFile;

class StreamLines : public test::VectorFiles {
  protected:
    bool run(const std::string& streams, const std::string& back = "0",
             const std::string& out = "lines") {
        StreamVecOptions o{streams, back, "dem", out};
        return runStreamVec(o);
    }
    // The DEM and the stream raster, both cols x rows with unit cells.
    void images(int cols, int rows, const std::vector<float>& dem,
                const std::vector<float>& streams) {
        writeImage("dem", cols, rows, dem, rows, 0, cols, 0);
        writeImage("str", cols, rows, streams, rows, 0, cols, 0);
    }
};

TEST_F(StreamLines, RowColumnIsolatedAndEmpty) {
    // Along a row: the head and the background cell beyond the stream.
    images(7, 1, {9, 8, 7, 6, 5, 4, 3}, {1, 1, 1, 1, 1, 0, 0});
    ASSERT_TRUE(run("str"));
    EXPECT_EQ(bytes("lines.vtr"),
              VtrBytes().header(1, 1, 1, 0, 7, 0).record(2, 1, {0.5f, 0.5f, 5.5f, 0.5f}).bytes);
    // Along a column every vertex stays.
    images(1, 7, {9, 8, 7, 6, 5, 4, 3}, {1, 1, 1, 1, 1, 0, 0});
    ASSERT_TRUE(run("str"));
    EXPECT_EQ(
        bytes("lines.vtr"),
        VtrBytes()
            .header(1, 1, 7, 0, 1, 0)
            .record(6, 1, {0.5f, 6.5f, 0.5f, 5.5f, 0.5f, 4.5f, 0.5f, 3.5f, 0.5f, 2.5f, 0.5f, 1.5f})
            .bytes);
    // An isolated cell without a lower neighbour: two equal vertices.
    images(3, 3, std::vector<float>(9, 5), {0, 0, 0, 0, 4, 0, 0, 0, 0});
    ASSERT_TRUE(run("str"));
    EXPECT_EQ(bytes("lines.vtr"),
              VtrBytes().header(4, 4, 3, 0, 3, 0).record(2, 4, {1.5f, 1.5f, 1.5f, 1.5f}).bytes);
    // Only background: the header alone.
    images(3, 3, std::vector<float>(9, 5), std::vector<float>(9, -1));
    ASSERT_TRUE(run("str", "-1"));
    EXPECT_EQ(bytes("lines.vtr"), VtrBytes().header(999999, -999999, 3, 0, 3, 0).bytes);
    EXPECT_TRUE(host.messages.empty());
}

TEST(StreamTrace, ConfluenceAndOrders) {
    // Two heads joining: the first in the scan runs on, the other ends at
    // the junction.
    BorderedGrid dem = BorderedGrid::withRing(3, 3, 999999.0f);
    BorderedGrid streams = BorderedGrid::withRing(3, 3, 999999.0f);
    const float d[9] = {5, 9, 5, 9, 4, 9, 9, 3, 9}, s[9] = {1, 0, 1, 0, 1, 0, 0, 1, 0};
    for (int k = 0; k < 9; ++k) {
        dem(k % 3 + 1, k / 3 + 1) = d[k];
        streams(k % 3 + 1, k / 3 + 1) = s[k];
    }
    Grid<std::uint8_t> pointer(0, 4, 0, 4, 0);
    pointer(1, 1) = d8::SE;
    pointer(3, 1) = d8::SW;
    pointer(2, 2) = d8::S;
    std::vector<std::vector<VectorVertex>> lines;
    traceStreamLines(streams, pointer, 0, [&](float, auto& l) { lines.push_back(l); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<VectorVertex>{{1, 1}, {2, 2}, {2, 3}, {2, 3}}));
    EXPECT_EQ(lines[1], (std::vector<VectorVertex>{{3, 1}, {2, 2}}));

    // Stream orders: the order-1 line ends at the first order-2 cell, which
    // starts a line of its own.
    BorderedGrid orders = BorderedGrid::withRing(5, 1, 999999.0f);
    Grid<std::uint8_t> east(0, 6, 0, 2, d8::E);
    const float o[5] = {1, 1, 2, 2, 0};
    for (int c = 1; c <= 5; ++c) orders(c, 1) = o[c - 1];
    std::vector<std::pair<float, std::vector<VectorVertex>>> got;
    traceStreamLines(orders, east, 0, [&](float v, auto& l) { got.push_back({v, l}); });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 1);
    EXPECT_EQ(got[0].second, (std::vector<VectorVertex>{{1, 1}, {3, 1}}));
    EXPECT_EQ(got[1].first, 2);
    EXPECT_EQ(got[1].second, (std::vector<VectorVertex>{{3, 1}, {5, 1}}));
}

TEST_F(StreamLines, RefusalsWriteNothingAndKeepTheOldOutput) {
    images(3, 3, std::vector<float>(9, 5), std::vector<float>(9, 0));
    writeImage("small", 2, 3, std::vector<float>(6, 0), 3, 0, 2, 0);
    writeImage("high", 3, 3, {1, 2, 3, 4, 999999, 6, 7, 8, 9}, 3, 0, 3, 0);
    writeTextFile(dir / "lines.vtr", "old");
    const struct {
        const char *streams, *back, *text;
    } cases[] = {
        {"str", " ", "You must enter a background value for the raster stream file"},
        {"str", "b", "Invalid background value."},
        {"str", "1e39", "Invalid background value."},
        {"none", "0", "Mask file does not exist."},
        {"small", "0", "Input images do not have identical dimensions"},
    };
    for (const auto& k : cases) {
        host.messages.clear();
        EXPECT_FALSE(run(k.streams, k.back)) << k.text;
        EXPECT_EQ(texts(), std::vector<std::string>{k.text});
        EXPECT_EQ(bytes("lines.vtr"), "old");
    }
    EXPECT_EQ(host.messages.back().icon, MessageIcon::None);
    // A DEM that reaches the ring value is refused.
    host.messages.clear();
    StreamVecOptions o{"str", "0", "high", "lines"};
    EXPECT_FALSE(runStreamVec(o));
    EXPECT_EQ(texts().size(), 1u);
    // An unreadable stream data file.
    writeTextFile(dir / "str.kuv", "x");
    host.messages.clear();
    EXPECT_FALSE(run("str"));
    EXPECT_EQ(texts(), std::vector<std::string>{"File not read."});
    EXPECT_EQ(bytes("lines.vtr"), "old");
    // A missing output folder.
    host.messages.clear();
    EXPECT_FALSE(run("small", "0", (dir / "nowhere" / "x").string()));
    EXPECT_EQ(texts().size(), 1u);
}

}  // namespace
}  // namespace kuv
