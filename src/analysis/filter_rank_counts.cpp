#include "analysis/filter_rank_counts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "raster/row_strips.h"

namespace kuv::filter_ranks {

namespace {

// Blocks of 2^kShift ranks keep a sum of their counts, so that the median
// and percentile reads step over empty stretches of ranks a block at a time.
constexpr int kShift = 6;
constexpr std::uint32_t kBlock = 1u << kShift;
constexpr std::uint32_t kMask = kBlock - 1;

// The key whose unsigned order is the values' order: the sign bit set for
// values from +0 up, every bit inverted for negative values (−0 just below
// +0, NaN beyond the infinities).
inline std::uint32_t orderKey(float v) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

inline float valueOfKey(std::uint32_t key) {
    return std::bit_cast<float>((key & 0x80000000u) ? (key & 0x7fffffffu) : ~key);
}

inline bool special(float v) {
    return std::isnan(v) || (v == 0.0f && std::signbit(v));
}

// Sorts the pairs (key << 32 | cell) by their keys: a least-significant-
// digit radix sort over the four bytes of the key, a byte that every key
// shares skipped. The result is in `a`.
void sortByKey(std::vector<std::uint64_t>& a, std::vector<std::uint64_t>& spare) {
    const std::size_t n = a.size();
    spare.resize(n);
    std::array<std::array<std::uint32_t, 256>, 4> count{};
    for (const std::uint64_t p : a)
        for (int d = 0; d < 4; ++d) ++count[static_cast<std::size_t>(d)][(p >> (32 + 8 * d)) & 255];
    for (int d = 0; d < 4; ++d) {
        auto& c = count[static_cast<std::size_t>(d)];
        const int shift = 32 + 8 * d;
        if (n == 0 || c[(a[0] >> shift) & 255] == n) continue;
        std::uint32_t total = 0;
        for (auto& k : c) {
            const std::uint32_t here = k;
            k = total;
            total += here;
        }
        for (const std::uint64_t p : a) spare[c[(p >> shift) & 255]++] = p;
        a.swap(spare);
    }
}

// Output cells of a tile: rows r0..r1 − 1, columns c0..c1 − 1; the input
// cells its windows reach: rows R0..R1, columns C0..C1.
struct Tile {
    int r0, r1, c0, c1;
    int R0, R1, C0, C1;
    int width() const { return C1 - C0 + 1; }
    std::size_t at(int c, int r) const {
        return static_cast<std::size_t>(r - R0) * static_cast<std::size_t>(width()) +
               static_cast<std::size_t>(c - C0);
    }
};

// One strip's working lists, reused by its tiles.
struct Scratch {
    std::vector<std::uint64_t> pairs, spare;
    std::vector<std::uint32_t> rank;   // of every input cell of the tile
    std::vector<std::uint8_t> odd;     // 1 for NaN and −0
    std::vector<float> value;          // of every rank
    std::vector<std::uint32_t> count;  // window cells of every rank
    std::vector<std::uint32_t> blockCount;
    std::vector<std::int32_t> ranksWithCount;  // modal: ranks that have each count
};

// Ranks the tile's input cells; returns the number of ranks and whether a
// cell holds NaN or −0.
std::uint32_t rankTile(const BorderedGrid& in, const Tile& t, Scratch& s, bool& anyOdd) {
    const std::size_t n =
        static_cast<std::size_t>(t.width()) * static_cast<std::size_t>(t.R1 - t.R0 + 1);
    s.pairs.resize(n);
    s.odd.resize(n);
    s.rank.resize(n);
    anyOdd = false;
    std::size_t q = 0;
    for (int r = t.R0; r <= t.R1; ++r) {
        const float* row = in.rowPtr(r);
        for (int c = t.C0; c <= t.C1; ++c, ++q) {
            const float v = row[c];
            s.pairs[q] = (static_cast<std::uint64_t>(orderKey(v)) << 32) | q;
            const bool o = special(v);
            s.odd[q] = o;
            anyOdd = anyOdd || o;
        }
    }
    sortByKey(s.pairs, s.spare);
    s.value.resize(n);
    std::uint32_t ranks = 0;
    std::uint64_t lastKey = ~std::uint64_t{0};
    for (const std::uint64_t p : s.pairs) {
        const std::uint64_t key = p >> 32;
        if (key != lastKey) {
            s.value[ranks++] = valueOfKey(static_cast<std::uint32_t>(key));
            lastKey = key;
        }
        s.rank[p & 0xffffffffu] = ranks - 1;
    }
    return ranks;
}

// The counts of the ranks, their sums over blocks and a position p in the
// ranks with `below`, the window cells whose rank lies under p.
struct Counts {
    std::uint32_t* count = nullptr;
    std::uint32_t* blocks = nullptr;
    std::int64_t p = 0;  // not of the counts' type, so that it stays in a register
    std::int64_t below = 0;
    void add(std::uint32_t x) {
        ++count[x];
        ++blocks[x >> kShift];
        below += x < p;
    }
    void remove(std::uint32_t x) {
        --count[x];
        --blocks[x >> kShift];
        below -= x < p;
    }
    // Moves p to `target`.
    void moveTo(std::int64_t target) {
        while (p < target) {
            if ((p & kMask) == 0 && p + kBlock <= target) {
                below += blocks[p >> kShift];
                p += kBlock;
            } else {
                below += count[p++];
            }
        }
        while (p > target) {
            if ((p & kMask) == 0 && p >= target + kBlock) {
                p -= kBlock;
                below -= blocks[p >> kShift];
            } else {
                below -= count[--p];
            }
        }
    }
    // The rank of the k-th smallest window value, k from 1 to the count.
    std::int64_t kth(std::int64_t k) {
        while (below >= k) {
            if ((p & kMask) == 0 && p >= kBlock && below - blocks[(p >> kShift) - 1] >= k) {
                p -= kBlock;
                below -= blocks[p >> kShift];
            } else {
                below -= count[--p];
            }
        }
        while (below + count[p] < k) {
            if ((p & kMask) == 0 && below + blocks[p >> kShift] < k) {
                below += blocks[p >> kShift];
                p += kBlock;
            } else {
                below += count[p++];
            }
        }
        return p;
    }
};

struct Median : Counts {
    const float* value = nullptr;
    float read(std::int64_t m, std::uint32_t) {
        if (m % 2 == 1) return value[kth((m + 1) / 2)];
        const float a = value[kth(m / 2)];
        const float b = value[kth(m / 2 + 1)];
        return static_cast<float>((static_cast<double>(a) + static_cast<double>(b)) / 2.0);
    }
};

struct Percentile : Counts {
    float read(std::int64_t m, std::uint32_t centre) {
        moveTo(centre + 1);
        return static_cast<float>(100.0 * (static_cast<double>(below) / static_cast<double>(m)));
    }
};

struct Diversity {
    std::uint32_t* count = nullptr;
    std::int64_t distinct = 0;
    void add(std::uint32_t x) { distinct += count[x]++ == 0; }
    void remove(std::uint32_t x) { distinct -= --count[x] == 0; }
    float read(std::int64_t, std::uint32_t) const { return static_cast<float>(distinct); }
};

// The largest count, the ranks that have each count, and the rank that
// last reached the top.
struct Modal {
    std::uint32_t* count = nullptr;
    std::int32_t* ranksWith = nullptr;
    std::int64_t top = 0;  // not of the counts' types, so that they stay in registers
    std::int64_t holder = 0;
    void add(std::uint32_t x) {
        const std::int64_t c = ++count[x];
        --ranksWith[c - 1];
        ++ranksWith[c];
        if (c > top) {
            top = c;
            holder = x;
        }
    }
    void remove(std::uint32_t x) {
        const std::int64_t c = count[x]--;
        --ranksWith[c];
        ++ranksWith[c - 1];
        if (c == top && ranksWith[c] == 0) --top;
    }
    // The single rank with the top count, if it is known.
    bool single(std::uint32_t& x) const {
        if (ranksWith[top] != 1 || count[holder] != top) return false;
        x = static_cast<std::uint32_t>(holder);
        return true;
    }
};

struct Frame {
    const BorderedGrid& in;
    const FilterWindow& w;
    Statistic statistic;
    PlainCell plainCell;
    BorderedGrid& out;
    int cols, rows, h;
    std::vector<int> acrossRow;   // of row offset j (index j + h): the span −a..a, or −1
    std::vector<int> downColumn;  // of column offset i: the span −b..b, or −1
    int tileRows, tileCols, bandsAcross;
};

// Slides the window of one statistic over a tile; `kOdd` when a cell of
// the tile holds NaN or −0.
template <class Stat, bool kOdd>
void slideTile(const Frame& f, const Tile& t, Scratch& s, Stat& stat) {
    const int h = f.h, cols = f.cols, rows = f.rows;
    const int R0 = t.R0, C0 = t.C0;
    const std::ptrdiff_t W = t.width();
    const std::uint32_t* const rank = s.rank.data();
    const std::uint8_t* const odd = s.odd.data();
    const int* const acrossRow = f.acrossRow.data() + h;    // by j
    const int* const downColumn = f.downColumn.data() + h;  // by i
    std::int64_t m = 0, odds = 0;
    const auto cell = [&](int c, int r) {
        return static_cast<std::ptrdiff_t>(r - R0) * W + static_cast<std::ptrdiff_t>(c - C0);
    };
    const auto add = [&](std::ptrdiff_t q) {
        stat.add(rank[q]);
        ++m;
        if constexpr (kOdd) odds += odd[q];
    };
    const auto remove = [&](std::ptrdiff_t q) {
        stat.remove(rank[q]);
        --m;
        if constexpr (kOdd) odds -= odd[q];
    };
    // Moves along row r from column c to c + 1 (east) or c − 1.
    const auto across = [&](int c, int r, bool east) {
        const int jLo = std::max(-h, 1 - r), jHi = std::min(h, rows - r);
        std::ptrdiff_t q = cell(c, r + jLo);
        for (int j = jLo; j <= jHi; ++j, q += W) {
            const int a = acrossRow[j];
            if (a < 0) continue;
            if (east) {
                if (c + 1 + a <= cols) add(q + 1 + a);
                if (c - a >= 1) remove(q - a);
            } else {
                if (c - 1 - a >= 1) add(q - 1 - a);
                if (c + a <= cols) remove(q + a);
            }
        }
    };
    // Moves down column c from row r to r + 1.
    const auto down = [&](int c, int r) {
        const int iLo = std::max(-h, 1 - c), iHi = std::min(h, cols - c);
        std::ptrdiff_t q = cell(c + iLo, r);
        for (int i = iLo; i <= iHi; ++i, ++q) {
            const int b = downColumn[i];
            if (b < 0) continue;
            if (r + 1 + b <= rows) add(q + (1 + b) * W);
            if (r - b >= 1) remove(q - b * W);
        }
    };
    const auto emit = [&](int c, int r) {
        float v;
        if (kOdd && odds > 0) {
            v = f.plainCell(f.statistic, f.in, f.w, c, r);
        } else if constexpr (std::is_same_v<Stat, Modal>) {
            std::uint32_t x = 0;
            if (stat.top <= 1) {
                v = f.in(c, r);
            } else if (stat.single(x)) {
                v = s.value[x];
            } else {
                // The first window cell in walk order whose rank has the top
                // count.
                v = f.in(c, r);
                bool found = false;
                for (int i = std::max(-h, 1 - c); i <= std::min(h, cols - c) && !found; ++i) {
                    const int b = downColumn[i];
                    if (b < 0) continue;
                    const int first = std::max(1, r - b), last = std::min(rows, r + b);
                    std::ptrdiff_t q = cell(c + i, first);
                    for (int rr = first; rr <= last; ++rr, q += W) {
                        const std::uint32_t y = rank[q];
                        if (stat.count[y] == stat.top) {
                            stat.holder = y;
                            v = s.value[y];
                            found = true;
                            break;
                        }
                    }
                }
            }
        } else {
            v = stat.read(m, rank[cell(c, r)]);
        }
        f.out(c, r) = v;
    };
    // The window of the first cell, then back and forth along the rows.
    for (int j = std::max(-h, 1 - t.r0); j <= std::min(h, rows - t.r0); ++j) {
        const int a = acrossRow[j];
        if (a < 0) continue;
        for (int c = std::max(1, t.c0 - a), last = std::min(cols, t.c0 + a); c <= last; ++c)
            add(cell(c, t.r0 + j));
    }
    int c = t.c0;
    for (int r = t.r0; r < t.r1; ++r) {
        if (r > t.r0) down(c, r - 1);
        const bool east = (r - t.r0) % 2 == 0;
        for (;;) {
            emit(c, r);
            if (east ? c + 1 >= t.c1 : c <= t.c0) break;
            across(c, r, east);
            c += east ? 1 : -1;
        }
    }
}

template <class Stat>
void slideTile(const Frame& f, const Tile& t, Scratch& s, Stat& stat, bool anyOdd) {
    if (anyOdd)
        slideTile<Stat, true>(f, t, s, stat);
    else
        slideTile<Stat, false>(f, t, s, stat);
}

void runTile(const Frame& f, int band, int across, Scratch& s) {
    Tile t{};
    t.r0 = 1 + band * f.tileRows;
    t.r1 = std::min(f.rows + 1, t.r0 + f.tileRows);
    t.c0 = 1 + across * f.tileCols;
    t.c1 = std::min(f.cols + 1, t.c0 + f.tileCols);
    t.R0 = std::max(1, t.r0 - f.h);
    t.R1 = std::min(f.rows, t.r1 - 1 + f.h);
    t.C0 = std::max(1, t.c0 - f.h);
    t.C1 = std::min(f.cols, t.c1 - 1 + f.h);
    bool anyOdd = false;
    const std::uint32_t ranks = rankTile(f.in, t, s, anyOdd);
    const std::size_t padded = (static_cast<std::size_t>(ranks) + kBlock) & ~std::size_t{kMask};
    s.count.assign(padded, 0);
    switch (f.statistic) {
        case Statistic::Median:
        case Statistic::Percentile: {
            s.blockCount.assign(padded / kBlock + 1, 0);
            if (f.statistic == Statistic::Median) {
                Median stat;
                stat.count = s.count.data();
                stat.blocks = s.blockCount.data();
                stat.value = s.value.data();
                slideTile(f, t, s, stat, anyOdd);
            } else {
                Percentile stat;
                stat.count = s.count.data();
                stat.blocks = s.blockCount.data();
                slideTile(f, t, s, stat, anyOdd);
            }
            break;
        }
        case Statistic::Diversity: {
            Diversity stat;
            stat.count = s.count.data();
            slideTile(f, t, s, stat, anyOdd);
            break;
        }
        case Statistic::Modal: {
            s.ranksWithCount.assign(s.rank.size() + 2, 0);
            Modal stat;
            stat.count = s.count.data();
            stat.ranksWith = s.ranksWithCount.data();
            slideTile(f, t, s, stat, anyOdd);
            break;
        }
    }
}

}  // namespace

BorderedGrid slidingRankFilter(const BorderedGrid& in, const FilterWindow& w, Statistic statistic,
                               PlainCell plainCell, const FilterProgress& progress) {
    const int cols = in.cols(), rows = in.rows(), h = w.h;
    BorderedGrid out(1, cols, 1, rows, 0.0f);
    if (rows < 1 || cols < 1) return out;
    Frame f{in, w, statistic, plainCell, out, cols, rows, h, {}, {}, 0, 0, 0};
    f.acrossRow.assign(static_cast<std::size_t>(2 * h + 1), -1);
    f.downColumn.assign(static_cast<std::size_t>(2 * h + 1), -1);
    for (const auto& [i, j] : w.offsets) {
        int& a = f.acrossRow[static_cast<std::size_t>(j + h)];
        a = std::max(a, std::abs(i));
        int& b = f.downColumn[static_cast<std::size_t>(i + h)];
        b = std::max(b, std::abs(j));
    }
    // Tiles a few times the window across, so that ranking the cells they
    // reach costs little beside the sliding.
    f.tileRows = std::min(rows, std::max(32, 2 * h));
    f.tileCols = std::min(cols, std::max(256, 2 * h));
    const int bands = (rows + f.tileRows - 1) / f.tileRows;
    f.bandsAcross = (cols + f.tileCols - 1) / f.tileCols;
    // A tile's scratch: the pairs and their spare (16 bytes an input cell),
    // its ranks, marks, rank values and counts (about 20 more).
    const double tileCells = static_cast<double>(std::min(rows, f.tileRows + 2 * h)) *
                             static_cast<double>(std::min(cols, f.tileCols + 2 * h));
    const int threads = threadsForScratch(36.0 * tileCells, static_cast<double>(rows) * cols);
    const int bandsPerBlock = std::max(1, (4 * threads + f.bandsAcross - 1) / f.bandsAcross);
    for (int band0 = 0; band0 < bands; band0 += bandsPerBlock) {
        const int band1 = std::min(bands, band0 + bandsPerBlock);
        const long long tiles = static_cast<long long>(band1 - band0) * f.bandsAcross;
        const long long perStrip =
            threads < speed::threadCount() ? (tiles + threads - 1) / threads : 1;
        speed::forEachStrip(tiles, perStrip, [&](long long first, long long end) {
            Scratch s;
            for (long long k = first; k < end; ++k)
                runTile(f, band0 + static_cast<int>(k / f.bandsAcross),
                        static_cast<int>(k % f.bandsAcross), s);
        });
        if (progress) {
            const int rowEnd = std::min(rows, band1 * f.tileRows);
            for (int r = band0 * f.tileRows + 1; r <= rowEnd; ++r)
                progress(static_cast<float>(static_cast<double>(r) / rows));
        }
    }
    return out;
}

}  // namespace kuv::filter_ranks
