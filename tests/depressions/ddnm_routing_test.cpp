// The drainage network modeller's routing: the flat gradient, the D8 and
// Rho8 pointers and areas, the FD8 and FRho8 areas and the single-cell pit
// filling, each against a plain transcription of the rule it replaces
// (level passes, source traces, repeated sweeps, the in-place pass) on
// small and random DEMs, with one thread, two and all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "depressions/pit_fill.h"
#include "hydrology/ddnm_routing.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"

namespace kuv::test {
namespace {

constexpr double kRing = 999999.0;

LegacyGrid<double> dem(const std::vector<std::vector<double>>& rows) {
    const int nr = static_cast<int>(rows.size()), nc = static_cast<int>(rows[0].size());
    LegacyGrid<double> g(nr, nc, kRing);
    for (int r = 1; r <= nr; ++r)
        for (int c = 1; c <= nc; ++c)
            g(r, c) = rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
    return g;
}

LegacyGrid<double> randomDem(std::mt19937& gen, int rows, int cols, int levels) {
    std::uniform_int_distribution<int> z(0, levels);
    LegacyGrid<double> g(rows, cols, kRing);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) g(r, c) = z(gen) + 0.25 * r;
    return g;
}

LegacyGrid<double> randomField(std::mt19937& gen, int rows, int cols) {
    std::uniform_int_distribution<int> k(0, 999);
    LegacyGrid<double> f(rows, cols, 0.0);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) f(r, c) = k(gen) / 1000.0;
    return f;
}

// ---- The plain rules ----

int flatPasses(LegacyGrid<double>& z) {
    const int rows = z.rows(), cols = z.cols();
    LegacyGrid<double> level(rows, cols, 0.0);
    int changes = 1, loopNum = 1;
    while (changes > 0) {
        changes = 0;
        LegacyGrid<double> before = level;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (level(r, c) != 0) continue;
                bool equal = false, lower = false, front = false;
                for (int k = 0; k < 8; ++k) {
                    const int rr = r + d8::dr[k], cc = c + d8::dc[k];
                    const double v = z(rr, cc);
                    equal |= v == z(r, c);
                    lower |= v < z(r, c);
                    front |= v == z(r, c) && before(rr, cc) == loopNum - 1 && loopNum > 1;
                }
                if ((loopNum == 1 && equal && lower) || front) {
                    level(r, c) = loopNum;
                    ++changes;
                }
            }
        ++loopNum;
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (level(r, c) >= 1) z(r, c) = z(r, c) + (level(r, c) * 0.00001 - 0.00001);
    return loopNum - 1;
}

int receiverOf(const LegacyGrid<double>& z, int r, int c, double g, const LegacyGrid<double>* f) {
    const double diag = f ? std::sqrt(2.0 - (*f)(r, c)) * g : 1.4142 * g;
    int best = -1;
    double m = 0;
    for (int k = 0; k < 8; ++k) {
        const double s = (z(r + d8::dr[k], c + d8::dc[k]) - z(r, c)) / (k % 2 ? g : diag);
        if (best < 0 || s < m) {
            m = s;
            best = k;
        }
    }
    return m < 0 ? best : -1;
}

LegacyGrid<double> traces(const LegacyGrid<double>& z, double g, const LegacyGrid<double>* f) {
    const int rows = z.rows(), cols = z.cols();
    LegacyGrid<double> area(rows, cols, 0.0);
    LegacyGrid<int> source(rows, cols, 1);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            area(r, c) = 1;
            const int k = receiverOf(z, r, c, g, f);
            if (k >= 0) source(r + d8::dr[k], c + d8::dc[k]) = 0;
        }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            if (!source(r, c)) continue;
            long long carried = 1;
            int cr = r, cc = c;
            for (int k; (k = receiverOf(z, cr, cc, g, f)) >= 0;) {
                cr += d8::dr[k];
                cc += d8::dc[k];
                if (area(cr, cc) == 1) {
                    area(cr, cc) += static_cast<double>(carried);
                    ++carried;
                } else {
                    area(cr, cc) += static_cast<double>(carried);
                }
            }
        }
    return area;
}

LegacyGrid<double> sweeps(const LegacyGrid<double>& z, double g, double a,
                          const LegacyGrid<double>* f, int* sweepCount = nullptr) {
    const int rows = z.rows(), cols = z.cols();
    LegacyGrid<double> area(rows, cols, 0.0);
    const auto donor = [&](int r, int c, int k) {
        const double v = z(r + d8::dr[k], c + d8::dc[k]);
        return v != kRing && v > z(r, c);
    };
    long long resolved = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            bool any = false;
            for (int k = 0; k < 8; ++k) any |= donor(r, c, k);
            if (!any) {
                area(r, c) = 1;
                ++resolved;
            }
        }
    int count = 0;
    do {
        ++count;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (area(r, c) != 0) continue;
                bool ready = true;
                for (int k = 0; k < 8; ++k)
                    if (donor(r, c, k) && area(r + d8::dr[k], c + d8::dc[k]) == 0) ready = false;
                if (!ready) continue;
                double sum = 1;
                for (int k = 0; k < 8; ++k) {
                    if (!donor(r, c, k)) continue;
                    const int dr = r + d8::dr[k], dc = c + d8::dc[k];
                    const double mu = a / (1 + (a - 1) * std::pow(2.7183, -0.01 * area(dr, dc)));
                    sum += ddnm::fracFlow(z, dr, dc, k + 1, area, mu, f ? (*f)(dr, dc) : 0.0, g)
                               .flowProportion;
                }
                area(r, c) = sum;
                ++resolved;
            }
    } while (resolved != static_cast<long long>(rows) * cols);
    if (sweepCount) *sweepCount = count;
    return area;
}

void expectSame(const LegacyGrid<double>& a, const LegacyGrid<double>& b, const char* what) {
    for (int r = 1; r <= a.rows(); ++r)
        for (int c = 1; c <= a.cols(); ++c)
            ASSERT_EQ(a(r, c), b(r, c)) << what << " at " << r << "," << c;
}

// ---- Flats ----

TEST(DdnmFlats, TheStripOfFiveDrainsEast) {
    auto z = dem({{9, 9, 9, 9, 9, 9, 9}, {9, 5, 5, 5, 5, 5, 4}, {9, 9, 9, 9, 9, 9, 9}});
    EXPECT_EQ(ddnm::preprocessFlats(z), 6);
    for (int c = 2; c <= 6; ++c) EXPECT_EQ(z(2, c), 5 + ((6 - c + 1) * 0.00001 - 0.00001)) << c;
    EXPECT_EQ(z(2, 7), 4);
}

TEST(DdnmFlats, OneBreadthFirstPassGivesThePassesLevels) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> z;
        int passes;
    };
    const std::vector<Case> cases = {
        {"no equal neighbours", {{1, 2, 3}, {4, 5, 6}}, 1},
        {"closed flat", {{5, 5}, {5, 5}}, 1},
        {"outlets at both ends", {{4, 5, 5, 5, 5, 5, 4}}, 4},
        {"diagonal contact", {{9, 9, 3}, {9, 5, 9}, {5, 9, 9}}, 3},
        {"two equal cells on a slope", {{3, 3}, {2, 1}}, 2},
    };
    for (const Case& k : cases) {
        auto fast = dem(k.z), plain = dem(k.z);
        EXPECT_EQ(ddnm::preprocessFlats(fast), k.passes) << k.name;
        EXPECT_EQ(flatPasses(plain), k.passes) << k.name;
        expectSame(fast, plain, k.name);
    }
    std::mt19937 gen(116);
    for (int t = 0; t < 60; ++t) {
        auto fast = randomDem(gen, 3 + t % 11, 2 + t % 13, 1 + t % 3);
        auto plain = fast;
        EXPECT_EQ(ddnm::preprocessFlats(fast), flatPasses(plain)) << t;
        expectSame(fast, plain, "random");
    }
}

// ---- D8 and Rho8 ----

TEST(DdnmSingleFlow, ThePlaneFallingSouthAndTies) {
    const auto plane = dem({{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}});
    std::mt19937 gen(117);
    const auto field = randomField(gen, 4, 3);
    for (const LegacyGrid<double>* f : {static_cast<const LegacyGrid<double>*>(nullptr), &field}) {
        const auto p = ddnm::singleFlowPointer(plane, 2.0, f);
        auto a = ddnm::singleFlowArea(plane, 2.0, f);
        ddnm::finishArea(a, 2.0, false);
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 3; ++c) {
                EXPECT_EQ(p(r, c), r < 4 ? 8 : 0);
                EXPECT_EQ(a(r, c), 4.0 * r);
            }
    }
    // North-east and north equally steep (-1.4142 / 1.4142 is exactly -1):
    // pointer north, area north-east.
    const auto tie = dem({{5, -1, -1.4142}, {5, 0, 5}, {5, 5, 5}});
    EXPECT_EQ(ddnm::singleFlowPointer(tie, 1.0, nullptr)(2, 2), 128);
    const auto ta = ddnm::singleFlowArea(tie, 1.0, nullptr);
    EXPECT_EQ(ta(1, 2), 2);  // itself and its western neighbour only
    EXPECT_GE(ta(1, 3), 2);
    EXPECT_EQ(ta(1, 3), traces(tie, 1.0, nullptr)(1, 3));
}

TEST(DdnmSingleFlow, Rho8DiagonalsShortenedByTheCellsValue) {
    auto z = dem({{20, 20, 20}, {20, 10, 9}, {20, 20, 8.7}});
    LegacyGrid<double> f(3, 3, 0.0);
    EXPECT_EQ(ddnm::singleFlowPointer(z, 1.0, nullptr)(2, 2), 2);
    EXPECT_EQ(ddnm::singleFlowPointer(z, 1.0, &f)(2, 2), 2);
    f(2, 2) = 0.5;
    EXPECT_EQ(ddnm::singleFlowPointer(z, 1.0, &f)(2, 2), 4);
}

TEST(DdnmSingleFlow, InDegreeAreasEqualTheTraces) {
    std::mt19937 gen(118);
    for (int t = 0; t < 60; ++t) {
        const auto z = randomDem(gen, 2 + t % 12, 3 + t % 9, 1 + t % 4);
        const auto field = randomField(gen, z.rows(), z.cols());
        expectSame(ddnm::singleFlowArea(z, 1.5, nullptr), traces(z, 1.5, nullptr), "D8");
        expectSame(ddnm::singleFlowArea(z, 1.5, &field), traces(z, 1.5, &field), "Rho8");
    }
}

TEST(DdnmSingleFlow, AreasScaledAndLogged) {
    auto lone = dem({{5}});
    auto a = ddnm::singleFlowArea(lone, 10.0, nullptr);
    auto l = a;
    ddnm::finishArea(a, 10.0, false);
    ddnm::finishArea(l, 10.0, true);
    EXPECT_EQ(a(1, 1), 100.0);
    EXPECT_EQ(l(1, 1), 4.61);
    auto flat = dem({{5, 5}, {5, 5}});
    auto fa = ddnm::singleFlowArea(flat, 1.0, nullptr);
    ddnm::finishArea(fa, 1.0, true);
    EXPECT_EQ(fa(2, 2), 0.0);
    EXPECT_EQ(ddnm::singleFlowPointer(flat, 1.0, nullptr)(1, 1), 0);
}

// ---- FD8 and FRho8 ----

TEST(DdnmDispersive, ExponentTables) {
    struct Row {
        double ceiling, area, mu;
    };
    for (const Row& r : std::vector<Row>{{5, 1, 1.01},
                                         {5, 10, 1.08},
                                         {5, 50, 1.46},
                                         {5, 100, 2.02},
                                         {5, 200, 3.24},
                                         {5, 500, 4.87},
                                         {5, 1000, 5.00},
                                         {100, 500, 59.99},
                                         {100, 1000, 99.55},
                                         {100, 2000, 100.00}})
        EXPECT_NEAR(ddnm::partitionExponent(r.ceiling, r.area), r.mu, 0.005)
            << r.ceiling << " " << r.area;
}

TEST(DdnmDispersive, TheSingleCellPeakAndPointerCodes) {
    auto z = dem({{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 7, 1, 1}, {1, 1, 1, 1, 1}});
    const auto p = ddnm::dispersivePointer(z);
    EXPECT_EQ(p(3, 3), 255);
    EXPECT_EQ(p(1, 1), 0);
    const auto a = ddnm::dispersiveArea(z, 1.0, 5, nullptr);
    EXPECT_EQ(a(3, 3), 1);
    EXPECT_NEAR(a(3, 4), 1.147, 0.001);
    EXPECT_NEAR(a(2, 2), 1.103, 0.001);
    // The eight neighbours hold their own 8 and the peak's 1.
    double nine = -a(3, 3);
    for (int r = 2; r <= 4; ++r)
        for (int c = 2; c <= 4; ++c) nine += a(r, c);
    EXPECT_NEAR(nine, 9, 1e-12);
    auto eastSouth = dem({{5, 4}, {4, 6}});
    EXPECT_EQ(ddnm::dispersivePointer(eastSouth)(1, 1), 10);
}

TEST(DdnmDispersive, OverflowAndUnderflowFallbacks) {
    // A donor 5000 above its neighbours with an exponent near 100: the
    // powers pass the double range, the scaled shares still sum to 1.
    auto z = dem({{1, 1, 1}, {1, 5001, 1}, {1, 2, 1}});
    LegacyGrid<double> area(3, 3, 1.0);
    double sum = 0;
    for (int d = 1; d <= 8; ++d) {
        const auto s = ddnm::fracFlow(z, 2, 2, d, area, 99.9, 0.0, 1.0);
        EXPECT_TRUE(std::isfinite(s.proportion));
        sum += s.proportion;
    }
    EXPECT_NEAR(sum, 1, 1e-12);
    // Tiny slopes: every power underflows, shares by the plain slopes.
    auto flat = dem({{1, 1, 1}, {1, 1 + 1e-10, 1}, {1, 1, 1}});
    const auto cardinal = ddnm::fracFlow(flat, 2, 2, 2, area, 99.9, 0.0, 1.0);
    const auto diagonal = ddnm::fracFlow(flat, 2, 2, 1, area, 99.9, 0.0, 1.0);
    EXPECT_NEAR(cardinal.proportion / diagonal.proportion, std::sqrt(2.0), 1e-6);
}

TEST(DdnmDispersive, TheOrderEqualsTheSweepsBitForBit) {
    int count = 0;
    const auto north = dem({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
    expectSame(ddnm::dispersiveArea(north, 1.0, 5, nullptr), sweeps(north, 1.0, 5, nullptr, &count),
               "north");
    EXPECT_EQ(count, 3);
    std::mt19937 gen(119);
    for (int t = 0; t < 60; ++t) {
        const auto z = randomDem(gen, 2 + t % 12, 3 + t % 9, 1 + t % 40);
        const auto field = randomField(gen, z.rows(), z.cols());
        expectSame(ddnm::dispersiveArea(z, 2.0, 5, nullptr), sweeps(z, 2.0, 5, nullptr), "FD8");
        expectSame(ddnm::dispersiveArea(z, 2.0, 100, &field), sweeps(z, 2.0, 100, &field), "FRho8");
    }
}

}  // namespace
}  // namespace kuv::test

// ---- The row strips and the per-donor shares on wider grids ----

namespace kuv::test {
namespace {

// The pointer of the cell-by-cell rule: the last of the equally steepest
// strictly lower neighbours (D8, Rho8), or the sum of the lower neighbours'
// codes (FD8, FRho8).
LegacyGrid<double> plainPointer(const LegacyGrid<double>& z, double g, const LegacyGrid<double>* f,
                                bool dispersive) {
    LegacyGrid<double> p(z.rows(), z.cols(), 0.0);
    for (int r = 1; r <= z.rows(); ++r)
        for (int c = 1; c <= z.cols(); ++c) {
            const double diag = f ? std::sqrt(2.0 - (*f)(r, c)) * g : 1.4142 * g;
            double m = 0, code = 0;
            for (int k = 0; k < 8; ++k) {
                const double v = z(r + d8::dr[k], c + d8::dc[k]);
                if (dispersive) {
                    code += v < z(r, c) ? d8::code[k] : 0;
                    continue;
                }
                const double s = (v - z(r, c)) / (k % 2 ? g : diag);
                if (s <= m && s < 0) {
                    m = s;
                    code = d8::code[k];
                }
            }
            p(r, c) = code;
        }
    return p;
}

// Grids wider than a strip (256 cells) and of every relief: whole levels
// (flats and plateaus), a relief where |s|^mu passes the double range, and
// one where every power underflows.
TEST(DdnmStrips, WideGridsEqualThePlainRules) {
    std::mt19937 gen(120);
    struct Case {
        int rows, cols, levels;
        double scale, g;
    };
    for (const Case& k : std::vector<Case>{{3, 300, 3, 1.0, 1.0},
                                           {5, 530, 2, 1.0, 2.5},
                                           {4, 257, 30, 1.0, 1.0},
                                           {3, 260, 4, 3000.0, 1.0},
                                           {3, 270, 4, 1e-160, 1.0}}) {
        auto z = randomDem(gen, k.rows, k.cols, k.levels);
        for (int r = 1; r <= z.rows(); ++r)
            for (int c = 1; c <= z.cols(); ++c) z(r, c) *= k.scale;
        const auto field = randomField(gen, z.rows(), z.cols());
        auto fast = z, plain = z;
        EXPECT_EQ(ddnm::preprocessFlats(fast), flatPasses(plain)) << k.cols;
        expectSame(fast, plain, "flats");
        for (const LegacyGrid<double>* f :
             {static_cast<const LegacyGrid<double>*>(nullptr), &field}) {
            expectSame(ddnm::singleFlowPointer(z, k.g, f), plainPointer(z, k.g, f, false),
                       "single pointer");
            expectSame(ddnm::singleFlowArea(z, k.g, f), traces(z, k.g, f), "single area");
        }
        expectSame(ddnm::dispersivePointer(z), plainPointer(z, k.g, nullptr, true),
                   "dispersive pointer");
        expectSame(ddnm::dispersiveArea(z, k.g, 5, nullptr), sweeps(z, k.g, 5, nullptr), "FD8");
        expectSame(ddnm::dispersiveArea(z, k.g, 100, &field), sweeps(z, k.g, 100, &field), "FRho8");
    }
}

// The passes that split their rows over the cores give the plain rules'
// bits with one thread, two and all, on a row, a column, a grid flat as a
// whole, flats nested ten deep (terraces around a pit, each drained through
// one notch) and random reliefs of many rows.
TEST(DdnmStrips, OneTwoAndAllThreadsEqualThePlainRules) {
    std::mt19937 gen(122);
    std::vector<std::pair<const char*, LegacyGrid<double>>> grids;
    grids.emplace_back("one row", randomDem(gen, 1, 400, 2));
    grids.emplace_back("one column", randomDem(gen, 400, 1, 2));
    grids.emplace_back("flat as a whole", LegacyGrid<double>(60, 50, kRing));
    for (int r = 1; r <= 60; ++r)
        for (int c = 1; c <= 50; ++c) grids.back().second(r, c) = 7.0;
    LegacyGrid<double> terraces(41, 41, kRing);
    for (int r = 1; r <= 41; ++r)
        for (int c = 1; c <= 41; ++c) {
            const int ring = std::max(std::abs(r - 21), std::abs(c - 21));
            // Each pair of rings is one terrace; a notch on the east side of
            // each rim lets the terrace drain to the one outside it.
            terraces(r, c) = 10.0 - ring / 2 - ((ring % 2 == 1 && c > 21 && r == 21) ? 0.5 : 0.0);
        }
    grids.emplace_back("terraces ten deep", terraces);
    grids.emplace_back("random, many rows", randomDem(gen, 180, 290, 2));
    // Fronts of tens of thousands of cells, which split over the cores: a
    // flat with a pit every six cells, and a random relief of two values.
    LegacyGrid<double> pits(400, 400, kRing);
    for (int r = 1; r <= 400; ++r)
        for (int c = 1; c <= 400; ++c) pits(r, c) = r % 6 == 0 && c % 6 == 0 ? 4.0 : 5.0;
    grids.emplace_back("a pit every six cells", pits);
    grids.emplace_back("random, wide fronts", randomDem(gen, 400, 400, 1));
    grids.emplace_back("random, rough", randomDem(gen, 97, 61, 40));
    for (const auto& [name, z] : grids) {
        const auto field = randomField(gen, z.rows(), z.cols());
        auto plainFlats = z;
        const int passes = flatPasses(plainFlats);
        for (const int threads : {1, 2, 0}) {
            speed::ScopedThreadCount count(threads);
            const std::string what = std::string(name) + ", threads " + std::to_string(threads);
            auto fast = z;
            EXPECT_EQ(ddnm::preprocessFlats(fast), passes) << what;
            expectSame(fast, plainFlats, what.c_str());
            for (const LegacyGrid<double>* f :
                 {static_cast<const LegacyGrid<double>*>(nullptr), &field}) {
                expectSame(ddnm::singleFlowPointer(plainFlats, 1.5, f),
                           plainPointer(plainFlats, 1.5, f, false), what.c_str());
                expectSame(ddnm::singleFlowArea(plainFlats, 1.5, f), traces(plainFlats, 1.5, f),
                           what.c_str());
            }
            expectSame(ddnm::dispersivePointer(plainFlats),
                       plainPointer(plainFlats, 1.5, nullptr, true), what.c_str());
        }
    }
}

// A plane falling east over 300 columns gathers areas of hundreds of cells,
// so exponents grow far past 1: with cells of 1e-30 the powered sums of the
// lower cells pass the double range (the scaled shares), with cells of 1e40
// every power underflows (the plain shares).
TEST(DdnmStrips, LargeExponentsOverflowAndUnderflowAsTheSweeps) {
    std::mt19937 gen(121);
    std::uniform_int_distribution<int> bump(0, 2);
    LegacyGrid<double> z(3, 300, kRing);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 300; ++c) z(r, c) = 300 - c + 0.25 * bump(gen);
    const auto field = randomField(gen, 3, 300);
    for (const double g : {1e-30, 1e40}) {
        expectSame(ddnm::dispersiveArea(z, g, 5, nullptr), sweeps(z, g, 5, nullptr), "FD8");
        const auto frho8 = sweeps(z, g, 100, &field);
        expectSame(ddnm::dispersiveArea(z, g, 100, &field), frho8, "FRho8");
        // Exponents above 11 put every power of a downhill slope (at least
        // 5e29, or at most 3e-38) past the double range.
        int large = 0;
        for (int c = 1; c <= 300; ++c) large += ddnm::partitionExponent(100, frho8(2, c)) > 11;
        EXPECT_GT(large, 10);
    }
}

}  // namespace
}  // namespace kuv::test

// ---- The areas and the pit filling on the cores ----

namespace kuv::test {
namespace {

// Every cell, the ring included, bit for bit.
void expectSameBits(const LegacyGrid<double>& a, const LegacyGrid<double>& b,
                    const std::string& what) {
    ASSERT_EQ(a.rows(), b.rows()) << what;
    ASSERT_EQ(a.cols(), b.cols()) << what;
    for (int r = 0; r <= a.rows() + 1; ++r)
        for (int c = 0; c <= a.cols() + 1; ++c)
            ASSERT_EQ(std::memcmp(&a(r, c), &b(r, c), sizeof(double)), 0)
                << what << " at " << r << "," << c << ": " << a(r, c) << " " << b(r, c);
}

// The single-cell pit filling as one in-place row-major pass: a cell
// strictly lower than its eight neighbours takes the lowest of them, and
// the cells after it see the raised value.
void plainPitFill(LegacyGrid<double>& z) {
    if (z.rows() == 1 && z.cols() == 1) return;
    for (int r = 1; r <= z.rows(); ++r)
        for (int c = 1; c <= z.cols(); ++c) {
            bool pit = true;
            double lowest = 9999999.0;
            for (int k = 0; k < 8; ++k) {
                const double v = z(r + d8::dr[k], c + d8::dc[k]);
                if (v <= z(r, c)) pit = false;
                if (v < lowest) lowest = v;
            }
            if (pit) z(r, c) = lowest;
        }
}

// The reliefs the passes on the cores meet: rough and smooth random ones,
// one drained (every flat given its gradient), a grid flat as a whole and
// one flat but for a single outlet in its north-west corner (its gradient
// crosses every strip against the scan), cliffs across the rows and the
// columns, planes falling north and south, a cone, a single row and a
// single column. With all threads most of these grids make strips of one
// row, so nearly every cascade crosses from strip to strip.
std::vector<std::pair<std::string, LegacyGrid<double>>> reliefs(std::mt19937& gen) {
    std::vector<std::pair<std::string, LegacyGrid<double>>> grids;
    const auto shaped = [&](const char* name, int rows, int cols, auto height) {
        LegacyGrid<double> g(rows, cols, kRing);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) g(r, c) = height(r, c);
        grids.emplace_back(name, std::move(g));
    };
    std::uniform_int_distribution<int> bump(0, 3);
    grids.emplace_back("random, rough", randomDem(gen, 97, 83, 40));
    grids.emplace_back("random, two levels", randomDem(gen, 75, 90, 1));
    LegacyGrid<double> drained = randomDem(gen, 80, 70, 2);
    flatPasses(drained);
    grids.emplace_back("drained", std::move(drained));
    shaped("flat as a whole", 70, 60, [](int, int) { return 7.0; });
    LegacyGrid<double> corner(64, 72, kRing);
    for (int r = 1; r <= 64; ++r)
        for (int c = 1; c <= 72; ++c) corner(r, c) = r == 1 && c == 1 ? 6.0 : 7.0;
    flatPasses(corner);
    grids.emplace_back("flat, drained through a corner", std::move(corner));
    shaped("cliff across the rows", 90, 70,
           [&](int r, int) { return (r <= 45 ? 1000.0 : 0.0) + bump(gen) + 0.5 * r; });
    shaped("cliff across the columns", 70, 90,
           [&](int, int c) { return (c > 30 ? 5000.0 : 0.0) + 0.125 * bump(gen) - 0.01 * c; });
    shaped("plane falling north", 66, 50, [&](int r, int) { return r + 0.25 * bump(gen); });
    shaped("plane falling south", 66, 50, [&](int r, int) { return -r + 0.25 * bump(gen); });
    shaped("cone", 61, 61, [&](int r, int c) {
        return std::max(std::abs(r - 31), std::abs(c - 31)) + 0.1 * bump(gen);
    });
    grids.emplace_back("one row", randomDem(gen, 1, 300, 3));
    grids.emplace_back("one column", randomDem(gen, 300, 1, 3));
    return grids;
}

// The D8, Rho8, FD8 and FRho8 areas split over the cores give the plain
// rules' bits (the traces and the sweeps) and, ring included, the bits of
// the scan on one thread, with one thread, two and all; so do their
// scalings.
TEST(DdnmCores, AreasEqualThePlainRulesWithOneTwoAndAllThreads) {
    std::mt19937 gen(123);
    for (const auto& [name, z] : reliefs(gen)) {
        const auto field = randomField(gen, z.rows(), z.cols());
        const auto d8 = traces(z, 1.5, nullptr), rho8 = traces(z, 1.5, &field);
        const auto fd8 = sweeps(z, 1.5, 5, nullptr), frho8 = sweeps(z, 1.5, 100, &field);
        LegacyGrid<double> one[4], oneScaled[4];
        for (const int threads : {1, 2, 0}) {
            speed::ScopedThreadCount count(threads);
            const std::string what = name + ", threads " + std::to_string(threads);
            const LegacyGrid<double> got[4] = {ddnm::singleFlowArea(z, 1.5, nullptr),
                                               ddnm::singleFlowArea(z, 1.5, &field),
                                               ddnm::dispersiveArea(z, 1.5, 5, nullptr),
                                               ddnm::dispersiveArea(z, 1.5, 100, &field)};
            expectSame(got[0], d8, (what + ", D8").c_str());
            expectSame(got[1], rho8, (what + ", Rho8").c_str());
            expectSame(got[2], fd8, (what + ", FD8").c_str());
            expectSame(got[3], frho8, (what + ", FRho8").c_str());
            for (int a = 0; a < 4; ++a) {
                // Scaled (odd areas logged) in row strips too.
                LegacyGrid<double> scaled = got[a];
                ddnm::finishArea(scaled, 1.5, a % 2 == 1);
                if (threads == 1) {
                    one[a] = got[a];
                    oneScaled[a] = scaled;
                }
                expectSameBits(got[a], one[a], what + ", area " + std::to_string(a));
                expectSameBits(scaled, oneScaled[a], what + ", scaled area " + std::to_string(a));
            }
        }
    }
}

// Thousands of donors in flight on every strip (the shares' slots run to
// several chunks, handed from strip to strip) on a wide relief, against
// the scan on one thread.
TEST(DdnmCores, ManySharesInFlightEqualTheScanOnOneThread) {
    std::mt19937 gen(124);
    auto z = randomDem(gen, 240, 1500, 2);
    flatPasses(z);
    const auto field = randomField(gen, z.rows(), z.cols());
    LegacyGrid<double> fd8, frho8;
    {
        speed::ScopedThreadCount count(1);
        fd8 = ddnm::dispersiveArea(z, 1.0, 5, nullptr);
        frho8 = ddnm::dispersiveArea(z, 1.0, 100, &field);
    }
    for (const int threads : {2, 0}) {
        speed::ScopedThreadCount count(threads);
        const std::string what = "threads " + std::to_string(threads);
        expectSameBits(ddnm::dispersiveArea(z, 1.0, 5, nullptr), fd8, what + ", FD8");
        expectSameBits(ddnm::dispersiveArea(z, 1.0, 100, &field), frho8, what + ", FRho8");
    }
}

// The pit filling searched on the cores gives the in-place pass's bits on
// every relief, on pits beside pits' neighbours, and on grids holding NaN
// cells (which take the in-place pass).
TEST(DdnmCores, PitFillingEqualsTheInPlacePass) {
    std::mt19937 gen(125);
    auto grids = reliefs(gen);
    grids.emplace_back("one cell", dem({{5}}));
    grids.emplace_back("pits beside each other",
                       dem({{9, 9, 9, 9, 9}, {9, 1, 2, 1, 9}, {9, 2, 9, 2, 9}, {9, 1, 2, 1, 9}}));
    auto withNan = randomDem(gen, 70, 50, 30);
    for (int r = 3; r <= 70; r += 7) withNan(r, 1 + r % 50) = std::nan("");
    grids.emplace_back("NaN cells", withNan);
    auto nanPit = dem({{5, 5, 5}, {5, 0, 5}, {5, 5, 5}, {5, 5, 5}});
    nanPit(2, 2) = std::nan("");
    grids.emplace_back("a NaN pit", nanPit);
    int raised = 0;
    for (const auto& [name, z] : grids) {
        auto plain = z;
        plainPitFill(plain);
        for (int r = 1; r <= z.rows(); ++r)
            for (int c = 1; c <= z.cols(); ++c)
                raised += std::memcmp(&plain(r, c), &z(r, c), sizeof(double)) != 0;
        for (const int threads : {1, 2, 0}) {
            speed::ScopedThreadCount count(threads);
            auto fast = z;
            pitFill(fast);
            expectSameBits(fast, plain, name + ", threads " + std::to_string(threads));
        }
    }
    EXPECT_GT(raised, 100);
}

}  // namespace
}  // namespace kuv::test
