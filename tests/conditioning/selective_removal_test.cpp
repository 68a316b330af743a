// The two stages of selective depression removal on small images: the
// refusals, the depressions and their table, and the output for the
// statuses the table holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>
#include <map>

#include "conditioning/file_fixtures.h"
#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/run_fill_worker.h"
#include "conditioning/run_selective_removal.h"
#include "raster/group_image.h"
#include "raster/image_io.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "support/grid_builders.h"
#include "support/synthetic_dem.h"

namespace kuv {
namespace {

using test::Rows;

// The first stage fills the shared state and the second stage reads it back, so a test can edit
// the table in between, much as these tests do with statuses, row order and IDs.
class SelectiveStages : public test::ConditioningFiles {
  protected:
    SelectiveRemovalOptions options(const std::string& dem = "dem") {
        SelectiveRemovalOptions o;
        o.demName = dem;
        o.outputName = "out";
        return o;
    }
    // Column 7 holds the status. It is overwritten in every row, so whatever the default filter
    // decided in the first stage is gone afterwards.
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
    // A name of one blank counts as no name, just like an empty one, and either missing name alone
    // is enough to refuse.
    for (const auto& [dem, out] :
         std::vector<std::pair<std::string, std::string>>{{" ", "out"}, {"dem", ""}}) {
        // The message list belongs to the fixture's host and keeps growing, so it is cleared for
        // each pair; otherwise the count of exactly one would fail on the second.
        host.clear();
        SelectiveRemovalOptions o = options(dem);
        o.outputName = out;
        int accepted = 0;
        // The callback counts acceptances. A refused call must return false without ever running
        // it.
        EXPECT_FALSE(runSelectiveFirstStage(o, state, [&] { ++accepted; }));
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, "You must specify the input or output image names.");
        EXPECT_EQ(host.messages[0].title, kTitleError);
        EXPECT_EQ(accepted, 0);
    }
    host.clear();
    // A name that is given but has no image behind it passes the name check and is refused with a
    // different message.
    SelectiveRemovalOptions missing = options("nothere");
    EXPECT_FALSE(runSelectiveFirstStage(missing, state));
    EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kDemMissing}));
}

TEST_F(SelectiveStages, ADemWithoutDepressionsLeavesAnEmptyTable) {
    // A plane rising to the south-east: the only inner cell, 3, has a neighbour of 1 to drain to,
    // so the fill raises nothing. The stage then returns false with a message, although the input
    // itself was valid.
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
    // An image with this name exists beforehand and is part of the listing taken next, so a first
    // stage that used it as scratch space and then removed it would be noticed.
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
    // The area is computed in double and narrowed to float once, and the comparison is exact: 8
    // cells of 30 by 30 give 7200, divided by 10000 is 0.72. Narrowing at another step could
    // change the last bit.
    EXPECT_EQ(std::get<float>(upper[2]), static_cast<float>(8.0 * 30.0 * 30.0 / 10000.0));
    EXPECT_EQ(std::get<float>(upper[3]), 8.0f);
    EXPECT_EQ(std::get<float>(upper[4]), 8.0f);
    // Column 6 is the level the basin is filled to, 10, and not its floor of 2.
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
    // The volume is built from the area already rounded to float, not from the cell count: 0.09 *
    // 6 * 10000 is about 5400. The expectation repeats that order so that exact equality holds.
    EXPECT_EQ(std::get<float>(single[5]),
              static_cast<float>(static_cast<double>(area) * 6.0 * 10000.0));
    // The default filter marks the single cell only; the knoll's row, with
    // no cells, is "No".
    EXPECT_EQ(std::get<std::string>(upper[7]), "No");
    EXPECT_EQ(std::get<std::string>(knoll[7]), "No");
    EXPECT_EQ(std::get<std::string>(single[7]), "Yes");
    EXPECT_TRUE(state.tableReady);
}

TEST_F(SelectiveStages, AFilterValueThatIsNoFiniteNumberIsSaidOnce) {
    writeDem("dem", kBasins, 30.0);
    // The text 1e39 is an ordinary number as a double but lies beyond the float range, so it has
    // to be rejected along with the two that are not finite by name.
    for (const char* text : {"nan", "inf", "1e39"}) {
        host.clear();
        SelectiveRemovalOptions o = options();
        o.filters.rows[0].value = text;
        runSelectiveFirstStage(o, state);
        // The table for these basins has three rows, yet one message is expected, so the complaint
        // must not be repeated for each row the filter looks at.
        EXPECT_EQ(host.messageTexts(), (std::vector<std::string>{kInvalidFilterValue})) << text;
        EXPECT_FALSE(exists("out.dep")) << text;
    }
}

TEST_F(SelectiveStages, DepressionsTouchingAtACornerAreOne) {
    // The two cells of 1 share only a corner. Grouping by edges alone would give two rows of one
    // cell each instead of one row of two.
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
    // The reference is filled here directly from the rows, independent of the grid held in the
    // state; both basins rise to 10 and the knoll stays at 12.
    BorderedGrid filled = test::gridFromRows(kBasins);
    planchonDarbouxFill(filled, 0.0f);
    struct Case {
        const char* status;
        bool fills;
    };
    // The status is compared exactly, so a different case or a trailing blank leaves the basin
    // alone. Running the second stage repeatedly on one state also requires that it leaves the
    // grids and the table usable for the next run.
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
    // The depths are 8, 0 and 6, so the row of the single cell moves from index 2 to the middle in
    // either sort direction. An output that looked rows up by position instead of by ID would now
    // fill the wrong basin or none.
    sortTable(state.table, 3, true);
    // An input renamed after the first stage does not matter.
    o.demName = "other";
    ASSERT_TRUE(runSelectiveSecondStage(o, state));
    Rows expected = kBasins;
    // Zero-based indices into the rows: this is the cell of 4, which takes the filled level.
    expected[5][2] = 10;
    EXPECT_EQ(readRows("out", 5), expected);
    EXPECT_TRUE(host.statusEvents.empty() || !host.statusVisible());
}

// The first stage as first written: the fill worker writes its image and
// the filled grid is read back from it; the mask, IDs and statistics by
// plain loops over the cells, columns outer.
struct PlainFirstStage {
    BorderedGrid filled;
    std::map<long long, std::vector<TableEntry>> rows;  // by Dep ID
};

// The worker reads the image named "dem" while the depths are taken against the grid passed in, so
// both must hold the same data. It also writes "out", so any check that no files changed has to
// come before this call.
PlainFirstStage plainFirstStage(const BorderedGrid& dem, double gridRes) {
    PlainFirstStage p;
    // A fatal assertion is not possible in a function that returns a value, so a failed worker is
    // only recorded and the code runs on.
    EXPECT_TRUE(runFillWorker("dem", false, p.filled, resolveName("out")));
    const int cols = dem.cols(), rows = dem.rows();
    BorderedGrid mask = BorderedGrid::withRing(cols, rows, 0.0f);
    // Grid indices start at 1 because of the surrounding ring. A cell belongs to a depression when
    // the fill changed it at all; the comparison is exact, with no tolerance.
    for (int c = 1; c <= cols; ++c)
        for (int r = 1; r <= rows; ++r) mask(c, r) = p.filled(c, r) != dem(c, r) ? 1.0f : 0.0f;
    BorderedGrid ids = BorderedGrid::withRing(cols, rows, 0.0f);
    groupImage(mask, ids, true, cols, rows);
    // The start values are crossed on purpose: without any depression lo stays above hi, and the
    // loop that creates the rows does not run.
    float lo = 999999.0f, hi = -999999.0f;
    for (int c = 1; c <= cols; ++c)
        for (int r = 1; r <= rows; ++r) {
            // Grouping also labels regions outside the mask, such as the knoll. Their cells are
            // cleared here, before the range of IDs is taken.
            if (mask(c, r) == 0.0f) ids(c, r) = 0.0f;
            if (ids(c, r) != 0.0f) {
                lo = std::min(lo, ids(c, r));
                hi = std::max(hi, ids(c, r));
            }
        }
    // Every ID between the lowest and the highest gets a row, including those whose cells were
    // just cleared. With labels 1 and 3 left for the two basins, ID 2 still appears, with zeros.
    for (long long id = static_cast<long long>(lo); id <= static_cast<long long>(hi); ++id)
        p.rows[id] = {id, 0LL, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, TableEntry{}};
    // The sums are kept in float, so each addition rounds and the order of the cells affects the
    // result.
    std::map<long long, float> sums;
    for (int c = 1; c <= cols; ++c)
        for (int r = 1; r <= rows; ++r) {
            if (ids(c, r) == 0.0f || mask(c, r) == 0.0f) continue;
            auto& row = p.rows[static_cast<long long>(ids(c, r))];
            const float d = p.filled(c, r) - dem(c, r);
            row[1] = std::get<long long>(row[1]) + 1;
            sums[static_cast<long long>(ids(c, r))] += d;
            if (d > std::get<float>(row[3])) row[3] = d;
            // Each cell overwrites the level, so the last cell visited in column order decides it.
            row[6] = p.filled(c, r);
        }
    for (auto& [id, row] : p.rows) {
        const long long n = std::get<long long>(row[1]);
        // A row without cells keeps its zeros, which also avoids dividing by a count of zero.
        if (n == 0) continue;
        const float area = static_cast<float>(static_cast<double>(n) * gridRes * gridRes / 10000.0);
        const float avg =
            static_cast<float>(static_cast<double>(sums[id]) / static_cast<double>(n));
        row[2] = area;
        row[4] = avg;
        row[5] = static_cast<float>(static_cast<double>(area) * static_cast<double>(avg) * 10000.0);
    }
    return p;
}

TEST_F(SelectiveStages, TheSampleDemAgainstThePlainFirstStage) {
    const std::filesystem::path samples = KUV_TEST_SAMPLES;
    std::filesystem::copy_file(samples / "sample_dem.dep", dir / "dem.dep");
    std::filesystem::copy_file(samples / "sample_dem.kuv", dir / "dem.kuv");
    const std::vector<std::string> before = files();
    SelectiveRemovalOptions o = options();
    ASSERT_TRUE(runSelectiveFirstStage(o, state));
    EXPECT_EQ(files(), before);
    ASSERT_GT(state.table.rowCount(), 3u);
    const PlainFirstStage plain = plainFirstStage(state.demGrid, state.gridRes);
    // Catches a worker that failed inside the helper, before the grids are compared.
    ASSERT_FALSE(plain.filled.empty());
    EXPECT_EQ(test::rowsOf(state.filledGrid), test::rowsOf(plain.filled));
    ASSERT_EQ(state.table.rowCount(), plain.rows.size());
    int singles = 0;
    for (const auto& row : state.table.rows) {
        const long long id = std::get<long long>(row[0]);
        const auto& expected = plain.rows.at(id);
        // Only the seven computed columns are compared; the plain version leaves the status entry
        // at its default.
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(row[c], expected[c]) << "ID " << id << " column " << c;
        const bool single = std::get<long long>(row[1]) == 1;
        singles += single;
        EXPECT_EQ(std::get<std::string>(row[7]), single ? "Yes" : "No") << id;
    }
    EXPECT_GT(singles, 0);
    // The default filter's output fills exactly the one-cell depressions.
    ASSERT_TRUE(runSelectiveSecondStage(o, state));
    BorderedGrid out = BorderedGrid::withRing(state.cols, state.rows, 0.0f);
    ASSERT_TRUE(readImage(dir / "out.dep", out, 999999.0f, 1.0));
    int changed = 0;
    for (int c = 1; c <= state.cols; ++c)
        for (int r = 1; r <= state.rows; ++r) {
            const float id = state.depressionIds(c, r);
            // Indexing by ID minus one works only while the rows are in their original order with
            // IDs running from 1. After a sort this lookup would have to search by ID.
            const bool single =
                id != 0.0f &&
                std::get<long long>(state.table.rows[static_cast<std::size_t>(id) - 1][1]) == 1;
            EXPECT_EQ(out(c, r), single ? state.filledGrid(c, r) : state.demGrid(c, r));
            changed += out(c, r) != state.demGrid(c, r);
        }
    // A one-cell depression changes exactly one output cell, so the number of changed cells must
    // equal the number of such rows.
    EXPECT_EQ(changed, singles);
}

// A fractal DEM wider than a tile of columns (1,100 × 120, the northern rows
// of a larger one), with many depressions crossing tile edges: the table
// equals the plain one entry for entry (the depth sums and "Elevation"
// depend on the column-by-column order), and the output of random statuses
// equals a plain cell-by-cell choice.
TEST_F(SelectiveStages, AWideDemAgainstThePlainFirstStage) {
    constexpr int kCols = 1100, kRows = 120;
    const BorderedGrid dem = bench::syntheticDem(kCols, 5);
    std::vector<float> values;
    // Values are collected row by row for the image writer, unlike the column-first loops
    // elsewhere, and only the first 120 rows of the larger grid are taken.
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) values.push_back(dem(c, r));
    test::writeImageFile(dir / "dem.dep", kCols, kRows, values, 2.5);
    SelectiveRemovalOptions o = options();
    ASSERT_TRUE(runSelectiveFirstStage(o, state));
    const PlainFirstStage plain = plainFirstStage(state.demGrid, state.gridRes);
    ASSERT_EQ(state.table.rowCount(), plain.rows.size());
    ASSERT_GT(state.table.rowCount(), 100u);
    for (const auto& row : state.table.rows) {
        const long long id = std::get<long long>(row[0]);
        for (int c = 0; c < 7; ++c)
            ASSERT_EQ(row[c], plain.rows.at(id)[c]) << "ID " << id << " column " << c;
    }
    // Every third row is marked, which in the unsorted table means IDs 1, 4, 7 and so on. The
    // check below derives the same choice from the ID alone: for ID 4, (4 - 1) % 3 is 0, so it is
    // filled.
    for (std::size_t i = 0; i < state.table.rowCount(); ++i)
        state.table.rows[i][7] = std::string(i % 3 == 0 ? "Yes" : "No");
    const BorderedGrid out = selectiveOutputGrid(state);
    for (int c = 1; c <= kCols; ++c)
        for (int r = 1; r <= kRows; ++r) {
            const float id = state.depressionIds(c, r);
            const bool fill =
                state.depressionMask(c, r) != 0.0f && (static_cast<long long>(id) - 1) % 3 == 0;
            // The assertion is fatal so that a broken output stops at the first of 132,000 cells
            // instead of reporting each one.
            ASSERT_EQ(out(c, r), fill ? state.filledGrid(c, r) : state.demGrid(c, r))
                << c << "," << r;
        }
}

TEST_F(SelectiveStages, TheIdIndexEqualsTheRowSearch) {
    writeDem("dem", kBasins);
    SelectiveRemovalOptions o = options();
    ASSERT_TRUE(runSelectiveFirstStage(o, state));
    // Edited IDs: row order shuffled, one ID twice (the first decides), one
    // in no row, one as text.
    auto& rows = state.table.rows;
    rows[0][7] = std::string("Yes");
    rows[1][7] = std::string("Yes");
    rows[2][7] = std::string("No");
    // The rows now run 3, 2, 1. The row appended next repeats ID 3 with "Yes", but the earlier one
    // says "No", so the lower basin must stay at 4 while the upper one is filled to 10.
    std::swap(rows[0], rows[2]);
    rows.push_back({std::string("3"), 0LL, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, std::string("Yes")});
    rows[1][0] = std::string("7");  // the knoll's row names no depression
    const BorderedGrid fast = selectiveOutputGrid(state);
    // The row search per cell, as first written.
    for (int c = 1; c <= state.cols; ++c)
        for (int r = 1; r <= state.rows; ++r) {
            // A masked cell whose ID is found in no row keeps its DEM value.
            bool fill = false;
            if (state.depressionMask(c, r) != 0.0f) {
                for (const auto& row : rows) {
                    float id = 0;
                    if (entryNumber(row[0], id) && id == state.depressionIds(c, r)) {
                        // An entry of another type yields a null pointer here and counts as not
                        // marked.
                        const auto* s = std::get_if<std::string>(&row[7]);
                        fill = s && *s == "Yes";
                        // The search ends at the first matching row even when it says "No"; going
                        // on would let a later duplicate override it.
                        break;
                    }
                }
            }
            EXPECT_EQ(fast(c, r), fill ? state.filledGrid(c, r) : state.demGrid(c, r))
                << c << "," << r;
        }
}

}  // namespace
}  // namespace kuv
