#include "depressions/glyph_pointer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <vector>

#include "raster/disjoint_sets.h"
#include "raster/neighbours.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"

namespace kuv::velm {

namespace {

// The scheduling marks of the level pass.
constexpr std::uint8_t kInThisPass = 1;
constexpr std::uint8_t kInNextPass = 2;

// Cells dealt to shares: share s holds cells[start[s]] .. cells[start[s + 1] - 1].
// Cells are numbered in 32 bits (the caller sees to it that they fit).
struct Shares {
    std::unique_ptr<std::uint32_t[]> cells;
    std::vector<std::size_t> start;
};

// The '0' cells of matrixFlow in groups joined through 8-neighbours of
// equal elevation, dealt out whole to a few shares a core; each share
// lists its cells in row-major order.
Shares zeroGroupShares(const ElevationGrid& matrixB, const char* flow, const double* z) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    const int width = cols + 2;
    // The '0' cells in row-major order: counted row by row, then listed.
    std::vector<std::size_t> rowStart(static_cast<std::size_t>(rows) + 2, 0);
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            const char* f = flow + matrixB.index(r, 1);
            std::size_t n = 0;
            for (int c = 0; c < cols; ++c) n += f[c] == kNoWayOut;
            rowStart[r + 1] = n;
        }
    });
    for (int r = 1; r <= rows; ++r) rowStart[r + 1] += rowStart[r];
    const std::size_t count = rowStart[rows + 1];
    // The '0' cells and their disjoint sets (by their place in `cell`, the
    // root of each set its first cell), made unset and filled whole by the
    // listing pass: each cell's set is made as the cell is listed.
    const std::unique_ptr<std::uint32_t[]> cell(new std::uint32_t[count]);
    DisjointSets groups(count, DisjointSets::Unset{});
    speed::forEachRowStrip(rows, [&](int first, int end) {
        for (int r = first + 1; r <= end; ++r) {
            std::size_t k = rowStart[r];
            std::size_t i = matrixB.index(r, 1);
            for (int c = 1; c <= cols; ++c, ++i)
                if (flow[i] == kNoWayOut) {
                    groups.makeSet(static_cast<std::int32_t>(k));
                    cell[k++] = static_cast<std::uint32_t>(i);
                }
        }
    });

    // Row r joins its cells with those of row r - 1 and with their west
    // neighbour.
    const auto unite = [&](std::size_t a, std::size_t b) {
        groups.unite(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
    };
    const auto joinRow = [&](int r) {
        std::size_t up = rowStart[r - 1 > 0 ? r - 1 : r];
        const std::size_t upEnd = r > 1 ? rowStart[r] : up;
        for (std::size_t k = rowStart[r]; k < rowStart[r + 1]; ++k) {
            const std::size_t i = cell[k];
            if (k > rowStart[r] && cell[k - 1] == i - 1 && z[i - 1] == z[i]) unite(k - 1, k);
            // The cells of row r - 1 in columns c - 1 .. c + 1.
            const std::size_t above = i - width;
            while (up < upEnd && cell[up] + 1 < above) ++up;
            for (std::size_t u = up; u < upEnd && cell[u] <= above + 1; ++u)
                if (z[cell[u]] == z[i]) unite(u, k);
        }
    };
    // Each strip joins its own rows (a strip's sets stay within the strip),
    // then the first row of every strip is joined to the row above it.
    std::vector<int> firstRows;
    std::mutex firstRowsLock;
    speed::forEachRowStrip(rows, [&](int first, int end) {
        {
            const std::lock_guard<std::mutex> hold(firstRowsLock);
            firstRows.push_back(first + 1);
        }
        for (int r = first + 1; r <= end; ++r) {
            if (r == first + 1) {
                // Only the west neighbours of the strip's first row.
                for (std::size_t k = rowStart[r] + 1; k < rowStart[r + 1]; ++k)
                    if (cell[k - 1] == cell[k] - 1 && z[cell[k - 1]] == z[cell[k]]) unite(k - 1, k);
            } else {
                joinRow(r);
            }
        }
    });
    for (const int r : firstRows)
        if (r > 1) joinRow(r);

    // Whole groups to shares, in row-major order within each share: each
    // cell's root, then the cells counted out to the shares part by part on
    // the cores.
    const std::unique_ptr<std::int32_t[]> root = std::move(groups).takeRoots();
    const int threads = speed::threadCount();
    const std::size_t shareCount = static_cast<std::size_t>(4 * threads);
    const std::size_t parts = std::min<std::size_t>(shareCount, std::max<std::size_t>(count, 1));
    // Each cell's share takes the place of its root, which only the cell
    // itself reads from here on.
    std::int32_t* shareOf = root.get();
    std::vector<std::size_t> at(parts * shareCount, 0);
    speed::forEachStrip(static_cast<long long>(parts), 1, [&](long long p0, long long p1) {
        for (long long part = p0; part < p1; ++part) {
            std::size_t* sizes = at.data() + static_cast<std::size_t>(part) * shareCount;
            for (std::size_t k = count * part / parts; k < count * (part + 1) / parts; ++k) {
                const auto r = static_cast<std::uint64_t>(root[k]);
                const auto s =
                    static_cast<std::uint32_t>((r * 0x9E3779B97F4A7C15ULL >> 32) % shareCount);
                shareOf[k] = static_cast<std::int32_t>(s);
                ++sizes[s];
            }
        }
    });
    Shares shares;
    shares.start.assign(shareCount + 1, 0);
    for (std::size_t s = 0; s < shareCount; ++s) {
        std::size_t total = shares.start[s];
        for (std::size_t part = 0; part < parts; ++part) {
            std::size_t& n = at[part * shareCount + s];
            const std::size_t here = n;
            n = total;
            total += here;
        }
        shares.start[s + 1] = total;
    }
    shares.cells.reset(new std::uint32_t[count]);
    speed::forEachStrip(static_cast<long long>(parts), 1, [&](long long p0, long long p1) {
        for (long long part = p0; part < p1; ++part) {
            std::size_t* next = at.data() + static_cast<std::size_t>(part) * shareCount;
            for (std::size_t k = count * part / parts; k < count * (part + 1) / parts; ++k)
                shares.cells[next[static_cast<std::uint32_t>(shareOf[k])]++] = cell[k];
        }
    });
    return shares;
}

// The passes over the '0' cells that sweep(f) hands to f in row-major
// order: a set that holds every '0' cell of the same elevation beside each
// of its cells.
template <class Sweep>
void levelPass(const double* z, char* flow, double* slope, std::uint8_t* marks,
               const d8::Offsets& off, const Sweep& sweep) {
    // visit() is one cell's turn of a pass.
    const auto visit = [&](std::size_t i) {
        const double zc = z[i];
        double best = 0;
        bool changed = false;
        for (int k = 0; k < 8; ++k) {
            const std::size_t n = i + off[k];
            if (z[n] != zc) continue;
            const char fn = flow[n];
            if (fn == kNoWayOut || fn == backGlyph(k)) continue;
            if (k == 0 || slope[n] < best) {
                flow[i] = kGlyph[k];
                best = slope[n];
                changed = true;
            }
        }
        slope[i] = best;
        return changed;
    };

    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> thisPass;
    std::vector<std::size_t> nextPass;
    // A cell that changed lets its '0' neighbours of the same elevation
    // look again: later ones in this pass, earlier ones in the next.
    const auto schedule = [&](std::size_t i, bool wholePass) {
        const double zc = z[i];
        for (int k = 0; k < 8; ++k) {
            const std::size_t n = i + off[k];
            if (z[n] != zc || flow[n] != kNoWayOut) continue;
            if (n > i) {
                if (wholePass || (marks[n] & kInThisPass)) continue;
                marks[n] |= kInThisPass;
                thisPass.push(n);
            } else if (!(marks[n] & kInNextPass)) {
                marks[n] |= kInNextPass;
                nextPass.push_back(n);
            }
        }
    };

    sweep([&](std::size_t i) {
        if (flow[i] == kNoWayOut && visit(i)) schedule(i, true);
    });
    while (!nextPass.empty()) {
        for (std::size_t n : nextPass) {
            marks[n] = kInThisPass;
            thisPass.push(n);
        }
        nextPass.clear();
        while (!thisPass.empty()) {
            const std::size_t i = thisPass.top();
            thisPass.pop();
            marks[i] &= static_cast<std::uint8_t>(~kInThisPass);
            if (flow[i] == kNoWayOut && visit(i)) schedule(i, false);
        }
    }
}

}  // namespace

void createPointer(const MorphometricsRun& run, const ElevationGrid& matrixB,
                   GlyphGrid& matrixFlow) {
    const int rows = run.totalRow, cols = run.totalCol;
    const int width = cols + 2;
    matrixFlow.allocate(rows, cols, kRingGlyph);
    // The recorded slopes: the ring's here, the other cells' in pass 1.
    const std::size_t size = static_cast<std::size_t>(rows + 2) * width;
    const std::unique_ptr<double[]> slope(new double[size]);
    std::fill_n(slope.get(), width, kRingValue);
    std::fill_n(slope.get() + size - width, width, kRingValue);
    for (int r = 1; r <= rows; ++r)
        slope[matrixB.index(r, 0)] = slope[matrixB.index(r, cols + 1)] = kRingValue;
    const d8::Offsets off(width);
    const double g = static_cast<double>(run.gridRes);
    double dist[8];
    for (int k = 0; k < 8; ++k) dist[k] = d8::isDiagonal(k) ? d8::kDiagonal * g : g;
    const double* z = matrixB.data();
    char* flow = matrixFlow.data();

    // Pass 1: the steepest way down, the last of equal ones. A row at a
    // time, the eight slopes of every cell first, then their least and its
    // glyph, both loops free of branches. Each row writes only its own
    // cells, so the rows split over the cores.
    speed::forEachRowStrip(rows, [&](int first, int end) {
        std::vector<double> rowSlopes(static_cast<std::size_t>(8) * cols);
        std::vector<double> least(static_cast<std::size_t>(cols));
        std::vector<char> glyphs(static_cast<std::size_t>(cols));
        for (int r = first + 1; r <= end; ++r) {
            const std::size_t row = matrixB.index(r, 1);
            const double* zr = z + row;
            for (int k = 0; k < 8; ++k) {
                const double* zn = zr + off[k];
                double* sk = rowSlopes.data() + static_cast<std::size_t>(k) * cols;
                const double d = dist[k];
                for (int c = 0; c < cols; ++c) sk[c] = (zn[c] - zr[c]) / d;
            }
            const double* s0 = rowSlopes.data();
            for (int c = 0; c < cols; ++c) {
                // The least slope (strictly less replaces) and the last
                // direction holding it: a slope equal to the least so far
                // takes the direction, a smaller one both.
                double m = s0[c];
                int last = 0;
                for (int k = 1; k < 8; ++k) {
                    const double sk = s0[static_cast<std::size_t>(k) * cols + c];
                    const bool take = sk <= m;
                    m = sk < m ? sk : m;
                    last = take ? k : last;
                }
                least[c] = m;
                glyphs[c] = m < 0 ? kGlyph[last] : kNoWayOut;
            }
            std::copy(least.begin(), least.end(), slope.get() + row);
            std::copy(glyphs.begin(), glyphs.end(), flow + row);
        }
    });

    std::vector<std::uint8_t> marks(size, 0);
    // The groups number their cells in 32 bits.
    if (speed::threadCount() <= 1 || size > static_cast<std::size_t>(INT32_MAX)) {
        levelPass(z, flow, slope.get(), marks.data(), off, [&](const auto& f) {
            for (int r = 1; r <= rows; ++r) {
                std::size_t i = matrixB.index(r, 1);
                for (int c = 1; c <= cols; ++c, ++i) f(i);
            }
        });
        return;
    }
    // A '0' cell looks only at neighbours of its own elevation, and only '0'
    // cells change, so each group of '0' cells joined through '0' cells of
    // one elevation drains on its own: the passes give each group what they
    // would give it alone. The groups are dealt out to the cores, each core
    // running the passes over the cells of its groups.
    const Shares shares = zeroGroupShares(matrixB, flow, z);
    speed::forEachStrip(
        static_cast<long long>(shares.start.size()) - 1, 1, [&](long long s0, long long s1) {
            for (long long s = s0; s < s1; ++s)
                levelPass(z, flow, slope.get(), marks.data(), off, [&](const auto& f) {
                    for (std::size_t k = shares.start[s]; k < shares.start[s + 1]; ++k)
                        f(shares.cells[k]);
                });
        });
}

}  // namespace kuv::velm
