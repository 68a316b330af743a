#include "conditioning/fill_planchon_darboux.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "conditioning/flat_increment.h"
#include "conditioning/water_surface_scans.h"
#include "raster/neighbours.h"
#include "raster/row_blocks.h"
#include "raster/row_strips.h"

namespace kuv {

namespace {

void passCaption(const StepHooks& hooks, long pass) {
    if (hooks.caption)
        hooks.caption("Running: Fill Depressions (pass: " + std::to_string(pass) + ")");
}

void report(const StepHooks& hooks, float fraction) {
    if (hooks.progress) hooks.progress(fraction);
}

// --- priority flood -------------------------------------------------------

// Maps a float to an unsigned key of the same order.
inline std::uint32_t orderKey(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// A monotone priority queue over 32-bit keys: every key pushed is at least
// the last key popped, which holds for a flood that only ever rises.
// Amortised constant time per push and at most 32 moves per element.
class RadixHeap {
  public:
    bool empty() const { return size_ == 0; }
    void push(std::uint32_t key, std::uint32_t value) {
        if (key < last_) key = last_;  // only a NaN elevation can come in lower
        buckets_[bucketOf(key)].push_back({key, value});
        ++size_;
    }
    std::uint32_t pop() {
        if (buckets_[0].empty()) {
            int i = 1;
            while (buckets_[i].empty()) ++i;
            std::uint32_t least = buckets_[i][0].key;
            for (const Entry& e : buckets_[i])
                if (e.key < least) least = e.key;
            last_ = least;
            for (const Entry& e : buckets_[i]) buckets_[bucketOf(e.key)].push_back(e);
            buckets_[i].clear();
        }
        const std::uint32_t v = buckets_[0].back().value;
        buckets_[0].pop_back();
        --size_;
        return v;
    }

  private:
    struct Entry {
        std::uint32_t key, value;
    };
    int bucketOf(std::uint32_t key) const {
        return key == last_ ? 0 : 32 - __builtin_clz(key ^ last_);
    }
    std::array<std::vector<Entry>, 33> buckets_;
    std::uint32_t last_ = 0;
    std::size_t size_ = 0;
};

// --- the scanning method --------------------------------------------------

// The water surface before it reaches a cell. Infinity can meet no terrain
// value, so a DEM of any finite range behaves as the method intends.
constexpr float kUnreached = std::numeric_limits<float>::infinity();
// Rows a strip at the least in the scans' start and finish.
constexpr int kFinishRowsPerStrip = 16;

}  // namespace

namespace {

// The flood with one queue over the whole grid, the one-thread path.
void priorityFloodOneQueue(BorderedGrid& dem, const StepHooks& hooks) {
    const int cols = dem.cols(), rows = dem.rows(), width = dem.width();
    if (cols <= 0 || rows <= 0) return;
    const d8::Offsets off(width);
    float* Z = dem.data();

    // closed: the cell's level is known (or it lies in the ring).
    std::vector<std::uint8_t> closed(dem.size(), 0);
    for (int c = 0; c < width; ++c) {
        closed[dem.index(c, 0)] = 1;
        closed[dem.index(c, rows + 1)] = 1;
    }
    for (int r = 0; r <= rows + 1; ++r) {
        closed[dem.index(0, r)] = 1;
        closed[dem.index(cols + 1, r)] = 1;
    }

    passCaption(hooks, 1);
    RadixHeap open;
    for (int r = 1; r <= rows; ++r) {
        const bool edgeRow = r == 1 || r == rows;
        for (int c = 1; c <= cols; ++c) {
            if (!(edgeRow || c == 1 || c == cols)) continue;
            const std::size_t i = dem.index(c, r);
            closed[i] = 1;
            open.push(orderKey(Z[i]), static_cast<std::uint32_t>(i));
        }
    }

    // Cells below the level being flooded take that level; they wait in
    // `pit` and are spread from before the next higher cell is taken.
    std::vector<std::uint32_t> pit;
    const double total = static_cast<double>(cols) * rows;
    long done = 0, nextReport = cols;
    while (!pit.empty() || !open.empty()) {
        std::uint32_t i;
        if (!pit.empty()) {
            i = pit.back();
            pit.pop_back();
        } else {
            i = open.pop();
        }
        const float level = Z[i];
        for (int k = 0; k < 8; ++k) {
            const std::uint32_t n = static_cast<std::uint32_t>(i + off[k]);
            if (closed[n]) continue;
            closed[n] = 1;
            if (Z[n] <= level) {
                Z[n] = level;
                pit.push_back(n);
            } else {
                open.push(orderKey(Z[n]), n);
            }
        }
        if (++done == nextReport) {
            report(hooks, static_cast<float>(done / total));
            nextReport += cols;
        }
    }
}

// --- the flood over row strips ----------------------------------------------
//
// Without increments each cell ends at its spill level: the least, over the
// paths from it to an edge cell, of the highest terrain value on the path.
// That level is a minimum of maxima of the DEM's own values, so any way of
// finding it gives the one-queue flood's bits, provided the values order as
// their floats compare: no NaN, and no -0 (the one-queue flood keeps
// whichever zero reached a cell first). The strips find it in three steps:
//
// 1. Each strip of rows is flooded on its own from its perimeter (its first
//    and last rows and the grid's edge columns), every perimeter cell a
//    source with a label of its own, the grid's edge cells sharing the label
//    of the outside. Where two labels meet, the higher of the two cells'
//    levels is a level at which water passes between the two sources; the
//    strip keeps a spanning forest of the least such levels (Kruskal), which
//    joins its sources at the same bottleneck levels as all of them.
// 2. On the calling thread the sources of all strips, joined by those
//    forests and by the steps between the last row of a strip and the first
//    row of the next, are flooded from the outside: a source's spill level
//    is the least, over the chains of joins to the outside, of their
//    highest level.
// 3. Each strip's sources are raised to their spill levels, and each rise
//    spreads into the strip over the cells below it: a cell's spill level
//    is the higher of its level within the strip and its source's spill
//    level, so only the cells that rise are visited.

constexpr std::uint16_t kNoLabel = 0, kOutside = 1, kRingLabel = 0xFFFF;
// Labels run to 2 × cols + 1 and must stay below the ring's label.
constexpr int kMostStripColumns = 30000;
// The fewest rows of a strip that priorityFloodFill makes.
constexpr int kFewestStripRows = 64;

struct Join {
    std::uint32_t a, b;  // labels within a strip (step 1) or sources (step 2)
    float level;
};

struct StripLayout {
    StripLayout(int rows_, int cols_, int width_, int strips_)
        : rows(rows_), cols(cols_), width(width_), strips(strips_), ends(strips_ + 1) {
        for (int k = 0; k <= strips; ++k)
            ends[k] = static_cast<int>(static_cast<long long>(rows) * k / strips);
    }
    int rows, cols, width, strips;
    std::vector<int> ends;  // strip k holds rows ends[k] + 1 .. ends[k + 1]

    int firstRow(int k) const { return ends[k] + 1; }
    int lastRow(int k) const { return ends[k + 1]; }
    // The label of a perimeter cell of strip k: the outside for the grid's
    // edge cells, 1 + c on the strip's first row and 1 + cols + c on its last.
    std::uint16_t label(int k, int c, int r) const {
        if (r == 1 || r == rows || c == 1 || c == cols) return kOutside;
        return static_cast<std::uint16_t>(r == firstRow(k) ? 1 + c : 1 + cols + c);
    }
    // Sources over all strips: 0 is the outside, then 2 × cols a strip.
    std::uint32_t source(int k, std::uint32_t label) const {
        return label == kOutside ? 0u : static_cast<std::uint32_t>(k) * 2u * cols + (label - 1u);
    }
    std::size_t sources() const { return 1 + 2u * static_cast<std::size_t>(cols) * strips; }
};

// Calls visit(c, r) for the perimeter cells of strip k, row by row.
template <class Visit>
void forEachPerimeterCell(const StripLayout& layout, int k, Visit&& visit) {
    const int a = layout.firstRow(k), b = layout.lastRow(k);
    for (int r = a; r <= b; ++r) {
        if (r == a || r == b) {
            for (int c = 1; c <= layout.cols; ++c) visit(c, r);
        } else {
            visit(1, r);
            visit(layout.cols, r);
        }
    }
}

int findRoot(std::vector<std::uint32_t>& parent, std::uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return static_cast<int>(x);
}

// Step 1 for strip k: floods it from its perimeter in place and returns the
// spanning forest of its sources' least meeting levels, in source numbers.
std::vector<Join> floodStripFromItsPerimeter(BorderedGrid& dem, const StripLayout& layout, int k) {
    const int a = layout.firstRow(k), b = layout.lastRow(k), width = layout.width,
              cols = layout.cols;
    const d8::Offsets off(width);
    float* Z = dem.data();
    // Labels of rows a - 1 .. b + 1; the rows beyond the strip and the ring
    // columns are never entered.
    const std::size_t base = static_cast<std::size_t>(a - 1) * width;
    std::vector<std::uint16_t> lab(static_cast<std::size_t>(b - a + 3) * width, kNoLabel);
    std::fill(lab.begin(), lab.begin() + width, kRingLabel);
    std::fill(lab.end() - width, lab.end(), kRingLabel);
    for (int r = a; r <= b; ++r) {
        lab[static_cast<std::size_t>(r) * width - base] = kRingLabel;
        lab[static_cast<std::size_t>(r) * width + cols + 1 - base] = kRingLabel;
    }
    RadixHeap open;
    forEachPerimeterCell(layout, k, [&](int c, int r) {
        const std::size_t i = static_cast<std::size_t>(r) * width + c;
        lab[i - base] = layout.label(k, c, r);
        open.push(orderKey(Z[i]), static_cast<std::uint32_t>(i));
    });
    // The labels joined so far. A join is taken when the flood reaches its
    // level: a neighbour of another label that lies higher is still in the
    // queue and meets this cell again when it comes out at its own level.
    // The joins thus come in the order of their levels, and those that join
    // labels not yet joined form a least spanning forest (Kruskal).
    std::vector<std::uint32_t> parent(2 + 2 * static_cast<std::size_t>(cols));
    std::iota(parent.begin(), parent.end(), 0u);
    std::vector<Join> forest;
    std::vector<std::uint32_t> pit;
    while (!pit.empty() || !open.empty()) {
        std::uint32_t i;
        if (!pit.empty()) {
            i = pit.back();
            pit.pop_back();
        } else {
            i = open.pop();
        }
        const float level = Z[i];
        const std::uint16_t own = lab[i - base];
        std::uint16_t joined = kNoLabel;  // the label last joined to own here
        for (int d = 0; d < 8; ++d) {
            const std::uint32_t n = static_cast<std::uint32_t>(i + off[d]);
            const std::uint16_t other = lab[n - base];
            if (other == own) continue;
            if (other == kNoLabel) {
                lab[n - base] = own;
                if (Z[n] <= level) {
                    Z[n] = level;
                    pit.push_back(n);
                } else {
                    open.push(orderKey(Z[n]), n);
                }
            } else if (other != kRingLabel && other != joined && Z[n] <= level) {
                const int ra = findRoot(parent, own), rb = findRoot(parent, other);
                joined = other;
                if (ra == rb) continue;
                parent[static_cast<std::size_t>(ra)] = static_cast<std::uint32_t>(rb);
                forest.push_back({layout.source(k, own), layout.source(k, other), level});
            }
        }
    }
    return forest;
}

// Step 2: the spill level of every source from the strips' forests and the
// steps between strips.
std::vector<float> sourceSpillLevels(const BorderedGrid& dem, const StripLayout& layout,
                                     const std::vector<std::vector<Join>>& forests) {
    const std::size_t n = layout.sources();
    const int cols = layout.cols;
    const float* Z = dem.data();
    std::vector<float> spill(n, kUnreached);
    // The joins to the outside start the flood; the rest go into lists of
    // neighbours (compressed rows).
    std::vector<std::uint32_t> first(n + 1, 0);
    for (const auto& forest : forests)
        for (const Join& j : forest) {
            if (j.a == 0 || j.b == 0) {
                const std::uint32_t s = j.a == 0 ? j.b : j.a;
                spill[s] = std::min(spill[s], j.level);
                continue;
            }
            ++first[j.a + 1];
            ++first[j.b + 1];
        }
    for (std::size_t s = 0; s < n; ++s) first[s + 1] += first[s];
    std::vector<std::uint32_t> to(first[n]);
    std::vector<float> at(first[n]);
    {
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (const auto& forest : forests)
            for (const Join& j : forest) {
                if (j.a == 0 || j.b == 0) continue;
                to[fill[j.a]] = j.b;
                at[fill[j.a]++] = j.level;
                to[fill[j.b]] = j.a;
                at[fill[j.b]++] = j.level;
            }
    }
    // The steps between strips are taken from the DEM as the flood comes to
    // them; a step to an edge cell starts the flood at the other end.
    const auto acrossSteps = [&](std::uint32_t s, auto&& visit) {
        const int k = static_cast<int>(s / (2u * cols));
        const int rem = static_cast<int>(s % (2u * cols));
        const bool lastRow = rem > cols;
        const int c = lastRow ? rem - cols : rem;
        const int r = lastRow ? layout.lastRow(k) : layout.firstRow(k);
        const int k2 = lastRow ? k + 1 : k - 1;
        if (k2 < 0 || k2 >= layout.strips) return;
        const int r2 = lastRow ? r + 1 : r - 1;
        for (int c2 = std::max(1, c - 1); c2 <= std::min(cols, c + 1); ++c2)
            visit(layout.source(k2, layout.label(k2, c2, r2)),
                  std::max(Z[dem.index(c, r)], Z[dem.index(c2, r2)]));
    };
    // Only the sources beside an edge column step to an edge cell.
    for (int k = 0; k < layout.strips; ++k)
        for (const int r : {layout.firstRow(k), layout.lastRow(k)})
            for (const int c : {2, cols - 1}) {
                const std::uint16_t label = layout.label(k, c, r);
                if (label == kOutside) continue;
                const std::uint32_t s = layout.source(k, label);
                acrossSteps(s, [&](std::uint32_t t, float level) {
                    if (t == 0) spill[s] = std::min(spill[s], level);
                });
            }
    RadixHeap open;
    std::vector<std::uint8_t> done(n, 0);
    done[0] = 1;
    for (std::uint32_t s = 1; s < n; ++s)
        if (spill[s] != kUnreached) open.push(orderKey(spill[s]), s);
    while (!open.empty()) {
        const std::uint32_t s = open.pop();
        if (done[s]) continue;
        done[s] = 1;
        const float level = spill[s];
        const auto reach = [&](std::uint32_t t, float step) {
            const float v = std::max(level, step);
            if (!done[t] && v < spill[t]) {
                spill[t] = v;
                open.push(orderKey(v), t);
            }
        };
        for (std::uint32_t e = first[s]; e < first[s + 1]; ++e) reach(to[e], at[e]);
        acrossSteps(s, reach);
    }
    return spill;
}

// Step 3 for strip k: raises its sources to their spill levels and spreads
// each rise into the strip. A cell whose neighbour rose above the cell's
// level within the strip ends at the neighbour's level (water leaves each of
// the two through the other), and a cell at or above that level keeps its
// own. Every cell that rises is reached from a source that rose, along the
// cells by which the first flood came to it from that source, and each is
// given the one level it ends at, so the order of the spreading does not
// matter. A cell that rises is no edge cell (its level would be the
// terrain's), so its neighbours are data cells; those beyond the strip's
// rows belong to other strips.
void raiseStripToSpillLevels(BorderedGrid& dem, const StripLayout& layout, int k,
                             const std::vector<float>& spill) {
    const int a = layout.firstRow(k), b = layout.lastRow(k), cols = layout.cols;
    const d8::Offsets off(layout.width);
    float* Z = dem.data();
    std::vector<std::uint32_t> risen;
    for (const int r : {a, b})
        for (int c = 2; c < cols; ++c) {
            const std::uint16_t label = layout.label(k, c, r);
            if (label == kOutside) continue;
            const std::size_t i = dem.index(c, r);
            const float level = spill[layout.source(k, label)];
            if (level > Z[i]) {
                Z[i] = level;
                risen.push_back(static_cast<std::uint32_t>(i));
            }
        }
    const std::size_t lo = dem.index(0, a), end = dem.index(0, b + 1);
    while (!risen.empty()) {
        const std::uint32_t i = risen.back();
        risen.pop_back();
        const float level = Z[i];
        for (int d = 0; d < 8; ++d) {
            const std::size_t n = static_cast<std::size_t>(i + off[d]);
            if (n < lo || n >= end || !(Z[n] < level)) continue;
            Z[n] = level;
            risen.push_back(static_cast<std::uint32_t>(n));
        }
    }
}

// True when every data cell orders as its float compares (no NaN, no -0).
bool ordersAsItCompares(const BorderedGrid& dem) {
    std::atomic<bool> odd{false};
    speed::forEachRowStrip(dem.rows(), [&](int first, int end) {
        for (int r = first + 1; r <= end && !odd.load(std::memory_order_relaxed); ++r) {
            const float* z = dem.rowPtr(r);
            for (int c = 1; c <= dem.cols(); ++c)
                if (std::isnan(z[c]) || orderKey(z[c]) == 0x7FFFFFFFu) {
                    odd = true;
                    break;
                }
        }
    });
    return !odd.load();
}

}  // namespace

void priorityFloodFillInStrips(BorderedGrid& dem, int strips, const StepHooks& hooks) {
    const int cols = dem.cols(), rows = dem.rows();
    strips = std::min(strips, rows / 2);
    if (strips < 2 || cols < 3 || cols > kMostStripColumns || !ordersAsItCompares(dem)) {
        priorityFloodOneQueue(dem, hooks);
        return;
    }
    passCaption(hooks, 1);
    const StripLayout layout(rows, cols, dem.width(), strips);
    std::vector<std::vector<Join>> forests(static_cast<std::size_t>(strips));
    const auto reportStrips = [&](float from) {
        return [&hooks, from, strips](long long, long long end) {
            report(hooks, from + 0.5f * static_cast<float>(end) / static_cast<float>(strips));
            return true;
        };
    };
    speed::forEachStripInOrder(
        strips,
        [&](long long first, long long end) {
            for (long long k = first; k < end; ++k)
                forests[static_cast<std::size_t>(k)] =
                    floodStripFromItsPerimeter(dem, layout, static_cast<int>(k));
        },
        reportStrips(0.0f));
    const std::vector<float> spill = sourceSpillLevels(dem, layout, forests);
    forests = {};
    speed::forEachStripInOrder(
        strips,
        [&](long long first, long long end) {
            for (long long k = first; k < end; ++k)
                raiseStripToSpillLevels(dem, layout, static_cast<int>(k), spill);
        },
        reportStrips(0.5f));
}

void priorityFloodFill(BorderedGrid& dem, const StepHooks& hooks) {
    const int threads = speed::threadCount();
    if (threads <= 1) {
        priorityFloodOneQueue(dem, hooks);
        return;
    }
    // Strips of fewer rows would spend more on their perimeters than the
    // threads give.
    priorityFloodFillInStrips(dem, std::min(2 * threads, dem.rows() / kFewestStripRows), hooks);
}

namespace {

// The scans on a surface laid over the DEM: W at the terrain on the edge
// cells and unreached elsewhere; then W + flats (W alone without ε) back
// into the DEM, the fractions from this thread row by row in order.
void fillByScans(BorderedGrid& dem, float epsilon, const StepHooks& hooks, bool everyCell) {
    const int cols = dem.cols(), rows = dem.rows();
    if (cols <= 0 || rows <= 0) return;
    WaterSurfaceScans surface(cols, rows, epsilon, kUnreached, dem.data());
    speed::forEachRowStrip(
        rows,
        [&](int first, int end) {
            for (int r = first + 1; r <= end; ++r) {
                const float* z = dem.rowPtr(r);
                WaterSurfaceScans::Cell* cell = surface.cellRow(r);
                const bool edgeRow = r == 1 || r == rows;
                for (int c = 1; c <= cols; ++c)
                    cell[c] = {(edgeRow || c == 1 || c == cols) ? z[c] : kUnreached, 0.0f};
            }
        },
        kFinishRowsPerStrip);
    if (everyCell)
        surface.runEveryCell(&hooks);
    else
        surface.run(&hooks);
    if (epsilon != 0.0f && hooks.caption) hooks.caption("Running: Fill Depressions (fixing flats)");
    speed::forEachStripInOrder(
        rows,
        [&](long long first, long long end) {
            for (int r = static_cast<int>(first) + 1; r <= end; ++r) {
                const WaterSurfaceScans::Cell* cell = surface.cellRow(r);
                float* out = dem.rowPtr(r);
                if (epsilon != 0.0f)
                    for (int c = 1; c <= cols; ++c) out[c] = cell[c].w + cell[c].f;
                else
                    for (int c = 1; c <= cols; ++c) out[c] = cell[c].w;
            }
        },
        [&](long long first, long long end) {
            if (epsilon != 0.0f)
                for (long long r = first + 1; r <= end; ++r)
                    report(hooks, static_cast<float>(r) / static_cast<float>(rows));
            return true;
        });
}

}  // namespace

void planchonDarbouxPlainScans(BorderedGrid& dem, float epsilon, const StepHooks& hooks) {
    fillByScans(dem, epsilon, hooks, true);
}

void planchonDarbouxScans(BorderedGrid& dem, float epsilon, const StepHooks& hooks) {
    fillByScans(dem, epsilon, hooks, false);
}

void planchonDarbouxFill(BorderedGrid& dem, float epsilon, const StepHooks& hooks) {
    if (epsilon == 0.0f)
        priorityFloodFill(dem, hooks);
    else
        planchonDarbouxScans(dem, epsilon, hooks);
}

}  // namespace kuv
