// ADRA and FD8-Quinn: the share rules, the proportional accumulation and
// the whole-DEM accumulation the drivers use, against the worked values and
// against a plain transcription of the rules kept here (one share call per
// pair, nothing cached).

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "flow_fixtures.h"
#include "hydrology/routing_engine.h"
#include "support/grid_builders.h"

namespace kuv {
namespace {

using test::gridFromRows;
// Value of the ring cells round a DEM. The rules recognise it by equality, so a cell inside the
// DEM that holds 999999 is treated like the ring.
constexpr float kRing = 999999.0f;

enum class Rule { ADRA, Quinn };

// ---- The plain transcription ----

// Neighbour k of (c, r) in the order NE, E, SE, S, SW, W, NW, N.
constexpr int kDc[8] = {1, 1, 1, 0, -1, -1, -1, 0};
// Rows count southwards, so north is -1. The order runs clockwise, which makes (k + 4) % 8 the
// neighbour opposite k.
constexpr int kDr[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
// The D8 pointer with which neighbour k drains into the centre. Direction k has code 2^k, and
// neighbour k must point the opposite way: the north-eastern one (k = 0) flows south-west, 2^4 =
// 16, and the northern one (k = 7) flows south, 2^3 = 8.
constexpr float kDrainCode[8] = {16, 32, 64, 128, 1, 2, 4, 8};

// Holds references only, so the grids must outlive it. It writes area and channels and reads the
// rest. The method all finds the start cells, accum pulls the area down to each of them and
// fracFlow splits a giver's area. An area of 0 means not yet accumulated, so both grids must start
// at 0.
struct Plain {
    RoutingContext& ctx;
    const BorderedGrid& B;
    BorderedGrid& area;
    BorderedGrid& channels;
    const BorderedGrid& flow;
    Rule rule;

    // The share of giver (X, Y) to the receiver on the far side of
    // `direction`, every quantity formed afresh.
    double fracFlow(int Y, int X, int direction) {
        // A giver that has not been accumulated counts as its own single cell.
        if (area(X, Y) == 0.0f) area(X, Y) = 1.0f;
        const double g = static_cast<double>(ctx.gridRes);
        const double sqrt2 = std::pow(2.0, 0.5);
        const float z0 = B(X, Y);
        double s[8];
        for (int k = 0; k < 8; ++k) {
            const double L = (k % 2 == 0) ? sqrt2 * g : g;
            // Downhill slopes are negative. The difference is rounded in float before it is
            // widened, and even k are the diagonals, sqrt 2 cells away; widening first could
            // change the last bits.
            s[k] = static_cast<double>(B(X + kDc[k], Y + kDr[k]) - z0) / L;
        }
        // The receiver seen from the giver: direction 1 (giver north-east of
        // the receiver) means the receiver is south-west, and so on.
        const int recv = (direction - 1 + 4) % 8;
        const double sd = s[recv];
        double m = s[0];
        for (int k = 1; k < 8; ++k)
            if (s[k] < m) m = s[k];
        // The loop does not stop at the first match, so among equally steep neighbours the last in
        // the order wins: with SE (2) and SW (4) tied, SW is taken. If m is NaN nothing matches
        // and steep stays 0.
        int steep = 0;
        for (int k = 0; k < 8; ++k)
            if (s[k] == m) steep = k;
        const double delta = steep == recv ? 1.0 : 0.0;
        // The sum of all downhill slopes. accum calls only for a receiver lower than the giver, so
        // the receiver's own slope is among them.
        double sigma = 0.0;
        for (int k = 0; k < 8; ++k)
            if (s[k] < 0.0) sigma += std::fabs(s[k]);
        // True if a neighbour already marked as a channel points here by D8. This carries channels
        // downstream below the threshold, and it depends on the marks made so far, so the order of
        // the calls matters.
        auto inflow = [&] {
            for (int k = 0; k < 8; ++k)
                if (channels(X + kDc[k], Y + kDr[k]) == 1.0f &&
                    flow(X + kDc[k], Y + kDr[k]) == kDrainCode[k])
                    return true;
            return false;
        };
        double share;
        if (rule == Rule::ADRA) {
            // A ring neighbour is replaced by the cell itself while the divisor stays 2g. With zW
            // = 8, z0 = 6, the ring to the east and g = 1, dx is (6 - 8) / 2 = -1.
            const float zE = B(X + 1, Y), zW = B(X - 1, Y), zN = B(X, Y - 1), zS = B(X, Y + 1);
            double dx, dy;
            if (zE == kRing && zW == kRing)
                dx = 0.0;
            else if (zE == kRing)
                dx = static_cast<double>(z0 - zW) / (2.0 * g);
            else if (zW == kRing)
                dx = static_cast<double>(zE - z0) / (2.0 * g);
            else
                dx = static_cast<double>(zE - zW) / (2.0 * g);
            if (zN == kRing && zS == kRing)
                dy = 0.0;
            else if (zN == kRing)
                dy = static_cast<double>(z0 - zS) / (2.0 * g);
            else if (zS == kRing)
                dy = static_cast<double>(zN - z0) / (2.0 * g);
            else
                dy = static_cast<double>(zN - zS) / (2.0 * g);
            double tanS = std::sqrt(dx * dx + dy * dy);
            // Without this floor x would be 0 on a cell with balanced neighbours and, with LB = 0,
            // would pass both tests below and end at a share of 0, losing the cell's area.
            if (tanS == 0.0) tanS = 0.00001;
            // The area is counted in cells, so g² × area over a width of g leaves g × area.
            const double a = g * static_cast<double>(area(X, Y));
            const double x = a * (tanS * tanS);
            // Strictly above: a cell with x = UB is no channel through this test. The mark stays
            // in the grid, so the calls for the giver's other receivers find it again.
            if (x > static_cast<double>(ctx.UB))
                channels(X, Y) = 1.0f;
            else if (inflow())
                channels(X, Y) = 1.0f;
            // The divergent share: the receiver's slope as a part of all downhill slopes.
            const double q = std::fabs(sd) / sigma;
            if (channels(X, Y) == 1.0f) {
                // A channel gives everything to its steepest neighbour, and the calls for the
                // others return 0.
                share = delta;
            } else if (x < static_cast<double>(ctx.LB)) {
                share = q;
            } else if (x > 0.0) {
                // x below LB and x above UB are dealt with by now, so LB == UB gets here only with
                // x equal to both. The quotient would be 0 / 0, and t is set to 1.
                const double t =
                    ctx.LB == ctx.UB
                        ? 1.0
                        : (x - static_cast<double>(ctx.LB)) /
                              (static_cast<double>(ctx.UB) - static_cast<double>(ctx.LB));
                // The curve meets the ends of the linear one: t = 0 gives 0.0102 / 1.02 - 0.01 =
                // 0, t = 0.5 gives 0.0102 / 0.02 - 0.01 = 0.5, and t = 1 gives very nearly 1.
                const double w = ctx.sigmoidTransition
                                     ? 0.0102 / (1.01 * std::exp(-9.23024 * t) + 0.01) - 0.01
                                     : t;
                // w moves the share from divergent (w = 0) to all for the steepest neighbour (w =
                // 1). Both q and delta add up to 1 over the receivers, so any blend of them does
                // too.
                share = q + (delta - q) * w;
            } else {
                share = 0.0;
            }
        } else {
            const double a = g * g * static_cast<double>(area(X, Y));
            // With CIT at 0 or below, any positive area makes a channel, so the division by CIT
            // further down is not reached.
            if (a > static_cast<double>(ctx.CIT))
                channels(X, Y) = 1.0f;
            else if (inflow())
                channels(X, Y) = 1.0f;
            if (channels(X, Y) == 1.0f) {
                share = delta;
            } else {
                // The exponent grows with the area and makes the split converge. For a = 50000,
                // CIT = 100000 and p = 3 it is 1.5³ = 3.375. The cap of 100 limits how far the
                // powers below can run.
                double e =
                    std::pow(a / static_cast<double>(ctx.CIT) + 1.0, static_cast<double>(ctx.pVal));
                if (e > 100.0) e = 100.0;
                double S = 0.0;
                for (int k = 0; k < 8; ++k)
                    if (s[k] < 0.0) S += std::pow(std::fabs(s[k]), e);
                // Every power has underflowed to 0, so the split falls back to the plain slopes,
                // as if the exponent were 1.
                if (S == 0.0) {
                    share = std::fabs(sd) / sigma;
                } else if (!std::isfinite(S)) {
                    // The sum has overflowed. Dividing each slope by the steepest leaves the
                    // proportions as they are and brings every ratio to 1 or less, so the powers
                    // stay finite.
                    double big = 0.0;
                    for (int k = 0; k < 8; ++k)
                        if (s[k] < 0.0) big = std::max(big, std::fabs(s[k]));
                    double S2 = 0.0;
                    for (int k = 0; k < 8; ++k)
                        if (s[k] < 0.0) S2 += std::pow(std::fabs(s[k]) / big, e);
                    share = std::pow(std::fabs(sd) / big, e) / S2;
                } else {
                    share = std::pow(std::fabs(sd), e) / S;
                }
            }
        }
        return share * static_cast<double>(area(X, Y));
    }

    // The recursive pull.
    void accum(int row, int col) {
        double shares[8] = {};
        for (int d = 0; d < 8; ++d) {
            const int c = col + kDc[d], r = row + kDr[d];
            const float zn = B(c, r);
            // Strictly higher, so level neighbours pass nothing. Elevations rise with each step of
            // the recursion, which is why it ends.
            if (zn != kRing && zn > B(col, row)) {
                // The giver's area must be complete before it is split, and one that is already
                // known is not computed again.
                if (area(c, r) == 0.0f) accum(r, c);
                shares[d] = fracFlow(r, c, d + 1);
            }
        }
        // Starts at 1 for the cell itself. The sum is kept in double, in the order of the
        // directions, and rounded to float once at the end; another order could differ in the last
        // bit.
        double a = 1.0;
        for (double s : shares) a += s;
        area(col, row) = static_cast<float>(a);
    }

    // Every start cell in raster order, the ADRA streams extension after each.
    void all(bool extend) {
        for (int r = 1; r <= B.rows(); ++r)
            for (int c = 1; c <= B.cols(); ++c) {
                // A start cell has no lower neighbour. Comparisons with NaN are false, so a NaN
                // cell is a start cell and a NaN neighbour does not prevent one.
                bool start = true;
                for (int k = 0; k < 8; ++k)
                    if (B(c + kDc[k], r + kDr[k]) < B(c, r)) start = false;
                if (!start) continue;
                accum(r, c);
                // A start cell gives to nobody, so fracFlow is not called for it and cannot mark
                // it. Without this step a channel would stop one cell before its outlet.
                if (extend)
                    for (int k = 0; k < 8; ++k)
                        if (channels(c + kDc[k], r + kDr[k]) == 1.0f &&
                            flow(c + kDc[k], r + kDr[k]) == kDrainCode[k])
                            channels(c, r) = 1.0f;
            }
    }
};

RoutingContext contextFor(const BorderedGrid& dem, float g, bool memory = false) {
    RoutingContext ctx = routingContext(dem.cols(), dem.rows(), g);
    ctx.optimizeForMemory = memory;
    ctx.LB = 0.0f;
    ctx.UB = 200.0f;
    ctx.CIT = 100000.0f;
    ctx.pVal = 3.0f;
    return ctx;
}

BorderedGrid zeros(const BorderedGrid& dem) {
    // The bounds are those of the DEM with its ring, so looking up the neighbours of an edge cell
    // stays inside the grid and finds 0.
    return BorderedGrid(dem.colLo(), dem.colHi(), dem.rowLo(), dem.rowHi(), 0.0f);
}

// A plane falling `drop` a cell to the south, `rows` rows of `cols` cells.
BorderedGrid southwardPlane(int cols, int rows, float drop) {
    std::vector<std::vector<float>> data;
    // Row 0 is the northern edge and the highest: 4 rows with a drop of 1 hold 4, 3, 2, 1.
    for (int r = 0; r < rows; ++r)
        data.emplace_back(static_cast<std::size_t>(cols), static_cast<float>(rows - r) * drop);
    return gridFromRows(data);
}

// ---- Share rules ----

struct ShareCase {
    // The cases fill these fields by position, so a field inserted in the middle shifts the values
    // of every case.
    std::string name;
    Rule rule;
    std::vector<std::vector<float>> dem;
    float g;
    int giverCol, giverRow;
    float area;
    float LB = 0.0f, UB = 200.0f;
    bool sigmoid = false;
    float CIT = 100000.0f, pVal = 3.0f;
    // Receivers (column, row) and the area expected there.
    std::vector<std::tuple<int, int, double>> expected;
    // A tolerance of 0 asks for the exact value.
    double tolerance;
    bool giverIsChannel;
    // A channel cell already marked, or (0, 0).
    int channelCol = 0, channelRow = 0;
};

// The direction of the giver as seen from the receiver.
int directionTo(int rc, int rr, int gc, int gr) {
    // Directions run from 1 to 8, which leaves 0 for two cells that do not touch.
    for (int k = 0; k < 8; ++k)
        if (rc + kDc[k] == gc && rr + kDr[k] == gr) return k + 1;
    return 0;
}

void checkShares(const ShareCase& tc) {
    const BorderedGrid dem = gridFromRows(tc.dem);
    RoutingContext ctx = contextFor(dem, tc.g);
    ctx.LB = tc.LB;
    ctx.UB = tc.UB;
    ctx.sigmoidTransition = tc.sigmoid;
    ctx.CIT = tc.CIT;
    ctx.pVal = tc.pVal;
    const BorderedGrid flow = createPointerD8(ctx, dem);
    BorderedGrid area = zeros(dem), channels = zeros(dem);
    area(tc.giverCol, tc.giverRow) = tc.area;
    // Column 0 lies in the ring, so it is free to mean that no channel is given.
    if (tc.channelCol != 0) channels(tc.channelCol, tc.channelRow) = 1.0f;
    double total = 0.0;
    for (const auto& [c, r, want] : tc.expected) {
        const int d = directionTo(c, r, tc.giverCol, tc.giverRow);
        ASSERT_NE(d, 0) << tc.name;
        const double got =
            tc.rule == Rule::ADRA
                ? fracFlow_ADRA(ctx, dem, tc.giverRow, tc.giverCol, d, area, channels, flow)
                : fracFlow_Quinn(ctx, dem, tc.giverRow, tc.giverCol, d, area, channels, flow);
        // The routine returns the share and also leaves it in the context, and the two must agree.
        EXPECT_EQ(got, ctx.flowProportion) << tc.name;
        EXPECT_NEAR(got, want, tc.tolerance) << tc.name << " receiver " << c << "," << r;
        EXPECT_TRUE(std::isfinite(got)) << tc.name;
        total += got;
    }
    // Every lower neighbour was listed: the shares pass the whole area.
    EXPECT_NEAR(total, tc.area, 1e-9 * tc.area) << tc.name;
    // Read after the calls, since it is the share routine that marks the giver.
    EXPECT_EQ(channels(tc.giverCol, tc.giverRow) == 1.0f, tc.giverIsChannel) << tc.name;
}

// A 3 × 3 plane falling 1 a cell to the south; the giver is its centre,
// its lower neighbours SW (1,3), S (2,3) and SE (3,3).
const std::vector<std::vector<float>> kPlane = {{3, 3, 3}, {2, 2, 2}, {1, 1, 1}};
// The same falling 2 a cell (cell size 1: tan S = 2, x = 4 × area).
const std::vector<std::vector<float>> kSteepPlane = {{4, 4, 4}, {2, 2, 2}, {0, 0, 0}};
// A cell whose only lower neighbours are its two southern diagonals, its
// central differences 0.
const std::vector<std::vector<float>> kDiagonalsOnly = {{6, 5, 6}, {5, 5, 5}, {4, 5, 4}};

TEST(AdraShare, WorkedExamplesAndEdgeCases) {
    using T = std::tuple<int, int, double>;
    // On a plane falling south the slopes are 1 to the south and 1 / sqrt 2 to each diagonal,
    // together 1 + sqrt 2. The fractions make up the whole: 0.41421 + 2 × 0.29289 = 1.
    const double diagonalQ = (1.0 / std::sqrt(2.0)) / (1.0 + std::sqrt(2.0));  // 0.29289
    const double southQ = 1.0 / (1.0 + std::sqrt(2.0));                        // 0.41421
    // The first case by hand: tan S = (3 - 1) / 20 = 0.1 and x = 10 × 100 × 0.01 = 10, so t = 10 /
    // 200 = 0.05. South gets 0.41421 + 0.58579 × 0.05 = 0.4435 of 100 cells, each diagonal 0.29289
    // × 0.95 = 0.27825.
    const std::vector<ShareCase> cases = {
        {"worked example, linear",
         Rule::ADRA,
         kPlane,
         10,
         2,
         2,
         100,
         0,
         200,
         false,
         0,
         0,
         {T{2, 3, 44.350}, T{1, 3, 27.825}, T{3, 3, 27.825}},
         0.0005,
         false},
        {"worked example, sigmoidal",
         Rule::ADRA,
         kPlane,
         10,
         2,
         2,
         100,
         0,
         200,
         true,
         0,
         0,
         {T{2, 3, 41.760}, T{1, 3, 29.120}, T{3, 3, 29.120}},
         0.0005,
         false},
        // x = 4 × 25 = 100 exactly.
        {"x = UB: linear w = 1, no channel",
         Rule::ADRA,
         kSteepPlane,
         1,
         2,
         2,
         25,
         0,
         100,
         false,
         0,
         0,
         {T{2, 3, 25.0}, T{1, 3, 0.0}, T{3, 3, 0.0}},
         1e-12,
         false},
        {"x = LB: w = 0, the divergent shares",
         Rule::ADRA,
         kSteepPlane,
         1,
         2,
         2,
         25,
         100,
         200,
         false,
         0,
         0,
         {T{2, 3, 25 * southQ}, T{1, 3, 25 * diagonalQ}, T{3, 3, 25 * diagonalQ}},
         1e-12,
         false},
        {"default bounds blend even a tiny x",
         Rule::ADRA,
         kPlane,
         10,
         2,
         2,
         1,
         0,
         200,
         false,
         0,
         0,
         {T{2, 3, southQ + (1 - southQ) * 0.0005}, T{1, 3, diagonalQ * 0.9995},
          T{3, 3, diagonalQ * 0.9995}},
         1e-12,
         false},
        {"LB = UB = x: t = 1",
         Rule::ADRA,
         kSteepPlane,
         1,
         2,
         2,
         25,
         100,
         100,
         false,
         0,
         0,
         {T{2, 3, 25.0}, T{1, 3, 0.0}, T{3, 3, 0.0}},
         1e-12,
         false},
        {"LB = UB = x, sigmoidal",
         Rule::ADRA,
         kSteepPlane,
         1,
         2,
         2,
         25,
         100,
         100,
         true,
         0,
         0,
         {T{2, 3, 25.0}, T{1, 3, 0.0}, T{3, 3, 0.0}},
         1e-5,
         false},
        {"a single lower neighbour takes everything",
         Rule::ADRA,
         {{6, 6, 6}, {6, 5, 6}, {6, 4, 6}},
         1,
         2,
         2,
         7,
         0,
         200,
         false,
         0,
         0,
         {T{2, 3, 7.0}},
         0.0,
         false},
        // tan S 0 becomes 0.00001: x = 1e10 × 1e-10 = 1, t = 0.5.
        {"tan S of 0 becomes 0.00001",
         Rule::ADRA,
         kDiagonalsOnly,
         1,
         2,
         2,
         1e10f,
         0,
         2,
         false,
         0,
         0,
         {T{1, 3, 0.75e10}, T{3, 3, 0.25e10}},
         1e-3,
         false},
        {"a channel cell's tie goes to the later neighbour",
         Rule::ADRA,
         kDiagonalsOnly,
         1,
         2,
         2,
         1e10f,
         0,
         0.5f,
         false,
         0,
         0,
         {T{1, 3, 1e10}, T{3, 3, 0.0}},
         0.0,
         true},
        // East of the giver is the ring: dz/dx = (6 - 8) / 2, dz/dy =
        // (9 - 5) / 2, x = 5 × area; a cell of x 5 is a channel under
        // UB 4.9 but not under 5.1.
        {"one-sided difference at the edge, below UB",
         Rule::ADRA,
         {{9, 9}, {8, 6}, {8, 5}},
         1,
         2,
         2,
         1,
         0,
         5.1f,
         false,
         0,
         0,
         {T{2, 3, 1.0}},
         0.0,
         false},
        {"one-sided difference at the edge, above UB",
         Rule::ADRA,
         {{9, 9}, {8, 6}, {8, 5}},
         1,
         2,
         2,
         1,
         0,
         4.9f,
         false,
         0,
         0,
         {T{2, 3, 1.0}},
         0.0,
         true},
        // A single row: north and south are both the ring, that axis is 0,
        // tan S = |3 - 1| / 2 = 1 and x = 1.
        {"a one-row DEM",
         Rule::ADRA,
         {{3, 2, 1}},
         1,
         2,
         1,
         1,
         0,
         1.5f,
         false,
         0,
         0,
         {T{3, 1, 1.0}},
         0.0,
         false},
        // The cell above drains into the giver by D8 and is a channel.
        {"a channel by D8 inflow",
         Rule::ADRA,
         {{4, 4, 4}, {3, 3, 3}, {2, 2, 2}},
         1,
         2,
         2,
         1,
         0,
         1e30f,
         false,
         0,
         0,
         {T{2, 3, 1.0}, T{1, 3, 0.0}, T{3, 3, 0.0}},
         0.0,
         true,
         2,
         1},
    };
    for (const auto& tc : cases) checkShares(tc);
}

TEST(QuinnShare, WorkedExampleAndEdgeCases) {
    using T = std::tuple<int, int, double>;
    // With a = CIT and p = 3 the exponent is (1 + 1)³ = 8, and a diagonal's slope is 2^-0.5 of the
    // southern one.
    const double r8 = 1.0 / 16.0;  // (2^-0.5)^8
    const double southQ = 1.0 / (1.0 + std::sqrt(2.0));
    const double diagonalQ = southQ / std::sqrt(2.0);
    // Near-flat: slopes of 1/4096 whose 100th powers underflow; a = CIT = 2^24.
    const std::vector<std::vector<float>> nearlyFlat = {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}};
    // A slope of 2000 to the power of 100 is about 1e330, more than a double holds. Scaled by the
    // steepest slope, south counts 1 and each diagonal 2^-50.
    const std::vector<std::vector<float>> steep = {
        {4000, 4000, 4000}, {2000, 2000, 2000}, {0, 0, 0}};
    // The first case by hand: a = 100 × 500 = 50000 and the exponent is 1.5³ = 3.375. A diagonal
    // weighs 2^-1.6875 = 0.31047 against 1, so south gets 500 / 1.62093 = 308.465. In the
    // underflow case a = 4096² = CIT, 2^7 is capped at 100, and (1 / 4096)^100 = 2^-1200 is 0 in
    // double.
    const std::vector<ShareCase> cases = {
        {"worked example",
         Rule::Quinn,
         kPlane,
         10,
         2,
         2,
         500,
         0,
         0,
         false,
         100000,
         3,
         {T{2, 3, 308.465}, T{1, 3, 95.767}, T{3, 3, 95.767}},
         0.0005,
         false},
        {"a = CIT: exponent 8",
         Rule::Quinn,
         kPlane,
         10,
         2,
         2,
         1000,
         0,
         0,
         false,
         100000,
         3,
         {T{2, 3, 1000 / (1 + 2 * r8)}, T{1, 3, 1000 * r8 / (1 + 2 * r8)},
          T{3, 3, 1000 * r8 / (1 + 2 * r8)}},
         1e-9,
         false},
        {"p = 7 capped at 100",
         Rule::Quinn,
         kPlane,
         10,
         2,
         2,
         1000,
         0,
         0,
         false,
         100000,
         7,
         {T{2, 3, 1000 / (1 + 2 * std::pow(2.0, -50))}, T{1, 3, 1000 * std::pow(2.0, -50)},
          T{3, 3, 1000 * std::pow(2.0, -50)}},
         1e-9,
         false},
        {"p = 0: exponent 1",
         Rule::Quinn,
         kPlane,
         10,
         2,
         2,
         50,
         0,
         0,
         false,
         100000,
         0,
         {T{2, 3, 50 * southQ}, T{1, 3, 50 * diagonalQ}, T{3, 3, 50 * diagonalQ}},
         1e-9,
         false},
        {"CIT 0: every cell a channel",
         Rule::Quinn,
         kPlane,
         10,
         2,
         2,
         1,
         0,
         0,
         false,
         0,
         3,
         {T{2, 3, 1.0}, T{1, 3, 0.0}, T{3, 3, 0.0}},
         0.0,
         true},
        {"CIT below 0",
         Rule::Quinn,
         kPlane,
         10,
         2,
         2,
         1,
         0,
         0,
         false,
         -5,
         3,
         {T{2, 3, 1.0}, T{1, 3, 0.0}, T{3, 3, 0.0}},
         0.0,
         true},
        {"underflow falls back to the plain slopes",
         Rule::Quinn,
         nearlyFlat,
         4096,
         2,
         2,
         1,
         0,
         0,
         false,
         16777216.0f,
         7,
         {T{2, 3, southQ}, T{1, 3, diagonalQ}, T{3, 3, diagonalQ}},
         1e-9,
         false},
        {"overflow gives finite shares",
         Rule::Quinn,
         steep,
         1,
         2,
         2,
         1,
         0,
         0,
         false,
         1,
         7,
         {T{2, 3, 1 / (1 + 2 * std::pow(2.0, -50))}, T{1, 3, std::pow(2.0, -50)},
          T{3, 3, std::pow(2.0, -50)}},
         1e-12,
         false},
        {"a channel by D8 inflow",
         Rule::Quinn,
         {{4, 4, 4}, {3, 3, 3}, {2, 2, 2}},
         1,
         2,
         2,
         1,
         0,
         0,
         false,
         1e30f,
         3,
         {T{2, 3, 1.0}, T{1, 3, 0.0}, T{3, 3, 0.0}},
         0.0,
         true,
         2,
         1},
    };
    for (const auto& tc : cases) checkShares(tc);
}

TEST(ProportionalShare, PublicRoutinesEqualThePlainTranscription) {
    std::mt19937 gen(7);
    for (Rule rule : {Rule::ADRA, Rule::Quinn})
        for (int trial = 0; trial < 4; ++trial) {
            const BorderedGrid dem = test::randomDem(gen, 9, 7, 0.5f);
            RoutingContext ctx = contextFor(dem, 2.5f);
            ctx.UB = 20.0f;
            // Low enough for channels on so small a DEM: a cell of 2.5 × 2.5 is 6.25, so more than
            // 9.6 cells make a channel. The usual 100000 would take 16000 cells, and there are 63.
            ctx.CIT = 60.0f;
            ctx.sigmoidTransition = trial % 2 == 1;
            const BorderedGrid flow = createPointerD8(ctx, dem);
            BorderedGrid a1 = zeros(dem), c1 = zeros(dem), a2 = zeros(dem), c2 = zeros(dem);
            Plain plain{ctx, dem, a2, c2, flow, rule};
            for (int r = 1; r <= dem.rows(); ++r)
                for (int c = 1; c <= dem.cols(); ++c) {
                    if (rule == Rule::ADRA)
                        ADRA_accum(ctx, r, c, a1, dem, c1, flow);
                    else
                        Quinn_accum(ctx, r, c, a1, dem, c1, flow);
                    // Both sides visit the cells in the same order, each on its own grids, because
                    // a share depends on the channels marked before it.
                    plain.accum(r, c);
                }
            std::string where;
            EXPECT_TRUE(test::sameAllCells(a1, a2, &where)) << where;
            EXPECT_TRUE(test::sameAllCells(c1, c2, &where)) << where;
        }
}

// ---- Accumulation ----

TEST(ProportionalAccumulation, EdgeCasesThroughThePublicRoutines) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> dem;
        // Expected areas (cells), row by row; NAN: not checked.
        std::vector<std::vector<float>> want;
    };
    const float X = NAN;
    const std::vector<Case> cases = {
        {"a peak gets 1", {{1, 1, 1}, {1, 5, 1}, {1, 1, 1}}, {{X, X, X}, {X, 1, X}, {X, X, X}}},
        {"equal neighbours pass nothing", {{2, 2}}, {{1, 1}}},
        {"a cell holding 999999 passes nothing", {{999999, 1, 0.5f}}, {{X, 1, 2}}},
        {"the northern row of a southward plane gets 1",
         {{3, 3, 3}, {2, 2, 2}, {1, 1, 1}},
         {{1, 1, 1}, {X, X, X}, {X, X, X}}},
    };
    for (Rule rule : {Rule::ADRA, Rule::Quinn})
        for (const auto& tc : cases) {
            const BorderedGrid dem = gridFromRows(tc.dem);
            RoutingContext ctx = contextFor(dem, 10.0f);
            const BorderedGrid flow = createPointerD8(ctx, dem);
            BorderedGrid area = zeros(dem), channels = zeros(dem);
            auto accum = [&](int r, int c) {
                if (rule == Rule::ADRA)
                    ADRA_accum(ctx, r, c, area, dem, channels, flow);
                else
                    Quinn_accum(ctx, r, c, area, dem, channels, flow);
            };
            for (int r = 1; r <= dem.rows(); ++r)
                for (int c = 1; c <= dem.cols(); ++c)
                    if (dem(c, r) != kRing) accum(r, c);
            for (int r = 1; r <= dem.rows(); ++r)
                for (int c = 1; c <= dem.cols(); ++c) {
                    const float w = tc.want[r - 1][c - 1];
                    if (!std::isnan(w)) {
                        EXPECT_EQ(area(c, r), w) << tc.name << " " << c << "," << r;
                    }
                }
            // Again on every cell: nothing changes.
            const BorderedGrid before = area, beforeChannels = channels;
            // The givers keep their areas from the first pass, and no cell here comes near UB or
            // CIT, so no new channel alters a share in between.
            for (int r = 1; r <= dem.rows(); ++r)
                for (int c = 1; c <= dem.cols(); ++c)
                    if (dem(c, r) != kRing) accum(r, c);
            EXPECT_TRUE(test::sameAllCells(before, area)) << tc.name;
            EXPECT_TRUE(test::sameAllCells(beforeChannels, channels)) << tc.name;
        }
}

TEST(ProportionalAccumulation, SouthwardPlaneReceivesFromTheNorthOnly) {
    const BorderedGrid dem = southwardPlane(5, 4, 1.0f);
    RoutingContext ctx = contextFor(dem, 10.0f);
    const BorderedGrid flow = createPointerD8(ctx, dem);
    BorderedGrid area = zeros(dem), channels = zeros(dem);
    // Only the southern edge is asked for; the recursion fills the rows above it.
    for (int c = 1; c <= 5; ++c) ADRA_accum(ctx, 4, c, area, dem, channels, flow);
    // Row 2, column 3 gathers its three northern neighbours' shares only:
    // the same as the plain rule's sum of those three calls.
    BorderedGrid a2 = zeros(dem), c2 = zeros(dem);
    Plain plain{ctx, dem, a2, c2, flow, Rule::ADRA};
    // The givers need their areas before they are split. Nothing lies above row 1, so each of its
    // cells gets 1.
    for (int c = 1; c <= 5; ++c) plain.accum(1, c);
    // fracFlow takes the row first. Seen from the receiver in column 3, row 2, the givers are NE
    // (column 4, direction 1), NW (column 2, direction 7) and N (column 3, direction 8).
    const double fromNorth =
        1.0 + plain.fracFlow(1, 4, 1) + plain.fracFlow(1, 2, 7) + plain.fracFlow(1, 3, 8);
    EXPECT_EQ(area(3, 2), static_cast<float>(fromNorth));
}

// ---- Whole-DEM accumulation ----

struct Result {
    BorderedGrid area, channels;
};

Result fast(Rule rule, const BorderedGrid& dem, RoutingContext ctx, bool memory, bool streams,
            int* levels = nullptr) {
    // ctx is a copy, so the settings made here do not reach the caller, who can run both modes
    // from one context.
    ctx.optimizeForMemory = memory;
    ctx.createStreams = streams;
    ProportionalArea p = rule == Rule::ADRA ? adraArea(ctx, dem, createPointerD8(ctx, dem))
                                            : quinnArea(ctx, dem, createPointerD8(ctx, dem));
    // After the run loopNum stands one past the last level.
    if (levels) *levels = ctx.loopNum - 1;
    return {std::move(p.area), std::move(p.channels)};
}

Result plainAll(Rule rule, const BorderedGrid& dem, RoutingContext ctx, bool streams) {
    const BorderedGrid flow = createPointerD8(ctx, dem);
    Result r{zeros(dem), zeros(dem)};
    // Works directly on the grids of r, which are complete once all returns.
    Plain plain{ctx, dem, r.area, r.channels, flow, rule};
    plain.all(streams);
    return r;
}

TEST(ProportionalArea, FastPathEqualsThePlainTranscriptionAndBothModesAgree) {
    std::mt19937 gen(2024);
    for (int trial = 0; trial < 12; ++trial) {
        const BorderedGrid dem = trial % 3 == 2
                                     ? test::roughDem(40, 30, 100u + trial)
                                     : test::randomDem(gen, 35, 28, trial % 2 ? 1 : 0.5f);
        for (Rule rule : {Rule::ADRA, Rule::Quinn}) {
            // The settings change with different periods over the trials, so cell size, bounds,
            // transition and exponent meet in many combinations. Trials 3, 7 and 11 have LB = 5,
            // where small x takes the purely divergent share.
            RoutingContext ctx = contextFor(dem, trial % 2 ? 10.0f : 1.5f);
            ctx.UB = trial % 4 == 0 ? 200.0f : 30.0f;
            ctx.LB = trial % 4 == 3 ? 5.0f : 0.0f;
            ctx.sigmoidTransition = trial % 2 == 0;
            ctx.CIT = trial % 2 ? 20000.0f : 40.0f;
            ctx.pVal = trial % 3 == 0 ? 8.0f : 3.0f;
            const bool streams = rule == Rule::ADRA;
            const Result speed = fast(rule, dem, ctx, false, streams);
            const Result memory = fast(rule, dem, ctx, true, streams);
            const Result plain = plainAll(rule, dem, ctx, streams);
            std::string where;
            EXPECT_TRUE(test::sameAllCells(speed.area, plain.area, &where)) << trial << where;
            EXPECT_TRUE(test::sameAllCells(memory.area, plain.area, &where)) << trial << where;
            if (streams) {
                EXPECT_TRUE(test::sameAllCells(speed.channels, plain.channels, &where)) << where;
                EXPECT_TRUE(test::sameAllCells(memory.channels, plain.channels, &where)) << where;
            } else {
                // With createStreams off the driver returns no channel grid.
                EXPECT_TRUE(speed.channels.empty());
            }
        }
    }
}

// Every cell the same bits, except that two NaNs match whatever their signs:
// which NaN an operation on two NaNs passes on depends on the order the
// compiler gives its operands, which neither the language nor IEEE 754 fix.
bool sameBitsOrBothNaN(const BorderedGrid& a, const BorderedGrid& b, std::string* where) {
    // Grids of different size return false without touching where.
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const float x = a.data()[i], y = b.data()[i];
        if (std::isnan(x) && std::isnan(y)) continue;
        // Comparing bits also tells 0 from -0, which == would take as equal.
        if (std::bit_cast<std::uint32_t>(x) != std::bit_cast<std::uint32_t>(y)) {
            *where =
                "cell " + std::to_string(i) + ": " + std::to_string(x) + " vs " + std::to_string(y);
            return false;
        }
    }
    return true;
}

TEST(ProportionalArea, FastPathEqualsThePlainTranscriptionAtTheEdges) {
    // DEMs one cell wide or high (one-sided gradients, both sides ring),
    // NaN, infinities and interior 999999, slopes whose powers overflow
    // (scaled split) or underflow (exponent 1), and a DEM larger than the
    // power cache, so that givers lose their slots before their last share.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 gen(77);
    struct Case {
        const char* name;
        BorderedGrid dem;
        float g;
        float pVal;
    };
    BorderedGrid huge = test::roughDem(20, 15, 3u);
    BorderedGrid tiny = huge;
    for (int r = 1; r <= huge.rows(); ++r)
        for (int c = 1; c <= huge.cols(); ++c) {
            huge(c, r) *= 1e30f;
            // At cell size 10 the slopes are of the order of 1e-6. A giver of 3 cells has a = 300
            // and the exponent 1.06^100, about 339, capped at 100; 1e-6 to that power is 0 in
            // double.
            tiny(c, r) = 50.0f + tiny(c, r) * 1e-5f;
        }
    std::vector<Case> cases;
    cases.push_back({"single row", gridFromRows({{5, 3, 3, 4, 1, 2, 2, 0.5f}}), 10.0f, 3.0f});
    cases.push_back({"single column", gridFromRows({{5}, {3}, {3}, {4}, {1}, {2}}), 1.5f, 3.0f});
    cases.push_back({"one cell", gridFromRows({{7}}), 10.0f, 3.0f});
    cases.push_back(
        {"NaN, infinities and 999999",
         gridFromRows(
             {{9, nan, 7, 6, inf}, {8, 7, -inf, 5, 4}, {9, 999999, 6, 5, 3}, {8, 7, 6, nan, 2}}),
         10.0f, 3.0f});
    cases.push_back({"powers overflow", huge, 1.0f, 100.0f});
    cases.push_back({"powers underflow", tiny, 10.0f, 100.0f});
    // A ridge along row 30 between outlets on the northern and southern
    // edges: the ridge cells give to both sides, and the southern side is
    // pulled only after the whole northern one, by when thousands of givers
    // have taken the cache's slots.
    BorderedGrid ridge = gridFromRows(std::vector<std::vector<float>>(60, std::vector<float>(200)));
    // Heights fall by 1 a row on both sides of row 30. The added 0 to 1 in steps of 0.25 differs
    // between any two neighbours in a row, so the split is uneven.
    for (int r = 1; r <= 60; ++r)
        for (int c = 1; c <= 200; ++c)
            ridge(c, r) = 100.0f - static_cast<float>(std::abs(r - 30)) +
                          0.25f * static_cast<float>((c * 7 + r * 3) % 5);
    cases.push_back({"a ridge between two outlets", ridge, 10.0f, 3.0f});
    cases.push_back({"larger than the cache", test::randomDem(gen, 160, 120, 0.5f), 10.0f, 3.0f});
    for (const Case& tc : cases)
        for (Rule rule : {Rule::ADRA, Rule::Quinn}) {
            RoutingContext ctx = contextFor(tc.dem, tc.g);
            ctx.pVal = tc.pVal;
            // Together with LB = 2 these bounds leave room for all three ADRA regimes: divergent,
            // blended and channel.
            ctx.UB = 40.0f;
            ctx.LB = 2.0f;
            ctx.CIT = 5000.0f;
            const bool streams = rule == Rule::ADRA;
            const Result speed = fast(rule, tc.dem, ctx, false, streams);
            const Result memory = fast(rule, tc.dem, ctx, true, streams);
            const Result plain = plainAll(rule, tc.dem, ctx, streams);
            std::string where;
            // Areas can be NaN here, which is unequal to itself under ==, hence the comparison by
            // bits.
            EXPECT_TRUE(sameBitsOrBothNaN(speed.area, plain.area, &where))
                << tc.name << (rule == Rule::ADRA ? " ADRA " : " Quinn ") << where;
            EXPECT_TRUE(sameBitsOrBothNaN(memory.area, plain.area, &where))
                << tc.name << (rule == Rule::ADRA ? " ADRA " : " Quinn ") << where;
            if (streams) {
                EXPECT_TRUE(test::sameAllCells(speed.channels, plain.channels, &where))
                    << tc.name << (rule == Rule::ADRA ? " ADRA " : " Quinn ") << where;
                EXPECT_TRUE(test::sameAllCells(memory.channels, plain.channels, &where))
                    << tc.name << (rule == Rule::ADRA ? " ADRA " : " Quinn ") << where;
            }
        }
}

TEST(ProportionalArea, StartCellAreasAddUpToTheCellCount) {
    std::mt19937 gen(5);
    const BorderedGrid dem = test::randomDem(gen, 50, 40, 0.5f);
    for (Rule rule : {Rule::ADRA, Rule::Quinn}) {
        const Result r = fast(rule, dem, contextFor(dem, 5.0f), false, false);
        double outlets = 0.0;
        const d8::Offsets nb(dem.width());
        for (int row = 1; row <= dem.rows(); ++row)
            for (int c = 1; c <= dem.cols(); ++c) {
                // An outlet has no lower neighbour, so whatever area reaches it stays there.
                if (isFD8Outlet(dem, nb, dem.index(c, row))) outlets += r.area(c, row);
            }
        // Each cell adds 1 and each giver passes on its whole area, so the outlets together hold
        // 50 × 40 = 2000 cells. The tolerance covers rounding to float at each cell.
        EXPECT_NEAR(outlets, 50.0 * 40.0, 1e-3);
    }
}

TEST(ProportionalArea, AllEqualDemIsOneLevelOfArea1) {
    const BorderedGrid dem = gridFromRows({{5, 5, 5}, {5, 5, 5}});
    for (Rule rule : {Rule::ADRA, Rule::Quinn}) {
        int levels = 0;
        const Result r = fast(rule, dem, contextFor(dem, 10.0f), true, true, &levels);
        // Every cell is an outlet and none has a higher neighbour, so nothing is left for a second
        // level.
        EXPECT_EQ(levels, 1);
        EXPECT_EQ(test::interior(r.area), std::vector<float>(6, 1.0f));
    }
}

TEST(ProportionalArea, RisingRowOf2500CellsCutsLevelsAt1000And1999) {
    std::vector<float> row(2500);
    // The height equals the column index, so column 1 is the only outlet and the whole row is one
    // ascending path of 2500 cells.
    for (int c = 0; c < 2500; ++c) row[static_cast<std::size_t>(c)] = static_cast<float>(c);
    const BorderedGrid dem = gridFromRows({row});
    RoutingContext ctx = contextFor(dem, 1.0f, true);
    Grid<std::int32_t> depthSearch = Grid<std::int32_t>::withRing(2500, 1, 0);
    Grid<std::uint8_t> visited = Grid<std::uint8_t>::withRing(2500, 1, 0);
    // The scan climbs from the outlet and stops after 1000 cells, at column 1000. There it writes
    // the number of the next level and returns true, since the path goes on.
    EXPECT_TRUE(FD8Scan(ctx, 1, 1, depthSearch, dem, 2, visited));
    EXPECT_EQ(depthSearch(1000, 1), 2);
    // Resumes at the cut cell, which counts again: columns 1000 to 1999 are the next 1000 cells.
    EXPECT_TRUE(FD8Scan(ctx, 1, 1000, depthSearch, dem, 3, visited));
    EXPECT_EQ(depthSearch(1999, 1), 3);
    // From 1999 only 502 cells are left, fewer than a level holds, so the scan reaches the end of
    // the path and no further level is needed.
    EXPECT_FALSE(FD8Scan(ctx, 1, 1999, depthSearch, dem, 4, visited));
    for (Rule rule : {Rule::ADRA, Rule::Quinn}) {
        int levels = 0;
        const Result memory = fast(rule, dem, contextFor(dem, 1.0f), true, false, &levels);
        const Result speed = fast(rule, dem, contextFor(dem, 1.0f), false, false);
        // The levels start at columns 1, 1000 and 1999.
        EXPECT_EQ(levels, 3);
        EXPECT_TRUE(test::sameAllCells(memory.area, speed.area));
        // Each cell has a single lower neighbour and hands everything on, and float holds whole
        // numbers of this size exactly.
        EXPECT_EQ(memory.area(1, 1), 2500.0f);
    }
}

TEST(ProportionalArea, SerpentinePathOf100000CellsInSpeedMode) {
    const BorderedGrid dem = test::serpentineDem(450, 450);
    for (Rule rule : {Rule::ADRA, Rule::Quinn}) {
        const Result r = fast(rule, dem, contextFor(dem, 1.0f), false, rule == Rule::ADRA);
        // The path ends at (1, 1), which collects more than 100000 cells. Plain::accum would nest
        // one call for each cell of the path, so the check is a bound on the area instead of a
        // comparison.
        EXPECT_GT(r.area(1, 1), 100000.0f);
    }
}

}  // namespace
}  // namespace kuv
