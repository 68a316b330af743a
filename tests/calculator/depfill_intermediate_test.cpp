// DEPFILL of an intermediate fills the grid the calculator holds in memory
// instead of writing it to a scratch pair for the fill to read back. Its
// output pair must be the bytes of the rule as first built: the
// intermediate written as an image (the pair the scratch would be) and
// fillDepressions run on that pair with the statement's factor and flat
// switch. Checked with 1, 2 and all threads on random, rough, flat, cliff
// and drained DEMs and single rows and columns, with factors 1 and 0.305,
// with and without increments; a refused intermediate (a cell reaching the
// ring) gives the fill's messages.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "calculator/calc_fixture.h"
#include "conditioning/run_fill.h"
#include "raster/row_strips.h"
#include "support/filled_dem.h"
#include "support/grid_builders.h"
#include "support/synthetic_dem.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

struct Dem {
    std::string name;
    BorderedGrid grid;
};

std::vector<Dem> dems() {
    std::mt19937 gen(20261227);
    std::vector<Dem> out;
    out.push_back({"random", randomDem(gen, 43, 31, 0.5f)});
    out.push_back({"rough", roughDem(37, 29, 7)});
    out.push_back(
        {"flat", gridFromRows(std::vector<std::vector<float>>(7, std::vector<float>(9, 3.0f)))});
    out.push_back({"cliffs and steps", cliffDem(gen, 20, 20)});
    out.push_back({"synthetic with pits", bench::syntheticDem(90, 5)});
    out.push_back({"drained", bench::priorityFloodFill(bench::syntheticDem(60), true)});
    out.push_back({"row", roughDem(200, 1, 3)});
    out.push_back({"column", roughDem(1, 150, 4)});
    return out;
}

class DepFillOfAnIntermediate : public CalcFiles {};

TEST_F(DepFillOfAnIntermediate, WritesTheFillOfTheIntermediatesPairOnEveryThreadCount) {
    struct Statement {
        const char* intermediate;
        const char* factorText;
        double factor;
        const char* flatsText;
        bool fixFlats;
    };
    const std::vector<Statement> statements = {
        {"'dem'*1", "1", 1.0, "false", false},
        {"'dem'+0.05", "1", 1.0, "true", true},
        {"'dem'*0.5", "0.305", 0.305f, "false", false},
        {"'dem'-7", "0.305", 0.305f, "true", true},
    };
    for (const Dem& dem : dems()) {
        writeImage("dem", dem.grid.cols(), dem.grid.rows(), interior(dem.grid), 10.0);
        for (const Statement& s : statements) {
            const std::string what = dem.name + ", " + s.intermediate + ", " + s.flatsText;
            ASSERT_TRUE(run("inter", s.intermediate)) << what;
            TempDir other;
            fs::copy(dir / "inter.dep", other / "inter.dep");
            fs::copy(dir / "inter.kuv", other / "inter.kuv");
            fs::path direct = other / "direct.dep";
            ASSERT_TRUE(fillDepressions(other / "inter.dep", direct, s.factor, s.fixFlats)) << what;
            const std::string statement = std::string("DEPFILL(") + s.intermediate + "," +
                                          s.factorText + "," + s.flatsText + ")";
            for (int threads : {1, 2, 0}) {
                const speed::ScopedThreadCount scope(threads);
                host.clear();
                ASSERT_TRUE(run("out", statement)) << what << ", " << threads << " threads";
                EXPECT_TRUE(host.messages.empty()) << what;
                EXPECT_TRUE(written("out") == pairOf(direct))
                    << what << ", " << threads << " threads";
            }
        }
    }
    for (const std::string& f : files()) EXPECT_EQ(f.find("xTmp"), std::string::npos) << f;
}

TEST_F(DepFillOfAnIntermediate, RefusesACellReachingTheRingAsTheFillOfItsPairDoes) {
    writeImage("dem", 3, 3, {5, 5, 5, 5, 999998, 5, 5, 5, 5}, 10.0);
    ASSERT_TRUE(run("inter", "'dem'+1"));
    TempDir other;
    fs::copy(dir / "inter.dep", other / "inter.dep");
    fs::copy(dir / "inter.kuv", other / "inter.kuv");
    host.clear();
    fs::path direct = other / "direct.dep";
    EXPECT_FALSE(fillDepressions(other / "inter.dep", direct, 1.0, false));
    const std::vector<std::string> fillMessages = host.messageTexts();
    ASSERT_FALSE(fillMessages.empty());
    host.clear();
    EXPECT_FALSE(run("out", "DEPFILL('dem'+1,1,false)"));
    const std::vector<std::string> messages = host.messageTexts();
    ASSERT_GE(messages.size(), fillMessages.size());
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + fillMessages.size()),
              fillMessages);
    EXPECT_FALSE(fs::exists(dir / "out.dep"));
}

}  // namespace
}  // namespace kuv::test
