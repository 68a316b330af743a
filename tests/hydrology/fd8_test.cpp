// FD8-family pointer grids and the FD8 / FRho8 contributing area.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "flow_fixtures.h"
#include "host/recording_host.h"

namespace kuv {
namespace {

using test::gridFromRows;
using test::routingFor;

TEST(FD8Pointer, MasksOfTheTableCases) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> rows;
        int col, row;
        float mask;
    };
    const std::vector<Case> cases = {
        {"peak", {{1, 1, 1}, {1, 5, 1}, {1, 1, 1}}, 2, 2, 255},
        {"pit", {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}}, 2, 2, 0},
        {"flat", {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, 2, 2, 0},
        {"worked value", {{10, 10, 10}, {10, 10, 9}, {9.99f, 9.5f, 11}}, 2, 2, 2 + 8 + 16},
        {"corner of a plane tilted towards it", {{4, 3}, {3, 2}}, 2, 2, 0},
        {"edge cell never points into the ring", {{4, 3}, {3, 2}}, 1, 1, 2 + 4 + 8},
    };
    RecordingHost h;
    ScopedHost scope(h);
    for (const auto& tc : cases) {
        BorderedGrid dem = gridFromRows(tc.rows);
        RoutingContext f = routingFor(dem);
        BorderedGrid mask;
        mask = createPointer(f, dem);
        EXPECT_EQ(mask(tc.col, tc.row), tc.mask) << tc.name;
        EXPECT_EQ(mask(0, 0), -99.0f);
    }
}

// The masks formed a row at a time on vectors against the rule written out
// cell by cell (the sum of the codes of the strictly lower neighbours), on
// random DEMs with ties, NaN, infinities and rings high, low, NaN and
// level with the cells; rows of every width up to beyond a vector's.
TEST(FD8Pointer, RowMasksFollowTheRuleOnTiesNaNInfinitiesAndEveryRing) {
    RecordingHost h;
    ScopedHost scope(h);
    std::mt19937 gen(77);
    std::uniform_int_distribution<int> d(0, 9);
    const float odd[] = {std::nanf(""), HUGE_VALF, -HUGE_VALF, kRingValue, 2.0e6f, -0.0f};
    for (float ring : {kRingValue, -HUGE_VALF, std::nanf(""), 3.0f, HUGE_VALF})
        for (int cols : {1, 2, 7, 8, 9, 31, 33, 70})
            for (int rows : {1, 3, 6}) {
                std::vector<std::vector<float>> v(rows, std::vector<float>(cols));
                for (auto& row : v)
                    for (float& z : row) {
                        const int k = d(gen);
                        z = k == 0 ? odd[d(gen) % 6] : static_cast<float>(k % 4);
                    }
                const BorderedGrid dem = gridFromRows(v, ring);
                RoutingContext f = routingFor(dem);
                const BorderedGrid mask = createPointer(f, dem);
                const BorderedGrid frho8 = createFRho8Pointer(f, dem, Grid<float>{});
                for (int r = 0; r <= rows + 1; ++r)
                    for (int c = 0; c <= cols + 1; ++c) {
                        float want = kPointerRing;
                        if (r >= 1 && r <= rows && c >= 1 && c <= cols) {
                            int sum = 0;
                            for (int k = 0; k < 8; ++k)
                                if (dem(c + d8::dc[k], r + d8::dr[k]) < dem(c, r))
                                    sum += d8::code[k];
                            want = static_cast<float>(sum);
                        }
                        ASSERT_EQ(mask(c, r), want)
                            << ring << " " << cols << "x" << rows << " at " << c << "," << r;
                        ASSERT_EQ(frho8(c, r), want);
                    }
            }
}

// The share that the cell at (col 2, row 2) of a 3 × 3 DEM passes to its
// neighbour in direction k (0..7, NE..N, seen from the giving cell).
double shareTo(RoutingContext& f, const BorderedGrid& dem, int k, float mu) {
    BorderedGrid area = BorderedGrid::withRing(dem.cols(), dem.rows(), 0.0f);
    area(2, 2) = 3.0f;
    // The direction of the giver as seen from the receiver.
    const int fromReceiver = d8::opposite(k) + 1;
    const FlowShare share = fracFlow(f, dem, 2, 2, fromReceiver, area, mu);
    EXPECT_DOUBLE_EQ(share.flowProportion, share.proportion * 3.0);
    return share.proportion;
}

TEST(FD8ContributingArea, SharesOfTheWorkedValues) {
    RecordingHost h;
    ScopedHost scope(h);
    // Lower neighbours east (1 lower) and south-east (1 lower).
    BorderedGrid dem = gridFromRows({{11, 11, 11}, {11, 10, 9}, {11, 11, 9}});
    RoutingContext f = routingFor(dem);
    EXPECT_NEAR(shareTo(f, dem, 1, 6.0f), 8.0 / 9.0, 1e-12);
    EXPECT_NEAR(shareTo(f, dem, 2, 6.0f), 1.0 / 9.0, 1e-12);
    const double s = 1.0 / std::sqrt(2.0);
    EXPECT_NEAR(shareTo(f, dem, 1, 1.0f), 1.0 / (1.0 + s), 1e-12);
    EXPECT_NEAR(shareTo(f, dem, 2, 1.0f), s / (1.0 + s), 1e-12);
    // p = 0 splits equally.
    EXPECT_DOUBLE_EQ(shareTo(f, dem, 1, 0.0f), 0.5);
    // FRho8: the giver's random number shortens its diagonals to sqrt(2 - r).
    f.randomField.allocate(1, 3, 1, 3, 0.0f);
    f.randomField(2, 2) = 1.0f;  // diagonal of length 1: both slopes -1
    EXPECT_DOUBLE_EQ(shareTo(f, dem, 2, 6.0f), 0.5);
}

TEST(FD8ContributingArea, PowersThatUnderflowFallBackToSlopeProportions) {
    RecordingHost h;
    ScopedHost scope(h);
    // Slopes 0.5 / 1e6 east and 0.25 / 1e6 south: their 100th powers are 0.
    BorderedGrid dem = gridFromRows({{11, 11, 11}, {11, 10, 9.5f}, {11, 9.75f, 11}});
    RoutingContext f = routingFor(dem, 1.0e6f);
    EXPECT_DOUBLE_EQ(shareTo(f, dem, 1, 100.0f), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(shareTo(f, dem, 3, 100.0f), 1.0 / 3.0);
}

BorderedGrid fd8Areas(const BorderedGrid& dem, bool memory, bool frho8 = false, float mu = 6.0f,
                      float gridRes = 1.0f) {
    RoutingContext f =
        routingFor(dem, gridRes, memory, frho8 ? FlowAlgorithm::FRho8 : FlowAlgorithm::FD8);
    if (frho8) {
        host().seedRandom(11);
        f.randomField = drawRandomField(f.totalCol, f.totalRow, host().random());
    }
    BorderedGrid area;
    f.pVal = mu;
    area = catchArea(f, dem);
    return area;
}

TEST(FD8ContributingArea, FlatDemGivesArea1Everywhere) {
    RecordingHost h;
    ScopedHost scope(h);
    BorderedGrid dem = gridFromRows({{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}});
    for (bool memory : {false, true})
        for (float v : test::interior(fd8Areas(dem, memory))) EXPECT_EQ(v, 1.0f);
}

TEST(FD8ContributingArea, RisingRowOf2500CellsMakesThreeLevels) {
    RecordingHost h;
    ScopedHost scope(h);
    BorderedGrid dem = BorderedGrid::withRing(2500, 1, kRingValue);
    for (int c = 1; c <= 2500; ++c) dem(c, 1) = static_cast<float>(c);
    RoutingContext f = routingFor(dem, 1.0f, true, FlowAlgorithm::FD8);
    Grid<std::int32_t> levels(0, 2501, 0, 2, 0);
    Grid<std::uint8_t> visited(0, 2501, 0, 2, 0);
    levels(1, 1) = 1;
    EXPECT_TRUE(FD8Scan(f, 1, 1, levels, dem, 2, visited));
    EXPECT_EQ(levels(1000, 1), 2);
    FD8Scan(f, 1, 1000, levels, dem, 3, visited);
    EXPECT_EQ(levels(1999, 1), 3);
    BorderedGrid area;
    f.pVal = 6.0f;
    area = catchArea(f, dem);
    EXPECT_EQ(f.loopNum, 4);  // three level passes, the third cutting nothing
    for (int c = 1; c <= 2500; ++c) ASSERT_EQ(area(c, 1), static_cast<float>(2501 - c)) << c;
    EXPECT_EQ(test::interior(area), test::interior(fd8Areas(dem, false)));
}

TEST(FD8ContributingArea, OutletsAddUpToTheCellCount) {
    RecordingHost h;
    ScopedHost scope(h);
    for (std::uint32_t seed : {4u, 5u}) {
        BorderedGrid dem = test::roughDem(41, 33, seed);
        for (bool frho8 : {false, true}) {
            BorderedGrid area = fd8Areas(dem, false, frho8);
            double outlets = 0.0;
            for (int r = 1; r <= 33; ++r)
                for (int c = 1; c <= 41; ++c) {
                    EXPECT_GE(area(c, r), 1.0f);
                    bool outlet = true;
                    for (int dr = -1; dr <= 1; ++dr)
                        for (int dc = -1; dc <= 1; ++dc)
                            if (dem(c + dc, r + dr) < dem(c, r)) outlet = false;
                    if (outlet) outlets += area(c, r);
                }
            EXPECT_NEAR(outlets, 41.0 * 33.0, 41.0 * 33.0 * 1e-5) << seed << frho8;
        }
    }
}

TEST(FD8ContributingArea, SpeedAndMemoryModesAgreeBitForBit) {
    RecordingHost h;
    ScopedHost scope(h);
    std::vector<BorderedGrid> dems = {test::roughDem(60, 45, 9), test::serpentineDem(61, 60)};
    for (const auto& dem : dems)
        for (bool frho8 : {false, true})
            for (float mu : {6.0f, 1.1f})
                EXPECT_EQ(test::interior(fd8Areas(dem, false, frho8, mu)),
                          test::interior(fd8Areas(dem, true, frho8, mu)));
}

TEST(FD8ContributingArea, DriverGivesTheValuesOfTheCellProcedures) {
    RecordingHost h;
    ScopedHost scope(h);
    struct Case {
        BorderedGrid dem;
        float gridRes;
        float mu;
        bool frho8;
    };
    std::vector<Case> cases = {{test::roughDem(30, 25, 12), 1.0f, 6.0f, false},
                               {test::roughDem(30, 25, 13), 10.0f, 1.5f, true},
                               {test::roughDem(20, 20, 14), 1.0e6f, 100.0f, false},  // underflow
                               {test::roughDem(20, 20, 15), 1.0e6f, 100.0f, true},
                               {test::roughDem(20, 20, 16), 1.0f, -2.0f, true}};
    for (auto& tc : cases) {
        RoutingContext f = routingFor(tc.dem, tc.gridRes, false,
                                      tc.frho8 ? FlowAlgorithm::FRho8 : FlowAlgorithm::FD8);
        if (tc.frho8) {
            h.seedRandom(3);
            f.randomField = drawRandomField(f.totalCol, f.totalRow, host().random());
        }
        BorderedGrid fast;
        f.pVal = tc.mu;
        fast = catchArea(f, tc.dem);
        BorderedGrid slow = BorderedGrid::withRing(tc.dem.cols(), tc.dem.rows(), 0.0f);
        for (int r = 1; r <= tc.dem.rows(); ++r)
            for (int c = 1; c <= tc.dem.cols(); ++c) DfracAREA(f, r, c, slow, tc.dem, tc.mu);
        EXPECT_EQ(test::interior(fast), test::interior(slow)) << tc.mu;
    }
}

TEST(FD8ContributingArea, CellHoldingTheRingValueIsNeverComputed) {
    RecordingHost h;
    ScopedHost scope(h);
    BorderedGrid dem = gridFromRows({{1, 2, kRingValue}});
    BorderedGrid area = fd8Areas(dem, false);
    EXPECT_EQ(area(3, 1), 0.0f);
    EXPECT_EQ(area(1, 1), 2.0f);
}

TEST(FD8ContributingArea, LongRisingRowOf100000CellsInBothModes) {
    RecordingHost h;
    ScopedHost scope(h);
    BorderedGrid dem = test::fallingLine(100000);
    for (bool memory : {false, true}) EXPECT_EQ(fd8Areas(dem, memory)(1, 1), 100000.0f);
}

TEST(FD8ContributingArea, StatusTexts) {
    RecordingHost h;
    ScopedHost scope(h);
    BorderedGrid dem = test::roughDem(5, 5, 2);
    for (bool memory : {false, true}) {
        h.clear();
        fd8Areas(dem, memory, true);
        const std::vector<std::string> texts = test::statusTexts(h);
        if (memory)
            EXPECT_EQ(texts,
                      (std::vector<std::string>{"Running: FD8 (pre-processing)", "Running: FD8"}));
        else
            EXPECT_EQ(texts, std::vector<std::string>{"Running: FD8"});
    }
}

// DfracAREA started at every cell with no lower neighbour, in grid order.
BorderedGrid recursionAreas(RoutingContext& f, const BorderedGrid& dem, float mu) {
    BorderedGrid area(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0.0f);
    const flow::Neighbours nb = f.neighbours();
    for (int r = 1; r <= dem.rows(); ++r)
        for (int c = 1; c <= dem.cols(); ++c)
            if (isFD8Outlet(dem, nb, dem.index(c, r))) DfracAREA(f, r, c, area, dem, mu);
    return area;
}

bool sameBits(const BorderedGrid& a, const BorderedGrid& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The random numbers of a test: none (FD8), the thousandths the tool draws,
// or lists of values cycled over the cells. Numbers below 2 keep every
// diagonal positive; 2 and above, NaN and infinities do not, nor does a field
// whose bounds take in the ring.
enum class Field { None, Thousandths, Odd, NotPositive, WithRing };

Grid<float> fieldOf(Field kind, int cols, int rows) {
    if (kind == Field::None) return {};
    const int lo = kind == Field::WithRing ? 0 : 1;
    Grid<float> f(lo, cols + 1 - lo, lo, rows + 1 - lo, 0.0f);
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> d(0, 999);
    const std::vector<float> odd = {0.0005f, -0.5f, -0.0f, 1.999f, 1.5f, 0.25f, 1e-30f, -3.0e38f};
    const std::vector<float> bad = {0.5f, 2.0f, 3.0f, std::nanf(""), HUGE_VALF, -HUGE_VALF, 0.1f};
    std::size_t i = 0;
    for (int r = lo; r <= rows + 1 - lo; ++r)
        for (int c = lo; c <= cols + 1 - lo; ++c, ++i) {
            if (kind == Field::Odd)
                f(c, r) = odd[i % odd.size()];
            else if (kind == Field::NotPositive)
                f(c, r) = bad[i % bad.size()];
            else
                f(c, r) = static_cast<float>(static_cast<double>(d(gen)) / 1000.0);
        }
    return f;
}

// Every DEM, cell size, exponent and random field, in both modes: the same
// bits as the recursion, and in speed mode the same count of cells computed.
// Positive finite distances and a ring of 999999 take the accumulation with
// sign tests and remembered powers; zero, negative and infinite cell sizes,
// diagonals that are not positive and other rings (never higher than a cell)
// take the cell-by-cell share rule. Both reach sums of powers that overflow
// and that underflow.
TEST(FD8ContributingArea, FastAccumulationAndItsFallbackGiveTheBitsOfTheRecursion) {
    RecordingHost h;
    ScopedHost scope(h);
    std::mt19937 gen(20261227);
    auto tied = [&gen](int cols, int rows, int levels) {
        std::uniform_int_distribution<int> d(0, levels);
        std::vector<std::vector<float>> v(rows, std::vector<float>(cols));
        for (auto& row : v)
            for (float& z : row) z = static_cast<float>(d(gen));
        return v;
    };
    std::vector<std::pair<std::string, std::vector<std::vector<float>>>> dems = {
        {"ties", tied(23, 19, 3)},
        {"row", tied(40, 1, 4)},
        {"column", tied(1, 37, 4)},
        {"one cell", {{4.0f}}},
    };
    {
        // NaN, infinities and elevations above the ring value among ties.
        auto v = tied(17, 15, 5);
        const float odd[] = {std::nanf(""), HUGE_VALF, -HUGE_VALF, 2.0e6f, -3.0e38f, 3.0e38f};
        for (int i = 0; i < 30; ++i) v[(i * 7) % 15][(i * 5) % 17] = odd[i % 6];
        dems.push_back({"non-finite", v});
    }
    {
        // Drops of thousands of metres and of millimetres.
        std::uniform_int_distribution<int> d(0, 6);
        std::vector<std::vector<float>> v(20, std::vector<float>(21));
        for (auto& row : v)
            for (float& z : row) {
                const int k = d(gen);
                z = k == 0 ? 90000.0f : k == 1 ? 0.0f : 500.0f + 0.001f * static_cast<float>(k);
            }
        dems.push_back({"cliffs", v});
    }
    struct Setting {
        float gridRes;
        float mu;
        Field field;
        float ring;
    };
    const std::vector<Setting> settings = {
        {1.0f, 6.0f, Field::None, kRingValue},
        {10.0f, 1.1f, Field::Thousandths, kRingValue},
        {2.0f, 100.0f, Field::Odd, kRingValue},
        {1.0e6f, 100.0f, Field::None, kRingValue},           // powers underflow
        {1.0e-30f, 100.0f, Field::Thousandths, kRingValue},  // and overflow
        {3.0e38f, -2.0f, Field::Thousandths, kRingValue},
        {1.0f, 0.0f, Field::Odd, kRingValue},
        {0.0f, 6.0f, Field::None, kRingValue},
        {-1.0f, 6.0f, Field::Thousandths, kRingValue},
        {HUGE_VALF, 2.0f, Field::None, kRingValue},
        {1.0f, 6.0f, Field::NotPositive, kRingValue},
        {1.0f, 6.0f, Field::WithRing, kRingValue},
        // Rings that no cell is lower than, so that they never give.
        {1.0f, 6.0f, Field::Thousandths, -HUGE_VALF},
        {1.0f, 6.0f, Field::None, std::nanf("")},
    };
    for (const auto& [name, rows] : dems) {
        const BorderedGrid base = gridFromRows(rows);
        for (const Setting& s : settings) {
            BorderedGrid dem = gridFromRows(rows, s.ring);
            const Grid<float> field = fieldOf(s.field, base.cols(), base.rows());
            RoutingContext o = routingContext(dem.cols(), dem.rows(), s.gridRes);
            o.randomField = field;
            const BorderedGrid want = recursionAreas(o, dem, s.mu);
            for (bool memory : {false, true}) {
                const std::string what = name + ", g " + std::to_string(s.gridRes) + ", p " +
                                         std::to_string(s.mu) + ", field " +
                                         std::to_string(static_cast<int>(s.field)) + ", ring " +
                                         std::to_string(s.ring) + (memory ? ", memory" : ", speed");
                RoutingContext f = routingContext(dem.cols(), dem.rows(), s.gridRes);
                f.optimizeForMemory = memory;
                f.randomField = field;
                f.pVal = s.mu;
                std::int32_t last = 0;
                f.hooks.startCellDone = [&last](std::int32_t done, double) { last = done; };
                EXPECT_TRUE(sameBits(catchArea(f, dem), want)) << what;
                if (!memory) {
                    EXPECT_EQ(last, o.cellsDone) << what;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kuv

namespace kuv {
namespace {

TEST(FD8ContributingArea, ANaNAreaIsStoredAsTheOneQuietNaN) {
    // Which NaN two NaN operands give depends on the operand order the
    // optimiser picks; the stored area never shows it.
    const double nans[] = {std::nan(""), -std::nan(""),
                           std::numeric_limits<double>::infinity() * 0.0,
                           std::bit_cast<double>(std::uint64_t{0x7ff0000000000001})};
    for (double nan : nans) {
        const float stored = storedArea(nan);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(stored), 0x7fc00000u) << std::signbit(nan);
    }
    EXPECT_EQ(storedArea(2.5), 2.5f);
    EXPECT_EQ(storedArea(-HUGE_VAL), -HUGE_VALF);
}

TEST(FD8ContributingArea, ExponentFromThePBox) {
    struct Case {
        const char* text;
        bool ok;
        float mu;
    };
    for (Case c :
         {Case{"", true, 10.0f}, Case{"6", true, 6.0f}, Case{" 3 ", true, 3.0f},
          Case{"150", true, 100.0f}, Case{"0", true, 0.0f}, Case{"-2.5", true, -2.5f},
          Case{"1e30", true, 100.0f}, Case{"-1e400", false, 0.0f}, Case{"1e40", false, 0.0f},
          Case{"-1e39", false, 0.0f}, Case{"six", false, 0.0f}, Case{"6,5", false, 0.0f}}) {
        const std::optional<float> mu = exponentFromText(c.text);
        EXPECT_EQ(mu.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(*mu, c.mu) << c.text;
        }
    }
}

}  // namespace
}  // namespace kuv
