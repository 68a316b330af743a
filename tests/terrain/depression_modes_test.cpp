// Find Depressions and Depth in Sink fill the DEM in memory and read the DEM
// again in strips over the cores. Their pairs must hold the bytes of the
// rule as first built: the fill worker's grid (the fill tool's run on a
// scratch pair, read back), the DEM read whole, the mask or the difference
// cell by cell, written by the image writers. Checked with 1, 2 and all
// threads on random, rough, flat, cliff and drained DEMs, DEMs with pits,
// and single rows and columns, and one wide enough to be read in several
// stretches a strip; a DEM the fill refuses gives the worker's messages.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "conditioning/run_fill_worker.h"
#include "raster/image_io.h"
#include "raster/message_texts.h"
#include "raster/row_strips.h"
#include "raster/tool_input.h"
#include "support/faulty_reads.h"
#include "support/filled_dem.h"
#include "support/grid_builders.h"
#include "support/synthetic_dem.h"
#include "terrain/run_depit.h"

namespace kuv {
namespace {

using test::Rows;
namespace fs = std::filesystem;

struct Dem {
    std::string name;
    BorderedGrid grid;
};

std::vector<Dem> dems() {
    std::mt19937 gen(20261227);
    std::vector<Dem> out;
    out.push_back({"random", test::randomDem(gen, 53, 41, 0.5f)});
    out.push_back({"random bowl of whole numbers", test::randomDem(gen, 37, 64, 1.0f)});
    out.push_back({"rough", test::roughDem(61, 47, 7)});
    out.push_back({"flat", test::gridFromRows(Rows(9, std::vector<float>(11, 3.0f)))});
    // Drops of thousands of metres beside steps of millimetres.
    out.push_back({"cliffs and steps", test::cliffDem(gen, 30, 30)});
    out.push_back({"synthetic with pits", bench::syntheticDem(160, 5)});
    out.push_back({"drained", bench::priorityFloodFill(bench::syntheticDem(120), true)});
    out.push_back({"one cell", test::gridFromRows({{5.0f}})});
    out.push_back({"row", test::roughDem(500, 1, 3)});
    out.push_back({"column", test::roughDem(1, 400, 4)});
    out.push_back({"long column", test::roughDem(1, 30000, 5)});
    // Rows of 3,000 cells: a strip of two threads takes two reads.
    out.push_back({"wide rough", test::roughDem(3000, 200, 6)});
    return out;
}

class DepressionModes : public test::ConditioningFiles {
  protected:
    std::string bytes(const std::string& file) const {
        std::ifstream f(dir / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    // The rule as first built, into expected.dep / expected.kuv.
    void writeExpected(const std::string& mode) {
        BorderedGrid filled;
        ASSERT_TRUE(runFillWorker("in", false, filled, dir / "expected.dep"));
        ImageHeader header;
        BorderedGrid z;
        ASSERT_TRUE(readInputImage(dir / "in.dep", header, z, kRingValue, 1.0));
        const int cols = z.cols(), rows = z.rows();
        fs::path out = dir / "expected.dep";
        if (mode == "Depth In Sink") {
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) filled(c, r) = filled(c, r) - z(c, r);
            ASSERT_TRUE(writeImage(dir / "in.dep", std::move(filled), out, 1, rows, 1, cols));
        } else {
            BorderedGrid mask(1, cols, 1, rows);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) mask(c, r) = filled(c, r) != z(c, r) ? 1.0f : 0.0f;
            ASSERT_TRUE(writeImageWhole(dir / "in.dep", mask, out, 1, rows, 1, cols));
        }
    }

    bool runMode(const std::string& mode) {
        DepitOptions o;
        o.txtDEM = "in";
        o.txtOutput = "out";
        o.Tag = mode;
        return runDepit(o);
    }
};

TEST_F(DepressionModes, ThePairsHoldTheBytesOfTheFillWorkersRuleOnEveryThreadCount) {
    for (const Dem& dem : dems()) {
        writeDem("in", test::rowsOf(dem.grid));
        for (const char* mode : {"Depth In Sink", "Find depressions"}) {
            writeExpected(mode);
            for (int threads : {1, 2, 0}) {
                const speed::ScopedThreadCount scope(threads);
                host.clear();
                ASSERT_TRUE(runMode(mode))
                    << dem.name << ", " << mode << ", " << threads
                    << " threads: " << ::testing::PrintToString(host.messageTexts());
                EXPECT_EQ(bytes("out.dep"), bytes("expected.dep"))
                    << dem.name << ", " << mode << ", " << threads << " threads";
                EXPECT_TRUE(bytes("out.kuv") == bytes("expected.kuv"))
                    << dem.name << ", " << mode << ", " << threads << " threads";
                EXPECT_TRUE(host.messageTexts().empty()) << dem.name;
            }
        }
    }
    for (const std::string& f : files()) EXPECT_EQ(f.find("tmpFill"), std::string::npos) << f;
}

// A DEM the fill tool refuses (a cell at the ring's 999999, a cell size of
// 0, a data file cut short) stops both modes with the fill worker's
// messages, and nothing is written.
TEST_F(DepressionModes, ARefusedFillShowsTheFillWorkersMessagesAndWritesNothing) {
    struct Case {
        const char* name;
        Rows rows;
        double cellSize;
        bool cutShort;
    };
    const std::vector<Case> cases = {
        {"a cell at the ring", {{5, 5, 5}, {5, 999999, 5}, {5, 5, 5}}, 1.0, false},
        {"a cell size of 0", {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}}, 0.0, false},
        {"a data file cut short", {{5, 5, 5}, {5, 1, 5}, {5, 5, 5}}, 1.0, true},
    };
    for (const Case& c : cases) {
        writeDem("in", c.rows, c.cellSize);
        if (c.cutShort) fs::resize_file(dir / "in.kuv", 8);
        host.clear();
        BorderedGrid filled;
        EXPECT_FALSE(runFillWorker("in", false, filled, dir / "out.dep")) << c.name;
        const std::vector<std::string> expected = host.messageTexts();
        ASSERT_FALSE(expected.empty()) << c.name;
        EXPECT_EQ(expected.back(), "Filling operation failed.") << c.name;
        for (const char* mode : {"Depth In Sink", "Find depressions"}) {
            host.clear();
            EXPECT_FALSE(runMode(mode)) << c.name << ", " << mode;
            EXPECT_EQ(host.messageTexts(), expected) << c.name << ", " << mode;
            EXPECT_FALSE(exists("out.dep")) << c.name << ", " << mode;
        }
    }
}

// The DEM's second read (beside the filled grid) takes interrupted and
// short reads as the first does: the pairs keep their bytes. A failure of
// that read says "File not read." once and writes nothing.
TEST_F(DepressionModes, TheSecondReadOfTheDemReadsOnAfterInterruptionsAndFailsOnce) {
    const BorderedGrid dem = bench::syntheticDem(160, 5);
    writeDem("in", test::rowsOf(dem));
    for (const char* mode : {"Depth In Sink", "Find depressions"}) {
        writeExpected(mode);
        for (int threads : {1, 2, 0}) {
            const std::string where = std::string(mode) + ", " + std::to_string(threads);
            const speed::ScopedThreadCount scope(threads);
            fs::remove(dir / "out.dep");
            fs::remove(dir / "out.kuv");
            host.clear();
            {
                const test::FaultyReads faults({.interrupt = true, .most = 1000});
                ASSERT_TRUE(runMode(mode))
                    << where << ": " << ::testing::PrintToString(host.messageTexts());
                EXPECT_GT(faults.interruptions(), 0) << where;
            }
            EXPECT_TRUE(host.messageTexts().empty()) << where;
            EXPECT_EQ(bytes("out.dep"), bytes("expected.dep")) << where;
            EXPECT_TRUE(bytes("out.kuv") == bytes("expected.kuv")) << where;

            fs::remove(dir / "out.dep");
            fs::remove(dir / "out.kuv");
            host.clear();
            // A cell of row 100: the fill's read takes it, the second read fails.
            const test::FaultyReads faults({.failAt = 4LL * 160 * 100 + 8, .failAtRead = 2});
            EXPECT_FALSE(runMode(mode)) << where;
            EXPECT_EQ(faults.failures(), 1) << where;
            EXPECT_EQ(host.messageTexts(), std::vector<std::string>{kFileNotRead}) << where;
            EXPECT_FALSE(exists("out.dep")) << where;
            EXPECT_FALSE(exists("out.kuv")) << where;
        }
    }
}

}  // namespace
}  // namespace kuv
