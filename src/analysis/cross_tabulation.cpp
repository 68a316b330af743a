/*
 * Counts how often each pair of classes occurs in the same cell of two images and writes the
 * counts and proportions as text tables. It takes two passes over the same rows: CrossTabRanges
 * finds the class ranges, and CrossTable, sized from them, does the counting. The table is either
 * a dense array indexed by the pair or a hash of the pairs met. finish() must follow the last
 * addRow(), as it builds the class lists, the totals and, for the hash, the sorted form that the
 * readers and writers use.
 */
#include "analysis/cross_tabulation.h"

#include <algorithm>
#include <limits>
#include <sstream>
#include <utility>

#include "analysis/cross_tab_code.h"
#include "raster/number_text.h"
#include "raster/row_blocks.h"

namespace kuv {

namespace {

// Without a mask every cell counts. A NaN in the mask compares unequal to the background, so that
// cell counts too.
inline bool isCounted(const float* mask, float background, std::size_t c) {
    return mask == nullptr || mask[c] != background;
}

// A class pair's home in the hash: both classes mixed.
inline std::uint64_t pairHash(std::int64_t i, std::int64_t j) {
    // The unsigned conversion lets negative classes wrap in a defined way, and the two different
    // factors keep (1, 2) and (2, 1) apart.
    std::uint64_t h = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL ^
                      static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4FULL;
    // The shifts fold high bits down, because a slot is chosen from the low bits alone.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return h;
}

// Must be a power of two: slot numbers are taken with `& (size - 1)`, and growSparse keeps this by
// doubling.
constexpr std::size_t kFirstSlots = 1024;

// Rounding half to even in the precision of the argument, by the sum with
// 2^52 (double) or 2^23 (float) as rounding.h's nearestEven does.
inline double nearestEvenOf(double x) {
    return nearestEven(x);
}
inline float nearestEvenOf(float x) {
    // From 2^23 up to 2^24 floats lie 1 apart, so the sum itself drops the fraction: 2.5 goes to
    // 8388610 and back to 2, 3.5 to 8388612 and back to 4.
    constexpr float kTwo23 = 8388608.0f;
    const float a = std::fabs(x);
    const float r = std::copysign((a + kTwo23) - kTwo23, x);
    // Larger values are whole already; NaN fails the comparison as well and is returned as it is.
    return a < kTwo23 ? r : x;
}

// The extremes of one row's counted values that have classes, in eight
// lanes so that the comparisons do not wait on one another (and run on
// vectors); the classes of the extremes are the extreme classes, as
// rounding never reverses an order.
struct RowExtremes {
    static constexpr std::size_t kLanes = 8;
    float lo1[kLanes], hi1[kLanes], lo2[kLanes], hi2[kLanes];
    std::int64_t counted[kLanes] = {}, unclassified[kLanes] = {};

    // Each lane starts with its bounds the wrong way round, so the first value taken replaces
    // both, and a lane that took nothing still shows lo above hi.
    RowExtremes() {
        for (std::size_t k = 0; k < kLanes; ++k) {
            lo1[k] = lo2[k] = std::numeric_limits<float>::infinity();
            hi1[k] = hi2[k] = -std::numeric_limits<float>::infinity();
        }
    }
    template <bool Masked>
    void take(std::size_t k, float a, float b, const float* mask, float background, std::size_t c) {
        // Bitwise operators on the conditions: no branch in the loop.
        bool in = true;
        if constexpr (Masked) in = mask[c] != background;
        // Both cells need a class; a pair with only one is left out of the ranges of both images.
        const bool classes = hasCrossTabClass(a) & hasCrossTabClass(b);
        const bool take = in & classes;
        counted[k] += in;
        unclassified[k] += in & !classes;
        lo1[k] = take & (a < lo1[k]) ? a : lo1[k];
        hi1[k] = take & (a > hi1[k]) ? a : hi1[k];
        lo2[k] = take & (b < lo2[k]) ? b : lo2[k];
        hi2[k] = take & (b > hi2[k]) ? b : hi2[k];
    }
    template <bool Masked>
    void row(const float* first, const float* second, const float* mask, float background,
             std::size_t n) {
        std::size_t c = 0;
        for (; c + kLanes <= n; c += kLanes)
            for (std::size_t k = 0; k < kLanes; ++k)
                take<Masked>(k, first[c + k], second[c + k], mask, background, c + k);
        // The last n % 8 cells all go to lane 0: of 20 cells, 16 fill two blocks and 4 end here.
        // The lanes are combined afterwards, so it does not matter which one takes a cell.
        for (; c < n; ++c) take<Masked>(0, first[c], second[c], mask, background, c);
    }
};

}  // namespace

// Scans the row into local lanes and then folds these into the running totals. Rounding to classes
// happens only on the lanes' extremes, not on each cell.
void CrossTabRanges::addRow(const float* first, const float* second, const float* mask,
                            float background, std::size_t n) {
    RowExtremes e;
    // The mask test is settled once a row, which keeps it out of the inner loop.
    if (mask)
        e.row<true>(first, second, mask, background, n);
    else
        e.row<false>(first, second, mask, background, n);
    for (std::size_t k = 0; k < RowExtremes::kLanes; ++k) {
        counted += e.counted[k];
        unclassified += e.unclassified[k];
        if (e.lo1[k] > e.hi1[k]) continue;  // no counted cell with classes in this lane
        const std::int64_t lo1 = crossTabClass(e.lo1[k]), hi1 = crossTabClass(e.hi1[k]);
        const std::int64_t lo2 = crossTabClass(e.lo2[k]), hi2 = crossTabClass(e.hi2[k]);
        // max1 below min1 means that no class has been seen yet, so the bounds held are replaced,
        // not compared. The second image needs no test of its own, as a pair sets both ranges
        // together.
        if (max1 < min1) {
            min1 = lo1;
            max1 = hi1;
            min2 = lo2;
            max2 = hi2;
            continue;
        }
        min1 = std::min(min1, lo1);
        max1 = std::max(max1, hi1);
        min2 = std::min(min2, lo2);
        max2 = std::max(max2, hi2);
    }
}

// Sums, minima and maxima do not depend on order, so ranges gathered over separate rows may be
// merged in any sequence.
void CrossTabRanges::merge(const CrossTabRanges& other) {
    counted += other.counted;
    unclassified += other.unclassified;
    if (other.max1 < other.min1) return;  // no counted cell with classes there
    if (max1 < min1) {
        min1 = other.min1;
        max1 = other.max1;
        min2 = other.min2;
        max2 = other.max2;
        return;
    }
    min1 = std::min(min1, other.min1);
    max1 = std::max(max1, other.max1);
    min2 = std::min(min2, other.min2);
    max2 = std::max(max2, other.max2);
}

CrossTable::CrossTable(const CrossTabRanges& ranges, CrossTableStorage storage) {
    if (ranges.any()) {
        min1_ = ranges.min1;
        max1_ = ranges.max1;
        min2_ = ranges.min2;
        max2_ = ranges.max2;
    }
    // The spans as doubles, so that the widest ranges cannot overflow.
    const double span1 = static_cast<double>(max1_) - static_cast<double>(min1_) + 1.0;
    // Classes 1 to 12 against 3 to 7 span 12 and 5, which makes 60 entries.
    const double span2 = static_cast<double>(max2_) - static_cast<double>(min2_) + 1.0;
    // Tested before anything is allocated; the entry count is converted to an integer only once a
    // dense table is chosen.
    const bool fits = span1 * span2 <= static_cast<double>(kDenseLimit);
    // A table without a counted cell is an empty dense one; a dense table
    // is never larger than kDenseLimit, whatever was asked.
    dense_ = !ranges.any() || (fits && storage != CrossTableStorage::Sparse);
    if (dense_) {
        // Entries lie row by row, so the width is the step from one first class to the next.
        width_ = ranges.any() ? max2_ - min2_ + 1 : 0;
        entries_ = ranges.any() ? static_cast<std::size_t>(span1 * span2) : 0;
        // Two more: the cells not counted, and those skipped.
        counts_.assign(entries_ + 2, 0);
    } else {
        // A slot with n = 0 is free; no separate flag is kept.
        slots_.assign(kFirstSlots, Slot{});
    }
}

namespace {

// The dense table's entry of each cell of a row, as an offset: counted
// cells with classes inside the table get theirs, other counted cells
// `skipped`, cells not counted `notCounted`. Selects rather than branches,
// so that the loop runs on vectors. `Real` is float when every class of the
// table lies within ±2^23, where the rounding and the differences are
// exact in single precision too (and twice as many cells fit a vector),
// double otherwise; both give the same offsets.
template <class Real, bool Masked>
void denseOffsets(const float* first, const float* second, const float* mask, float background,
                  std::size_t n, Real lo1, Real lo2, Real last1, Real last2, std::int32_t width,
                  std::int32_t notCounted, std::int32_t skipped, std::int32_t* out) {
    for (std::size_t c = 0; c < n; ++c) {
        const float a = first[c], b = second[c];
        const bool classes = hasCrossTabClass(a) & hasCrossTabClass(b);
        // -1 stands in for a missing class: it fails the range test below, and NaN is never
        // rounded or converted.
        const Real i = classes ? nearestEvenOf(static_cast<Real>(a)) - lo1 : Real(-1);
        const Real j = classes ? nearestEvenOf(static_cast<Real>(b)) - lo2 : Real(-1);
        const bool inside = (i >= Real(0)) & (i <= last1) & (j >= Real(0)) & (j <= last2);
        // Only offsets already known to be inside are converted to integers, since converting a
        // float too large for the type is undefined. With lowest classes 1 and 3 and width 5, the
        // pair (4, 6) has offsets 3 and 3 and lands on 3 * 5 + 3 = 18.
        const std::int32_t at = static_cast<std::int32_t>(inside ? i : Real(0)) * width +
                                static_cast<std::int32_t>(inside ? j : Real(0));
        std::int32_t cell = inside ? at : skipped;
        if constexpr (Masked) cell = mask[c] != background ? cell : notCounted;
        out[c] = cell;
    }
}

// Converts the bounds to the working type and settles the mask test for the whole row. last1 and
// last2 are the highest offsets, not the highest classes.
template <class Real>
void denseOffsets(const float* first, const float* second, const float* mask, float background,
                  std::size_t n, std::int64_t min1, std::int64_t min2, std::int64_t last1,
                  std::int64_t last2, std::int32_t width, std::int32_t notCounted,
                  std::int32_t* out) {
    const auto lo1 = static_cast<Real>(min1), lo2 = static_cast<Real>(min2);
    const auto hi1 = static_cast<Real>(last1), hi2 = static_cast<Real>(last2);
    if (mask)
        denseOffsets<Real, true>(first, second, mask, background, n, lo1, lo2, hi1, hi2, width,
                                 notCounted, notCounted + 1, out);
    else
        denseOffsets<Real, false>(first, second, mask, background, n, lo1, lo2, hi1, hi2, width,
                                  notCounted, notCounted + 1, out);
}

}  // namespace

void CrossTable::denseOffsets(const float* first, const float* second, const float* mask,
                              float background, std::size_t n, std::int32_t* offsets) const {
    // The index just past the pairs collects cells not counted, and the one after it, the last of
    // counts_, collects those skipped.
    const auto notCounted = static_cast<std::int32_t>(entries_);
    const auto width = static_cast<std::int32_t>(width_);
    // An empty table: every counted cell is skipped.
    const std::int64_t last1 = entries_ ? max1_ - min1_ : -1;
    // With -1 as the highest offset no cell can pass the range test.
    const std::int64_t last2 = entries_ ? max2_ - min2_ : -1;
    constexpr std::int64_t kSingleExact = std::int64_t{1} << 23;
    const bool single = -kSingleExact < min1_ && max1_ < kSingleExact && -kSingleExact < min2_ &&
                        max2_ < kSingleExact;
    if (single)
        kuv::denseOffsets<float>(first, second, mask, background, n, min1_, min2_, last1, last2,
                                 width, notCounted, offsets);
    else
        kuv::denseOffsets<double>(first, second, mask, background, n, min1_, min2_, last1, last2,
                                  width, notCounted, offsets);
}

// Does no bounds check: the offsets must come from denseOffsets on this same table, which keeps
// each one within the pairs and the two extra entries.
void CrossTable::addOffsets(const std::int32_t* offsets, std::size_t n) {
    std::uint32_t* counts = counts_.data();
    for (std::size_t c = 0; c < n; ++c) ++counts[offsets[c]];
}

// Adds one row in either storage form. For the hash it has to run before finish(), which replaces
// the slots by a sorted list that can no longer be probed.
void CrossTable::addRow(const float* first, const float* second, const float* mask,
                        float background, std::size_t n) {
    if (dense_) {
        // The buffer only grows and is kept for later rows, so rows of equal length allocate once.
        if (offsets_.size() < n) offsets_.resize(n);
        denseOffsets(first, second, mask, background, n, offsets_.data());
        addOffsets(offsets_.data(), n);
        return;
    }
    // Runs of cells with the same pair, as neighbouring cells of class
    // images often are, go into the hash at once.
    std::int64_t runI = 0, runJ = 0, run = 0;
    for (std::size_t c = 0; c < n; ++c) {
        // An uncounted or skipped cell does not end a run; the pair before it may continue after
        // it.
        if (!isCounted(mask, background, c)) continue;
        const float a = first[c], b = second[c];
        if (!hasCrossTabClass(a) || !hasCrossTabClass(b)) {
            ++skipped_;
            continue;
        }
        const std::int64_t i = crossTabClass(a), j = crossTabClass(b);
        // A class outside the ranges given to the constructor is tallied as skipped, not moved to
        // the nearest class. crossTabulate meets none, since its ranges come from the same cells.
        if (i < min1_ || i > max1_ || j < min2_ || j > max2_) {
            ++skipped_;
            continue;
        }
        // Cells (2, 5), (2, 5), (2, 5), (3, 5) cause two insertions, one of 3 and one of 1.
        if (run > 0 && i == runI && j == runJ) {
            ++run;
            continue;
        }
        if (run > 0) addSparse(runI, runJ, run);
        runI = i;
        runJ = j;
        run = 1;
    }
    // The last run has no following pair to push it out.
    if (run > 0) addSparse(runI, runJ, run);
}

// Looks from the pair's home slot onwards until it finds the pair or a free slot. `n` must be
// above 0, because a slot holding 0 counts as free.
void CrossTable::addSparse(std::int64_t i, std::int64_t j, std::int64_t n) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(pairHash(i, j)) & mask;
    for (;;) {
        Slot& s = slots_[at];
        if (s.n == 0) {
            s.i = i;
            s.j = j;
            s.n = n;
            // Growing past half full keeps free slots available, without which the search would
            // not end: 1024 slots double at the 513th distinct pair. `s` refers into the old
            // storage and must not be used after this call.
            if (++used_ * 2 > slots_.size()) growSparse();
            return;
        }
        if (s.i == i && s.j == j) {
            s.n += n;
            return;
        }
        at = (at + 1) & mask;
    }
}

// Doubles the slots and places each pair anew, because the wider mask brings in one more hash bit.
// The pairs are distinct, so looking for a free slot is enough.
void CrossTable::growSparse() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.n == 0) continue;
        std::size_t at = static_cast<std::size_t>(pairHash(s.i, s.j)) & mask;
        while (slots_[at].n != 0) at = (at + 1) & mask;
        slots_[at] = s;
    }
}

// Builds the ascending class lists and their totals from the counts. The results are cleared
// first, so a repeated call does not add to them twice.
void CrossTable::finish() {
    rows_.clear();
    rowTotals_.clear();
    columns_.clear();
    columnTotals_.clear();
    total_ = 0;
    if (dense_) {
        skipped_ = counts_.back();
        if (entries_ == 0) return;
        const auto height = static_cast<std::size_t>(max1_ - min1_ + 1);
        const auto width = static_cast<std::size_t>(width_);
        // Column sums are gathered during the row walk, so the array is read once in memory order.
        std::vector<std::int64_t> columnSums(width, 0);
        for (std::size_t r = 0; r < height; ++r) {
            const std::uint32_t* row = counts_.data() + r * width;
            std::int64_t sum = 0;
            for (std::size_t c = 0; c < width; ++c) {
                sum += row[c];
                columnSums[c] += row[c];
            }
            // Classes within the range that no counted cell has are dropped, so each total listed
            // is above 0.
            if (sum == 0) continue;
            rows_.push_back(min1_ + static_cast<std::int64_t>(r));
            rowTotals_.push_back(sum);
            total_ += sum;
        }
        for (std::size_t c = 0; c < width; ++c) {
            if (columnSums[c] == 0) continue;
            columns_.push_back(min2_ + static_cast<std::int64_t>(c));
            columnTotals_.push_back(columnSums[c]);
        }
        return;
    }
    // The entries of the hash, sorted by (i, j), take the slots' place.
    std::vector<Slot> entries;
    entries.reserve(used_);
    for (const Slot& s : slots_)
        if (s.n != 0) entries.push_back(s);
    std::sort(entries.begin(), entries.end(),
              [](const Slot& a, const Slot& b) { return a.i != b.i ? a.i < b.i : a.j < b.j; });
    // From here on the slots are ordered by pair, with no free ones between them; count() and
    // rowCounts() search them in that order.
    slots_ = std::move(entries);
    rowStart_.clear();
    // The slots are sorted by first class, so column totals need a second list ordered by second
    // class.
    std::vector<std::pair<std::int64_t, std::int64_t>> byColumn;
    byColumn.reserve(slots_.size());
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        const Slot& s = slots_[k];
        // Equal first classes are neighbours after the sort, so a change of class opens a new row,
        // and `k` is where its slots begin.
        if (rows_.empty() || rows_.back() != s.i) {
            rows_.push_back(s.i);
            rowTotals_.push_back(0);
            rowStart_.push_back(k);
        }
        rowTotals_.back() += s.n;
        total_ += s.n;
        byColumn.emplace_back(s.j, s.n);
    }
    // The closing entry gives the last row an end too. It also leaves rowStart_ non-empty, by
    // which count() recognises a finished table.
    rowStart_.push_back(slots_.size());
    std::sort(byColumn.begin(), byColumn.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [j, n] : byColumn) {
        if (columns_.empty() || columns_.back() != j) {
            columns_.push_back(j);
            columnTotals_.push_back(0);
        }
        columnTotals_.back() += n;
    }
}

// Fills `out` with one count for each listed column, zeros included. A row number past the end
// gives zeros throughout.
void CrossTable::rowCounts(std::size_t row, std::vector<std::int64_t>& out) const {
    out.assign(columns_.size(), 0);
    if (row >= rows_.size()) return;
    if (dense_) {
        const std::uint32_t* counts =
            counts_.data() +
            static_cast<std::size_t>(rows_[row] - min1_) * static_cast<std::size_t>(width_);
        for (std::size_t k = 0; k < columns_.size(); ++k)
            out[k] = counts[static_cast<std::size_t>(columns_[k] - min2_)];
        return;
    }
    std::size_t k = 0;
    // The row's slots and the columns both ascend, so one walk suffices; each slot's class is
    // among the columns, which keeps `k` in range.
    for (std::size_t e = rowStart_[row]; e < rowStart_[row + 1]; ++e) {
        while (columns_[k] < slots_[e].j) ++k;
        out[k] = slots_[e].n;
    }
}

std::int64_t CrossTable::count(std::int64_t i, std::int64_t j) const {
    // Keeps the dense index below within the table; a pair outside the ranges was never counted.
    if (i < min1_ || i > max1_ || j < min2_ || j > max2_) return 0;
    if (dense_) {
        if (entries_ == 0) return 0;
        return counts_[static_cast<std::size_t>(i - min1_) * static_cast<std::size_t>(width_) +
                       static_cast<std::size_t>(j - min2_)];
    }
    if (rowStart_.empty()) {  // before finish(): the hash itself
        // Before sorting, this reads through all slots, at a cost that grows with the table.
        for (const Slot& s : slots_)
            if (s.n != 0 && s.i == i && s.j == j) return s.n;
        return 0;
    }
    const auto at =
        std::lower_bound(slots_.begin(), slots_.end(), std::make_pair(i, j),
                         [](const Slot& s, const std::pair<std::int64_t, std::int64_t>& key) {
                             return s.i != key.first ? s.i < key.first : s.j < key.second;
                         });
    // lower_bound gives the first slot not before the pair, which may be another pair or the end.
    return at != slots_.end() && at->i == i && at->j == j ? at->n : 0;
}

// Both passes must see the same mask and background, or counted cells could fall outside the
// ranges. The size comes from `first`; `second` and the mask are read with the same rows and
// columns.
CrossTable crossTabulate(const BorderedGrid& first, const BorderedGrid& second,
                         const BorderedGrid* mask, float background, CrossTableStorage storage) {
    const int cols = first.cols(), rows = first.rows();
    const auto n = static_cast<std::size_t>(cols);
    // Interior cells of a row are contiguous from column 1, so a pointer there serves for `cols`
    // cells and the border stays out.
    auto rowOf = [](const BorderedGrid& g, int r) { return g.data() + g.index(1, r); };
    CrossTabRanges ranges;
    for (int r = 1; r <= rows; ++r)
        ranges.addRow(rowOf(first, r), rowOf(second, r), mask ? rowOf(*mask, r) : nullptr,
                      background, n);
    CrossTable table(ranges, storage);
    for (int r = 1; r <= rows; ++r)
        table.addRow(rowOf(first, r), rowOf(second, r), mask ? rowOf(*mask, r) : nullptr,
                     background, n);
    table.finish();
    return table;
}

void crossTabCodeRow(const float* first, const float* second, const float* mask, float background,
                     int digits, float* out, std::size_t n) {
    // Codes the whole row first and overwrites the masked cells afterwards, which keeps the coding
    // loop free of the mask.
    crossTabPairCodes(first, second, digits, out, n);
    if (mask == nullptr) return;
    for (std::size_t c = 0; c < n; ++c)
        if (mask[c] == background) out[c] = background;
}

namespace {

std::string fixed4(double value) {
    return formatFixed(roundToDecimals(value, 4), 4);
}

// The proportion of a count: the quotient in double, kept in single.
float proportion(std::int64_t n, std::int64_t total) {
    return static_cast<float>(static_cast<double>(n) / static_cast<double>(total));
}

void writeLine(std::ostream& out, const std::string& line) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.write("\r\n", 2);
}

// Writes the header, a line for each first class with its total, and the column totals. Counts and
// proportions share this code and differ only in how a field is formatted.
void writeTable(std::ostream& out, const CrossTable& table, bool proportions,
                const CrossTabRowDone& rowDone) {
    const std::int64_t total = table.total();
    auto field = [&](std::string& line, std::int64_t n) {
        // The literals must match what the general branch would print for 0, as they merely save
        // the formatting.
        if (n == 0)  // most entries of a large table
            line += proportions ? "0.0000\t" : "0\t";
        else
            line.append(proportions ? fixed4(proportion(n, total)) : std::to_string(n))
                .append("\t");
    };
    std::string line = "\t";
    for (std::int64_t j : table.columns()) line.append(std::to_string(j)).append("\t");
    line += "total";
    writeLine(out, line);
    // The rows' lines are made in strips over the cores and written, and
    // reported, in row order on the calling thread as they come.
    const std::size_t rows = table.rows().size();
    // Each strip fills only its own rows' strings, so the threads share no text.
    std::vector<std::string> lines(rows);
    speed::forEachStripInOrder(
        static_cast<long long>(rows),
        [&](long long first, long long end) {
            std::vector<std::int64_t> counts;
            for (auto r = static_cast<std::size_t>(first); r < static_cast<std::size_t>(end); ++r) {
                table.rowCounts(r, counts);
                std::string& text = lines[r];
                // Room for the fields at the width of the header's, so that
                // the line seldom grows by copies.
                text.reserve(line.size() + 16);
                text = std::to_string(table.rows()[r]);
                text += '\t';
                for (std::int64_t n : counts) field(text, n);
                field(text, table.rowTotals()[r]);
            }
        },
        [&](long long first, long long end) {
            for (auto r = static_cast<std::size_t>(first); r < static_cast<std::size_t>(end); ++r) {
                writeLine(out, lines[r]);
                // Swapping with an empty string releases the memory at once, where clear() could
                // keep the capacity, so lines already written do not pile up.
                std::string().swap(lines[r]);
                if (rowDone) rowDone(r + 1, rows);
            }
            return true;
        });
    // Without counted cells there are no columns to sum, and dividing by the total would be
    // undefined.
    if (total == 0) return;
    line = "total\t";
    for (std::int64_t n : table.columnTotals()) field(line, n);
    // In the proportional table this prints 1.0000, though the rounded fields before it may add up
    // to slightly less or more: three equal columns show 0.3333 each.
    field(line, total);
    writeLine(out, line);
}

}  // namespace

// rowDone runs through all rows twice, once for each table, so its row number starts again at 1.
void writeCrossTabTables(std::ostream& out, const CrossTable& table, const std::string& firstText,
                         const std::string& secondText, const std::string& maskText,
                         const CrossTabRowDone& rowDone) {
    writeLine(out, "\tImage Cross-Tabulation");
    writeLine(out, "");
    writeLine(out, "First Image:\t" + firstText + " (rows)");
    writeLine(out, "Second Image:\t" + secondText + " (columns)");
    // A mask text that is empty or only blanks means the line is left out.
    if (maskText.find_first_not_of(' ') != std::string::npos)
        writeLine(out, "Mask Image:\t" + maskText);
    writeLine(out, "");
    writeLine(out, "Raw Values Cross-tabulation:");
    writeTable(out, table, false, rowDone);
    writeLine(out, "");
    writeLine(out, "Proportional Cross-tabulation:");
    writeTable(out, table, true, rowDone);
    writeLine(out, "");
}

std::string crossTabTablesText(const CrossTable& table, const std::string& firstText,
                               const std::string& secondText, const std::string& maskText) {
    std::ostringstream out;
    writeCrossTabTables(out, table, firstText, secondText, maskText);
    return out.str();
}

}  // namespace kuv
