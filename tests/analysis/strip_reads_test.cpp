// The tools that read their images' rows in strips from the data files
// (Resample, Crop, Overlay, Cross Tabulation) end to end on reads that are
// interrupted and cut short: the same files, messages and progress as plain
// reads. A read that fails says "File not read." once and replaces nothing.
// With 1, 2 and all threads and strips of a few rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "analysis/regrid_strips.h"
#include "analysis/run_crosstab.h"
#include "analysis/run_overlay.h"
#include "analysis/run_resample.h"
#include "analysis/run_subregion.h"
#include "raster/message_texts.h"
#include "raster/row_strips.h"
#include "support/faulty_reads.h"
#include "transforms_fixture.h"

namespace kuv::test {
namespace {

constexpr int kCols = 40, kRows = 30;

class StripReads : public TransformFiles {
  protected:
    std::string bytes(const std::string& file) const {
        std::ifstream f(dir / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Every file of the folder and its bytes.
    std::map<std::string, std::string> folder() const {
        std::map<std::string, std::string> all;
        for (const std::string& name : files()) all[name] = bytes(name);
        return all;
    }
    // Two images of whole-number classes, a destination reaching beyond
    // them, a sub-region inside them, and an older output.
    void inputs() {
        std::vector<float> a(kCols * kRows), b(kCols * kRows);
        for (int k = 0; k < kCols * kRows; ++k) {
            a[static_cast<std::size_t>(k)] = static_cast<float>((k * 7) % 5);
            b[static_cast<std::size_t>(k)] = static_cast<float>((k / 3) % 4);
        }
        image("a", kCols, kRows, a, 0, 4, 300, 0, 400, 0);
        image("b", kCols, kRows, b, 0, 3, 300, 0, 400, 0);
        std::vector<float> d(50 * 36);
        for (std::size_t k = 0; k < d.size(); ++k) d[k] = -1.0f - static_cast<float>(k);
        image("dst", 50, 36, d, 0, 1, 330, -30, 450, -50);
        writeHeaderFile(dir / "sub.dep", 1, 1, 250, 40, 350, 20);
        image("out", 2, 2, {9, 9, 9, 9}, 9, 9);
    }
};

struct Tool {
    const char* name;
    std::function<bool()> run;
};

std::vector<Tool> tools() {
    return {
        {"Resample",
         [] {
             ResampleOptions o{"a", "dst", ResampleMethod::Bilinear};
             return runResample(o);
         }},
        {"Crop",
         [] {
             SubregionOptions o{"a", "sub", "out"};
             return runSubregion(o);
         }},
        {"Overlay",
         [] {
             OverlayOptions o{"a", "b", "out", OverlayOperation::Multiplication};
             return runOverlay(o);
         }},
        {"Cross Tabulation",
         [] {
             CrossTabOptions o{"a", "b", "", "", "out", true, true, "tables"};
             return runCrossTabulation(o);
         }},
    };
}

TEST_F(StripReads, InterruptedAndShortReadsGiveThePlainRunsFilesMessagesAndProgress) {
    const ScopedRegridStripBytes strips(4 * 3 * kCols);
    for (const Tool& tool : tools()) {
        inputs();
        host.clear();
        ASSERT_TRUE(tool.run()) << tool.name;
        const std::map<std::string, std::string> plain = folder();
        const std::vector<std::string> said = texts();
        const std::vector<float> progress = host.progressValues;
        for (const int threads : {1, 2, 0}) {
            SCOPED_TRACE(std::string(tool.name) + ", " + std::to_string(threads) + " threads");
            const speed::ScopedThreadCount count(threads);
            inputs();
            host.clear();
            const FaultyReads faults({.interrupt = true, .most = 6});
            ASSERT_TRUE(tool.run());
            EXPECT_GT(faults.interruptions(), 0);
            EXPECT_EQ(folder(), plain);
            EXPECT_EQ(texts(), said);
            EXPECT_EQ(host.progressValues, progress);
        }
    }
}

TEST_F(StripReads, AFailedReadSaysFileNotReadOnceAndReplacesNothing) {
    for (const Tool& tool : tools())
        for (const int threads : {1, 2, 0}) {
            SCOPED_TRACE(std::string(tool.name) + ", " + std::to_string(threads) + " threads");
            const speed::ScopedThreadCount count(threads);
            const ScopedRegridStripBytes strips(4 * 3 * kCols);
            inputs();
            const std::map<std::string, std::string> before = folder();
            host.clear();
            // A cell of row 20 of every data file.
            const FaultyReads faults({.failAt = 4LL * (20 * kCols + 25)});
            EXPECT_FALSE(tool.run());
            EXPECT_EQ(faults.failures(), 1);
            EXPECT_EQ(texts(), std::vector<std::string>{kFileNotRead});
            EXPECT_EQ(folder(), before);
        }
}

}  // namespace
}  // namespace kuv::test
