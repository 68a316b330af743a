// Spread and cost accumulation: the Part's small cases through the files,
// the refusals of the run procedure, and the fast engine against a plain
// transcription of the relaxation in the eight scan orders.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/run_spread.h"
#include "analysis/spread_distance.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/spread.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

// The value of a cell that no path reaches, and the limit passed to settleSpread where the spread
// is unlimited. It lies below 2^24, so a float holds it exactly and it can be compared for
// equality.
constexpr float kCeiling = 9999999.0f;
const double kRoot2 = std::pow(2.0, 0.5);

// Rounds to single precision. Expected values are worked out in double and pass through here as
// the grid would store them, so comparisons can be exact instead of within a tolerance.
float f(double v) {
    return static_cast<float>(v);
}

// The relaxation as the scans describe it: orders 1 to 8 of the scan-order
// table in turn until a scan changes nothing. Returns the passes made.
int relaxByScanOrders(BorderedGrid& g, const BorderedGrid* friction, float cellSize) {
    struct Order {
        bool rowsBackward, colsBackward, rowsOuter;
    };
    static constexpr Order orders[8] = {
        {false, false, true},  {true, true, false}, {true, false, true},  {false, true, false},
        {false, false, false}, {false, true, true}, {true, false, false}, {true, true, true}};
    const int rows = g.rows(), cols = g.cols();
    // There is no pass limit: the loop ends at the first scan that changes nothing. That scan is
    // counted, so a grid already settled returns 1. Pass 9 takes orders[0] again, since (9 - 1) %
    // 8 is 0.
    for (int n = 1;; ++n) {
        const Order& o = orders[(n - 1) % 8];
        // The count starts again at zero for every pass, or one early change would keep the loop
        // from ever ending.
        long long changes = 0;
        // Both ends are inclusive and start from 1, which leaves out the border ring. Three rows
        // backward give r0 = 3, r1 = 1 and rs = -1, so the scan visits rows 3, 2, 1.
        const int r0 = o.rowsBackward ? rows : 1, r1 = o.rowsBackward ? 1 : rows;
        const int c0 = o.colsBackward ? cols : 1, c1 = o.colsBackward ? 1 : cols;
        const int rs = o.rowsBackward ? -1 : 1, cs = o.colsBackward ? -1 : 1;
        if (friction)
            spreadScanFriction(g, changes, r0, r1, c0, c1, rs, cs, o.rowsOuter, *friction,
                               cellSize);
        else
            spreadScan(g, changes, r0, r1, c0, c1, rs, cs, o.rowsOuter, cellSize);
        if (changes == 0) return n;
    }
}

class SpreadFiles : public ::testing::Test, public AnalysisFixture {
  protected:
    // Spreads `source` into "out"; with `friction` from "fric".
    bool spread(const Rows& source, double cellSize = 10.0, const Rows* friction = nullptr) {
        image("src", source, cellSize);
        if (friction) image("fric", *friction, cellSize);
        std::filesystem::path out = path("out");
        return spreadDistance(path("src"), out, friction != nullptr, path("fric"));
    }
};

TEST_F(SpreadFiles, ThreeByThreeFromTheNorthWestCorner) {
    ASSERT_TRUE(spread({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    // d is one diagonal step, 14.14, and e a straight and a diagonal one, 24.14. The far corner is
    // two diagonals, 28.28, which beats the 40 of four straight steps.
    const float d = f(10 * kRoot2), e = f(10 + 10 * kRoot2);
    EXPECT_EQ(read("out"), (Rows{{0, 10, 20}, {10, d, e}, {20, e, f(20 * kRoot2)}}));
    const std::string h = header("out");
    EXPECT_EQ(h.substr(0, h.find("north")),
              "min:     0\r\nmax:     " + formatSingle(f(20 * kRoot2)) + "\r\n");
    EXPECT_EQ(statusTexts().front(), "Running: Spread");
    EXPECT_EQ(statusTexts()[1], "Running: Spread (Pass: 1)");
    EXPECT_FALSE(rec.statusVisible());
}

TEST_F(SpreadFiles, FrictionOfTheEnteredCellIsAddedOncePerStep) {
    // With friction 5 everywhere a straight step costs 10 + 5 = 15 and a diagonal one 14.14 + 5 =
    // 19.14. The source cell's own friction is not charged, so it stays at 0.
    const Rows five(3, std::vector<float>(3, 5.0f));
    ASSERT_TRUE(spread({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 10.0, &five));
    const Rows out = read("out");
    EXPECT_EQ(out[0][0], 0.0f);
    EXPECT_EQ(out[0][1], 15.0f);
    EXPECT_EQ(out[1][1], f(5 + 10 * kRoot2));
    EXPECT_EQ(out[0][2], 30.0f);
    // The nested calls spell out the second diagonal step with a rounding after each addition,
    // distance first and friction second. The next line shows that rounding 38.28 once gives the
    // same float here.
    EXPECT_EQ(out[2][2], f(f(f(5 + 10 * kRoot2) + 10 * kRoot2) + 5.0f));
    EXPECT_EQ(out[2][2], f(10 + 20 * kRoot2));
    EXPECT_EQ(statusTexts()[1], "Running: Spread with friction (Pass: 1)");
}

TEST_F(SpreadFiles, SourcesAndTheCeiling) {
    struct Case {
        const char* what;
        Rows source;
        Rows expected;
    };
    // Any nonzero value marks a source, whatever its size or sign: -3 and -7 start at 0 just as 1
    // does. Grids of one row or one column have no diagonal neighbours, so their costs grow by 10
    // a cell.
    const Case cases[] = {
        {"no source", {{0, 0}, {0, 0}}, {{kCeiling, kCeiling}, {kCeiling, kCeiling}}},
        {"all sources", {{1, 2}, {-3, 4}}, {{0, 0}, {0, 0}}},
        {"a negative source", {{0, -7, 0}}, {{10, 0, 10}}},
        {"one row", {{1, 0, 0, 0}}, {{0, 10, 20, 30}}},
        {"one column", {{0}, {0}, {2}}, {{20}, {10}, {0}}},
    };
    for (const Case& c : cases) {
        rec.clear();
        ASSERT_TRUE(spread(c.source)) << c.what;
        EXPECT_EQ(read("out"), c.expected) << c.what;
    }
    // No source: one pass shown, nothing changes.
    rec.clear();
    ASSERT_TRUE(spread({{0, 0}, {0, 0}}));
    // The whole list is compared, so a second pass would fail the test by adding a third text.
    EXPECT_EQ(statusTexts(),
              (std::vector<std::string>{"Running: Spread", "Running: Spread (Pass: 1)"}));
}

TEST_F(SpreadFiles, FrictionAboveHalfTheCeilingStopsAtOneStep) {
    // The first step costs 10 + 6000000 = 6000010, below the ceiling. A second would reach
    // 12000020, above it, so the third cell keeps the ceiling and the fourth has no cheaper
    // neighbour to be reached from.
    const Rows high(1, std::vector<float>(4, 6000000.0f));
    ASSERT_TRUE(spread({{1, 0, 0, 0}}, 10.0, &high));
    EXPECT_EQ(read("out"), (Rows{{0, 6000010.0f, kCeiling, kCeiling}}));
}

TEST_F(SpreadFiles, OutputMayNameTheSource) {
    image("src", {{0, 1}}, 10.0);
    std::filesystem::path out = path("src");
    // Source and result share one file, so the source values have to be read before the result
    // replaces them: {0, 1} becomes {10, 0}.
    ASSERT_TRUE(spreadDistance(path("src"), out, false, {}));
    EXPECT_EQ(read("src"), (Rows{{10, 0}}));
    EXPECT_NE(header("src").find("north:"), std::string::npos);
}

TEST_F(SpreadFiles, RefusedFrictionWritesNothing) {
    image("out", {{42}});
    const std::string before = bytes("out");
    struct Case {
        const char* what;
        Rows friction;
        const char* message;
    };
    // NaN compares false with every number, so a test for values below zero does not catch it;
    // hence its own case.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"another size", {{1, 1, 1}}, kFrictionSizeDiffers},
        {"negative", {{1, -1}}, kFrictionRefused},
        {"not a number", {{nan, 1}}, kFrictionRefused},
    };
    for (const Case& c : cases) {
        rec.clear();
        EXPECT_FALSE(spread({{1, 0}}, 10.0, &c.friction)) << c.what;
        EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(bytes("out"), before) << c.what;
        EXPECT_FALSE(rec.statusVisible()) << c.what;
    }
    // Infinite friction is accepted and acts as a wall: the sum is never below the ceiling, so the
    // cell keeps it.
    const Rows infinite = {{0, std::numeric_limits<float>::infinity()}};
    rec.clear();
    ASSERT_TRUE(spread({{1, 0}}, 10.0, &infinite));
    EXPECT_EQ(read("out"), (Rows{{0, kCeiling}}));
}

TEST_F(SpreadFiles, UnreadableSourceIsAFailure) {
    image("out", {{42}});
    const std::string before = bytes("out");
    image("src", {{1, 0}});
    std::filesystem::remove(wd / "src.kuv");
    std::filesystem::path out = path("out");
    EXPECT_FALSE(spreadDistance(path("src"), out, false, {}));
    EXPECT_EQ(rec.messageTexts(), std::vector<std::string>{"File not read."});
    EXPECT_EQ(bytes("out"), before);
}

TEST_F(SpreadFiles, UnwritableFolderIsAFailure) {
    image("src", {{1, 0}});
    std::filesystem::path out = wd / "missing" / "out.dep";
    EXPECT_FALSE(spreadDistance(path("src"), out, false, {}));
    EXPECT_FALSE(rec.messages.empty());
}

TEST_F(SpreadFiles, RunSpreadChecksInOrder) {
    image("src", {{1, 0}});
    image("fric", {{1, 1}});
    image("wide", {{1, 1, 1}});
    image("flat", {{1, 0}}, 0.0);  // north = south: no cell size
    struct Case {
        SpreadOptions options;
        std::vector<std::string> messages;
        bool accepted;
    };
    const std::string fault = "An error has occurred during the 'Spread' operation.";
    // Each refused row has one wrong input and expects one message. A name made of a blank counts
    // as no name, and a zero cell size is refused with friction and without.
    const Case cases[] = {
        {{"", "out", "", true}, {kNoInputOrOutputName}, false},
        {{"src", " ", "", true}, {kNoInputOrOutputName}, false},
        {{"none", "out", "", true}, {kDemMissing}, false},
        {{"src", "out", " ", false}, {kNoFrictionName}, false},
        {{"src", "out", "none", false}, {kFrictionMissing}, false},
        {{"src", "out", "wide", false}, {kFrictionSizeDiffers}, false},
        {{"flat", "out", "", true}, {kBadCellSize}, false},
        {{"flat", "out", "fric", false}, {kBadCellSize}, false},
        {{"src", "out", "none", true}, {}, true},  // isotropic: the friction name is ignored
        {{"src", "out", "fric", false}, {}, true},
    };
    for (const Case& c : cases) {
        rec.clear();
        // Each row starts without an output file, or one left by an accepted row would mislead the
        // exists check below.
        std::filesystem::remove(path("out"));
        SpreadOptions o = c.options;
        bool accepted = false;
        const bool ok = runSpread(o, [&] { accepted = true; });
        EXPECT_EQ(rec.messageTexts(), c.messages) << o.txtDEM << "/" << o.txtFriction;
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(exists("out"), c.accepted);
    }
    // The spread the calculator's SPREAD calls refuses on its own.
    rec.clear();
    std::filesystem::path out = path("out");
    std::filesystem::remove(out);
    std::filesystem::remove(wd / "out.kuv");
    EXPECT_FALSE(spreadDistance(path("flat"), out, false, path("fric")));
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{kBadCellSize}));
    EXPECT_FALSE(exists("out"));
    // A failed spread: the engine's message, then the dialog's.
    rec.clear();
    std::filesystem::remove(wd / "src.kuv");
    SpreadOptions o{"src", "out", "", true};
    // The callback is left out here. The read failure is reported first and the general text
    // second, and that last message has an empty title.
    EXPECT_FALSE(runSpread(o));
    EXPECT_EQ(rec.messageTexts(), (std::vector<std::string>{"File not read.", fault}));
    EXPECT_EQ(rec.messages.back().title, "");
}

// The fast engine against the relaxation: identical grids on random
// images of every kind the tools meet.
TEST(SpreadEngine, SettlesToTheRelaxationsGridBitForBit) {
    // The fixed seed makes a failure repeatable. The generator's numbers are set by the C++
    // standard, but those of uniform_real_distribution may differ from one standard library to
    // another.
    std::mt19937 gen(2027);
    const float cellSizes[] = {1.0f, 10.0f, 30.0f, 7.3f, 0.000833f};
    enum Friction { None, Smooth, Rough, Zeros, NearCeiling };
    int compared = 0;
    for (int round = 0; round < 60; ++round) {
        for (const Friction kind : {None, Smooth, Rough, Zeros, NearCeiling}) {
            // Small grids, and a few wider ones where paths wind.
            const unsigned span = round < 50 ? 14 : 60;
            const int cols = 1 + static_cast<int>(gen() % span);
            const int rows = 1 + static_cast<int>(gen() % span);
            const float cellSize = cellSizes[gen() % 5];
            // In every third round about half the cells are sources; in the others about 3 in 100,
            // so a small grid may have none.
            const double density = (round % 3 == 0) ? 0.5 : 0.03;
            std::uniform_real_distribution<double> u(0.0, 1.0);
            BorderedGrid start = BorderedGrid::withRing(cols, rows);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) start(c, r) = u(gen) < density ? 1.0f : 0.0f;
            makeSpreadStart(start);
            BorderedGrid friction = BorderedGrid::withRing(cols, rows, 999999.0f);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    switch (kind) {
                        case None:
                        case Zeros:
                            // The && stops early for None, which draws one number per cell, while
                            // Zeros draws one or two. None fills this grid as well, but the
                            // engines then get a null pointer instead of it.
                            friction(c, r) = kind == Zeros && u(gen) < 0.5
                                                 ? 0.0f
                                                 : static_cast<float>(u(gen) * 5.0);
                            break;
                        case Smooth:
                            friction(c, r) = 10.0f + static_cast<float>(c * 3 + r * 2) / 100.0f;
                            break;
                        case Rough:
                            friction(c, r) = static_cast<float>(u(gen) * 999.0);
                            break;
                        case NearCeiling:
                            // One such cell can be entered, but two already cost 2 * 4999999.5 =
                            // 9999999, the ceiling itself, before any distance is added.
                            friction(c, r) = u(gen) < 0.3 ? 4999999.5f : static_cast<float>(u(gen));
                            break;
                    }
                }
            const BorderedGrid* fr = kind == None ? nullptr : &friction;
            BorderedGrid oracle = start;
            relaxByScanOrders(oracle, fr, cellSize);
            // The last argument may change how the engine reaches its result, never the result:
            // both named modes and the counts 0, 1 and 2 must give the oracle's grid from a fresh
            // copy of start.
            for (const long long sweeps : {kSweepsOnly, kSweepsOrQueue, 0LL, 1LL, 2LL}) {
                BorderedGrid fast = start;
                settleSpread(fast, fr, cellSize, kCeiling, {}, sweeps);
                ASSERT_EQ(interior(fast), interior(oracle))
                    << cols << "x" << rows << " cell " << cellSize << " friction " << kind
                    << " sweeps " << sweeps;
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 300);
}

// A limit leaves the cells within it as the unlimited spread has them.
TEST(SpreadEngine, ALimitKeepsTheCellsWithinIt) {
    std::mt19937 gen(7);
    for (int round = 0; round < 40; ++round) {
        const int cols = 2 + static_cast<int>(gen() % 20), rows = 2 + static_cast<int>(gen() % 20);
        BorderedGrid start = BorderedGrid::withRing(cols, rows);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) start(c, r) = gen() % 40 == 0 ? 1.0f : 0.0f;
        makeSpreadStart(start);
        BorderedGrid full = start, limited = start, queued = start;
        settleSpread(full, nullptr, 30.0f, kCeiling, {});
        // With cells of 30 and a limit of 100, three straight steps (90) are kept and four (120)
        // give the ceiling.
        settleSpread(limited, nullptr, 30.0f, 100.0f, {});
        settleSpread(queued, nullptr, 30.0f, 100.0f, {}, 1);
        ASSERT_EQ(interior(queued), interior(limited));
        // A cost equal to the limit counts as within it. Cells beyond it must hold the ceiling,
        // not some intermediate cost.
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                ASSERT_EQ(limited(c, r), full(c, r) <= 100.0f ? full(c, r) : kCeiling);
    }
}

}  // namespace
}  // namespace kuv::test
