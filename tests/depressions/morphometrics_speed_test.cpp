// The faster paths of the morphometrics run against the plain rules, bit for
// bit, with one thread, two and all: the glyph pointer (its first pass over
// row strips, its level pass over groups of '0' cells dealt to the cores),
// the bottoms found from the list of '0' cells, the watersheds labelled
// over row strips, and the whole run (the levels measured through the
// buckets of their depressions, split over the cores by depression)
// against the run of whole-grid steps, file by file.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "conditioning/file_fixtures.h"
#include "conditioning/fill_planchon_darboux.h"
#include "depressions/depression_bottoms.h"
#include "depressions/depression_watersheds.h"
#include "depressions/glyph_pointer.h"
#include "depressions/run_morphometrics.h"
#include "morphometrics_oracle.h"
#include "raster/row_strips.h"
#include "support/grid_builders.h"

namespace kuv::test {
namespace {

constexpr int kThreadCounts[] = {1, 2, 0};

// The DEMs of the comparisons: a row and a column, random and rough
// terrain, random flats, a drained DEM (its depressions filled, so its
// flats are large and many), a DEM flat as a whole, and a cliff between a
// plateau and a low rough half.
std::vector<std::pair<std::string, Rows>> speedDems() {
    std::mt19937 gen(1811);
    std::vector<std::pair<std::string, Rows>> dems;
    dems.emplace_back("one row", randomFlatDem(gen, 1, 300, 3));
    dems.emplace_back("one column", randomFlatDem(gen, 300, 1, 3));
    dems.emplace_back("one cell", Rows{{4.0f}});
    dems.emplace_back("random", rowsOf(randomDem(gen, 70, 55, 0.5f)));
    dems.emplace_back("rough", rowsOf(roughDem(64, 48, 11)));
    dems.emplace_back("random flats", randomFlatDem(gen, 90, 70, 3));
    BorderedGrid drained = randomDem(gen, 80, 60, 1.0f);
    priorityFloodFill(drained);
    dems.emplace_back("drained", rowsOf(drained));
    dems.emplace_back("flat", Rows(40, std::vector<float>(50, 3.0f)));
    Rows cliff = rowsOf(roughDem(50, 40, 12));
    for (auto& row : cliff)
        for (std::size_t c = 0; c < row.size() / 2; ++c) row[c] = 500.0f;
    dems.emplace_back("cliff", cliff);
    return dems;
}

TEST(MorphometricsSpeed, PointerBottomsAndWatershedsEqualThePlainRules) {
    for (const auto& [name, rows] : speedDems()) {
        const ElevationGrid dem = elevationsOf(rows);
        const MorphometricsRun run = runFor(dem.rows(), dem.cols(), 2.0f);
        const GlyphGrid plainFlow = plainPointer(run, dem);
        MorphometricsRun plainCounts = run;
        const DepressionLabels plainDep = relabellingBottoms(plainCounts, plainFlow);
        const DepressionLabels plainWs = frontierWatersheds(plainCounts, plainFlow, plainDep);
        for (const int threads : kThreadCounts) {
            speed::ScopedThreadCount count(threads);
            GlyphGrid flow;
            velm::createPointer(run, dem, flow);
            ASSERT_EQ(glyphRows(flow), glyphRows(plainFlow)) << name << ", threads " << threads;
            MorphometricsRun counts = run;
            DepressionLabels dep, ws;
            velm::depBottom(counts, dep, flow);
            EXPECT_EQ(labelRows(dep), labelRows(plainDep)) << name << ", threads " << threads;
            EXPECT_EQ(counts.depressNum, plainCounts.depressNum) << name;
            EXPECT_EQ(counts.totalDepressNum, plainCounts.totalDepressNum) << name;
            velm::labelWatersheds(counts, ws, flow, dep);
            EXPECT_EQ(labelRows(ws), labelRows(plainWs)) << name << ", threads " << threads;
        }
    }
}

class MorphometricsSpeedRun : public ConditioningFiles {};

TEST_F(MorphometricsSpeedRun, EveryFileEqualsTheWholeGridRun) {
    auto dems = speedDems();
    // Basins in a row, each spilling into the next, so that every level
    // nests once more; and random DEMs of whole metres, whose depressions
    // nest a few levels deep.
    Rows chain(3, std::vector<float>(41, 50));
    for (int i = 0; i < 20; ++i) {
        chain[1][1 + 2 * i] = static_cast<float>(1 + i % 4);
        chain[1][2 + 2 * i] = static_cast<float>(10 + i);
    }
    dems.emplace_back("chain", chain);
    std::mt19937 gen(1812);
    for (int i = 0; i < 4; ++i)
        dems.emplace_back("nesting" + std::to_string(i), rowsOf(randomDem(gen, 45, 35, 1.0f)));
    const std::filesystem::path plain = dir / "plain";
    for (const auto& [name, rows] : dems) {
        std::string base = name;
        std::replace(base.begin(), base.end(), ' ', '_');
        writeDem(base, rows);
        for (const bool pits : {false, true}) {
            std::filesystem::create_directory(plain);
            {
                speed::ScopedThreadCount one(1);
                ASSERT_TRUE(plainRun(host, dir / (base + ".dep"), plain, pits)) << name;
            }
            for (const int threads : kThreadCounts) {
                speed::ScopedThreadCount count(threads);
                DepressionMorphometricsOptions o;
                o.demName = base;
                o.removeSinglePixelPits = pits;
                ASSERT_TRUE(runDepressionMorphometrics(o)) << name << ", threads " << threads;
                int compared = 0;
                for (const auto& e : std::filesystem::directory_iterator(plain)) {
                    const std::string f = e.path().filename().string();
                    EXPECT_EQ(readTextFile(dir / f), readTextFile(e.path()))
                        << name << " " << f << ", threads " << threads << ", pits " << pits;
                    ++compared;
                }
                EXPECT_GE(compared, 9) << name;
            }
            std::filesystem::remove_all(plain);
        }
    }
}

}  // namespace
}  // namespace kuv::test
