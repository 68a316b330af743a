#pragma once
// The depression table of selective depression removal: its entries, the
// display rule of its grid, its sort by one numeric column and its text for
// the clipboard. No files and no widgets.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "raster/grid.h"
#include "raster/image_header.h"
#include "raster/ring_value.h"
#include "raster/step_hooks.h"

namespace kuv {

// One entry: empty; a whole number ("Dep ID", "# of Cells"); a single
// (columns 2 to 6); or text ("Fill Status", and whatever the user types).
using TableEntry = std::variant<std::monostate, long long, float, std::string>;

// The eight columns of the table, in order.
inline constexpr const char* kDepressionColumns[8] = {
    "Dep ID", "# of Cells", "Area", "Max Depth", "Avg Depth", "Volume", "Elevation", "Fill Status"};

// 8 columns × any number of rows; rows[i][c] is entry (c, i).
struct DepressionTable {
    std::vector<std::vector<TableEntry>> rows;
    std::size_t rowCount() const { return rows.size(); }
    // A table of `count` rows of empty entries.
    static DepressionTable empty(std::size_t count) {
        DepressionTable t;
        t.rows.assign(count, std::vector<TableEntry>(8));
        return t;
    }
};

// The grid's text of an entry: "0" for an empty entry or empty text; a
// whole number within the 32-bit range, or a text that reads as one, as it
// is; any other number within that range, or text that reads as one, by the
// pattern "0.#####" (with "."); anything else as it is, a number in its
// shortest form at its own precision.
std::string displayText(const TableEntry& entry);

// The entry as a number in single precision, as the sort and the filters
// read it; empty entries and texts that read as no number give no value.
bool entryNumber(const TableEntry& entry, float& value);

// The sort's work rows: the key and the row's index before the sort, both
// single.
struct SortKey {
    float key;
    float index;
};

// One partition step over rows first..last (the pivot at `first`); returns
// the pivot's final row. Keys equal to the pivot's are passed over.
int partitionKeys(std::vector<SortKey>& keys, int first, int last);
// The quicksort of rows first..last: the pivot chosen by the minimum and
// maximum of the range (starting from 999999 and −999999), the pending
// ranges on a work stack of their own instead of recursion, so that the
// order of ties is the one the recursive steps give.
void quickSortKeys(std::vector<SortKey>& keys, int first, int last);

// Reorders the whole rows of the table by column `column` (0..6; any other
// counts as 0), an entry without a number sorting as 0. Descending is
// ascending read backwards.
void sortTable(DepressionTable& table, int column, bool descending);

// The table for the clipboard: the header line joined by TAB and ended by
// CR LF, then each row's 8 entries joined by TAB, CR LF between rows and
// none after the last; texts as they stand, whole numbers plain, singles in
// their shortest form, empty entries as nothing.
std::string depressionTableText(const DepressionTable& table);

// One filter row as its boxes show it: the attribute ("" or a column
// name), the operator ("", "<", "<=", ">", ">=", "=", "<>") and the value's
// text.
struct FilterRow {
    std::string attribute;
    std::string op;
    std::string value;
};
// The five filter rows and the four join boxes ("", "AND", "OR", "NOT")
// between them; the default filter reads "# of Cells" "<=" "1".
struct FilterRows {
    FilterRow rows[5] = {{"# of Cells", "<=", "1"}, {}, {}, {}, {}};
    std::string joins[4];
};

// The filters' message for a value box that holds no number.
inline constexpr const char* kInvalidFilterValue = "Invalid filter value";

// Evaluates the filter rows in order over every table row, each evaluated
// row overwriting every "Fill Status" with "Yes" or "No", so the result is
// ((row 0 join row 1) join row 2)…. Row 0 is evaluated only with an
// attribute and an operator chosen; a later row is skipped while its value
// box is empty and otherwise compares the attribute chosen last, joined by
// the join chosen last (it is skipped without an operator or a join). A row
// with 0 cells gets "No"; a compared entry that reads as no number fails the
// condition; NOT keeps the rows marked "Yes" that do not meet the condition.
// Only the rows 0..maxDepId − minDepId that the table holds are set, so
// the table of a dialog that has found no depressions (or has not run)
// keeps its statuses. A value that reads as no finite number in single
// precision ("nan", "inf" and 1e39 included) calls `invalidValue`
// (which shows the message) and stops, the earlier rows' statuses kept:
// false.
bool applyFilters(const FilterRows& filters, DepressionTable& table, float minDepId, float maxDepId,
                  const std::function<void()>& invalidValue = {});

// What one dialog's first stage builds and its second stage reads.
struct SelectiveRemovalState {
    std::filesystem::path demPath;  // the template of the output
    ImageHeader demHeader;          // as read with demGrid: the output's lines 3 to 8
    int cols = 0;
    int rows = 0;
    float gridRes = 0.0f;
    BorderedGrid demGrid;         // as stored, ring 999999
    BorderedGrid filledGrid;      // completely filled, ring 999999
    BorderedGrid depressionMask;  // 1 where the fill raised the cell, ring 0
    BorderedGrid depressionIds;   // the depression of each raised cell, 0 elsewhere
    float minDepId = kRingValue;
    float maxDepId = -kRingValue;
    DepressionTable table = DepressionTable::empty(17);
    bool tableReady = false;
};

// The mask pass: 1 where `filled` differs from `dem`, 0 elsewhere; ring 0.
// Columns outer, progress after each column.
BorderedGrid depressionMaskGrid(const BorderedGrid& dem, const BorderedGrid& filled,
                                const ProgressFn& progress = {});
// The ID pass over the labels of the mask's regions: labels of cells
// outside the mask become 0, and the smallest and largest remaining label
// are found (starting from 999999 and -999999). Columns outer.
void depressionIdPass(const BorderedGrid& mask, BorderedGrid& ids, float& minDepId, float& maxDepId,
                      const ProgressFn& progress = {});
// The table of the state's depressions: a row per ID from minDepId to
// maxDepId with its cells, area (cells × gridRes² / 10000), largest and
// average depth, volume (Area × Avg × 10000) and the filled elevation of the
// cell met last, cells taken column by column; "Fill Status" empty.
DepressionTable depressionStatistics(const SelectiveRemovalState& state,
                                     const ProgressFn& progress = {});
// The second stage's grid: the filled elevation where the cell is in the
// mask and the first row whose "Dep ID" reads as its depression's ID holds
// exactly "Yes"; the DEM's elevation elsewhere. Ring 0.
BorderedGrid selectiveOutputGrid(const SelectiveRemovalState& state,
                                 const ProgressFn& progress = {});

}  // namespace kuv
