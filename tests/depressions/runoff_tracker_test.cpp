// The runoff tracker's simulation: the worked example to the byte, the edge
// cases of the cascade, and the visiting of only the depressions that
// spill against the plain passes over every depression.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "depressions/outlet_ids.h"
#include "depressions/runoff_tracker.h"

namespace kuv::test {
namespace {

using drt::PrecipStep;
using drt::RunoffReport;

DifLink number(double v) {
    return {DifLink::Kind::Number, v};
}
const DifLink kExterior{DifLink::Kind::Exterior, 0};
const DifLink kNA{DifLink::Kind::NotApplicable, 0};

struct Dep {
    double ca;
    double v;
    DifLink drainsTo;
    DifLink nestedIn = kNA;
    EdgeType edge = EdgeType::Interior;
};

std::vector<DifLine> table(const std::vector<Dep>& deps) {
    std::vector<DifLine> rows(1);
    for (std::size_t i = 0; i < deps.size(); ++i) {
        DifLine d;
        d.nestingLevel = 1;
        d.depressionId = static_cast<double>(i + 1);
        d.edgeType = deps[i].edge;
        d.watershedArea = deps[i].ca;
        d.depressionVolume = deps[i].v;
        d.drainsTo = deps[i].drainsTo;
        d.drainsToFirstOrder = deps[i].drainsTo;
        d.nestedIn = deps[i].nestedIn;
        rows.push_back(d);
    }
    return rows;
}

std::vector<PrecipStep> series(const std::vector<double>& depths) {
    std::vector<PrecipStep> s;
    for (std::size_t t = 0; t < depths.size(); ++t)
        s.push_back({static_cast<double>(t), depths[t]});
    return s;
}

// The simulation as the passes run it: every pass visits every depression.
RunoffReport plainPasses(const std::vector<DifLine>& rows, const std::vector<PrecipStep>& steps,
                         double timeStep, std::int32_t outlet) {
    const std::size_t n = rows.size() - 1;
    RunoffReport r;
    r.outletId = outlet;
    r.connectedDepressions = {outlet};
    r.totalConnectedArea = rows[outlet].watershedArea;
    for (std::size_t e = 0; e < r.connectedDepressions.size(); ++e)
        for (std::size_t k = 1; k <= n; ++k)
            if (linkedRow(rows[k].drainsTo, n + 1) == r.connectedDepressions[e]) {
                r.connectedDepressions.push_back(static_cast<std::int32_t>(k));
                r.totalConnectedArea += rows[k].watershedArea;
            }
    const auto open = [&](std::size_t k) {
        return rows[k].nestedIn.kind == DifLink::Kind::NotApplicable;
    };
    std::vector<double> balance(n + 1), outflow(n + 1);
    std::vector<bool> inundated(n + 1);
    for (std::size_t k = 1; k <= n; ++k) balance[k] = open(k) ? -rows[k].depressionVolume : 0;
    double cum = 0, storage = 0;
    const auto full = [&](std::size_t d) {
        if (balance[d] >= 0 && !inundated[d] && rows[d].edgeType == EdgeType::Interior) {
            inundated[d] = true;
            r.inundationSequence.push_back({static_cast<std::int32_t>(d), cum,
                                            rows[d].depressionVolume / rows[d].watershedArea});
        }
    };
    for (const PrecipStep& s : steps) {
        const double p = s.depth;
        cum += p;
        drt::StepResult line{s.time, p, 0, 0, 0, 0};
        if (p != 0) {
            std::fill(outflow.begin(), outflow.end(), 0.0);
            for (std::size_t k = 1; k <= n; ++k) {
                if (open(k)) {
                    balance[k] += p * rows[k].watershedArea;
                    full(k);
                } else {
                    balance[k] = 0;
                }
            }
            for (bool spilled = true; spilled;) {
                spilled = false;
                for (std::size_t k = 1; k <= n; ++k) {
                    if (!(balance[k] > 0) || !open(k)) continue;
                    spilled = true;
                    const double e = balance[k];
                    outflow[k] += e;
                    balance[k] = 0;
                    const std::int32_t j = linkedRow(rows[k].drainsTo, n + 1);
                    if (j) {
                        balance[j] += e;
                        full(j);
                    }
                }
            }
            const double out = outflow[outlet];
            line.q = out / timeStep;
            line.qWithoutDeps = r.totalConnectedArea * p / timeStep;
            line.effCA = out / p;
            storage += r.totalConnectedArea * p - out;
        }
        line.depStorage = storage;
        r.steps.push_back(line);
    }
    return r;
}

TEST(RunoffTracker, TheWorkedExample) {
    const auto rows = table({{10, 10, number(2)}, {10, 50, kExterior}});
    const std::string text =
        drt::runoffReportText(drt::trackRunoff(rows, series({1, 1, 1, 1, 1, 1}), 1, 2));
    EXPECT_EQ(text,
              "Time\tPpt\tQ\tQ w/o Deps\tEff CA\tDep Storage\r\n"
              "0\t1\t0.000\t20.000\t0.00\t20.00\r\n"
              "1\t1\t0.000\t20.000\t0.00\t40.00\r\n"
              "2\t1\t0.000\t20.000\t0.00\t60.00\r\n"
              "3\t1\t20.000\t20.000\t20.00\t60.00\r\n"
              "4\t1\t20.000\t20.000\t20.00\t60.00\r\n"
              "5\t1\t20.000\t20.000\t20.00\t60.00\r\n"
              "\r\n\r\nTotal Area Connected To 2: 20\r\n"
              "\r\n\r\nNon-nested Depressions Connected To 2: 1\r\n"
              "\r\n\r\nInundation Sequence\r\n"
              "Dep:\tInundation Depth:\tVol./CA\r\n"
              "1\t1.0000\t1.0000\r\n"
              "2\t3.0000\t5.0000\r\n");
}

struct CascadeCase {
    const char* name;
    std::vector<Dep> deps;
    std::vector<double> depths;
    std::int32_t outlet;
    std::vector<std::int32_t> connected;
    std::vector<std::pair<std::int32_t, double>> inundation;  // id, cumulative depth
    std::vector<double> q;                                    // per step
};

TEST(RunoffTracker, TheCascadeCases) {
    const std::vector<CascadeCase> cases = {
        {"all dry", {{10, 10, kExterior}}, {0, 0, 0}, 1, {1}, {}, {0, 0, 0}},
        {"dry steps first", {{10, 10, kExterior}}, {0, 0, 1, 1}, 1, {1}, {{1, 1}}, {0, 0, 0, 10}},
        {"exactly full spills nothing", {{10, 20, kExterior}}, {2, 1}, 1, {1}, {{1, 2}}, {0, 10}},
        // Filled by rain and by inflow in one step: entered once, by rain.
        {"rain and inflow",
         {{10, 5, number(2)}, {10, 5, kExterior}},
         {1},
         2,
         {2, 1},
         {{1, 1}, {2, 1}},
         {10}},
        {"nothing drains in",
         {{10, 5, kExterior}, {10, 5, kExterior}},
         {1},
         2,
         {2},
         {{1, 1}, {2, 1}},
         {5}},
        {"an exterior outlet", {{10, 5, kExterior, kNA, EdgeType::Exterior}}, {1}, 1, {1}, {}, {5}},
        {"links that leave",
         {{10, 0, kExterior}, {10, 0, number(0)}, {10, 0, number(-999)}, {10, 0, number(9)}},
         {1},
         1,
         {1},
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}},
         {10}},
        {"equal depressions fill in ascending id",
         {{10, 10, number(3)}, {10, 10, number(3)}, {10, 100, kExterior}},
         {1},
         3,
         {3, 1, 2},
         {{1, 1}, {2, 1}},
         {0}},
        {"one not connected",
         {{10, 5, kExterior}, {10, 5, kExterior}},
         {1},
         1,
         {1},
         {{1, 1}, {2, 1}},
         {5}},
        // A nested depression gets no rain and never spills.
        {"nested receiver",
         {{10, 0, number(2)}, {10, 0, kExterior, number(3)}, {20, 0, kExterior}},
         {1, 1},
         3,
         {3},
         {{1, 1}, {3, 1}, {2, 1}},
         {20, 20}},
    };
    for (const CascadeCase& c : cases) {
        const auto rows = table(c.deps);
        const RunoffReport r = drt::trackRunoff(rows, series(c.depths), 1, c.outlet);
        EXPECT_EQ(r.connectedDepressions, c.connected) << c.name;
        std::vector<std::pair<std::int32_t, double>> got;
        for (const auto& e : r.inundationSequence) got.emplace_back(e.id, e.cumulativePrecip);
        EXPECT_EQ(got, c.inundation) << c.name;
        ASSERT_EQ(r.steps.size(), c.q.size()) << c.name;
        for (std::size_t t = 0; t < c.q.size(); ++t) EXPECT_EQ(r.steps[t].q, c.q[t]) << c.name << t;
        EXPECT_EQ(drt::runoffReportText(r),
                  drt::runoffReportText(plainPasses(rows, series(c.depths), 1, c.outlet)))
            << c.name;
    }
    // An all-dry series: zeros in the table and an inundation block of its
    // two headings.
    const std::string dry =
        drt::runoffReportText(drt::trackRunoff(table({{10, 10, kExterior}}), series({0, 0}), 1, 1));
    EXPECT_NE(dry.find("0\t0\t0.000\t0.000\t0.00\t0.00\r\n"), std::string::npos);
    EXPECT_NE(dry.find("Connected To 1: \r\n"), std::string::npos);
    EXPECT_EQ(dry.rfind("Vol./CA\r\n"), dry.size() - 9);
}

TEST(RunoffTracker, VisitingOnlySpillingDepressionsEqualsThePlainPasses) {
    std::mt19937 gen(18112);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 2 + trial % 60;
        std::uniform_real_distribution<double> ca(0.5, 20), v(0, 60), depth(0, 2);
        std::uniform_int_distribution<int> kind(0, 9);
        // A random order; each depression drains to one later in it, or off.
        std::vector<int> order(n);
        for (int i = 0; i < n; ++i) order[i] = i + 1;
        std::shuffle(order.begin(), order.end(), gen);
        std::vector<Dep> deps(n);
        for (int pos = 0; pos < n; ++pos) {
            Dep& d = deps[order[pos] - 1];
            d.ca = ca(gen);
            d.v = kind(gen) == 0 ? 0 : v(gen);
            const int k = kind(gen);
            if (pos + 1 < n && k < 7)
                d.drainsTo = number(order[std::uniform_int_distribution<int>(pos + 1, n - 1)(gen)]);
            else
                d.drainsTo = k == 7 ? number(-999) : kExterior;
            if (kind(gen) == 0) d.nestedIn = number(n + 1);
            if (kind(gen) == 1) d.edge = EdgeType::Exterior;
        }
        std::vector<double> depths(40);
        for (auto& p : depths) p = kind(gen) < 3 ? 0 : depth(gen);
        std::int32_t outlet = 1;
        const auto rows = table(deps);
        for (int k = 1; k <= n; ++k)
            if (rows[k].nestedIn.kind == DifLink::Kind::NotApplicable) outlet = k;
        EXPECT_EQ(drt::runoffReportText(drt::trackRunoff(rows, series(depths), 1, outlet)),
                  drt::runoffReportText(plainPasses(rows, series(depths), 1, outlet)))
            << "trial " << trial;
    }
}

// Tables of thousands of depressions stepped through long series: the
// depressions still to be entered and those that spill into them or into
// the outlet are the only ones stepped, and the set shrinks as they fill.
TEST(RunoffTracker, LargeForestsEqualThePlainPasses) {
    struct Forest {
        const char* name;
        int n;
        int steps;
        int nearLinks;     // in ten, links to a higher id close by
        int nestedTenths;  // in ten, nested depressions
        int exteriorTenths;
        double maxVolume;
        std::vector<std::int32_t> outlets;
    };
    const std::vector<Forest> forests = {
        {"mostly up the ids", 3000, 1500, 8, 1, 0, 400, {1, 57, 100}},
        {"mostly down the ids", 2000, 1200, 2, 1, 1, 300, {3, 40}},
        {"many nested and exterior", 1500, 1000, 6, 4, 3, 200, {7}},
        {"some never fill", 2000, 800, 7, 1, 1, 20000, {2, 99}},
    };
    for (const Forest& fo : forests) {
        std::mt19937 gen(18113 + fo.n);
        std::uniform_real_distribution<double> ca(1, 100), v(0, fo.maxVolume), depth(0.01, 1);
        std::uniform_int_distribution<int> near(1, 20), low(1, 100), tenth(0, 9);
        std::vector<Dep> deps(static_cast<std::size_t>(fo.n));
        for (int id = 1; id <= fo.n; ++id) {
            Dep& d = deps[static_cast<std::size_t>(id - 1)];
            d.ca = ca(gen);
            d.v = v(gen);
            const int up = id + near(gen);
            if (id <= 100)
                d.drainsTo = tenth(gen) < 5 ? kExterior : number(-999);
            else if (tenth(gen) < fo.nearLinks && up <= fo.n)
                d.drainsTo = number(up);
            else
                d.drainsTo = number(low(gen));
            if (id > 100 && tenth(gen) < fo.nestedTenths) d.nestedIn = number(fo.n + 1);
            if (tenth(gen) < fo.exteriorTenths) d.edge = EdgeType::Exterior;
        }
        std::vector<double> depths(static_cast<std::size_t>(fo.steps));
        for (auto& p : depths) p = tenth(gen) == 0 ? 0 : depth(gen);
        const auto rows = table(deps);
        for (const std::int32_t outlet : fo.outlets)
            EXPECT_EQ(drt::runoffReportText(drt::trackRunoff(rows, series(depths), 1, outlet)),
                      drt::runoffReportText(plainPasses(rows, series(depths), 1, outlet)))
                << fo.name << ", outlet " << outlet;
    }
}

// Chains ten depressions long that drain down the ids (one pass a link),
// up the ids (one pass for the whole chain) and into nested depressions,
// with the outlet at the chain's end, in its middle and off it.
TEST(RunoffTracker, TenDeepChainsEqualThePlainPasses) {
    for (int shape = 0; shape < 3; ++shape)
        for (int chains = 1; chains <= 4; ++chains) {
            std::vector<Dep> deps;
            for (int c = 0; c < chains; ++c)
                for (int level = 0; level < 10; ++level) {
                    const int idx = c * 10 + level + 1;
                    Dep d{2.0 + level, 5.0 * (level + c + 1), kExterior};
                    if (shape == 0 && level > 0) d.drainsTo = number(idx - 1);
                    if (shape == 1 && level < 9) d.drainsTo = number(idx + 1);
                    if (shape == 2 && level < 9) d.drainsTo = number(idx + 1);
                    if (shape == 2 && level == 9) d.nestedIn = number(c * 10 + 1);
                    deps.push_back(d);
                }
            const auto rows = table(deps);
            const std::vector<double> depths = {0.5, 0, 1, 2, 0.25, 3, 0, 1, 1, 4, 0.5, 2};
            for (const std::int32_t outlet : {1, 5, 10, chains * 10}) {
                if (rows[outlet].nestedIn.kind != DifLink::Kind::NotApplicable) continue;
                EXPECT_EQ(drt::runoffReportText(drt::trackRunoff(rows, series(depths), 1, outlet)),
                          drt::runoffReportText(plainPasses(rows, series(depths), 1, outlet)))
                    << "shape " << shape << ", chains " << chains << ", outlet " << outlet;
            }
        }
}

TEST(SpillCycles, OnlyCyclesThroughNonNestedDepressions) {
    EXPECT_TRUE(findSpillCycle(table({{1, 1, number(2)}, {1, 1, kExterior}})).empty());
    EXPECT_EQ(findSpillCycle(table(
                  {{1, 1, kExterior}, {1, 1, number(4)}, {1, 1, number(2)}, {1, 1, number(3)}})),
              (std::vector<std::int32_t>{2, 4, 3}));
    // The merged depressions of a nested one keep their links.
    EXPECT_TRUE(
        findSpillCycle(
            table({{1, 1, number(2), number(3)}, {1, 1, number(1), number(3)}, {1, 1, kExterior}}))
            .empty());
    EXPECT_EQ(parseOutletId(" 7 "), 7);
    EXPECT_EQ(parseOutletId("12.5"), 12);
    EXPECT_EQ(parseOutletId("13.5"), 14);
    EXPECT_EQ(parseOutletId("40000"), 40000);
    EXPECT_FALSE(parseOutletId("x"));
    EXPECT_FALSE(parseOutletId("3e10"));
}

}  // namespace
}  // namespace kuv::test
