#include "hydrology/basin_flow_paths.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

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

// Grows a level array (cells of rows 0..rows+1, columns 0..cols+1 in one
// row-major array) across equal cells by breadth-first layers: every cell
// still at 0 that is an equal basin neighbour (a bit of `equal`) of a cell
// at level k-1 (in magnitude) takes level k. `sign` is +1 for the lower
// distance, -1 for the higher one. Each layer is exactly the set a
// whole-grid sweep for level k would label, because a sweep labels a cell
// only from neighbours labelled earlier. Returns the deepest level reached
// (1 when nothing grew past the seeds).
// The least cells of a front a thread takes at a time.
constexpr long long kFrontPerStrip = 16384;

template <class Index>
int growLevels(std::vector<std::int32_t>& level, const std::vector<std::uint8_t>& equal,
               const std::ptrdiff_t (&offset)[8], std::vector<Index> frontier, int sign) {
    int k = 2;
    int deepest = frontier.empty() ? 0 : 1;
    std::vector<Index> next;
    std::mutex joining;
    while (!frontier.empty()) {
        next.clear();
        if (frontier.size() < 2 * kFrontPerStrip || speed::threadCount() == 1) {
            for (const Index p : frontier) {
                for (unsigned bits = equal[p]; bits; bits &= bits - 1) {
                    const std::size_t q = p + static_cast<std::size_t>(offset[__builtin_ctz(bits)]);
                    if (level[q] != 0) continue;
                    level[q] = sign * k;
                    next.push_back(static_cast<Index>(q));
                }
            }
        } else {
            // A large front splits over the cores: a cell's level is its
            // distance whichever neighbour reaches it, so each cell is
            // claimed once, by whichever thread comes first.
            speed::forEachStrip(
                static_cast<long long>(frontier.size()), kFrontPerStrip,
                [&](long long first, long long end) {
                    std::vector<Index> found;
                    for (long long f = first; f < end; ++f) {
                        const std::size_t p = frontier[static_cast<std::size_t>(f)];
                        for (unsigned bits = equal[p]; bits; bits &= bits - 1) {
                            const std::size_t q =
                                p + static_cast<std::size_t>(offset[__builtin_ctz(bits)]);
                            std::atomic_ref<std::int32_t> cell(level[q]);
                            std::int32_t none = 0;
                            if (cell.load(std::memory_order_relaxed) != 0 ||
                                !cell.compare_exchange_strong(none, sign * k,
                                                              std::memory_order_relaxed))
                                continue;
                            found.push_back(static_cast<Index>(q));
                        }
                    }
                    const std::lock_guard<std::mutex> lock(joining);
                    next.insert(next.end(), found.begin(), found.end());
                });
        }
        if (!next.empty()) deepest = k;
        frontier.swap(next);
        ++k;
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

// createPointer over `z`, which becomes the working copy.
template <class M, class Index>
void pointerInPlace(LegacyGrid<double>& z, LegacyGrid<std::uint8_t>& matrixFlow,
                    const LegacyGrid<M>& matMask, const BasinFrame& frame) {
    const int rows = frame.rows, cols = frame.cols;
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    const std::size_t size = static_cast<std::size_t>(rows + 2) * width;
    std::ptrdiff_t offset[8];
    for (int n = 0; n < 8; ++n)
        offset[n] = d8::dr[n] * static_cast<std::ptrdiff_t>(width) + d8::dc[n];
    const double* zz = z.data();
    // The basin cells of rows 1..rows and columns 1..cols (1), found once;
    // the ring is never one.
    // The passes below that write only their own row's cells split their
    // rows over the cores.
    std::vector<std::uint8_t> isBasin(size, 0);
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            const std::size_t i0 = static_cast<std::size_t>(r) * width;
            const M* m = matMask.data() + i0;
            std::uint8_t* b = isBasin.data() + i0;
            for (int c = 1; c <= cols; ++c) {
                const double v = m[c];
                b[c] = std::isfinite(v) && v != frame.background;
            }
        }
    });
    const auto basin = [&](std::size_t i) { return isBasin[i] != 0; };
    std::vector<std::int32_t> lower(size, 0), higher(size, 0);
    // Bit n of a basin cell: its neighbour n is a basin cell with the same
    // elevation (where the levels grow).
    std::vector<std::uint8_t> equalBits(size, 0);

    // Seeds: which neighbours are equal, lower and higher, a row at a time
    // over contiguous cells; the seeds are then listed in scan order (the
    // levels are distances from them, whatever their order).
    speed::forEachRowStrip(rows, [&](int first, int end) {
        std::vector<std::uint8_t> anyEqual(width), anyLower(width), anyHigher(width);
        for (int r = first + 1; r <= end; ++r) {
            const std::size_t i0 = static_cast<std::size_t>(r) * width;
            const double* mid = zz + i0;
            std::uint8_t* bits = equalBits.data() + i0;
            std::fill(anyEqual.begin(), anyEqual.end(), 0);
            std::fill(anyLower.begin(), anyLower.end(), 0);
            std::fill(anyHigher.begin(), anyHigher.end(), 0);
            for (int n = 0; n < 8; ++n) {
                const double* nz = mid + offset[n];
                const std::uint8_t* nb = isBasin.data() + i0 + offset[n];
                const auto bit = static_cast<std::uint8_t>(1u << n);
                for (int c = 1; c <= cols; ++c) {
                    const bool e = nz[c] == mid[c];
                    anyEqual[c] = static_cast<std::uint8_t>(anyEqual[c] | e);
                    anyLower[c] = static_cast<std::uint8_t>(anyLower[c] | (nz[c] < mid[c]));
                    anyHigher[c] = static_cast<std::uint8_t>(anyHigher[c] | (nz[c] > mid[c]));
                    bits[c] = static_cast<std::uint8_t>(bits[c] | (e && nb[c] ? bit : 0));
                }
            }
            for (int c = 1; c <= cols; ++c) {
                const std::size_t i = i0 + static_cast<std::size_t>(c);
                if (!basin(i)) {
                    bits[c] = 0;
                    continue;
                }
                const bool low = anyLower[c], high = anyHigher[c];
                if (!anyEqual[c]) {
                    lower[i] = -99;
                    higher[i] = 99;
                    continue;
                }
                const bool onEdge = r == 1 || r == rows || c == 1 || c == cols;
                if (low || onEdge) lower[i] = 1;
                if (!high)
                    higher[i] = 0;
                else if (!low)
                    higher[i] = -1;
                else
                    higher[i] = 99;
            }
        }
    });
    std::vector<Index> lowerSeeds, higherSeeds;
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i0 = static_cast<std::size_t>(r) * width;
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = i0 + static_cast<std::size_t>(c);
            if (lower[i] == 1) lowerSeeds.push_back(static_cast<Index>(i));
            if (higher[i] == -1) higherSeeds.push_back(static_cast<Index>(i));
        }
    }
    growLevels(lower, equalBits, offset, std::move(lowerSeeds), 1);
    const int depth = growLevels(higher, equalBits, offset, std::move(higherSeeds), -1);
    equalBits = {};

    // Reversal over every data cell: the cells next to higher ground get the
    // global depth, the deepest level 1, everything else -1.
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            std::int32_t* h = higher.data() + static_cast<std::size_t>(r) * width;
            for (int c = 1; c <= cols; ++c) h[c] = h[c] >= 0 ? -1 : depth + 1 + h[c];
        }
    });

    // The raise of the flats that have a way down.
    double* zw = z.data();
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            for (int c = 1; c <= cols; ++c) {
                const std::size_t i =
                    static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c);
                if (lower[i] <= 1 || !basin(i)) continue;
                zw[i] = zw[i] + (static_cast<double>(lower[i]) - 1.0) * 0.00002 +
                        static_cast<double>(higher[i]) * 0.00001;
            }
        }
    });
    // Settling in place, in scan order: a raised cell still level with or
    // below its lowest neighbour is lifted just above it.
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c);
            if (lower[i] <= 1 || !basin(i)) continue;
            double m = std::numeric_limits<double>::infinity();
            for (int n = 0; n < 8; ++n) {
                const double zn = zw[i + static_cast<std::size_t>(offset[n])];
                if (zn < m) m = zn;
            }
            if (m == zw[i])
                zw[i] += 0.000005;
            else if (m > zw[i])
                zw[i] = m + 0.000005;
        }
    }
    lower = {};
    higher = {};

    // The codes, a strip of a row at a time: the slopes toward each
    // direction over contiguous cells, then the strictly smallest and the
    // last direction that has it.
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
                    const double* nz = mid + offset[d];
                    const double dist = d8::diagonal[d] ? diagonal : side;
                    for (int t = 0; t < n; ++t) slope[d][t] = (nz[t] - mid[t]) / dist;
                }
                for (int t = 0; t < n; ++t) {
                    if (!basin(i0 + static_cast<std::size_t>(t))) continue;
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

template <class M>
void pointerInPlace(LegacyGrid<double>& z, LegacyGrid<std::uint8_t>& matrixFlow,
                    const LegacyGrid<M>& matMask, const BasinFrame& frame) {
    const std::size_t size =
        static_cast<std::size_t>(frame.rows + 2) * (static_cast<std::size_t>(frame.cols) + 2);
    if (size <= std::numeric_limits<std::uint32_t>::max())
        pointerInPlace<M, std::uint32_t>(z, matrixFlow, matMask, frame);
    else
        pointerInPlace<M, std::size_t>(z, matrixFlow, matMask, frame);
}

// maxFlowpath over `z`, which becomes the working copy.
template <class M>
void flowpathInPlace(LegacyGrid<double>& z, LegacyGrid<double>& matSM, const LegacyGrid<M>& matMask,
                     const BasinFrame& frame, const std::function<void(float)>& progress) {
    const int rows = frame.rows, cols = frame.cols;
    LegacyGrid<std::uint8_t> flow;
    pointerInPlace(z, flow, matMask, frame);
    if (matSM.rows() != rows || matSM.cols() != cols) matSM.allocate(rows, cols, 0.0);

    // The longest path reaching a cell is the greatest, over its inflowing
    // basin cells, of their longest path plus the step: adding a step is
    // monotone, so this gives the bits of the longest per-head trace. The
    // cells are taken in upslope-first order: a basin cell once every basin
    // cell draining into it has been taken (the codes point strictly
    // downhill, so there is no cycle). The heads, with no inflow, hold 0.
    const double diagonalStep = std::sqrt(2.0);
    const std::size_t width = static_cast<std::size_t>(cols) + 2;
    // The inflow counts write only their own row's cells, so the rows split
    // over the cores; the progress follows, row by row, on the calling
    // thread.
    std::vector<std::uint8_t> inflows(static_cast<std::size_t>(rows + 2) * width, 0);
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r)
            for (int c = 1; c <= cols; ++c) {
                if (!basinCell(matMask, frame, r, c)) continue;
                std::uint8_t count = 0;
                for (int n = 0; n < 8; ++n)
                    count += flow(r + d8::dr[n], c + d8::dc[n]) == d8::inflowCode[n];
                inflows[static_cast<std::size_t>(r) * width + c] = count;
                if (count == 0) matSM(r, c) = 0.0;
            }
    });
    if (progress)
        for (int r = 1; r <= rows; ++r) progress(static_cast<float>(r) / static_cast<float>(rows));
    // In scan order: a cell whose inflows have all come is taken when the
    // scan reaches it, or at once when the last comes from ahead of the scan
    // (taken cells are marked 0xFF).
    constexpr std::uint8_t kTaken = 0xFF;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::size_t scan = static_cast<std::size_t>(r) * width + c;
            if (inflows[scan] != 0 || !basinCell(matMask, frame, r, c)) continue;
            int pr = r, pc = c;
            for (std::size_t p = scan;;) {
                inflows[p] = kTaken;
                const std::uint8_t code = flow(pr, pc);
                int n = 0;
                while (n < 8 && d8::code[n] != code) ++n;
                if (n == 8) break;  // code 0: the paths end here
                const int tr = pr + d8::dr[n], tc = pc + d8::dc[n];
                if (tr < 1 || tr > rows || tc < 1 || tc > cols) break;  // never into the ring
                const double length = matSM(pr, pc) + (d8::diagonal[n] ? diagonalStep : 1.0);
                if (length > matSM(tr, tc)) matSM(tr, tc) = length;
                // A path that leaves the basin cells stores its length in the
                // first cell it enters and goes no further.
                const std::size_t t = static_cast<std::size_t>(tr) * width + tc;
                if (!basinCell(matMask, frame, tr, tc) || --inflows[t] != 0 || t > scan) break;
                p = t;
                pr = tr;
                pc = tc;
            }
        }
    }

    const double cellSize = static_cast<double>(frame.gridRes);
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
