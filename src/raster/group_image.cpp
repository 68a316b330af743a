#include "raster/group_image.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "raster/disjoint_sets.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"
#include "raster/speed_paths.h"

namespace kuv {

namespace {

// While the passes run, each cell of the group grid holds its provisional
// label as a 32-bit integer in the cell's four bytes: a label count that
// outgrows the 24 bits a float holds exactly stays exact, and no second
// grid is needed. The final numbers are written back as floats.
inline std::int32_t loadLabel(const float* cell) {
    std::int32_t v;
    std::memcpy(&v, cell, sizeof v);
    return v;
}
inline void storeLabel(float* cell, std::int32_t v) {
    std::memcpy(cell, &v, sizeof v);
}

constexpr std::int32_t kNoGroup = -99;

// The pairs of different labels that meet, each unordered pair once. The
// pairs are collected as 64-bit keys (smaller label in the high part) and
// deduplicated at the end by a radix sort, which walks memory in order
// where a hash set would miss the cache at every look-up. The order of the
// records does not matter: the classes they form are the same in any order.
class PairTable {
  public:
    // Labels lie in 0..maxLabel.
    explicit PairTable(std::int32_t maxLabel)
        : bits_(std::bit_width(static_cast<std::uint32_t>(maxLabel))) {}
    void add(std::int32_t a, std::int32_t b) {
        const auto lo = static_cast<std::uint64_t>(a < b ? a : b);
        const auto hi = static_cast<std::uint64_t>(a < b ? b : a);
        const std::uint64_t key = (lo << bits_) | hi;
        if (!keys_.empty() && keys_.back() == key) return;  // neighbours often find the same pair
        keys_.push_back(key);
    }
    // Sorts the keys and drops the repeated ones.
    void finish() {
        radixSort(2 * bits_);
        keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
        keys_.shrink_to_fit();
    }
    std::size_t size() const { return keys_.size(); }
    std::int32_t first(std::size_t k) const { return static_cast<std::int32_t>(keys_[k] >> bits_); }
    std::int32_t second(std::size_t k) const {
        return static_cast<std::int32_t>(keys_[k] & ((std::uint64_t{1} << bits_) - 1));
    }

  private:
    // Least significant digit first, 11 bits per pass.
    void radixSort(int bits) {
        constexpr int kDigit = 11;
        constexpr std::size_t kBuckets = std::size_t{1} << kDigit;
        std::vector<std::uint64_t> buffer(keys_.size());
        std::vector<std::size_t> start(kBuckets);
        for (int shift = 0; shift < bits; shift += kDigit) {
            std::fill(start.begin(), start.end(), 0);
            for (std::uint64_t key : keys_) ++start[(key >> shift) & (kBuckets - 1)];
            std::size_t sum = 0;
            for (std::size_t& n : start) sum += std::exchange(n, sum);
            for (std::uint64_t key : keys_) buffer[start[(key >> shift) & (kBuckets - 1)]++] = key;
            keys_.swap(buffer);
        }
    }

    int bits_;
    std::vector<std::uint64_t> keys_;
};

void progressOfRow(const StepHooks& hooks, int row, int rows) {
    if (hooks.progress)
        hooks.progress(static_cast<float>(static_cast<double>(row) / static_cast<double>(rows)));
}

// The passes over the interior, for an order of Count neighbour offsets.
// Each cell tests all its candidates without branching and takes the first
// match (the lowest set bit): on noisy images the outcome of each single
// test is unpredictable, and mispredicted branches would dominate the time.
template <int Count>
struct Passes {
    const float* v;  // values
    float* g;        // labels, as integers in the group grid's cells
    std::size_t width;
    int cols, rows;
    const std::ptrdiff_t* order;
    const StepHooks& hooks;

    std::size_t rowStart(int r) const { return static_cast<std::size_t>(r) * width + 1; }

    // Pass 1: the label of the first labelled neighbour of equal value, or
    // a new one. Returns the number of labels.
    std::int32_t label() {
        std::int32_t labels = 1;  // cell (1, 1) takes label 0
        for (int r = 1; r <= rows; ++r) {
            std::size_t i = rowStart(r);
            for (int c = 1; c <= cols; ++c, ++i) {
                if (r == 1 && c == 1) {
                    storeLabel(g + i, 0);
                    continue;
                }
                const float value = v[i];
                unsigned match = 0;
                _Pragma("GCC unroll 8") for (int k = 0; k < Count; ++k) {
                    const std::size_t j = i + order[k];
                    match |= static_cast<unsigned>((loadLabel(g + j) != kNoGroup) & (v[j] == value))
                             << k;
                }
                storeLabel(g + i,
                           match ? loadLabel(g + i + order[std::countr_zero(match)]) : labels++);
            }
            progressOfRow(hooks, r, rows);
        }
        return labels;
    }

    // Pass 2: the first neighbour of equal value and another label gives
    // the cell's one pair; with Ring a ring neighbour counts too and stands
    // for the node ringNode, without it only inner neighbours count.
    template <bool Ring>
    void pair(std::int32_t ringNode, PairTable& pairs) {
        for (int r = 1; r <= rows; ++r) {
            std::size_t i = rowStart(r);
            for (int c = 1; c <= cols; ++c, ++i) {
                const float value = v[i];
                const std::int32_t own = loadLabel(g + i);
                unsigned match = 0;
                _Pragma("GCC unroll 8") for (int k = 0; k < Count; ++k) {
                    const std::size_t j = i + order[k];
                    const std::int32_t other = loadLabel(g + j);
                    bool found = (other != own) & (v[j] == value);
                    if constexpr (!Ring) found = found & (other != kNoGroup);
                    match |= static_cast<unsigned>(found) << k;
                }
                if (!match) continue;
                const std::int32_t other = loadLabel(g + i + order[std::countr_zero(match)]);
                pairs.add(own, other == kNoGroup ? ringNode : other);
            }
            progressOfRow(hooks, r, rows);
        }
    }
};

template <int Count1, int Count2>
std::int32_t runPasses(const float* v, float* g, int cols, int rows, const std::ptrdiff_t* order1,
                       const std::ptrdiff_t* order2, bool ringJoins, const std::string& caption,
                       const StepHooks& hooks) {
    const auto status = [&](const std::string& text) {
        if (hooks.caption) hooks.caption(text);
    };
    const std::size_t width = static_cast<std::size_t>(cols) + 2;

    status(caption + " (Pass 1 of 3)");
    const std::int32_t labels = Passes<Count1>{v, g, width, cols, rows, order1, hooks}.label();

    status(caption + " (Pass 2 of 3)");
    const std::int32_t ringNode = labels;
    PairTable pairs(ringNode);
    Passes<Count2> second{v, g, width, cols, rows, order2, hooks};
    if (ringJoins)
        second.template pair<true>(ringNode, pairs);
    else
        second.template pair<false>(ringNode, pairs);
    pairs.finish();

    // Pass 3: the classes the pairs connect. Progress per record as
    // k / (P + 1), shown about a thousand times at most.
    status(caption + " (Pass 3 of 3)");
    const std::size_t pairCount = pairs.size();
    DisjointSets sets(static_cast<std::size_t>(labels) + 1);
    const std::size_t step = pairCount / 1000 + 1;
    for (std::size_t k = 0; k < pairCount; ++k) {
        sets.unite(pairs.first(k), pairs.second(k));
        const std::size_t record = k + 1;
        if (record % step == 0 || record == pairCount) {
            if (hooks.progress)
                hooks.progress(static_cast<float>(static_cast<double>(record) /
                                                  static_cast<double>(pairCount + 1)));
        }
    }

    // Final numbers, 0 upwards, in the order of each class's smallest label.
    std::vector<std::int32_t> number(static_cast<std::size_t>(labels) + 1, -1);
    std::vector<std::int32_t> final(static_cast<std::size_t>(labels));
    std::int32_t next = 0;
    for (std::int32_t x = 0; x < labels; ++x) {
        std::int32_t& n = number[sets.find(x)];
        if (n < 0) n = next++;
        final[x] = n;
    }
    for (int r = 1; r <= rows; ++r) {
        float* cell = g + static_cast<std::size_t>(r) * width + 1;
        for (int c = 1; c <= cols; ++c, ++cell) *cell = static_cast<float>(final[loadLabel(cell)]);
    }
    return next;
}

// The connected regions of equal value by runs: each row is cut into runs
// of equal neighbouring values, the runs of a row are joined to the runs of
// the row above that touch them with the same value (a union-find over the
// runs with path halving, the smaller run index always the root), and the
// regions are numbered in the order of their first run, which is the order
// a north-to-south, west-to-east scan first meets them. The rows are cut and
// joined in strips over the cores; the rows where two strips meet are
// joined afterwards on the calling thread. The regions do not depend on the
// strips, and their numbers only on the regions, so every thread count
// gives the same labels.
//
// Each row's runs are followed by one closing entry whose first column is
// cols + 1, so that a run ends one column before the next entry starts.
class RunLabelling {
  public:
    RunLabelling(const float* v, float* g, int cols, int rows, bool diagonal)
        : v_(v),
          g_(g),
          width_(static_cast<std::size_t>(cols) + 2),
          cols_(cols),
          rows_(rows),
          reach_(diagonal ? 1 : 0),
          rowFirst_(static_cast<std::size_t>(rows) + 2, 0),
          stripStart_(static_cast<std::size_t>(rows) + 2, 0) {}

    std::int32_t run(const std::string& caption, const StepHooks& hooks) {
        const auto status = [&](const std::string& text) {
            if (hooks.caption) hooks.caption(text);
        };
        const auto progress = [&](float f) {
            if (hooks.progress) hooks.progress(f);
        };
        constexpr int kMinRows = 16;

        // Pass 1: the runs of every row, joined to the row above within a
        // strip.
        status(caption + " (Pass 1 of 3)");
        speed::forEachRowStrip(
            rows_,
            [&](int first, int end) {
                for (int r = first + 1; r <= end; ++r) rowFirst_[r + 1] = countRuns(r) + 1;
            },
            kMinRows);
        for (int r = 1; r <= rows_; ++r) rowFirst_[r + 1] += rowFirst_[r];
        const std::int64_t entries = rowFirst_[static_cast<std::size_t>(rows_) + 1];
        start_.resize(static_cast<std::size_t>(entries));
        parent_.resize(static_cast<std::size_t>(entries));
        progress(0.5f);
        speed::forEachRowStrip(
            rows_,
            [&](int first, int end) {
                stripStart_[first + 1] = 1;
                for (int r = first + 1; r <= end; ++r) {
                    cutRow(r);
                    if (r > first + 1) joinRows(r);
                }
            },
            kMinRows);
        progress(1.0f);

        // Pass 2: the rows where strips meet, then the numbers in the order
        // of each region's first run: a run's parent is an earlier run of
        // its region, already numbered when the run is reached.
        status(caption + " (Pass 2 of 3)");
        for (int r = 2; r <= rows_; ++r)
            if (stripStart_[r]) joinRows(r);
        std::int32_t next = 0;
        for (int r = 1; r <= rows_; ++r) {
            const std::int64_t end = rowFirst_[r + 1] - 1;
            for (std::int64_t x = rowFirst_[r]; x < end; ++x) {
                const std::int32_t p = parent_[x];
                parent_[x] = p == static_cast<std::int32_t>(x) ? next++ : parent_[p];
            }
        }
        progress(1.0f);

        // Pass 3: every cell gets its run's number.
        status(caption + " (Pass 3 of 3)");
        speed::forEachRowStrip(
            rows_,
            [&](int first, int end) {
                for (int r = first + 1; r <= end; ++r) fillRow(r);
            },
            kMinRows);
        return next;
    }

  private:
    const float* row(int r) const { return v_ + static_cast<std::size_t>(r) * width_; }

    std::int64_t countRuns(int r) const {
        const float* v = row(r);
        std::int64_t n = 1;
        for (int c = 2; c <= cols_; ++c) n += !(v[c] == v[c - 1]);
        return n;
    }

    // The runs' first columns without a branch a cell: the column is
    // written one entry ahead and kept only where a new run starts.
    void cutRow(int r) {
        const float* v = row(r);
        const std::int64_t first = rowFirst_[r];
        std::int32_t* start = start_.data() + first;
        start[0] = 1;
        std::int64_t x = 0;
        for (int c = 2; c <= cols_; ++c) {
            start[x + 1] = c;
            x += !(v[c] == v[c - 1]);
        }
        start[x + 1] = cols_ + 1;
        for (std::int64_t k = first, end = rowFirst_[r + 1]; k < end; ++k)
            parent_[k] = static_cast<std::int32_t>(k);
    }

    std::int32_t find(std::int32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    void unite(std::int32_t a, std::int32_t b) {
        a = find(a);
        b = find(b);
        if (a < b)
            parent_[b] = a;
        else if (b < a)
            parent_[a] = b;
    }

    // Joins the runs of row r to the touching runs of equal value in row
    // r - 1: a side contact needs a shared column, a corner contact (with
    // diagonals) a column one apart.
    void joinRows(int r) {
        const float* above = row(r - 1);
        const float* here = row(r);
        const std::int32_t* start = start_.data();
        const std::int64_t aLast = rowFirst_[r] - 1, hLast = rowFirst_[r + 1] - 1;
        std::int64_t a = rowFirst_[r - 1];
        for (std::int64_t h = rowFirst_[r]; h < hLast; ++h) {
            const int hs = start[h], reach = start[h + 1] - 1 + reach_;
            const float value = here[hs];
            while (start[a + 1] - 1 + reach_ < hs) ++a;
            for (std::int64_t k = a; k < aLast && start[k] <= reach; ++k)
                if (above[start[k]] == value)
                    unite(static_cast<std::int32_t>(k), static_cast<std::int32_t>(h));
        }
    }

    // Cell by cell, the run advancing where the value changes (no branch a
    // run, which short runs would mispredict).
    void fillRow(int r) {
        float* g = g_ + static_cast<std::size_t>(r) * width_;
        const float* v = row(r);
        const std::int32_t* number = parent_.data() + rowFirst_[r];
        std::int64_t x = 0;
        g[1] = static_cast<float>(number[0]);
        for (int c = 2; c <= cols_; ++c) {
            x += !(v[c] == v[c - 1]);
            g[c] = static_cast<float>(number[x]);
        }
    }

    const float* v_;
    float* g_;
    std::size_t width_;
    int cols_, rows_;
    int reach_;  // how far past a run's ends a contact reaches: 1 with diagonals
    std::vector<std::int64_t> rowFirst_;  // the first entry of each row, then the count
    std::vector<char> stripStart_;        // rows a strip began with
    std::vector<std::int32_t> start_;     // the first column of each run
    std::vector<std::int32_t> parent_;    // union-find, then the final numbers
};

}  // namespace

// Labelling in three passes: provisional labels in scan order (pass 1), the
// pairs of different labels whose cells meet with equal values (pass 2),
// and the classes the pairs connect (pass 3); then the classes are numbered
// 0, 1, ... in the order the scan first meets them. Pass 3 resolves the
// pairs with disjoint sets instead of rescanning the pair table per class;
// the numbers that come out are the same, because a class is first met
// where its smallest provisional label is, and labels are handed out in
// scan order.
std::int64_t labelRegionsByPairs(const BorderedGrid& values, BorderedGrid& labels, bool diagonal,
                                 bool ringJoins, int cols, int rows, const std::string& caption,
                                 const StepHooks& hooks) {
    auto ringed = [cols, rows](const BorderedGrid& grid) {
        return grid.colLo() == 0 && grid.colHi() == cols + 1 && grid.rowLo() == 0 &&
               grid.rowHi() == rows + 1;
    };
    labels.fill(-99.0f);
    if (cols <= 0 || rows <= 0) {
        // No interior cell: the passes have nothing to visit.
        for (const char* pass : {" (Pass 1 of 3)", " (Pass 2 of 3)", " (Pass 3 of 3)"})
            if (hooks.caption) hooks.caption(caption + pass);
        return 0;
    }
    if (!(ringed(values) && ringed(labels))) {
        assert(!"labelRegions: grids must be dimensioned 0..cols+1, 0..rows+1");
        return 0;
    }
    float* g = labels.data();
    for (std::size_t i = 0, n = labels.size(); i < n; ++i) storeLabel(g + i, kNoGroup);

    const d8::Offsets o(cols + 2);
    const std::ptrdiff_t NE = o[0], E = o[1], SE = o[2], S = o[3], SW = o[4], W = o[5], NW = o[6],
                         N = o[7];
    std::int32_t regions = 0;
    if (diagonal) {
        const std::ptrdiff_t pass1[] = {NE, W, NW, N};
        const std::ptrdiff_t pass2[] = {NE, E, SE, S, SW, W, NW, N};
        regions =
            runPasses<4, 8>(values.data(), g, cols, rows, pass1, pass2, ringJoins, caption, hooks);
    } else {
        const std::ptrdiff_t pass1[] = {W, N};
        const std::ptrdiff_t pass2[] = {E, S, W, N};
        regions =
            runPasses<2, 4>(values.data(), g, cols, rows, pass1, pass2, ringJoins, caption, hooks);
    }
    labels.setRing(-99.0f);
    return regions;
}

std::int64_t labelRegions(const BorderedGrid& values, BorderedGrid& labels, bool diagonal,
                          bool ringJoins, int cols, int rows, const std::string& caption,
                          const StepHooks& hooks) {
    if (ringJoins || speed::plainPaths() || cols <= 0 || rows <= 0)
        return labelRegionsByPairs(values, labels, diagonal, ringJoins, cols, rows, caption, hooks);
    auto ringed = [cols, rows](const BorderedGrid& grid) {
        return grid.colLo() == 0 && grid.colHi() == cols + 1 && grid.rowLo() == 0 &&
               grid.rowHi() == rows + 1;
    };
    if (!(ringed(values) && ringed(labels))) {
        assert(!"labelRegions: grids must be dimensioned 0..cols+1, 0..rows+1");
        labels.fill(-99.0f);
        return 0;
    }
    const std::int32_t regions =
        RunLabelling(values.data(), labels.data(), cols, rows, diagonal).run(caption, hooks);
    labels.setRing(-99.0f);
    return regions;
}

void groupImage(const BorderedGrid& values, BorderedGrid& groups, bool diagonal, int cols, int rows,
                const StepHooks& hooks) {
    const std::string caption = std::string("Running: ") + "Group ";
    if (hooks.caption) hooks.caption(caption + " (pre-processing)");
    labelRegionsByPairs(values, groups, diagonal, true, cols, rows, caption, hooks);
}

}  // namespace kuv
