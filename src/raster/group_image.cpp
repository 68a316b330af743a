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

}  // namespace

// Labelling in three passes: provisional labels in scan order (pass 1), the
// pairs of different labels whose cells meet with equal values (pass 2),
// and the classes the pairs connect (pass 3); then the classes are numbered
// 0, 1, ... in the order the scan first meets them. Pass 3 resolves the
// pairs with disjoint sets instead of rescanning the pair table per class;
// the numbers that come out are the same, because a class is first met
// where its smallest provisional label is, and labels are handed out in
// scan order.
std::int64_t labelRegions(const BorderedGrid& values, BorderedGrid& labels, bool diagonal,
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

void groupImage(const BorderedGrid& values, BorderedGrid& groups, bool diagonal, int cols, int rows,
                const StepHooks& hooks) {
    const std::string caption = std::string("Running: ") + "Group ";
    if (hooks.caption) hooks.caption(caption + " (pre-processing)");
    labelRegions(values, groups, diagonal, true, cols, rows, caption, hooks);
}

}  // namespace kuv
