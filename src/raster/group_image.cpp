#include "raster/group_image.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "raster/file_tests.h"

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

// The pairs of labels that meet, each unordered pair once, in the order they
// are first found. Membership is kept in an open-addressing hash set of the
// pairs' 64-bit keys (smaller label in the high half); key 0 cannot occur
// because a pair's two labels differ.
class PairTable {
  public:
    explicit PairTable(std::size_t expected) {
        std::size_t cap = 1024;
        while (cap < 2 * expected) cap <<= 1;
        slots_.assign(cap, 0);
    }
    void add(std::int32_t a, std::int32_t b) {
        const std::uint32_t lo = static_cast<std::uint32_t>(a < b ? a : b);
        const std::uint32_t hi = static_cast<std::uint32_t>(a < b ? b : a);
        const std::uint64_t key = (static_cast<std::uint64_t>(lo) << 32) | hi;
        if (key == last_) return;  // neighbouring cells often find the same pair
        last_ = key;
        if (insert(key)) {
            pairs_.push_back(key);
            if (2 * pairs_.size() > slots_.size()) grow();
        }
    }
    std::size_t size() const { return pairs_.size(); }
    std::int32_t first(std::size_t k) const { return static_cast<std::int32_t>(pairs_[k] >> 32); }
    std::int32_t second(std::size_t k) const {
        return static_cast<std::int32_t>(pairs_[k] & 0xffffffffu);
    }

  private:
    static std::size_t hash(std::uint64_t key) {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        key *= 0xc4ceb9fe1a85ec53ULL;
        key ^= key >> 33;
        return static_cast<std::size_t>(key);
    }
    bool insert(std::uint64_t key) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == key) return false;
            if (slots_[i] == 0) {
                slots_[i] = key;
                return true;
            }
        }
    }
    void grow() {
        slots_.assign(slots_.size() * 2, 0);
        for (std::uint64_t key : pairs_) insert(key);
    }

    std::vector<std::uint64_t> slots_;
    std::vector<std::uint64_t> pairs_;
    std::uint64_t last_ = 0;
};

// Disjoint sets over the provisional labels, union by rank with path halving.
class DisjointSets {
  public:
    explicit DisjointSets(std::size_t n) : parent_(n), rank_(n, 0) {
        for (std::size_t i = 0; i < n; ++i) parent_[i] = static_cast<std::int32_t>(i);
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
        if (a == b) return;
        if (rank_[a] < rank_[b]) std::swap(a, b);
        parent_[b] = a;
        if (rank_[a] == rank_[b]) ++rank_[a];
    }

  private:
    std::vector<std::int32_t> parent_;
    std::vector<std::uint8_t> rank_;
};

void progressOfRow(int row, int rows) {
    float fraction = static_cast<float>(static_cast<double>(row) / static_cast<double>(rows));
    updateProgress(fraction);
}

}  // namespace

// Labelling in three passes: provisional labels in scan order (pass 1), the
// pairs of different labels whose cells meet with equal values, ring cells
// included (pass 2), and the classes the pairs connect (pass 3); then the
// classes are numbered 0, 1, ... in the order the scan first meets them.
// Pass 3 resolves the pairs with disjoint sets instead of rescanning the
// pair table per class; the numbers that come out are the same, because a
// class is first met where its smallest provisional label is, and labels
// are handed out in scan order.
void groupImage(const BorderedGrid& values, BorderedGrid& groups, bool diagonal, int cols,
                int rows) {
    const std::string caption = std::string("Running: ") + "Group ";
    host().setStatusCaption(caption + " (pre-processing)");

    auto ringed = [cols, rows](const BorderedGrid& grid) {
        return grid.colLo() == 0 && grid.colHi() == cols + 1 && grid.rowLo() == 0 &&
               grid.rowHi() == rows + 1;
    };
    const bool haveCells = cols > 0 && rows > 0;
    groups.fill(-99.0f);
    if (haveCells && !(ringed(values) && ringed(groups))) {
        assert(!"groupImage: grids must be dimensioned 0..cols+1, 0..rows+1");
        return;
    }
    if (haveCells) {
        float* cell = groups.data();
        for (std::size_t i = 0, n = groups.size(); i < n; ++i) storeLabel(cell + i, kNoGroup);
    }

    const std::ptrdiff_t w = static_cast<std::ptrdiff_t>(cols) + 2;
    const std::ptrdiff_t NE = 1 - w, E = 1, SE = 1 + w, S = w, SW = w - 1, W = -1, NW = -w - 1,
                         N = -w;
    const std::ptrdiff_t order8Pass1[] = {NE, W, NW, N};
    const std::ptrdiff_t order4Pass1[] = {W, N};
    const std::ptrdiff_t order8Pass2[] = {NE, E, SE, S, SW, W, NW, N};
    const std::ptrdiff_t order4Pass2[] = {E, S, W, N};
    const std::ptrdiff_t* pass1 = diagonal ? order8Pass1 : order4Pass1;
    const std::ptrdiff_t* pass2 = diagonal ? order8Pass2 : order4Pass2;
    const int count1 = diagonal ? 4 : 2;
    const int count2 = diagonal ? 8 : 4;

    const float* v = values.data();
    float* g = groups.data();

    // Pass 1: each cell takes the label of its first already-labelled
    // neighbour of equal value, or a new label.
    host().setStatusCaption(caption + " (Pass 1 of 3)");
    std::int32_t labels = 1;  // cell (1, 1) takes label 0
    for (int r = 1; haveCells && r <= rows; ++r) {
        std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + 1;
        for (int c = 1; c <= cols; ++c, ++i) {
            if (r == 1 && c == 1) {
                storeLabel(g + i, 0);
                continue;
            }
            const float value = v[i];
            std::int32_t label = kNoGroup;
            for (int k = 0; k < count1; ++k) {
                const std::size_t j = i + pass1[k];
                const std::int32_t neighbour = loadLabel(g + j);
                if (neighbour != kNoGroup && v[j] == value) {
                    label = neighbour;
                    break;
                }
            }
            if (label == kNoGroup) label = labels++;
            storeLabel(g + i, label);
        }
        progressOfRow(r, rows);
    }

    // Pass 2: the first neighbour of equal value and another label gives
    // the cell's one pair. A ring neighbour counts, as the node `labels`.
    host().setStatusCaption(caption + " (Pass 2 of 3)");
    const std::int32_t ringNode = labels;
    PairTable pairs(static_cast<std::size_t>(labels) / 4);
    for (int r = 1; haveCells && r <= rows; ++r) {
        std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + 1;
        for (int c = 1; c <= cols; ++c, ++i) {
            const float value = v[i];
            const std::int32_t label = loadLabel(g + i);
            for (int k = 0; k < count2; ++k) {
                const std::size_t j = i + pass2[k];
                const std::int32_t neighbour = loadLabel(g + j);
                if (v[j] == value && neighbour != label) {
                    pairs.add(label, neighbour == kNoGroup ? ringNode : neighbour);
                    break;
                }
            }
        }
        progressOfRow(r, rows);
    }

    // Pass 3: the classes the pairs connect. Progress per record as
    // k / (P + 1), shown about a thousand times at most.
    host().setStatusCaption(caption + " (Pass 3 of 3)");
    const std::size_t pairCount = pairs.size();
    DisjointSets sets(static_cast<std::size_t>(labels) + 1);
    const std::size_t step = pairCount / 1000 + 1;
    for (std::size_t k = 0; k < pairCount; ++k) {
        sets.unite(pairs.first(k), pairs.second(k));
        const std::size_t record = k + 1;
        if (record % step == 0 || record == pairCount) {
            float fraction = static_cast<float>(static_cast<double>(record) /
                                                static_cast<double>(pairCount + 1));
            updateProgress(fraction);
        }
    }
    if (!haveCells) return;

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
        float* cell = g + static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + 1;
        for (int c = 1; c <= cols; ++c, ++cell) *cell = static_cast<float>(final[loadLabel(cell)]);
    }
    groups.setRing(-99.0f);
}

}  // namespace kuv
