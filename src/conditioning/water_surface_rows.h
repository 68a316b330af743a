#pragma once
// The water-surface scans that visit only marked cells (WaterSurfaceScans),
// over the tests a visit makes on a cell's 3 × 3 block. The block tests
// come in two copies that give the same bits: PlainBlock below, cell by
// cell, and Sse2Block (water_surface_sse2.cpp), on SSE2 registers. The
// scans are compiled once with each, in water_surface_scans.cpp and
// water_surface_sse2.cpp, with the same options (SSE2 is part of every
// x86-64 processor, so no target attribute is needed); WaterSurfaceScans::run
// chooses (speed::useSse2(), which KUV_PLAIN_PATHS turns off).
//
// A block test reads the cells and terrain of the 3 × 3 block around cell p
// and writes nothing. Masks of the block come as three three-bit masks: the
// row above, the cell's own row (bit 1, the cell itself, always left out)
// and the row below, bit 0 column c − 1. Neighbour bits are in the order NE,
// E, SE, S, SW, W, NW, N (bit k for neighbour k).
//
// A copy of the block tests provides:
//   static unsigned rising(const Block& b, float level, float unreached)
//     the unreached neighbours whose terrain is at or above `level`
//     (neighbour bits);
//   static unsigned cameToRest(const Block& b, float level, float unreached,
//                              BlockBits& marks)
//     the same, and in `marks` the neighbours whose W lies above their
//     terrain and above `level`, for a cell just come to rest at `level`;
//   static VisitStep visit(const Block& b, float zp, float w, float epsilon)
//     a visit to the wet cell p (terrain zp below its W w): its outcome and
//     the neighbours to mark for its new level.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "conditioning/scan_orders.h"
#include "conditioning/water_surface_scans.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"
#include "raster/waiting_strips.h"

namespace kuv::wsrows {

using Cell = WaterSurfaceScans::Cell;

// The dry-upward step nests at most this deep; the scans reach the rest.
inline constexpr std::size_t kMaxDryUpwardDepth = 1500;

// The cell p of a surface and what its block tests read.
struct Block {
    const Cell* cells;
    const float* z;
    std::size_t p;
    int width;                  // of the surface's rows, ring included
    const std::ptrdiff_t* off;  // the neighbours' offsets in neighbour order

    // The first cell of row i of the block (0 above, 1 the cell's, 2 below).
    std::size_t left(int i) const { return p + static_cast<std::size_t>((i - 1) * width) - 1; }
};

struct BlockBits {
    unsigned up, mid, down;
    bool any() const { return (up | mid | down) != 0; }
};

// A visit's outcome: the cell goes dry (W to its terrain, flats 0), takes a
// lower W and flats, or stays as it was; `marks` are the neighbours above
// its new level.
struct VisitStep {
    bool dry, lowered;
    float w, f;
    BlockBits marks;
};

// Neighbour bits from three-bit masks of the block's rows.
struct NeighbourOrderBits {
    unsigned up[8], mid[8], down[8];
};
inline constexpr NeighbourOrderBits kOrderBits = [] {
    NeighbourOrderBits t{};
    for (unsigned m = 0; m < 8; ++m) {
        t.up[m] = (m & 1 ? 1u << 6 : 0) | (m & 2 ? 1u << 7 : 0) | (m & 4 ? 1u << 0 : 0);
        t.mid[m] = (m & 1 ? 1u << 5 : 0) | (m & 4 ? 1u << 1 : 0);
        t.down[m] = (m & 1 ? 1u << 4 : 0) | (m & 2 ? 1u << 3 : 0) | (m & 4 ? 1u << 2 : 0);
    }
    return t;
}();
inline unsigned neighbourBits(unsigned up, unsigned mid, unsigned down) {
    return kOrderBits.up[up & 7u] | kOrderBits.mid[mid & 5u] | kOrderBits.down[down & 7u];
}

// The block tests cell by cell: the plain copy.
struct PlainBlock {
    // The neighbours whose W lies above their terrain and above `level`.
    static BlockBits above(const Block& b, float level) {
        unsigned m[3];
        for (int i = 0; i < 3; ++i) {
            const std::size_t left = b.left(i);
            m[i] = 0;
            for (int j = 0; j < 3; ++j) {
                const float w = b.cells[left + j].w;
                m[i] |= static_cast<unsigned>((w > b.z[left + j]) & (w > level)) << j;
            }
        }
        return {m[0] & 7u, m[1] & 5u, m[2] & 7u};
    }

    static unsigned rising(const Block& b, float level, float unreached) {
        unsigned m = 0;
        for (int k = 0; k < 8; ++k) {
            const std::size_t q = b.p + b.off[k];
            m |= static_cast<unsigned>(b.cells[q].w == unreached && b.z[q] >= level) << k;
        }
        return m;
    }

    static unsigned cameToRest(const Block& b, float level, float unreached, BlockBits& marks) {
        marks = above(b, level);
        return rising(b, level, unreached);
    }

    static VisitStep visit(const Block& b, float zp, float w, float epsilon) {
        // The neighbours' W, flats + ε and levels, in neighbour order.
        float x[8], g[8], s[8];
        bool dry = false;
        for (int k = 0; k < 8; ++k) {
            const Cell n = b.cells[b.p + b.off[k]];
            x[k] = n.w;
            g[k] = n.f + epsilon;
            s[k] = (n.w + n.f) + epsilon;
            dry |= zp >= s[k];
        }
        if (dry) return {true, false, zp, 0.0f, above(b, (zp + 0.0f) + epsilon)};
        float f = 0.0f;
        bool lowered = false;
        for (int k = 0; k < 8; ++k) {
            const bool lower = w > s[k];
            w = lower ? x[k] : w;
            f = lower ? g[k] : f;
            lowered |= lower;
        }
        if (!lowered) return {false, false, w, f, {0, 0, 0}};
        return {false, true, w, f, above(b, (w + f) + epsilon)};
    }
};

// The lines of a scan order over cols × rows data cells: rows (rowByRow)
// or columns from `first` to `last` by `step`, `lines` of them, each of
// `length` positions taken from its first (`forward`: from the west or the
// north) or from its last.
struct ScanLines {
    bool rowByRow, forward;
    int first, last, step, lines, length;

    ScanLines(const ScanOrder& o, int cols, int rows)
        : rowByRow(o.rowByRow),
          forward(o.rowByRow ? o.colsForward : o.rowsForward),
          lines(o.rowByRow ? rows : cols),
          length(o.rowByRow ? cols : rows) {
        const bool outerForward = o.rowByRow ? o.rowsForward : o.colsForward;
        first = outerForward ? 1 : lines;
        last = outerForward ? lines : 1;
        step = outerForward ? 1 : -1;
    }
    // The fraction a scan reports after `line` (when there is more than one).
    float fractionAfter(int line) const {
        return static_cast<float>(line > first ? line - first : first - line) /
               static_cast<float>(lines - 1);
    }
};

inline void passCaption(const StepHooks* hooks, long pass) {
    if (hooks && hooks->caption)
        hooks->caption("Running: Fill Depressions (pass: " + std::to_string(pass) + ")");
}

// The first pass of the scans: step(c, r) from every edge cell of a grid
// of cols × rows data cells, row by row (the first and last rows whole,
// the others' first and last cells), with the pass's caption and the
// fraction after each row.
template <class Step>
void fromEveryEdgeCell(int cols, int rows, const StepHooks* hooks, Step&& step) {
    passCaption(hooks, 1);
    for (int r = 1; r <= rows; ++r) {
        if (r == 1 || r == rows) {
            for (int c = 1; c <= cols; ++c) step(c, r);
        } else {
            step(1, r);
            if (cols > 1) step(cols, r);
        }
        if (hooks && hooks->progress)
            hooks->progress(static_cast<float>(r) / static_cast<float>(rows));
    }
}

inline std::uint64_t loadBits(std::uint64_t& word, bool shared) {
    return shared ? std::atomic_ref<std::uint64_t>(word).load(std::memory_order_relaxed) : word;
}

inline void clearBit(std::uint64_t& word, std::uint64_t bit, bool shared) {
    if (shared)
        std::atomic_ref<std::uint64_t>(word).fetch_and(~bit, std::memory_order_relaxed);
    else
        word &= ~bit;
}

inline void orBits(std::uint64_t& word, std::uint64_t bits, bool shared) {
    if (!shared)
        word |= bits;
    else if (bits != 0)
        std::atomic_ref<std::uint64_t>(word).fetch_or(bits, std::memory_order_relaxed);
}

// The bits of word i that lie in positions a..b.
inline std::uint64_t spanMask(int i, int a, int b) {
    const int lo = std::max(a - 64 * i, 0), hi = std::min(b - 64 * i, 63);
    if (lo > hi) return 0;
    return (~std::uint64_t{0} >> (63 - hi)) & (~std::uint64_t{0} << lo);
}

}  // namespace kuv::wsrows

namespace kuv {

// Sets the marks of the neighbours of (c, r) given by the block's masks.
// The three lines of marks (rows r − 1..r + 1, or columns c − 1..c + 1) take
// their patterns at the same bit, which runs into the next word when it is
// one of a word's last two.
template <bool Wave>
inline void WaterSurfaceScans::markAround(int c, int r, unsigned up, unsigned mid, unsigned down,
                                          Strip strip) {
    using wsrows::orBits;
    std::uint64_t a, b, d;
    int line0, at;
    if (byRows_) {
        a = up, b = mid, d = down;
        line0 = r - 1, at = c - 1;
    } else {
        a = (up & 1) | (mid & 1) << 1 | (down & 1) << 2;
        b = (up >> 1 & 1) | (down >> 1 & 1) << 2;
        d = (up >> 2 & 1) | (mid >> 2 & 1) << 1 | (down >> 2 & 1) << 2;
        line0 = c - 1, at = r - 1;
    }
    std::uint64_t* word = lines_ + static_cast<std::size_t>(line0) * lineWords_ + (at >> 6);
    const int s = at & 63;
    const bool s0 = Wave && strip.shared(line0), s1 = Wave && strip.shared(line0 + 1),
               s2 = Wave && strip.shared(line0 + 2);
    orBits(word[0], a << s, s0);
    orBits(word[lineWords_], b << s, s1);
    orBits(word[2 * lineWords_], d << s, s2);
    if (s > 61) {
        const int t = 64 - s;
        orBits(word[1], a >> t, s0);
        orBits(word[lineWords_ + 1], b >> t, s1);
        orBits(word[2 * lineWords_ + 1], d >> t, s2);
    }
}

// The dry-upward step from a cell that has just come to rest on the
// terrain: every unreached neighbour whose terrain is not below the cell's
// level comes to rest too, and the step continues from it at once. Whether a
// neighbour's terrain is at or above the level never changes, so it is
// found once a cell; whether the neighbour is still unreached is looked at
// when the step comes to it, as a deeper step may have reached it first.
template <class Rule>
void WaterSurfaceScans::dryUpward(int c, int r) {
    Cell* C = cells_.data();
    const std::size_t start = static_cast<std::size_t>(r) * width_ + c;
    const float level0 = (C[start].w + C[start].f) + epsilon_;
    stack_.push_back(
        {start, c, r, level0, Rule::rising({C, z_, start, width_, off_.off}, level0, unreached_)});
    while (!stack_.empty()) {
        Frame& f = stack_.back();
        if (f.pending == 0) {
            stack_.pop_back();
            continue;
        }
        const int k = __builtin_ctz(f.pending);
        f.pending &= f.pending - 1;
        const std::size_t q = f.cell + off_[k];
        if (C[q].w != unreached_) continue;
        C[q].w = z_[q];
        C[q].f = 0.0f;
        tally_.changed = true;
        const int qc = f.c + d8::dc[k], qr = f.r + d8::dr[k];
        const float level = (C[q].w + C[q].f) + epsilon_;
        wsrows::BlockBits marks;
        const unsigned rising =
            Rule::cameToRest({C, z_, q, width_, off_.off}, level, unreached_, marks);
        if (marks.any()) markAround<false>(qc, qr, marks.up, marks.mid, marks.down, {});
        if (stack_.size() < wsrows::kMaxDryUpwardDepth)
            stack_.push_back({q, qc, qr, level, rising});
    }
}

// A visit to (c, r); a cell whose W changes marks the neighbours whose W
// lies above its new level and above their terrain: they take a lower W at
// their next visit (or go dry); any other neighbour's visit would not look at
// this cell's change. In the wavefront (Wave) the dry-upward step is left
// out: no cell is unreached, so it would write nothing.
template <class Rule, bool Wave>
[[gnu::always_inline]] inline void WaterSurfaceScans::visit(int c, int r, Tally& tally,
                                                            Strip strip) {
    const std::size_t p = static_cast<std::size_t>(r) * width_ + c;
    Cell* C = cells_.data();
    const float zp = z_[p];
    const float w = C[p].w;
    if (!(w > zp)) return;
    ++tally.visits;
    const wsrows::VisitStep step = Rule::visit({C, z_, p, width_, off_.off}, zp, w, epsilon_);
    if (!step.dry && !step.lowered) return;
    C[p].w = step.w;
    C[p].f = step.f;
    tally.changed = true;
    if (step.marks.any())
        markAround<Wave>(c, r, step.marks.up, step.marks.mid, step.marks.down, strip);
    if (!Wave && step.dry) dryUpward<Rule>(c, r);
}

// Visits the marked cells of one row (RowByRow) or column, forward (west to
// east, north to south) or backward; a cell marked ahead of the visit
// during the line is visited in the same line.
template <class Rule, bool RowByRow, bool Forward>
void WaterSurfaceScans::scanLine(int line) {
    std::uint64_t* bits = lines_ + static_cast<std::size_t>(line) * lineWords_;
    const auto visitAt = [&](int i) {
        if (RowByRow)
            visit<Rule, false>(i, line, tally_, {});
        else
            visit<Rule, false>(line, i, tally_, {});
    };
    // Only the marks ahead of the last visit are taken: a cell behind it
    // that is marked during the line waits for the next scan.
    if (Forward) {
        for (int i = 0; i < lineWords_; ++i)
            for (std::uint64_t ahead = ~std::uint64_t{0};;) {
                const std::uint64_t b = bits[i] & ahead;
                if (b == 0) break;
                const int at = __builtin_ctzll(b);
                bits[i] &= ~(std::uint64_t{1} << at);
                ahead = ~((std::uint64_t{2} << at) - 1);
                visitAt(i * 64 + at);
            }
    } else {
        for (int i = lineWords_ - 1; i >= 0; --i)
            for (std::uint64_t ahead = ~std::uint64_t{0};;) {
                const std::uint64_t b = bits[i] & ahead;
                if (b == 0) break;
                const int at = 63 - __builtin_clzll(b);
                bits[i] &= ~(std::uint64_t{1} << at);
                ahead = (std::uint64_t{1} << at) - 1;
                visitAt(i * 64 + at);
            }
    }
}

// Visits the marked cells of one line at the positions q0..q1 − 1 of the
// scan's order within the line (position 0 is the first cell the line
// takes), as scanLine does over the whole line.
template <class Rule, bool RowByRow, bool Forward>
void WaterSurfaceScans::scanSpan(int line, int q0, int q1, Tally& tally, Strip strip) {
    using wsrows::clearBit;
    using wsrows::loadBits;
    using wsrows::spanMask;
    std::uint64_t* bits = lines_ + static_cast<std::size_t>(line) * lineWords_;
    const bool shared = strip.shared(line);
    const int n = RowByRow ? cols_ : rows_;
    const int a = Forward ? 1 + q0 : n - q1 + 1, b = Forward ? q1 : n - q0;
    const auto visitAt = [&](int i) {
        if (RowByRow)
            visit<Rule, true>(i, line, tally, strip);
        else
            visit<Rule, true>(line, i, tally, strip);
    };
    if (Forward) {
        for (int i = a >> 6; i <= b >> 6; ++i)
            for (std::uint64_t ahead = spanMask(i, a, b);;) {
                const std::uint64_t m = loadBits(bits[i], shared) & ahead;
                if (m == 0) break;
                const int at = __builtin_ctzll(m);
                clearBit(bits[i], std::uint64_t{1} << at, shared);
                ahead &= ~((std::uint64_t{2} << at) - 1);
                visitAt(i * 64 + at);
            }
    } else {
        for (int i = b >> 6; i >= a >> 6; --i)
            for (std::uint64_t ahead = spanMask(i, a, b);;) {
                const std::uint64_t m = loadBits(bits[i], shared) & ahead;
                if (m == 0) break;
                const int at = 63 - __builtin_clzll(m);
                clearBit(bits[i], std::uint64_t{1} << at, shared);
                ahead &= (std::uint64_t{1} << at) - 1;
                visitAt(i * 64 + at);
            }
    }
}

// One strip of the wavefront: the lines first..end − 1 of the scan's order
// (line k is outer0 + k × step), in chunks of positions. In chunk j the
// strip's line i takes the positions j × chunk − i .. (j + 1) × chunk − i − 1,
// so the line before has done the two positions beyond each visit; the
// first line waits until the strip before has done as much. The strip's
// progress is the positions before which its last line is done.
template <class Rule, bool RowByRow, bool Forward>
void WaterSurfaceScans::wavefrontStrip(speed::WavefrontStrip& lines, int outer0, int step,
                                       int chunk, Tally& tally) {
    const int first = static_cast<int>(lines.first()), end = static_cast<int>(lines.end());
    const int n = RowByRow ? cols_ : rows_;
    const int h = end - first;
    const int lineA = outer0 + first * step, lineB = outer0 + (end - 1) * step;
    const Strip strip{std::min(lineA, lineB), std::max(lineA, lineB)};
    const int chunks = (n + h - 1 + chunk - 1) / chunk;
    for (int j = 0; j < chunks; ++j) {
        // Line 0 takes positions up to (j + 1) × chunk − 1; the last line
        // before must be done up to one position beyond that.
        lines.waitFor(std::min((j + 1) * chunk + 1, n));
        for (int i = 0; i < h; ++i) {
            const int q0 = std::max(j * chunk - i, 0), q1 = std::min((j + 1) * chunk - i, n);
            if (q0 < q1)
                scanSpan<Rule, RowByRow, Forward>(outer0 + (first + i) * step, q0, q1, tally,
                                                  strip);
        }
        const int done = std::clamp((j + 1) * chunk - (h - 1), 0, n);
        lines.report(j + 1 == chunks ? n : done);
    }
}

template <class Rule>
bool WaterSurfaceScans::scanWavefront(int order, const StepHooks* hooks) {
    ++scans_;
    wavefrontScansRun_.fetch_add(1, std::memory_order_relaxed);
    const ScanOrder& o = kScanOrders[order];
    orient(o.rowByRow);
    const wsrows::ScanLines s(o, cols_, rows_);
    const WavefrontShape shape = wavefrontShape_;
    std::atomic<bool> changed{false};
    std::atomic<long long> visits{0};
    speed::forEachWavefrontStrip(s.lines, shape.linesPerStrip, [&](speed::WavefrontStrip& strip) {
        Tally tally;
        if (s.rowByRow) {
            if (s.forward)
                wavefrontStrip<Rule, true, true>(strip, s.first, s.step, shape.chunk, tally);
            else
                wavefrontStrip<Rule, true, false>(strip, s.first, s.step, shape.chunk, tally);
        } else {
            if (s.forward)
                wavefrontStrip<Rule, false, true>(strip, s.first, s.step, shape.chunk, tally);
            else
                wavefrontStrip<Rule, false, false>(strip, s.first, s.step, shape.chunk, tally);
        }
        if (tally.changed) changed.store(true, std::memory_order_relaxed);
        visits.fetch_add(tally.visits, std::memory_order_relaxed);
    });
    visits_ += visits.load();
    // The fractions the sequential scan reports after each line.
    if (hooks && hooks->progress && s.lines > 1)
        for (int k = 0; k < s.lines; ++k) hooks->progress(s.fractionAfter(s.first + k * s.step));
    return changed.load();
}

template <class Rule>
bool WaterSurfaceScans::scan(int order, const StepHooks* hooks) {
    tally_.changed = false;
    ++scans_;
    const ScanOrder& o = kScanOrders[order];
    orient(o.rowByRow);
    const wsrows::ScanLines s(o, cols_, rows_);
    const bool report = hooks && hooks->progress && s.lines > 1;
    for (int line = s.first;; line += s.step) {
        if (s.rowByRow) {
            if (s.forward)
                scanLine<Rule, true, true>(line);
            else
                scanLine<Rule, true, false>(line);
        } else {
            if (s.forward)
                scanLine<Rule, false, true>(line);
            else
                scanLine<Rule, false, false>(line);
        }
        if (report) hooks->progress(s.fractionAfter(line));
        if (line == s.last) break;
    }
    visits_ += tally_.visits;
    tally_.visits = 0;
    return tally_.changed;
}

// The dry-upward step from every edge cell, then the scans in their cycle
// until one changes nothing; the first scan's marks are set.
template <class Rule>
void WaterSurfaceScans::scans(const StepHooks* hooks) {
    wsrows::fromEveryEdgeCell(cols_, rows_, hooks, [&](int c, int r) { dryUpward<Rule>(c, r); });
    int order = 1;
    long pass = 2;
    bool changed;
    // Settled after the first scan: whether the later ones run as a
    // wavefront.
    bool wavefront = false;
    do {
        wsrows::passCaption(hooks, pass);
        if (order == 9) order = 1;
        if (pass == 3)
            wavefront =
                (speed::threadCount() > 1 || wavefrontShape_.evenOnOneThread) && wavefrontHolds();
        changed = wavefront ? scanWavefront<Rule>(order - 1, hooks) : scan<Rule>(order - 1, hooks);
        ++order;
        ++pass;
    } while (changed);
}

}  // namespace kuv
