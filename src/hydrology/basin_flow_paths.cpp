#include "hydrology/basin_flow_paths.h"

#include <cmath>
#include <limits>
#include <vector>

#include "raster/rounding.h"

namespace kuv::basin {

namespace {

// The neighbours in the order every step visits them: NE, E, SE, S, SW, W,
// NW, N.
constexpr int kDr[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr int kDc[8] = {1, 1, 1, 0, -1, -1, -1, 0};
constexpr std::uint8_t kCode[8] = {1, 2, 4, 8, 16, 32, 64, 128};
// The code a neighbour holds when it drains into the centre.
constexpr std::uint8_t kDrainsIn[8] = {16, 32, 64, 128, 1, 2, 4, 8};
constexpr bool kDiagonal[8] = {true, false, true, false, true, false, true, false};

template <class M>
bool basinCell(const LegacyGrid<M>& matMask, const BasinFrame& frame, int r, int c) {
    const double v = matMask(r, c);
    return std::isfinite(v) && v != frame.background;
}

// Level grids over rows 0..rows+1 and columns 0..cols+1, all 0 at the start.
class Levels {
  public:
    Levels(int rows, int cols)
        : width_(cols + 2), cells_(static_cast<std::size_t>(rows + 2) * (cols + 2), 0) {}
    std::int32_t& operator()(int r, int c) {
        return cells_[static_cast<std::size_t>(r) * width_ + c];
    }

  private:
    std::size_t width_;
    std::vector<std::int32_t> cells_;
};

struct Cell {
    int r, c;
};

// Grows a level grid across equal cells by breadth-first layers: every cell
// still at 0 that has an equal neighbour at level k-1 (in magnitude) takes
// level k. `sign` is +1 for the lower distance, -1 for the higher one. Each
// layer is exactly the set a whole-grid sweep for level k would label,
// because a sweep labels a cell only from neighbours labelled earlier.
// Returns the deepest level reached (1 when nothing grew past the seeds).
template <class M>
int growLevels(Levels& level, const LegacyGrid<double>& z, const LegacyGrid<M>& mask,
               const BasinFrame& f, std::vector<Cell> frontier, int sign) {
    int k = 2;
    int deepest = frontier.empty() ? 0 : 1;
    std::vector<Cell> next;
    while (!frontier.empty()) {
        next.clear();
        for (const Cell& p : frontier) {
            const double zp = z(p.r, p.c);
            for (int n = 0; n < 8; ++n) {
                const int r = p.r + kDr[n], c = p.c + kDc[n];
                if (r < 1 || r > f.rows || c < 1 || c > f.cols) continue;
                if (level(r, c) != 0 || !basinCell(mask, f, r, c)) continue;
                if (z(r, c) != zp) continue;
                level(r, c) = sign * k;
                next.push_back({r, c});
            }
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

// createPointer over `z`, which becomes the working copy.
template <class M>
void pointerInPlace(LegacyGrid<double>& z, LegacyGrid<std::uint8_t>& matrixFlow,
                    const LegacyGrid<M>& matMask, const BasinFrame& frame) {
    const int rows = frame.rows, cols = frame.cols;
    Levels lower(rows, cols), higher(rows, cols);

    // Seeds: which neighbours are equal, lower and higher.
    std::vector<Cell> lowerSeeds, higherSeeds;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (!basinCell(matMask, frame, r, c)) continue;
            const double zc = z(r, c);
            bool equal = false, low = false, high = false;
            for (int n = 0; n < 8; ++n) {
                const double zn = z(r + kDr[n], c + kDc[n]);
                equal = equal || zn == zc;
                low = low || zn < zc;
                high = high || zn > zc;
            }
            if (!equal) {
                lower(r, c) = -99;
                higher(r, c) = 99;
                continue;
            }
            const bool onEdge = r == 1 || r == rows || c == 1 || c == cols;
            if (low || onEdge) {
                lower(r, c) = 1;
                lowerSeeds.push_back({r, c});
            }
            if (!high) {
                higher(r, c) = 0;
            } else if (!low) {
                higher(r, c) = -1;
                higherSeeds.push_back({r, c});
            } else {
                higher(r, c) = 99;
            }
        }
    }
    growLevels(lower, z, matMask, frame, std::move(lowerSeeds), 1);
    const int depth = growLevels(higher, z, matMask, frame, std::move(higherSeeds), -1);

    // Reversal over every data cell: the cells next to higher ground get the
    // global depth, the deepest level 1, everything else -1.
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const std::int32_t h = higher(r, c);
            higher(r, c) = h >= 0 ? -1 : depth + 1 + h;
        }
    }

    // The raise of the flats that have a way down.
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (!basinCell(matMask, frame, r, c) || lower(r, c) <= 1) continue;
            z(r, c) = z(r, c) + (static_cast<double>(lower(r, c)) - 1.0) * 0.00002 +
                      static_cast<double>(higher(r, c)) * 0.00001;
        }
    }
    // Settling in place: a raised cell still level with or below its lowest
    // neighbour is lifted just above it.
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (!basinCell(matMask, frame, r, c) || lower(r, c) <= 1) continue;
            double m = std::numeric_limits<double>::infinity();
            for (int n = 0; n < 8; ++n) {
                const double zn = z(r + kDr[n], c + kDc[n]);
                if (zn < m) m = zn;
            }
            if (m == z(r, c))
                z(r, c) += 0.000005;
            else if (m > z(r, c))
                z(r, c) = m + 0.000005;
        }
    }

    // The codes.
    matrixFlow.allocate(rows, cols, kNoCode);
    const double side = static_cast<double>(frame.gridRes);
    const double diagonal = 1.4142 * side;
    for (int r = 0; r <= rows + 1; ++r) {
        for (int c = 0; c <= cols + 1; ++c) {
            if (r == 0 || r == rows + 1 || c == 0 || c == cols + 1) {
                matrixFlow(r, c) = kRingMark;
                continue;
            }
            if (!basinCell(matMask, frame, r, c)) continue;
            const double zc = z(r, c);
            double slope[8];
            double m = std::numeric_limits<double>::infinity();
            for (int n = 0; n < 8; ++n) {
                slope[n] = (z(r + kDr[n], c + kDc[n]) - zc) / (kDiagonal[n] ? diagonal : side);
                if (slope[n] < m) m = slope[n];
            }
            std::uint8_t code = 0;
            if (m < 0.0) {
                for (int n = 0; n < 8; ++n)
                    if (slope[n] == m) code = kCode[n];
            }
            matrixFlow(r, c) = code;
        }
    }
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
    std::vector<std::uint8_t> inflows(static_cast<std::size_t>(rows + 2) * width, 0);
    std::vector<Cell> ready;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (!basinCell(matMask, frame, r, c)) continue;
            std::uint8_t count = 0;
            for (int n = 0; n < 8; ++n) count += flow(r + kDr[n], c + kDc[n]) == kDrainsIn[n];
            inflows[static_cast<std::size_t>(r) * width + c] = count;
            if (count == 0) {
                matSM(r, c) = 0.0;
                ready.push_back({r, c});
            }
        }
        if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
    }
    while (!ready.empty()) {
        const Cell p = ready.back();
        ready.pop_back();
        const std::uint8_t code = flow(p.r, p.c);
        int n = 0;
        while (n < 8 && kCode[n] != code) ++n;
        if (n == 8) continue;  // code 0: the paths end here
        const int tr = p.r + kDr[n], tc = p.c + kDc[n];
        if (tr < 1 || tr > rows || tc < 1 || tc > cols) continue;  // never into the ring
        const double length = matSM(p.r, p.c) + (kDiagonal[n] ? diagonalStep : 1.0);
        if (length > matSM(tr, tc)) matSM(tr, tc) = length;
        // A path that leaves the basin cells stores its length in the first
        // cell it enters and goes no further.
        if (basinCell(matMask, frame, tr, tc) &&
            --inflows[static_cast<std::size_t>(tr) * width + tc] == 0)
            ready.push_back({tr, tc});
    }

    const double cellSize = static_cast<double>(frame.gridRes);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            matSM(r, c) = nearestEven(matSM(r, c) * cellSize * 100.0) / 100.0;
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
