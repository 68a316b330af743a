// The flat-drainage tool on files: validation, the increment box, the
// increment suggestion and the worker of the breaching tools.
#include <gtest/gtest.h>

#include "conditioning/flat_drainage.h"
#include "conditioning/flat_increment.h"
#include "conditioning/run_flat_drainage.h"
#include "file_fixtures.h"
#include "support/grid_builders.h"

namespace kuv {
namespace {

using test::Rows;

// A one-cell-wide flat of four cells draining east to a lower cell.
const Rows kTrench = {
    {20, 20, 20, 20, 20, 20, 20}, {20, 10, 10, 10, 10, 5, 20}, {20, 20, 20, 20, 20, 20, 20}};

std::vector<float> trenchRow(float i) {
    return {20, 10 + ((0 + i) + i) + i, 10 + ((0 + i) + i), 10 + (0 + i), 10, 5, 20};
}

class FlatDrainageRun : public test::ConditioningFiles {
  protected:
    // Runs the tool on the boxes as typed.
    bool run(const std::string& dem, const std::string& out, const std::string& increment) {
        FlatDrainageOptions o{dem, out, increment};
        return runFlatDrainage(o);
    }
};

TEST_F(FlatDrainageRun, ChecksTheDemFirstThenTheNamesThenTheIncrement) {
    writeDem("dem", kTrench);
    struct Case {
        FlatDrainageOptions options;
        const char* message;
        const char* title;
    };
    const std::vector<Case> cases = {
        {{"nothere", "", ""}, "DEM file does not exist.", "An Error Has Occurred"},
        {{"", "out", ""}, "DEM file does not exist.", "An Error Has Occurred"},
        {{"dem", "  ", ""},
         "It is necessary to enter a DEM or Output name.",
         "An Error has Occurred"},
        {{"dem", "out", "abc"}, "The increment value must be a number.", "An Error has Occurred"}};
    for (Case c : cases) {
        host.clear();
        int validated = 0;
        EXPECT_FALSE(runFlatDrainage(c.options, [&] { ++validated; }));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, c.message);
        EXPECT_EQ(host.messages[0].title, c.title);
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(validated, 0);
        EXPECT_TRUE(host.statusEvents.empty());
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv"}));
}

TEST_F(FlatDrainageRun, AnEmptyIncrementBoxMeansTheDefaultIncrement) {
    writeDem("dem", kTrench);
    ASSERT_TRUE(run("dem", "out", "  "));
    EXPECT_EQ(readRows("out", 7)[1], trenchRow(0.002f));
    EXPECT_EQ(host.statusEvents.front().text, "Running: Enforce Flat Drainage (pre-processing)");
    EXPECT_EQ(host.statusEvents[1].text, "Running: Enforce Flat Drainage (Pass: 1)");
    EXPECT_EQ(host.statusEvents[host.statusEvents.size() - 2].text,
              "Running: Enforce Flat Drainage (writing file)");
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(FlatDrainageRun, TheTypedIncrementIsUsedAndTheOutputMayNameTheInput) {
    writeDem("dem", kTrench);
    ASSERT_TRUE(run("dem", "dem", "0.5"));
    EXPECT_EQ(readRows("dem", 7)[1], trenchRow(0.5f));
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv"}));
}

TEST_F(FlatDrainageRun, ADemReaching999999IsRefusedAndNothingIsWritten) {
    writeDem("dem", {{5, 5, 5}, {5, 999999, 5}, {5, 5, 5}});
    writeDem("out", {{1}});
    EXPECT_FALSE(run("dem", "out", ""));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find("999999"), std::string::npos);
    EXPECT_EQ(readRows("out", 1), (Rows{{1}}));
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(FlatDrainageRun, AFailedReadWritesNothing) {
    writeDem("dem", kTrench);
    std::filesystem::remove(dir / "dem.kuv");
    EXPECT_FALSE(run("dem", "out", ""));
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{"File not read."}));
    EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep"}));
    // A data file longer than the header says, by a row, a cell or a byte.
    for (std::uintmax_t extra : {7 * 4, 4, 1}) {
        host.clear();
        writeDem("dem", kTrench);
        std::filesystem::resize_file(dir / "dem.kuv", 21 * 4 + extra);
        EXPECT_FALSE(run("dem", "out", ""));
        EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{"File not read."}));
        EXPECT_EQ(files(), (std::vector<std::string>{"dem.dep", "dem.kuv"}));
    }
}

TEST_F(FlatDrainageRun, AnOutputEndingInDepInAnyCaseLeavesOneConsistentPair) {
    // "dem.DEP" names the input dem.dep, whose data file is dem.kuv: it is
    // replaced as a pair, never as a new header over the input's data.
    struct Case {
        const char* output;
        const char* written;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"dem.DEP", "dem", {"dem.dep", "dem.kuv"}},
        {"Dem.Dep", "Dem", {"Dem.dep", "Dem.kuv", "dem.dep", "dem.kuv"}},
        {"dem.dep", "dem", {"dem.dep", "dem.kuv"}},
    };
    for (const Case& c : cases) {
        for (const std::string& f : files()) std::filesystem::remove(dir / f);
        host.clear();
        writeDem("dem", kTrench);
        ASSERT_TRUE(run("dem", c.output, "0.5")) << c.output;
        EXPECT_EQ(files(), c.files) << c.output;
        EXPECT_EQ(readRows(c.written, 7)[1], trenchRow(0.5f)) << c.output;
        const std::vector<std::string> header = headerLines(c.written);
        ASSERT_FALSE(header.empty()) << c.output;
        EXPECT_EQ(header[0], "min:     5") << c.output;
        if (std::string(c.written) != "dem") {
            EXPECT_EQ(readRows("dem", 7), kTrench);
        }
        EXPECT_TRUE(host.messages.empty()) << c.output;
    }
}

TEST_F(FlatDrainageRun, TheSuggestionFollowsTheHeaderMaximum) {
    const std::vector<std::pair<float, std::string>> table = {
        {500, "0.0002"}, {50, "0.00002"}, {1000001, "2"}, {999999, "0.2"}, {5000, "0.002"}};
    for (const auto& [max, text] : table) {
        test::writeHeaderFile(dir / "h.dep", 2, 2, 2, 0, 2, 0, 0, max);
        EXPECT_EQ(suggestFlatIncrement("h"), text) << max;
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(suggestFlatIncrement("   "), std::nullopt);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(suggestFlatIncrement("nothere"), std::nullopt);
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{"DEM file does not exist."}));
}

TEST_F(FlatDrainageRun, TheWorkerUsesTheDefaultIncrementAndRemovesItsScratchImage) {
    const auto header = writeDem("template", kTrench);
    BorderedGrid dem = test::gridFromRows(kTrench);
    ASSERT_TRUE(flatDrainageWorker(std::move(dem), header, "drained"));
    EXPECT_EQ(readRows("drained", 7)[1], trenchRow(0.002f));
    EXPECT_EQ(files(), (std::vector<std::string>{"drained.dep", "drained.kuv", "template.dep",
                                                 "template.kuv"}));
}

}  // namespace
}  // namespace kuv
