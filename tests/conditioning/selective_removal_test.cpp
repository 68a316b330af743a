// The two stages of selective depression removal on small images: the
// refusals, the depressions and their table, and the output for the
// statuses the table holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conditioning/file_fixtures.h"
#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/run_selective_removal.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"

namespace kuv {
namespace {

using test::Rows;

class SelectiveStages : public test::ConditioningFiles {
  protected:
    SelectiveRemovalOptions options(const std::string& dem = "dem") {
        SelectiveRemovalOptions o;
        o.demName = dem;
        o.outputName = "out";
        return o;
    }
    void setStatuses(const std::string& status) {
        for (auto& row : state.table.rows) row[7] = status;
    }
    SelectiveRemovalState state;
};

// Walls of 10 around two basins: the upper one (floor 2) holds a knoll of
// 12 that stands above its pool; the lower one is a single cell of 4.
const Rows kBasins = {{10, 10, 10, 10, 10}, {10, 2, 2, 2, 10},    {10, 2, 12, 2, 10},
                      {10, 2, 2, 2, 10},    {10, 10, 10, 10, 10}, {10, 10, 4, 10, 10},
                      {10, 10, 10, 10, 10}};

TEST_F(SelectiveStages, RefusalsComeBeforeAnything) {
    for (const auto& [dem, out] :
         std::vector<std::pair<std::string, std::string>>{{" ", "out"}, {"dem", ""}}) {
        host.clear();
        SelectiveRemovalOptions o = options(dem);
        o.outputName = out;
        int accepted = 0;
        EXPECT_FALSE(runSelectiveFirstStage(o, state, [&] { ++accepted; }));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "You must specify the input or output image names.");
        EXPECT_EQ(host.messages[0].title, kTitleError);
        EXPECT_EQ(accepted, 0);
    }
    host.clear();
    SelectiveRemovalOptions missing = options("nothere");
    EXPECT_FALSE(runSelectiveFirstStage(missing, state));
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kDemMissing}));
}

TEST_F(SelectiveStages, ADemWithoutDepressionsLeavesAnEmptyTable) {
    writeDem("dem", {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}});
    SelectiveRemovalOptions o = options();
    EXPECT_FALSE(runSelectiveFirstStage(o, state));
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{"No depressions were detected in this DEM."}));
    EXPECT_EQ(state.table.rowCount(), 0u);
    EXPECT_FALSE(state.tableReady);
    EXPECT_FALSE(host.statusVisible());
}

TEST_F(SelectiveStages, TheTableOfTwoBasinsAndAKnoll) {
    writeDem("dem", kBasins, 30.0);
    writeDem("tmpFill", {{1}});
    const std::vector<std::string> before = files();
    SelectiveRemovalOptions o = options();
    ASSERT_TRUE(runSelectiveFirstStage(o, state));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(files(), before) << "nothing written or deleted, tmpFill untouched";
    EXPECT_EQ(state.minDepId, 1.0f);
    ASSERT_EQ(state.table.rowCount(), 3u);
    const auto& upper = state.table.rows[0];
    EXPECT_EQ(std::get<long long>(upper[0]), 1);
    EXPECT_EQ(std::get<long long>(upper[1]), 8);
    EXPECT_EQ(std::get<float>(upper[2]), static_cast<float>(8.0 * 30.0 * 30.0 / 10000.0));
    EXPECT_EQ(std::get<float>(upper[3]), 8.0f);
    EXPECT_EQ(std::get<float>(upper[4]), 8.0f);
    EXPECT_EQ(std::get<float>(upper[6]), 10.0f);
    // The knoll's own label: no cells, zeros.
    const auto& knoll = state.table.rows[1];
    EXPECT_EQ(std::get<long long>(knoll[1]), 0);
    EXPECT_EQ(std::get<float>(knoll[5]), 0.0f);
    // The single raised cell of depth 6.
    const auto& single = state.table.rows[2];
    EXPECT_EQ(std::get<long long>(single[0]), 3);
    EXPECT_EQ(std::get<long long>(single[1]), 1);
    const float area = static_cast<float>(30.0 * 30.0 / 10000.0);
    EXPECT_EQ(std::get<float>(single[2]), area);
    EXPECT_EQ(std::get<float>(single[3]), 6.0f);
    EXPECT_EQ(std::get<float>(single[4]), 6.0f);
    EXPECT_EQ(std::get<float>(single[5]),
              static_cast<float>(static_cast<double>(area) * 6.0 * 10000.0));
    // The default filter marks the single cell only; the knoll's row, with
    // no cells, is "No".
    EXPECT_EQ(std::get<std::string>(upper[7]), "No");
    EXPECT_EQ(std::get<std::string>(knoll[7]), "No");
    EXPECT_EQ(std::get<std::string>(single[7]), "Yes");
    EXPECT_TRUE(state.tableReady);
}

TEST_F(SelectiveStages, DepressionsTouchingAtACornerAreOne) {
    writeDem("dem", {{9, 9, 9, 9, 9}, {9, 1, 9, 9, 9}, {9, 9, 1, 9, 9}, {9, 9, 9, 9, 9}});
    SelectiveRemovalOptions o = options();
    ASSERT_TRUE(runSelectiveFirstStage(o, state));
    ASSERT_EQ(state.table.rowCount(), 1u);
    EXPECT_EQ(std::get<long long>(state.table.rows[0][1]), 2);
}

TEST_F(SelectiveStages, TheOutputFillsExactlyTheRowsMarkedYes) {
    writeDem("dem", kBasins);
    SelectiveRemovalOptions o = options();
    ASSERT_TRUE(runSelectiveFirstStage(o, state));
    BorderedGrid filled = test::gridFromRows(kBasins);
    planchonDarbouxFill(filled, 0.0f);
    struct Case {
        const char* status;
        bool fills;
    };
    for (const Case& c :
         {Case{"No", false}, Case{"Yes", true}, Case{"yes", false}, Case{"Yes ", false}}) {
        setStatuses(c.status);
        ASSERT_TRUE(runSelectiveSecondStage(o, state)) << c.status;
        EXPECT_EQ(readRows("out", 5), c.fills ? test::rowsOf(filled) : kBasins) << c.status;
    }
    // Only the lower basin, marked after a sort by "Max Depth": the rows
    // move with their statuses.
    setStatuses("No");
    state.table.rows[2][7] = std::string("Yes");
    sortTable(state.table, 3, true);
    // An input renamed after the first stage does not matter.
    o.demName = "other";
    ASSERT_TRUE(runSelectiveSecondStage(o, state));
    Rows expected = kBasins;
    expected[5][2] = 10;
    EXPECT_EQ(readRows("out", 5), expected);
    EXPECT_TRUE(host.statusEvents.empty() || !host.statusVisible());
}

}  // namespace
}  // namespace kuv
