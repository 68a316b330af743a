#include "conditioning/water_surface_scans.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "conditioning/scan_orders.h"
#include "raster/neighbours.h"
#include "raster/row_strips.h"

namespace kuv {

namespace {

// The dry-upward step nests at most this deep; the scans reach the rest.
constexpr std::size_t kMaxDryUpwardDepth = 1500;
// The ring's W: never unreached, never above a terrain, so the dry-upward
// step and the marks pass over the ring without an edge test.
constexpr float kRingSurface = -std::numeric_limits<float>::infinity();

// Lines of at least this many rows make the start, the finish and the check
// before the wavefront worth a strip.
constexpr int kRowsPerStrip = 16;

WaterSurfaceScans::WavefrontShape wavefrontShape{16, 64};
std::atomic<long long> wavefrontScansRun{0};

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

// A pause while spinning on another thread's progress.
inline void cpuRelax() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// The bits of word i that lie in positions a..b.
inline std::uint64_t spanMask(int i, int a, int b) {
    const int lo = std::max(a - 64 * i, 0), hi = std::min(b - 64 * i, 63);
    if (lo > hi) return 0;
    return (~std::uint64_t{0} >> (63 - hi)) & (~std::uint64_t{0} << lo);
}

}  // namespace

WaterSurfaceScans::WavefrontShape WaterSurfaceScans::setWavefrontShape(WavefrontShape shape) {
    const WavefrontShape before = wavefrontShape;
    wavefrontShape = {std::max(1, shape.linesPerStrip), std::max(1, shape.chunk),
                      shape.evenOnOneThread};
    return before;
}

WaterSurfaceScans::WaterSurfaceScans(int cols, int rows, float epsilon, float unreached,
                                     const float* z)
    : cols_(cols),
      rows_(rows),
      width_(cols + 2),
      height_(rows + 2),
      epsilon_(epsilon),
      unreached_(unreached),
      z_(z),
      rowWords_((cols + 2 + 63) / 64),
      colWords_((rows + 2 + 63) / 64) {
    for (int k = 0; k < 8; ++k)
        off_[k] = d8::dc[k] + d8::dr[k] * static_cast<std::ptrdiff_t>(width_);
    cells_.allocateUnset(0, cols + 1, 0, rows + 1);
    cells_.setRing(Cell{kRingSurface, 0.0f});
    rowBits_.assign(static_cast<std::size_t>(height_) * rowWords_, 0);
    colBits_.assign(static_cast<std::size_t>(width_) * colWords_, 0);
    lines_ = rowBits_.data();
    lineWords_ = rowWords_;
    stack_.reserve(kMaxDryUpwardDepth);
}

void WaterSurfaceScans::mark(int c, int r) {
    if (byRows_)
        lines_[static_cast<std::size_t>(r) * lineWords_ + (c >> 6)] |= std::uint64_t{1} << (c & 63);
    else
        lines_[static_cast<std::size_t>(c) * lineWords_ + (r >> 6)] |= std::uint64_t{1} << (r & 63);
}

// The marks in rows become marks in columns or the other way round.
void WaterSurfaceScans::orient(bool byRows) {
    if (byRows == byRows_) return;
    std::vector<std::uint64_t>& from = byRows ? colBits_ : rowBits_;
    std::vector<std::uint64_t>& to = byRows ? rowBits_ : colBits_;
    const int fromLines = byRows ? width_ : height_, fromWords = byRows ? colWords_ : rowWords_;
    const int toWords = byRows ? rowWords_ : colWords_;
    std::fill(to.begin(), to.end(), 0);
    for (int line = 0; line < fromLines; ++line) {
        std::uint64_t* words = from.data() + static_cast<std::size_t>(line) * fromWords;
        for (int i = 0; i < fromWords; ++i) {
            for (std::uint64_t b = words[i]; b != 0; b &= b - 1) {
                const int at = i * 64 + __builtin_ctzll(b);
                to[static_cast<std::size_t>(at) * toWords + (line >> 6)] |= std::uint64_t{1}
                                                                            << (line & 63);
            }
            words[i] = 0;
        }
    }
    byRows_ = byRows;
    lines_ = to.data();
    lineWords_ = toWords;
}

#if defined(__SSE2__)
// W and flats of three cells side by side, in lanes 0..2 (lane 3 is 0).
struct ThreeCells {
    __m128 w, f;
};
inline ThreeCells loadThree(const WaterSurfaceScans::Cell* left) {
    const float* a = &left->w;
    const __m128 u = _mm_loadu_ps(a);
    const __m128 v = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(a + 4));
    return {_mm_shuffle_ps(u, v, _MM_SHUFFLE(2, 0, 2, 0)),
            _mm_shuffle_ps(u, v, _MM_SHUFFLE(3, 1, 3, 1))};
}
// The terrain of three cells side by side in lanes 0..2 of the row above
// a cell (i = 0), its own row (1) or the row below (2). Lane 3 of the first
// two is the next cell, at most the first of the next row; the row below
// reads nothing beyond the third, as the last row's ring ends the grid.
inline __m128 loadThreeTerrain(const float* left, int i) {
    if (i < 2) return _mm_loadu_ps(left);
    const __m128 lo = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(left));
    return _mm_movelh_ps(lo, _mm_load_ss(left + 2));
}
#endif

// Bits of the neighbours in the order NE, E, SE, S, SW, W, NW, N (bit k for
// neighbour k) from the three-bit masks of the row above, the cell's own row
// (bit 1, the cell itself, left out) and the row below, bit 0 column c - 1.
struct NeighbourOrderBits {
    unsigned up[8], mid[8], down[8];
};
constexpr NeighbourOrderBits kOrderBits = [] {
    NeighbourOrderBits t{};
    for (unsigned m = 0; m < 8; ++m) {
        t.up[m] = (m & 1 ? 1u << 6 : 0) | (m & 2 ? 1u << 7 : 0) | (m & 4 ? 1u << 0 : 0);
        t.mid[m] = (m & 1 ? 1u << 5 : 0) | (m & 4 ? 1u << 1 : 0);
        t.down[m] = (m & 1 ? 1u << 4 : 0) | (m & 2 ? 1u << 3 : 0) | (m & 4 ? 1u << 2 : 0);
    }
    return t;
}();

// Sets the marks of the neighbours of (c, r) given by three-bit masks of
// the row above, the cell's own row and the row below (bit 0 column c - 1).
// The three lines of marks (rows r - 1..r + 1, or columns c - 1..c + 1) take
// their patterns at the same bit, which runs into the next word when it is
// one of a word's last two.
template <bool Wave>
inline void WaterSurfaceScans::markAround(int c, int r, unsigned up, unsigned mid, unsigned down,
                                          Strip strip) {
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

// Cell (c, r) has a new level: a neighbour whose W lies above it takes a
// lower W at its next visit (or goes dry), so it is marked; any other
// neighbour's visit would not look at this cell's change. (c, r) is no edge
// cell, so its neighbours are data cells.
template <bool Wave>
void WaterSurfaceScans::changedTo(int c, int r, float level, Strip strip) {
    const std::size_t p = static_cast<std::size_t>(r) * width_ + c;
    const Cell* C = cells_.data();
    unsigned m[3];
#if defined(__SSE2__)
    const __m128 l = _mm_set1_ps(level);
    for (int i = 0; i < 3; ++i) {
        const std::size_t left = p + static_cast<std::size_t>((i - 1) * width_) - 1;
        const __m128 w = loadThree(C + left).w;
        const __m128 z = loadThreeTerrain(z_ + left, i);
        m[i] = static_cast<unsigned>(
            _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(w, z), _mm_cmpgt_ps(w, l))));
    }
#else
    for (int i = 0; i < 3; ++i) {
        const std::size_t left = p + static_cast<std::size_t>((i - 1) * width_) - 1;
        m[i] = 0;
        for (int j = 0; j < 3; ++j) {
            const float w = C[left + j].w;
            m[i] |= static_cast<unsigned>((w > z_[left + j]) & (w > level)) << j;
        }
    }
#endif
    const unsigned up = m[0] & 7u, mid = m[1] & 5u, down = m[2] & 7u;
    if ((up | mid | down) != 0) markAround<Wave>(c, r, up, mid, down, strip);
}

unsigned WaterSurfaceScans::risingNeighbours(std::size_t p, float level) const {
    const Cell* C = cells_.data();
#if defined(__SSE2__)
    const __m128 l = _mm_set1_ps(level), u = _mm_set1_ps(unreached_);
    unsigned m[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t left = p + static_cast<std::size_t>((i - 1) * width_) - 1;
        const __m128 w = loadThree(C + left).w;
        const __m128 z = loadThreeTerrain(z_ + left, i);
        m[i] = static_cast<unsigned>(
            _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(w, u), _mm_cmpge_ps(z, l))));
    }
    return kOrderBits.up[m[0] & 7u] | kOrderBits.mid[m[1] & 5u] | kOrderBits.down[m[2] & 7u];
#else
    unsigned m = 0;
    for (int k = 0; k < 8; ++k) {
        const std::size_t q = p + off_[k];
        m |= static_cast<unsigned>(C[q].w == unreached_ && z_[q] >= level) << k;
    }
    return m;
#endif
}

// Cell (c, r) at p has just come to rest on its terrain with this level:
// changedTo's marks and risingNeighbours' bits from one pass over its 3 × 3
// block (the block's W and terrain are loaded once for both).
unsigned WaterSurfaceScans::cameToRest(int c, int r, std::size_t p, float level) {
#if defined(__SSE2__)
    const Cell* C = cells_.data();
    const __m128 l = _mm_set1_ps(level), u = _mm_set1_ps(unreached_);
    unsigned m[3], rise[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t left = p + static_cast<std::size_t>((i - 1) * width_) - 1;
        const __m128 w = loadThree(C + left).w;
        const __m128 z = loadThreeTerrain(z_ + left, i);
        m[i] = static_cast<unsigned>(
            _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(w, z), _mm_cmpgt_ps(w, l))));
        rise[i] = static_cast<unsigned>(
            _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(w, u), _mm_cmpge_ps(z, l))));
    }
    const unsigned up = m[0] & 7u, mid = m[1] & 5u, down = m[2] & 7u;
    if ((up | mid | down) != 0) markAround<false>(c, r, up, mid, down, {});
    return kOrderBits.up[rise[0] & 7u] | kOrderBits.mid[rise[1] & 5u] |
           kOrderBits.down[rise[2] & 7u];
#else
    changedTo<false>(c, r, level, {});
    return risingNeighbours(p, level);
#endif
}

// The dry-upward step from a cell that has just come to rest on the
// terrain: every unreached neighbour whose terrain is not below the cell's
// level comes to rest too, and the step continues from it at once. Whether a
// neighbour's terrain is at or above the level never changes, so it is
// found once a cell; whether the neighbour is still unreached is looked at
// when the step comes to it, as a deeper step may have reached it first.
void WaterSurfaceScans::dryUpward(int c, int r) {
    Cell* C = cells_.data();
    const std::size_t start = static_cast<std::size_t>(r) * width_ + c;
    const float level0 = (C[start].w + C[start].f) + epsilon_;
    stack_.push_back({start, c, r, level0, risingNeighbours(start, level0)});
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
        const unsigned rising = cameToRest(qc, qr, q, level);
        if (stack_.size() < kMaxDryUpwardDepth) stack_.push_back({q, qc, qr, level, rising});
    }
}

// In the wavefront (Wave) the dry-upward step is left out: no cell is
// unreached, so it would write nothing.
template <bool Wave>
[[gnu::always_inline]] inline void WaterSurfaceScans::visit(int c, int r, Tally& tally,
                                                            Strip strip) {
    const std::size_t p = static_cast<std::size_t>(r) * width_ + c;
    Cell* C = cells_.data();
    const float zp = z_[p];
    float w = C[p].w;
    if (!(w > zp)) return;
    ++tally.visits;
#if defined(__SSE2__)
    // Rows above, at and below the cell, columns c - 1..c + 1 in lanes
    // 0..2 (the cell itself is lane 1 of the middle row): W, flats and the
    // level W + flats + ε.
    alignas(16) float X[12], F[12], S[12];
    __m128 rowW[3];
    const __m128 e = _mm_set1_ps(epsilon_), zv = _mm_set1_ps(zp);
    int dryLanes = 0;
    for (int i = 0; i < 3; ++i) {
        const ThreeCells t = loadThree(C + p + static_cast<std::size_t>((i - 1) * width_) - 1);
        const __m128 level = _mm_add_ps(_mm_add_ps(t.w, t.f), e);
        rowW[i] = t.w;
        _mm_store_ps(X + 4 * i, t.w);
        _mm_store_ps(F + 4 * i, t.f);
        _mm_store_ps(S + 4 * i, level);
        const int lanes = i == 1 ? 5 : 7;
        dryLanes |= (_mm_movemask_ps(_mm_cmpge_ps(zv, level)) & lanes) << (4 * i);
    }
    // The neighbours whose W lies above their terrain and above the cell's
    // new level (their W has not changed during the visit).
    const auto markAbove = [&](float level) {
        const __m128 l = _mm_set1_ps(level);
        unsigned m[3];
        for (int i = 0; i < 3; ++i) {
            const __m128 z =
                loadThreeTerrain(z_ + p + static_cast<std::size_t>((i - 1) * width_) - 1, i);
            m[i] = static_cast<unsigned>(
                _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(rowW[i], z), _mm_cmpgt_ps(rowW[i], l))));
        }
        const unsigned up = m[0] & 7u, mid = m[1] & 5u, down = m[2] & 7u;
        if ((up | mid | down) != 0) markAround<Wave>(c, r, up, mid, down, strip);
    };
    if (dryLanes != 0) {
        C[p].w = zp;
        C[p].f = 0.0f;
        tally.changed = true;
        markAbove((C[p].w + C[p].f) + epsilon_);
        if (!Wave) dryUpward(c, r);
        return;
    }
    // In the order NE, E, SE, S, SW, W, NW, N; the cell takes the flats + ε
    // of the last neighbour that lowers it, ε added once that one is known.
    constexpr int lane[8] = {2, 6, 10, 9, 8, 4, 0, 1};
    float f = 0.0f;
    bool lowered = false;
    for (int k = 0; k < 8; ++k) {
        const bool lower = w > S[lane[k]];
        w = lower ? X[lane[k]] : w;
        f = lower ? F[lane[k]] : f;
        lowered |= lower;
    }
    if (!lowered) return;
    f += epsilon_;
    C[p].w = w;
    C[p].f = f;
    tally.changed = true;
    markAbove((w + f) + epsilon_);
#else
    // The neighbours' W, flats + ε and levels, in the order NE, E, SE, S,
    // SW, W, NW, N.
    float x[8], g[8], s[8];
    bool dry = false;
    for (int k = 0; k < 8; ++k) {
        const Cell n = C[p + off_[k]];
        x[k] = n.w;
        g[k] = n.f + epsilon_;
        s[k] = (n.w + n.f) + epsilon_;
        dry |= zp >= s[k];
    }
    if (dry) {
        C[p].w = zp;
        C[p].f = 0.0f;
        tally.changed = true;
        changedTo<Wave>(c, r, (C[p].w + C[p].f) + epsilon_, strip);
        if (!Wave) dryUpward(c, r);
        return;
    }
    float f = C[p].f;
    bool lowered = false;
    for (int k = 0; k < 8; ++k) {
        const bool lower = w > s[k];
        w = lower ? x[k] : w;
        f = lower ? g[k] : f;
        lowered |= lower;
    }
    if (!lowered) return;
    C[p].w = w;
    C[p].f = f;
    tally.changed = true;
    changedTo<Wave>(c, r, (w + f) + epsilon_, strip);
#endif
}

// Visits the marked cells of one row (RowByRow) or column, forward (west to
// east, north to south) or backward; a cell marked ahead of the visit
// during the line is visited in the same line.
template <bool RowByRow, bool Forward>
void WaterSurfaceScans::scanLine(int line) {
    std::uint64_t* bits = lines_ + static_cast<std::size_t>(line) * lineWords_;
    const auto visitAt = [&](int i) {
        if (RowByRow)
            visit<false>(i, line, tally_, {});
        else
            visit<false>(line, i, tally_, {});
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

// Visits the marked cells of one line at the positions q0..q1 - 1 of the
// scan's order within the line (position 0 is the first cell the line
// takes), as scanLine does over the whole line.
template <bool RowByRow, bool Forward>
void WaterSurfaceScans::scanSpan(int line, int q0, int q1, Tally& tally, Strip strip) {
    std::uint64_t* bits = lines_ + static_cast<std::size_t>(line) * lineWords_;
    const bool shared = strip.shared(line);
    const int n = RowByRow ? cols_ : rows_;
    const int a = Forward ? 1 + q0 : n - q1 + 1, b = Forward ? q1 : n - q0;
    const auto visitAt = [&](int i) {
        if (RowByRow)
            visit<true>(i, line, tally, strip);
        else
            visit<true>(line, i, tally, strip);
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

// One strip of the wavefront: the lines first..end - 1 of the scan's order
// (line k is outer0 + k × step), in chunks of positions. In chunk j the
// strip's line i takes the positions j × chunk - i .. (j + 1) × chunk - i - 1,
// so the line before has done the two positions beyond each visit; the
// first line waits until the strip before has done as much.
template <bool RowByRow, bool Forward>
void WaterSurfaceScans::wavefrontStrip(int first, int end, int outer0, int step, Tally& tally) {
    const int n = RowByRow ? cols_ : rows_;
    const int h = end - first, chunk = wavefrontShape.chunk;
    const int lineA = outer0 + first * step, lineB = outer0 + (end - 1) * step;
    const Strip strip{std::min(lineA, lineB), std::max(lineA, lineB)};
    const int chunks = (n + h - 1 + chunk - 1) / chunk;
    for (int j = 0; j < chunks; ++j) {
        if (first > 0) {
            // Line 0 takes positions up to (j + 1) × chunk - 1; the last
            // line before must be done up to one position beyond that.
            const int need = std::min((j + 1) * chunk + 1, n);
            const std::atomic<int>& done = lineDone_[static_cast<std::size_t>(first - 1)];
            for (int spins = 0; done.load(std::memory_order_acquire) < need; ++spins) {
                if (spins < 4096)
                    cpuRelax();
                else
                    std::this_thread::yield();
            }
        }
        for (int i = 0; i < h; ++i) {
            const int q0 = std::max(j * chunk - i, 0), q1 = std::min((j + 1) * chunk - i, n);
            if (q0 < q1)
                scanSpan<RowByRow, Forward>(outer0 + (first + i) * step, q0, q1, tally, strip);
        }
        const int done = std::clamp((j + 1) * chunk - (h - 1), 0, n);
        lineDone_[static_cast<std::size_t>(end - 1)].store(j + 1 == chunks ? n : done,
                                                           std::memory_order_release);
    }
}

// No cell is unreached and no terrain is the unreached W, so no W becomes
// unreached: the dry-upward step has nothing left to write.
bool WaterSurfaceScans::wavefrontHolds() const {
    std::atomic<bool> holds{true};
    speed::forEachRowStrip(
        rows_,
        [&](int r0, int r1) {
            for (int r = r0 + 1; r <= r1; ++r) {
                const Cell* cell = cells_.rowPtr(r);
                const float* z = z_ + static_cast<std::size_t>(r) * width_;
                bool ok = true;
                for (int c = 1; c <= cols_; ++c)
                    ok &= (cell[c].w != unreached_) & (z[c] != unreached_);
                if (!ok) holds.store(false, std::memory_order_relaxed);
            }
        },
        kRowsPerStrip);
    return holds.load();
}

long long WaterSurfaceScans::wavefrontScans() {
    return wavefrontScansRun.load();
}

bool WaterSurfaceScans::scanWavefront(int order, const StepHooks* hooks) {
    ++scans_;
    wavefrontScansRun.fetch_add(1, std::memory_order_relaxed);
    const ScanOrder& o = kScanOrders[order];
    orient(o.rowByRow);
    const int r0 = o.rowsForward ? 1 : rows_, c0 = o.colsForward ? 1 : cols_;
    const int outer0 = o.rowByRow ? r0 : c0;
    const int step = (o.rowByRow ? o.rowsForward : o.colsForward) ? 1 : -1;
    const int lines = o.rowByRow ? rows_ : cols_;
    const bool inner = o.rowByRow ? o.colsForward : o.rowsForward;
    if (!lineDone_) lineDone_ = std::make_unique<std::atomic<int>[]>(std::max(rows_, cols_));
    for (int k = 0; k < lines; ++k) lineDone_[static_cast<std::size_t>(k)].store(0);
    std::atomic<bool> changed{false};
    std::atomic<long long> visits{0};
    speed::forEachStrip(lines, wavefrontShape.linesPerStrip, [&](long long first, long long end) {
        Tally tally;
        const int f = static_cast<int>(first), e = static_cast<int>(end);
        if (o.rowByRow) {
            if (inner)
                wavefrontStrip<true, true>(f, e, outer0, step, tally);
            else
                wavefrontStrip<true, false>(f, e, outer0, step, tally);
        } else {
            if (inner)
                wavefrontStrip<false, true>(f, e, outer0, step, tally);
            else
                wavefrontStrip<false, false>(f, e, outer0, step, tally);
        }
        if (tally.changed) changed.store(true, std::memory_order_relaxed);
        visits.fetch_add(tally.visits, std::memory_order_relaxed);
    });
    visits_ += visits.load();
    // The fractions the sequential scan reports after each line.
    const int span = lines - 1;
    if (hooks && hooks->progress && span > 0)
        for (int k = 0; k < lines; ++k) hooks->progress(static_cast<float>(k) / span);
    return changed.load();
}

bool WaterSurfaceScans::scan(int order, const StepHooks* hooks) {
    tally_.changed = false;
    ++scans_;
    const ScanOrder& o = kScanOrders[order];
    orient(o.rowByRow);
    const int r0 = o.rowsForward ? 1 : rows_, r1 = o.rowsForward ? rows_ : 1;
    const int c0 = o.colsForward ? 1 : cols_, c1 = o.colsForward ? cols_ : 1;
    const int dr = o.rowsForward ? 1 : -1, dc = o.colsForward ? 1 : -1;
    const int first = o.rowByRow ? r0 : c0, last = o.rowByRow ? r1 : c1;
    const int span = last > first ? last - first : first - last;
    const bool report = hooks && hooks->progress && span > 0;
    const int outer0 = o.rowByRow ? r0 : c0, outer1 = o.rowByRow ? r1 : c1,
              step = o.rowByRow ? dr : dc;
    const bool inner = o.rowByRow ? o.colsForward : o.rowsForward;
    for (int line = outer0;; line += step) {
        if (o.rowByRow) {
            if (inner)
                scanLine<true, true>(line);
            else
                scanLine<true, false>(line);
        } else {
            if (inner)
                scanLine<false, true>(line);
            else
                scanLine<false, false>(line);
        }
        if (report)
            hooks->progress(static_cast<float>(line > first ? line - first : first - line) / span);
        if (line == outer1) break;
    }
    visits_ += tally_.visits;
    tally_.visits = 0;
    return tally_.changed;
}

void WaterSurfaceScans::run(const StepHooks* hooks) {
    const Cell* C = cells_.data();
    // Every wet cell is visited by the first scan; a cell not above its
    // terrain never changes (the dry-upward step reaches only unreached
    // cells, which are wet). Each row's marks are words of their own.
    speed::forEachRowStrip(
        rows_,
        [&](int first, int end) {
            for (int r = first + 1; r <= end; ++r) {
                const std::size_t row = static_cast<std::size_t>(r) * width_;
                if (!byRows_) {
                    for (int c = 1; c <= cols_; ++c)
                        if (C[row + c].w > z_[row + c]) mark(c, r);
                    continue;
                }
                // A word of marks at a time.
                std::uint64_t* words = lines_ + static_cast<std::size_t>(r) * lineWords_;
                for (int i = 0; i < lineWords_; ++i) {
                    const int c0 = std::max(1, 64 * i), c1 = std::min(cols_, 64 * i + 63);
                    std::uint64_t bits = 0;
                    for (int c = c0; c <= c1; ++c)
                        bits |= static_cast<std::uint64_t>(C[row + c].w > z_[row + c]) << (c & 63);
                    words[i] |= bits;
                }
            }
        },
        kRowsPerStrip);
    const auto caption = [hooks](long pass) {
        if (hooks && hooks->caption)
            hooks->caption("Running: Fill Depressions (pass: " + std::to_string(pass) + ")");
    };
    caption(1);
    for (int r = 1; r <= rows_; ++r) {
        if (r == 1 || r == rows_) {
            for (int c = 1; c <= cols_; ++c) dryUpward(c, r);
        } else {
            dryUpward(1, r);
            if (cols_ > 1) dryUpward(cols_, r);
        }
        if (hooks && hooks->progress)
            hooks->progress(static_cast<float>(r) / static_cast<float>(rows_));
    }
    int order = 1;
    long pass = 2;
    bool changed;
    // Settled after the first scan: whether the later ones run as a
    // wavefront.
    bool wavefront = false;
    do {
        caption(pass);
        if (order == 9) order = 1;
        if (pass == 3)
            wavefront =
                (speed::threadCount() > 1 || wavefrontShape.evenOnOneThread) && wavefrontHolds();
        changed = wavefront ? scanWavefront(order - 1, hooks) : scan(order - 1, hooks);
        ++order;
        ++pass;
    } while (changed);
}

}  // namespace kuv
