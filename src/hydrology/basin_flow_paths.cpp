#include "hydrology/basin_flow_paths.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "hydrology/flow_walk_states.h"
#include "raster/neighbours.h"
#include "raster/rounding.h"
#include "raster/row_strips.h"

namespace kuv::basin {

namespace {

template <class M>
bool basinCell(const LegacyGrid<M>& matMask, const BasinFrame& frame, int r, int c) {
    const double v = matMask(r, c);
    return std::isfinite(v) && v != frame.background;
}

// Cell arrays of the grid's shape that are made unset: the pass that fills
// them writes every cell that is read, on the threads that use them. Plain
// heap blocks rather than huge pages, which would round each array up to
// whole 2 MiB pages of resident memory.
template <class T>
class Cells {
  public:
    Cells() = default;
    explicit Cells(std::size_t size) : cells_(new T[size]), size_(size) {}
    T* data() { return cells_.get(); }
    const T* data() const { return cells_.get(); }
    T* begin() { return cells_.get(); }
    T* end() { return cells_.get() + size_; }
    T& operator[](std::size_t i) { return cells_[i]; }
    const T& operator[](std::size_t i) const { return cells_[i]; }

  private:
    std::unique_ptr<T[]> cells_;
    std::size_t size_ = 0;
};

// A front of a level growth, in parts (each part one strip's or chunk's
// cells); the parts' order does not matter, only the set of cells.
template <class Index>
using Front = std::vector<std::vector<Index>>;

// The least cells of a front a thread takes at a time.
constexpr long long kFrontPerStrip = 16384;

// The rest of a level growth once its front is small, over the cores: the
// front is cut into pieces and each piece grows on its own thread, layer by
// layer, as far as it reaches. A cell takes a level when it is still at 0
// or holds a greater level (in magnitude) of this growth, set by a piece
// that came from farther away, and the piece that lowered it grows on from
// it; a cell whose level was lowered after it was queued is left to the
// piece that lowered it. Every level set is the length of a path from a
// seed plus one, and every level is grown on from, so once no piece can
// lower a level each cell holds its distance: the layers' levels, whatever
// the threads did. `level` of the front's cells is sign · (k - 1).
template <class Index>
void growRest(std::int32_t* level, const std::uint8_t* equal, const std::ptrdiff_t (&offset)[8],
              const Front<Index>& front, int k, int sign) {
    std::vector<Index> all;
    for (const auto& part : front) all.insert(all.end(), part.begin(), part.end());
    const auto magnitude = [sign](std::int32_t v) { return sign * v; };
    speed::forEachStrip(
        static_cast<long long>(all.size()), 64, [&](long long first, long long end) {
            std::vector<Index> layer(all.begin() + first, all.begin() + end), next;
            for (int at = k; !layer.empty(); ++at) {
                next.clear();
                const std::int32_t value = sign * at;
                for (const Index p : layer) {
                    if (magnitude(std::atomic_ref<std::int32_t>(level[p]).load(
                            std::memory_order_relaxed)) < at - 1)
                        continue;
                    for (unsigned bits = equal[p]; bits; bits &= bits - 1) {
                        const std::size_t q =
                            p + static_cast<std::size_t>(offset[__builtin_ctz(bits)]);
                        std::atomic_ref<std::int32_t> cell(level[q]);
                        std::int32_t seen = cell.load(std::memory_order_relaxed);
                        while (seen == 0 || magnitude(seen) > at) {
                            if (cell.compare_exchange_weak(seen, value,
                                                           std::memory_order_relaxed)) {
                                next.push_back(static_cast<Index>(q));
                                break;
                            }
                        }
                    }
                }
                layer.swap(next);
            }
        });
}

// Grows a level array (cells of rows 0..rows+1, columns 0..cols+1 in one
// row-major array) across equal cells by breadth-first layers: every cell
// still at 0 that is an equal basin neighbour (a bit of `equal`) of a cell
// at level k-1 (in magnitude) takes level k. `sign` is +1 for the lower
// distance, -1 for the higher one. Each layer is exactly the set a
// whole-grid sweep for level k would label, because a sweep labels a cell
// only from neighbours labelled earlier. Returns the deepest level reached
// (1 when nothing grew past the seeds, 0 without seeds), or -1 when the
// rest of the growth went over the cores (growRest), which does not know
// it.
template <class Index>
int growLevels(std::int32_t* level, const std::uint8_t* equal, const std::ptrdiff_t (&offset)[8],
               Front<Index> front, int sign) {
    const auto cellsOf = [](const Front<Index>& f) {
        std::size_t n = 0;
        for (const auto& part : f) n += part.size();
        return n;
    };
    std::size_t count = cellsOf(front);
    int deepest = count == 0 ? 0 : 1;
    Front<Index> next;
    for (int k = 2; count != 0; ++k) {
        const std::int32_t value = sign * k;
        if (count < 2 * kFrontPerStrip && speed::threadCount() > 1) {
            growRest(level, equal, offset, front, k, sign);
            return -1;
        }
        if (count < 2 * kFrontPerStrip) {
            // A small front on the calling thread, without atomics.
            next.resize(1);
            std::vector<Index>& out = next[0];
            out.clear();
            for (const auto& part : front)
                for (const Index p : part) {
                    for (unsigned bits = equal[p]; bits; bits &= bits - 1) {
                        const std::size_t q =
                            p + static_cast<std::size_t>(offset[__builtin_ctz(bits)]);
                        if (level[q] != 0) continue;
                        level[q] = value;
                        out.push_back(static_cast<Index>(q));
                    }
                }
            next.resize(out.empty() ? 0 : 1);
        } else {
            // A large front splits over the cores in chunks of its cells:
            // a cell's level is its distance whichever neighbour reaches
            // it, so each cell is claimed once, by whichever thread comes
            // first, and each chunk keeps what it claimed.
            const std::size_t chunks = (count + kFrontPerStrip - 1) / kFrontPerStrip;
            std::vector<std::pair<std::size_t, std::size_t>> starts;  // part, offset
            starts.reserve(chunks);
            std::size_t part = 0, at = 0;
            for (std::size_t j = 0; j < chunks; ++j) {
                starts.emplace_back(part, at);
                for (std::size_t left = static_cast<std::size_t>(kFrontPerStrip); left > 0;) {
                    if (part == front.size()) break;
                    const std::size_t take = std::min(left, front[part].size() - at);
                    left -= take;
                    at += take;
                    if (at == front[part].size()) {
                        ++part;
                        at = 0;
                    }
                }
            }
            next.resize(chunks);
            speed::forEachStrip(
                static_cast<long long>(chunks), 1, [&](long long first, long long end) {
                    for (long long j = first; j < end; ++j) {
                        std::vector<Index>& out = next[static_cast<std::size_t>(j)];
                        out.clear();
                        auto [pi, pa] = starts[static_cast<std::size_t>(j)];
                        for (std::size_t left = static_cast<std::size_t>(kFrontPerStrip); left > 0;
                             --left) {
                            // Parts may be empty (a chunk of rows without
                            // seeds).
                            while (pi < front.size() && pa == front[pi].size()) {
                                ++pi;
                                pa = 0;
                            }
                            if (pi == front.size()) break;
                            const std::size_t p = front[pi][pa++];
                            for (unsigned bits = equal[p]; bits; bits &= bits - 1) {
                                const std::size_t q =
                                    p + static_cast<std::size_t>(offset[__builtin_ctz(bits)]);
                                std::atomic_ref<std::int32_t> cell(level[q]);
                                std::int32_t none = 0;
                                if (cell.load(std::memory_order_relaxed) != 0 ||
                                    !cell.compare_exchange_strong(none, value,
                                                                  std::memory_order_relaxed))
                                    continue;
                                out.push_back(static_cast<Index>(q));
                            }
                        }
                    }
                });
        }
        count = cellsOf(next);
        if (count != 0) deepest = k;
        front.swap(next);
    }
    return deepest;
}

}  // namespace

bool isBasinCell(const LegacyGrid<double>& matMask, const BasinFrame& frame, int r, int c) {
    return basinCell(matMask, frame, r, c);
}

namespace {

// The cells of a strip of one row whose codes are found together.
constexpr int kStrip = 256;
// The rows a thread takes at a time in the seed pass, whose seeds are kept
// by these chunks.
constexpr int kSeedRows = 16;

// One row of the seed pass: which neighbours are equal (bit n of `bits`:
// neighbour n is a basin cell with the same elevation), and the starting
// lower and higher levels, over the row's contiguous cells; the ring cells
// of the row get 0.
void seedRow(const double* up, const double* mid, const double* down, const std::uint8_t* bu,
             const std::uint8_t* bm, const std::uint8_t* bd, int cols, bool edgeRow,
             std::uint8_t* bits, std::int32_t* lower, std::int32_t* higher) {
    for (int c = 1; c <= cols; ++c) {
        const double z = mid[c];
        const double v[8] = {up[c + 1],   mid[c + 1], down[c + 1], down[c],
                             down[c - 1], mid[c - 1], up[c - 1],   up[c]};
        const std::uint8_t b[8] = {bu[c + 1], bm[c + 1], bd[c + 1], bd[c],
                                   bd[c - 1], bm[c - 1], bu[c - 1], bu[c]};
        unsigned eq = 0, eqBasin = 0, lo = 0, hi = 0;
        for (int n = 0; n < 8; ++n) {
            const unsigned e = v[n] == z;
            eq |= e;
            eqBasin |= (e & b[n]) << n;
            lo |= v[n] < z;
            hi |= v[n] > z;
        }
        const unsigned basin = bm[c];
        bits[c] = static_cast<std::uint8_t>(basin ? eqBasin : 0u);
        const bool onEdge = edgeRow || c == 1 || c == cols;
        const std::int32_t low = !eq ? -99 : (lo || onEdge) ? 1 : 0;
        const std::int32_t high = !eq ? 99 : !hi ? 0 : !lo ? -1 : 99;
        lower[c] = basin ? low : 0;
        higher[c] = basin ? high : 0;
    }
    bits[0] = bits[cols + 1] = 0;
    lower[0] = lower[cols + 1] = higher[0] = higher[cols + 1] = 0;
}

// The working arrays of the basin pointer: rows 0..rows+1 and columns
// 0..cols+1 of the frame in one row-major array, and the steps to the eight
// neighbours in the order NE, E, SE, S, SW, W, NW, N.
struct CellLayout {
    explicit CellLayout(const BasinFrame& frame)
        : rows(frame.rows),
          cols(frame.cols),
          width(static_cast<std::size_t>(frame.cols) + 2),
          size(static_cast<std::size_t>(frame.rows + 2) * width) {
        for (int n = 0; n < 8; ++n)
            offset[n] = d8::dr[n] * static_cast<std::ptrdiff_t>(width) + d8::dc[n];
    }
    int rows, cols;
    std::size_t width, size;
    std::ptrdiff_t offset[8];
};

// The basin cells of rows 1..rows and columns 1..cols (1), found once so
// that the passes after it test a byte instead of the mask; the ring is
// never one. Each row writes only its own cells, so the rows split over the
// cores.
template <class M>
Cells<std::uint8_t> basinCells(const LegacyGrid<M>& matMask, const BasinFrame& frame,
                               const CellLayout& at) {
    const int cols = at.cols;
    const std::size_t width = at.width;
    Cells<std::uint8_t> isBasin(at.size);
    std::fill(isBasin.begin(), isBasin.begin() + static_cast<std::ptrdiff_t>(width), 0);
    std::fill(isBasin.end() - static_cast<std::ptrdiff_t>(width), isBasin.end(), 0);
    speed::forEachRowStrip(at.rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            const std::size_t i0 = static_cast<std::size_t>(r) * width;
            const M* m = matMask.data() + i0;
            std::uint8_t* b = isBasin.data() + i0;
            b[0] = b[cols + 1] = 0;
            for (int c = 1; c <= cols; ++c) {
                const double v = m[c];
                b[c] = std::isfinite(v) && v != frame.background;
            }
        }
    });
    return isBasin;
}

// The levels of the flats, in cell arrays made unset: `lower` and `higher`
// start at the seed levels and grow into each basin cell's distance over
// equal cells from lower and from higher ground; `equalBits` says which
// neighbours of a cell are equal basin cells.
struct FlatLevels {
    explicit FlatLevels(std::size_t size) : lower(size), higher(size), equalBits(size) {}
    Cells<std::int32_t> lower, higher;
    Cells<std::uint8_t> equalBits;
};

// The seeds the levels grow from, by chunk of rows in scan order: the cells
// with an equal neighbour that lie next to lower ground or on the edge
// (lower level 1), and those next to higher ground but not to lower (higher
// level -1).
template <class Index>
struct LevelSeeds {
    Front<Index> lower, higher;
};

// Seeds: which neighbours are equal, lower and higher, a row at a time over
// contiguous cells (seedRow), the ring rows at 0, and the seeds of each
// chunk of rows listed in scan order (the levels are distances from them,
// whatever their order). The chunks of rows split over the cores.
template <class Index>
LevelSeeds<Index> seedLevels(const double* zz, const Cells<std::uint8_t>& isBasin,
                             const CellLayout& at, FlatLevels& levels) {
    const int rows = at.rows, cols = at.cols;
    const std::size_t width = at.width;
    for (const std::size_t i0 : {std::size_t{0}, static_cast<std::size_t>(rows + 1) * width}) {
        std::fill_n(levels.lower.data() + i0, width, 0);
        std::fill_n(levels.higher.data() + i0, width, 0);
        std::fill_n(levels.equalBits.data() + i0, width, 0);
    }
    const int seedChunks = (rows + kSeedRows - 1) / kSeedRows;
    LevelSeeds<Index> seeds{Front<Index>(static_cast<std::size_t>(seedChunks)),
                            Front<Index>(static_cast<std::size_t>(seedChunks))};
    speed::forEachStrip(seedChunks, 1, [&](long long firstChunk, long long endChunk) {
        for (long long chunk = firstChunk; chunk < endChunk; ++chunk) {
            std::vector<Index>& lows = seeds.lower[static_cast<std::size_t>(chunk)];
            std::vector<Index>& highs = seeds.higher[static_cast<std::size_t>(chunk)];
            const int first = static_cast<int>(chunk) * kSeedRows + 1;
            const int last = std::min(rows, first + kSeedRows - 1);
            for (int r = first; r <= last; ++r) {
                const std::size_t i0 = static_cast<std::size_t>(r) * width;
                const std::uint8_t* b = isBasin.data() + i0;
                seedRow(zz + i0 - width, zz + i0, zz + i0 + width, b - width, b, b + width, cols,
                        r == 1 || r == rows, levels.equalBits.data() + i0, levels.lower.data() + i0,
                        levels.higher.data() + i0);
                const std::int32_t* lo = levels.lower.data() + i0;
                const std::int32_t* hi = levels.higher.data() + i0;
                for (int c = 1; c <= cols; ++c) {
                    if (lo[c] == 1) lows.push_back(static_cast<Index>(i0 + c));
                    if (hi[c] == -1) highs.push_back(static_cast<Index>(i0 + c));
                }
            }
            // No spare room: the seeds of every chunk are held at once.
            lows.shrink_to_fit();
            highs.shrink_to_fit();
        }
    });
    return seeds;
}

// The deepest higher level, over the cores, for a growth that went over the
// cores and so did not count it (growLevels returned -1).
int deepestHigherLevel(const Cells<std::int32_t>& higher, const CellLayout& at) {
    std::mutex joining;
    int depth = 0;
    speed::forEachRowStrip(at.rows, [&](int first, int end) {
        std::int32_t most = 0;
        for (std::size_t i = static_cast<std::size_t>(first + 1) * at.width,
                         stop = static_cast<std::size_t>(end + 1) * at.width;
             i < stop; ++i)
            most = std::max(most, -higher[i]);
        const std::lock_guard<std::mutex> hold(joining);
        depth = std::max(depth, static_cast<int>(most));
    });
    return depth;
}

// Grows the lower levels and then the higher ones from their seeds, and
// returns the deepest higher level, which the reversal needs.
template <class Index>
int growFlatLevels(FlatLevels& levels, LevelSeeds<Index> seeds, const CellLayout& at) {
    growLevels(levels.lower.data(), levels.equalBits.data(), at.offset, std::move(seeds.lower), 1);
    const int depth = growLevels(levels.higher.data(), levels.equalBits.data(), at.offset,
                                 std::move(seeds.higher), -1);
    return depth < 0 ? deepestHigherLevel(levels.higher, at) : depth;
}

// Reversal over every data cell: the cells next to higher ground get the
// global depth, the deepest level 1, everything else -1; then the raise of
// the flats that have a way down, by both levels. Each row writes only its
// own cells, so the rows split over the cores.
void reverseAndRaise(double* zw, FlatLevels& levels, const Cells<std::uint8_t>& isBasin, int depth,
                     const CellLayout& at) {
    const int cols = at.cols;
    speed::forEachRowStrip(at.rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            const std::size_t i0 = static_cast<std::size_t>(r) * at.width;
            std::int32_t* h = levels.higher.data() + i0;
            const std::int32_t* lo = levels.lower.data() + i0;
            const std::uint8_t* b = isBasin.data() + i0;
            double* zr = zw + i0;
            for (int c = 1; c <= cols; ++c) {
                h[c] = h[c] >= 0 ? -1 : depth + 1 + h[c];
                if (lo[c] <= 1 || !b[c]) continue;
                zr[c] = zr[c] + (static_cast<double>(lo[c]) - 1.0) * 0.00002 +
                        static_cast<double>(h[c]) * 0.00001;
            }
        }
    });
}

// The lowest of the eight neighbours of cell i as they stand.
double lowestNeighbour(const double* zw, std::size_t i, const std::ptrdiff_t (&offset)[8]) {
    double m = std::numeric_limits<double>::infinity();
    for (int n = 0; n < 8; ++n) {
        const double zn = zw[i + static_cast<std::size_t>(offset[n])];
        if (zn < m) m = zn;
    }
    return m;
}

// The row of the first raised cell (lower level above 1) that is at or
// below its lowest neighbour, looked for over the cores; rows + 1 when
// there is none.
int firstSettlingRow(const double* zw, const Cells<std::int32_t>& lower,
                     const Cells<std::uint8_t>& isBasin, const CellLayout& at) {
    const int rows = at.rows, cols = at.cols;
    std::atomic<int> firstRow{rows + 1};
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end && r < firstRow.load(std::memory_order_relaxed); ++r) {
            const std::size_t i0 = static_cast<std::size_t>(r) * at.width;
            for (int c = 1; c <= cols; ++c) {
                const std::size_t i = i0 + static_cast<std::size_t>(c);
                if (lower[i] <= 1 || !isBasin[i] || lowestNeighbour(zw, i, at.offset) < zw[i])
                    continue;
                for (int seen = firstRow.load(std::memory_order_relaxed);
                     r < seen && !firstRow.compare_exchange_weak(seen, r);) {
                }
                return;
            }
        }
    });
    return firstRow.load();
}

// Settling in place, in scan order: a raised cell still level with or below
// its lowest neighbour is lifted just above it. A cell changes only when it
// is at or below its lowest neighbour as the scan sees them, and the first
// cell to change sees every neighbour as raised; so the scan changes
// nothing before the first raised cell that is at or below its lowest
// raised neighbour, and starts at that cell's row (none: nothing to
// settle).
void settleRaised(double* zw, const Cells<std::int32_t>& lower, const Cells<std::uint8_t>& isBasin,
                  const CellLayout& at) {
    const int rows = at.rows, cols = at.cols;
    for (int r = firstSettlingRow(zw, lower, isBasin, at); r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i =
                static_cast<std::size_t>(r) * at.width + static_cast<std::size_t>(c);
            if (lower[i] <= 1 || !isBasin[i]) continue;
            const double m = lowestNeighbour(zw, i, at.offset);
            if (m == zw[i])
                zw[i] += 0.000005;
            else if (m > zw[i])
                zw[i] = m + 0.000005;
        }
    }
}

// The codes, a strip of a row at a time: the slopes toward each direction
// over contiguous cells, then the strictly smallest and the last direction
// that has it; kRingMark on the ring, kNoCode on the cells that are not
// basin cells. The rows split over the cores.
void writeCodes(const double* zz, LegacyGrid<std::uint8_t>& matrixFlow,
                const Cells<std::uint8_t>& isBasin, const BasinFrame& frame, const CellLayout& at) {
    const int rows = at.rows, cols = at.cols;
    const std::size_t width = at.width;
    matrixFlow.allocate(rows, cols, kNoCode);
    std::uint8_t* flow = matrixFlow.data();
    for (std::size_t c = 0; c < width; ++c) {
        flow[c] = kRingMark;
        flow[static_cast<std::size_t>(rows + 1) * width + c] = kRingMark;
    }
    const double side = static_cast<double>(frame.gridRes);
    const double diagonal = 1.4142 * side;
    for (int r = 1; r <= rows; ++r) {
        flow[static_cast<std::size_t>(r) * width] = kRingMark;
        flow[static_cast<std::size_t>(r) * width + width - 1] = kRingMark;
    }
    speed::forEachRowStrip(rows, [&](int first, int end) {
        double slope[8][kStrip];
        for (int r = first + 1; r <= end; ++r) {
            for (int c0 = 1; c0 <= cols; c0 += kStrip) {
                const int n = std::min(kStrip, cols - c0 + 1);
                const std::size_t i0 =
                    static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c0);
                const double* mid = zz + i0;
                for (int d = 0; d < 8; ++d) {
                    const double* nz = mid + at.offset[d];
                    const double dist = d8::diagonal[d] ? diagonal : side;
                    for (int t = 0; t < n; ++t) slope[d][t] = (nz[t] - mid[t]) / dist;
                }
                for (int t = 0; t < n; ++t) {
                    if (!isBasin[i0 + static_cast<std::size_t>(t)]) continue;
                    double m = std::numeric_limits<double>::infinity();
                    for (int d = 0; d < 8; ++d) m = slope[d][t] < m ? slope[d][t] : m;
                    std::uint8_t code = 0;
                    if (m < 0.0)
                        for (int d = 0; d < 8; ++d) code = slope[d][t] == m ? d8::code[d] : code;
                    flow[i0 + static_cast<std::size_t>(t)] = code;
                }
            }
        }
    });
}

// createPointer over `z`, which becomes the working copy; the basin cells
// (1) are left in `basinOut` when it is given. The flats are drained by
// raises: each flat cell's distance from lower and from higher ground over
// equal cells, a raise by both, a settling scan, then the steepest way
// down of every basin cell. Each array is let go once no step after it
// reads it.
template <class M, class Index>
void pointerInPlace(LegacyGrid<double>& z, LegacyGrid<std::uint8_t>& matrixFlow,
                    const LegacyGrid<M>& matMask, const BasinFrame& frame,
                    Cells<std::uint8_t>* basinOut) {
    const CellLayout at(frame);
    Cells<std::uint8_t> isBasin = basinCells(matMask, frame, at);
    FlatLevels levels(at.size);
    LevelSeeds<Index> seeds = seedLevels<Index>(z.data(), isBasin, at, levels);
    const int depth = growFlatLevels(levels, std::move(seeds), at);
    levels.equalBits = {};
    reverseAndRaise(z.data(), levels, isBasin, depth, at);
    settleRaised(z.data(), levels.lower, isBasin, at);
    levels.lower = {};
    levels.higher = {};
    writeCodes(z.data(), matrixFlow, isBasin, frame, at);
    if (basinOut) *basinOut = std::move(isBasin);
}

template <class M>
void pointerInPlace(LegacyGrid<double>& z, LegacyGrid<std::uint8_t>& matrixFlow,
                    const LegacyGrid<M>& matMask, const BasinFrame& frame,
                    Cells<std::uint8_t>* basinOut = nullptr) {
    if (CellLayout(frame).size <= std::numeric_limits<std::uint32_t>::max())
        pointerInPlace<M, std::uint32_t>(z, matrixFlow, matMask, frame, basinOut);
    else
        pointerInPlace<M, std::size_t>(z, matrixFlow, matMask, frame, basinOut);
}

// The walk states of the longest paths (flow_walk_states.h): the cells the
// walks work out are the basin cells.
using flow_walks::kDirectionOfState;
using flow_walks::kHead;
using flow_walks::kNoMove;
using flow_walks::kPerGiver;

struct DirectionOfCode {
    std::uint8_t of[256] = {};
    constexpr DirectionOfCode() {
        for (int b = 0; b < 256; ++b) of[b] = kNoMove;
        for (int n = 0; n < 8; ++n) of[d8::code[n]] = static_cast<std::uint8_t>(n);
    }
};
constexpr DirectionOfCode kDirectionOfCode;

// The longest paths from the walk states: a walk starts at every head and
// takes each cell once every basin cell draining into it has been taken
// (the codes point strictly downhill, so there is no cycle): the cell's
// length is the greatest, over those cells, of their length plus the step
// (adding a step is monotone, so this gives the bits of the longest
// per-head trace; the greatest of a set is the same in any order). Then the
// walk takes one giver off the cell its path goes on into and goes on there
// once that was the last, otherwise stops. With several threads the heads
// are taken in row strips and a count is taken off atomically, so exactly
// one walk goes on into each cell, after all its givers are written.
template <bool Threaded>
void lengthWalks(int rows, int cols, const std::uint8_t* flow, std::uint8_t* state, double* sm,
                 const std::ptrdiff_t (&offset)[8]) {
    const double step[8] = {std::sqrt(2.0), 1.0, std::sqrt(2.0), 1.0,
                            std::sqrt(2.0), 1.0, std::sqrt(2.0), 1.0};
    const auto direction = [state](std::size_t i) {
        return flow_walks::direction<Threaded>(state, i);
    };
    const auto lastGiver = [state](std::size_t j) {
        return flow_walks::lastGiver<Threaded>(state, j);
    };
    // On one thread the lengths are pushed instead: each cell, once its
    // last giver has come, hands its length plus the step on to the cell
    // its path goes on into, which keeps the greatest; the same greatest
    // of the same lengths, without looking at the eight neighbours.
    const auto pushFrom = [&](std::size_t x) {
        for (;;) {
            const std::uint8_t d = kDirectionOfState.of[state[x]];
            if (d == kNoMove) return;
            const std::size_t t = x + static_cast<std::size_t>(offset[d]);
            const double l = sm[x] + step[d];
            if (l > sm[t]) sm[t] = l;
            if ((state[t] -= kPerGiver) >= kPerGiver) return;
            x = t;
        }
    };
    const auto walkFrom = [&](std::size_t x) {
        if constexpr (!Threaded) {
            pushFrom(x);
            return;
        }
        for (;;) {
            double length = sm[x];
            for (int n = 0; n < 8; ++n) {
                const std::size_t j = x + static_cast<std::size_t>(offset[n]);
                if (flow[j] != d8::inflowCode[n]) continue;
                const double l = sm[j] + step[n];
                if (l > length) length = l;
            }
            sm[x] = length;
            const std::uint8_t d = direction(x);
            if (d == kNoMove) return;
            const std::size_t t = x + static_cast<std::size_t>(offset[d]);
            if (!lastGiver(t)) return;
            x = t;
        }
    };
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    const auto heads = [&](int first, int end) {
        for (std::size_t r = static_cast<std::size_t>(first) + 1;
             r <= static_cast<std::size_t>(end); ++r)
            for (std::size_t i = r * width + 1; i < r * width + width - 1; ++i) {
                // A head's byte is never changed by another walk.
                const std::uint8_t b =
                    Threaded
                        ? std::atomic_ref<std::uint8_t>(state[i]).load(std::memory_order_relaxed)
                        : state[i];
                if (b >= kHead) walkFrom(i);
            }
    };
    if constexpr (Threaded)
        speed::forEachRowStrip(rows, heads);
    else
        heads(0, rows);
}

// maxFlowpath over `z`, which becomes the working copy.
template <class M>
void flowpathInPlace(LegacyGrid<double>& z, LegacyGrid<double>& matSM, const LegacyGrid<M>& matMask,
                     const BasinFrame& frame, const std::function<void(float)>& progress) {
    const int rows = frame.rows, cols = frame.cols;
    LegacyGrid<std::uint8_t> matrixFlow;
    Cells<std::uint8_t> isBasin;
    pointerInPlace(z, matrixFlow, matMask, frame, &isBasin);
    if (matSM.rows() != rows || matSM.cols() != cols) matSM.allocate(rows, cols, 0.0);

    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    std::ptrdiff_t offset[8];
    for (int n = 0; n < 8; ++n)
        offset[n] = d8::dr[n] * static_cast<std::ptrdiff_t>(width) + d8::dc[n];
    const std::uint8_t* flow = matrixFlow.data();
    const std::uint8_t* basin = isBasin.data();
    double* sm = matSM.data();
    // The walk states (the heads hold 0) write only their own row's cells,
    // so the rows split over the cores; the progress follows, row by row,
    // on the calling thread. A path goes on only into a basin cell of
    // rows 1..rows and columns 1..cols.
    Cells<std::uint8_t> state(static_cast<std::size_t>(rows + 2) * width);
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            const std::size_t i0 = static_cast<std::size_t>(r) * width;
            // The givers, direction by direction over the row's bytes.
            std::uint8_t* st = state.data() + i0;
            const std::size_t last = width - 1;  // a local bound: the byte stores alias
            std::fill(st, st + width, std::uint8_t{0});
            for (int n = 0; n < 8; ++n) {
                const std::uint8_t* f = flow + i0 + offset[n];
                const std::uint8_t in = d8::inflowCode[n];
                for (std::size_t c = 1; c < last; ++c)
                    st[c] = static_cast<std::uint8_t>(st[c] + (f[c] == in));
            }
            for (int c = 1; c <= cols; ++c) {
                const std::size_t i = i0 + static_cast<std::size_t>(c);
                if (!basin[i]) {
                    state[i] = 0;
                    continue;
                }
                const unsigned givers = st[c];
                std::uint8_t d = kDirectionOfCode.of[flow[i]];
                if (d != kNoMove) {
                    const int tr = r + d8::dr[d], tc = c + d8::dc[d];
                    if (tr < 1 || tr > rows || tc < 1 || tc > cols ||
                        !basin[i + static_cast<std::size_t>(offset[d])])
                        d = kNoMove;
                }
                state[i] =
                    static_cast<std::uint8_t>(givers == 0 ? kHead + d : givers * kPerGiver + d);
                if (givers == 0) sm[i] = 0.0;
            }
        }
    });
    if (progress)
        for (int r = 1; r <= rows; ++r) progress(static_cast<float>(r) / static_cast<float>(rows));
    if (speed::threadCount() > 1)
        lengthWalks<true>(rows, cols, flow, state.data(), sm, offset);
    else
        lengthWalks<false>(rows, cols, flow, state.data(), sm, offset);
    state = {};

    // A path that leaves the basin cells stores its length in the first
    // cell it enters and goes no further: each cell that is not a basin
    // cell takes the greatest length arriving from its basin neighbours;
    // then every length in map units, rounded.
    const double cellSize = static_cast<double>(frame.gridRes);
    const double step[8] = {std::sqrt(2.0), 1.0, std::sqrt(2.0), 1.0,
                            std::sqrt(2.0), 1.0, std::sqrt(2.0), 1.0};
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            const std::size_t i0 = static_cast<std::size_t>(r) * width;
            for (int c = 1; c <= cols; ++c) {
                const std::size_t i = i0 + static_cast<std::size_t>(c);
                if (basin[i]) continue;
                double length = sm[i];
                for (int n = 0; n < 8; ++n) {
                    const std::size_t j = i + static_cast<std::size_t>(offset[n]);
                    if (flow[j] != d8::inflowCode[n]) continue;
                    const double l = sm[j] + step[n];
                    if (l > length) length = l;
                }
                sm[i] = length;
            }
        }
    });
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r)
            for (int c = 1; c <= cols; ++c)
                matSM(r, c) = nearestEven(matSM(r, c) * cellSize * 100.0) / 100.0;
    });
}
}  // namespace

void createPointer(const LegacyGrid<double>& matrixB, LegacyGrid<std::uint8_t>& matrixFlow,
                   const LegacyGrid<double>& matMask, const BasinFrame& frame) {
    LegacyGrid<double> z = matrixB;
    pointerInPlace(z, matrixFlow, matMask, frame);
}

void maxFlowpath(const LegacyGrid<double>& matrixB, LegacyGrid<double>& matSM,
                 const LegacyGrid<double>& matMask, const BasinFrame& frame,
                 const std::function<void(float)>& progress) {
    LegacyGrid<double> z = matrixB;
    flowpathInPlace(z, matSM, matMask, frame, progress);
}

void maxFlowpathInPlace(LegacyGrid<double>& matrixB, LegacyGrid<double>& matSM,
                        const LegacyGrid<float>& matMask, const BasinFrame& frame,
                        const std::function<void(float)>& progress) {
    flowpathInPlace(matrixB, matSM, matMask, frame, progress);
}

}  // namespace kuv::basin
