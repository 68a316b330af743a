#pragma once
// Cross tabulation of two class images: how often each class of the first
// image meets each class of the second among the counted cells, with the
// row and column totals, the text of its two tables and the pair-code rows
// of its image. A cell's class is its value rounded to a whole number,
// halves to even; a cell counts when its mask value differs from the
// background value (every cell counts without a mask).
//
// The counts are gathered in two passes over the rows: the first finds the
// classes' range among the counted cells (CrossTabRanges), the second counts
// into a table sized by it (CrossTable): a dense array over both ranges
// when that holds at most 2^24 entries, a hash of the class pairs met
// otherwise. Both give the same rows, columns and counts.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "raster/grid.h"
#include "raster/rounding.h"

namespace kuv {

// Values of at least this magnitude (and NaN and the infinities) have no
// class: their whole number would not fit the table's 64-bit classes.
inline constexpr float kCrossTabClassLimit = 4.6e18f;

inline bool hasCrossTabClass(float v) {
    return std::fabs(v) < kCrossTabClassLimit;
}
// The class of a value that has one.
inline std::int64_t crossTabClass(float v) {
    return static_cast<std::int64_t>(nearestEven(static_cast<double>(v)));
}

// The first pass: the counted cells and their classes' range.
struct CrossTabRanges {
    std::int64_t counted = 0;       // cells counted (classes or not)
    std::int64_t unclassified = 0;  // counted cells of which either value has no class
    std::int64_t min1 = 0, max1 = -1, min2 = 0, max2 = -1;

    // Whether some counted cell has both classes (the ranges are then set).
    bool any() const { return counted > unclassified; }
    // Takes one row of n cells; `mask` may be null (every cell counts).
    void addRow(const float* first, const float* second, const float* mask, float background,
                std::size_t n);
    // Takes the figures of other rows (made by addRow on a ranges of their
    // own): the same ranges and counts as those rows' addRow calls here.
    void merge(const CrossTabRanges& other);
};

enum class CrossTableStorage { Automatic, Dense, Sparse };

class CrossTable {
  public:
    // The most entries the dense table takes.
    static constexpr std::int64_t kDenseLimit = std::int64_t{1} << 24;

    CrossTable() = default;
    // An empty table for the classes of `ranges`; Automatic is dense when
    // both ranges together span at most kDenseLimit entries.
    explicit CrossTable(const CrossTabRanges& ranges,
                        CrossTableStorage storage = CrossTableStorage::Automatic);

    // Counts one row (the second pass). Counted cells without a class, or
    // with a class outside the ranges the table was made for, are not
    // tabulated but counted in skipped() (known once finish() has run).
    void addRow(const float* first, const float* second, const float* mask, float background,
                std::size_t n);
    // A dense table's addRow in two steps, so that the first can run on
    // several threads at once: each cell's entry (denseOffsets, which
    // changes nothing), then the counts (addOffsets, rows in any order).
    void denseOffsets(const float* first, const float* second, const float* mask, float background,
                      std::size_t n, std::int32_t* offsets) const;
    void addOffsets(const std::int32_t* offsets, std::size_t n);
    // Forms the totals and the shown rows and columns; call once after the
    // last row.
    void finish();

    bool dense() const { return dense_; }
    std::int64_t skipped() const { return skipped_; }
    // The first-image classes with counted cells, ascending, and their
    // row totals; the same for the second image's classes (the columns).
    const std::vector<std::int64_t>& rows() const { return rows_; }
    const std::vector<std::int64_t>& rowTotals() const { return rowTotals_; }
    const std::vector<std::int64_t>& columns() const { return columns_; }
    const std::vector<std::int64_t>& columnTotals() const { return columnTotals_; }
    // N, the number of tabulated cells.
    std::int64_t total() const { return total_; }
    // The counts of shown row `row` over the shown columns, in order.
    void rowCounts(std::size_t row, std::vector<std::int64_t>& counts) const;
    // n(i, j) of a first class i and a second class j.
    std::int64_t count(std::int64_t i, std::int64_t j) const;

  private:
    struct Slot {
        std::int64_t i = 0, j = 0, n = 0;  // n == 0: empty
    };
    void addSparse(std::int64_t i, std::int64_t j, std::int64_t n);
    void growSparse();

    bool dense_ = true;
    std::int64_t min1_ = 0, max1_ = -1, min2_ = 0, max2_ = -1;
    std::int64_t width_ = 0;   // second classes of the dense table
    std::size_t entries_ = 0;  // dense: (max1 - min1 + 1) × width
    std::vector<std::uint32_t>
        counts_;  // dense: the entries, then the cells not counted and skipped
    std::vector<std::int32_t> offsets_;  // dense: one row's entries
    std::vector<Slot> slots_;            // the sparse hash, then its entries sorted by (i, j)
    std::size_t used_ = 0;
    std::vector<std::size_t> rowStart_;  // sparse: the first entry of each shown row
    std::int64_t skipped_ = 0;
    std::int64_t total_ = 0;
    std::vector<std::int64_t> rows_, rowTotals_, columns_, columnTotals_;
};

// Both passes over two grids of the same size (and a mask grid of that
// size, or none), over columns 1..cols and rows 1..rows.
CrossTable crossTabulate(const BorderedGrid& first, const BorderedGrid& second,
                         const BorderedGrid* mask, float background,
                         CrossTableStorage storage = CrossTableStorage::Automatic);

// The pair-code image's row: a counted cell gets crossTabPairCode(i, j,
// digits) of its classes (which must have them), any other the background
// value.
void crossTabCodeRow(const float* first, const float* second, const float* mask, float background,
                     int digits, float* out, std::size_t n);

// Called after each row of a table is written: (rows done, rows).
using CrossTabRowDone = std::function<void(std::size_t done, std::size_t rows)>;

// The table section of the text file: the title lines naming the images as
// typed (the mask line when `maskText` holds more than blanks), the raw and
// the proportional table over the shown rows and columns, CR LF line ends.
void writeCrossTabTables(std::ostream& out, const CrossTable& table, const std::string& firstText,
                         const std::string& secondText, const std::string& maskText,
                         const CrossTabRowDone& rowDone = {});
std::string crossTabTablesText(const CrossTable& table, const std::string& firstText,
                               const std::string& secondText, const std::string& maskText);

}  // namespace kuv
