#include "raster/spread.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_header.h"
#include "raster/neighbours.h"
#include "raster/tool_input.h"

namespace kuv {

int moduleRows = 0;
int moduleCols = 0;
float moduleCellSize = 0.0f;

namespace {

constexpr float kUnreached = 9999999.0f;
// The diagonal step factor: the square root of 2 in double precision.
const double kSqrt2 = std::pow(2.0, 0.5);

bool ringedTo(const BorderedGrid& grid, int cols, int rows) {
    return grid.colLo() == 0 && grid.colHi() == cols + 1 && grid.rowLo() == 0 &&
           grid.rowHi() == rows + 1;
}

}  // namespace

SpreadSweepOrder spreadSweepOrder(long long n) {
    // The four direction pairs, each used twice.
    static constexpr SpreadSweepOrder orders[8] = {
        {1, false, false}, {2, true, true},  {3, true, false}, {4, false, true},
        {5, false, false}, {6, false, true}, {7, true, false}, {8, true, true}};
    return orders[(n - 1) % 8];
}

namespace {

// The eight neighbour offsets of a grid and the two step lengths.
struct Steps {
    std::ptrdiff_t E, S, W, N, NE, SE, SW, NW;
    float side;
    double diagonal;
    Steps(const BorderedGrid& grid, float cellSize) {
        const d8::Offsets o(grid.width());
        NE = o[0], E = o[1], SE = o[2], S = o[3], SW = o[4], W = o[5], NW = o[6], N = o[7];
        side = cellSize;
        diagonal = static_cast<double>(cellSize) * kSqrt2;
    }
};

// The rule for one cell, the one body of every scan: the least of the
// cell's value and its neighbours' values plus a step (the side steps in
// single precision, the diagonal ones formed and compared in double and
// stored single), then, with friction, plus the cell's friction. The cell
// takes the result when it is lower and not above `limit`. Sources (0) are
// left alone.
template <bool Friction>
inline bool relaxCell(float* d, const float* f, const Steps& s, float limit) {
    const float stored = *d;
    if (stored == 0.0f) return false;
    float m = stored;
    for (const std::ptrdiff_t k : {s.E, s.S, s.W, s.N}) {
        const float candidate = d[k] + s.side;
        if (candidate < m) m = candidate;
    }
    for (const std::ptrdiff_t k : {s.NE, s.SE, s.SW, s.NW}) {
        const double candidate = static_cast<double>(d[k]) + s.diagonal;
        if (candidate < static_cast<double>(m)) m = static_cast<float>(candidate);
    }
    if constexpr (Friction) m = m + *f;
    if (m < stored && m <= limit) {
        *d = m;
        return true;
    }
    return false;
}

// Cells firstCol..lastCol by colStep of row r.
template <bool Friction>
long long relaxRow(BorderedGrid& grid, const BorderedGrid* friction, int r, int firstCol,
                   int lastCol, int colStep, const Steps& s, float limit) {
    float* d = grid.data() + grid.index(firstCol, r);
    const float* f = Friction ? friction->data() + friction->index(firstCol, r) : nullptr;
    const int cells = std::abs(lastCol - firstCol) + 1;
    long long changes = 0;
    for (int n = 0; n < cells; ++n, d += colStep) {
        changes += relaxCell<Friction>(d, f, s, limit);
        if constexpr (Friction) f += colStep;
    }
    return changes;
}

float lineFraction(int line, int first, int last) {
    const int span = std::abs(last - first);
    // A single line has no span to divide by: it is done at once.
    return span == 0 ? 1.0f
                     : static_cast<float>(static_cast<double>(std::abs(line - first)) /
                                          static_cast<double>(span));
}

template <bool Friction>
void scan(BorderedGrid& grid, long long& changes, int firstRow, int lastRow, int firstCol,
          int lastCol, int rowStep, int colStep, bool rowsOuter, const BorderedGrid* friction,
          float cellSize) {
    const Steps s(grid, cellSize);
    constexpr float kNoLimit = std::numeric_limits<float>::infinity();
    if (rowsOuter) {
        for (int r = firstRow;; r += rowStep) {
            changes +=
                relaxRow<Friction>(grid, friction, r, firstCol, lastCol, colStep, s, kNoLimit);
            float fraction = lineFraction(r, firstRow, lastRow);
            updateProgress(fraction);
            if (r == lastRow) break;
        }
        return;
    }
    for (int c = firstCol;; c += colStep) {
        for (int r = firstRow;; r += rowStep) {
            const std::size_t i = grid.index(c, r);
            changes += relaxCell<Friction>(grid.data() + i,
                                           Friction ? friction->data() + i : nullptr, s, kNoLimit);
            if (r == lastRow) break;
        }
        float fraction = lineFraction(c, firstCol, lastCol);
        updateProgress(fraction);
        if (c == lastCol) break;
    }
}

template <bool Friction>
long long settle(BorderedGrid& grid, const BorderedGrid* friction, float cellSize, float limit,
                 const SpreadHooks& hooks) {
    const int rows = grid.rows(), cols = grid.cols();
    const Steps s(grid, cellSize);
    // When each row last changed and was last swept, in sweep counts.
    std::vector<long long> changedAt(static_cast<std::size_t>(rows) + 2, 0), sweptAt(changedAt);
    changedAt.front() = changedAt.back() = -1;  // the ring rows never change
    for (std::size_t r = 1; r + 1 < sweptAt.size(); ++r) sweptAt[r] = -1;
    long long clock = 0;
    // Each pass relaxes every pair of neighbours, and a least path visits
    // no cell twice, so a pass per cell settles any grid: the bound only
    // keeps the loop finite.
    const long long maxPasses = static_cast<long long>(rows) * cols + 2;
    long long n = 1;
    for (;; ++n) {
        if (hooks.pass) hooks.pass(n);
        const SpreadSweepOrder o = spreadSweepOrder(n);
        const int firstRow = o.southToNorth ? rows : 1, lastRow = o.southToNorth ? 1 : rows;
        const int rowStep = o.southToNorth ? -1 : 1;
        const int firstCol = o.eastToWest ? cols : 1, lastCol = o.eastToWest ? 1 : cols;
        const int colStep = o.eastToWest ? -1 : 1;
        long long changes = 0;
        for (int r = firstRow;; r += rowStep) {
            const std::size_t u = static_cast<std::size_t>(r);
            if (std::max({changedAt[u - 1], changedAt[u], changedAt[u + 1]}) >= sweptAt[u]) {
                const long long lowered =
                    relaxRow<Friction>(grid, friction, r, firstCol, lastCol, colStep, s, limit);
                sweptAt[u] = ++clock;
                if (lowered > 0) changedAt[u] = clock;
                changes += lowered;
            }
            if (hooks.progress) hooks.progress(lineFraction(r, firstRow, lastRow));
            if (r == lastRow) break;
        }
        if (changes == 0 || n >= maxPasses) break;
    }
    return n;
}

}  // namespace

void spreadScan(BorderedGrid& grid, long long& changes, int firstRow, int lastRow, int firstCol,
                int lastCol, int rowStep, int colStep, bool rowsOuter, float cellSize) {
    scan<false>(grid, changes, firstRow, lastRow, firstCol, lastCol, rowStep, colStep, rowsOuter,
                nullptr, cellSize);
}

void spreadScanFriction(BorderedGrid& grid, long long& changes, int firstRow, int lastRow,
                        int firstCol, int lastCol, int rowStep, int colStep, bool rowsOuter,
                        const BorderedGrid& friction, float cellSize) {
    scan<true>(grid, changes, firstRow, lastRow, firstCol, lastCol, rowStep, colStep, rowsOuter,
               &friction, cellSize);
}

void spreadPass(BorderedGrid& distance, long long& changes, int firstRow, int lastRow, int firstCol,
                int lastCol, int rowStep, int colStep, float cellSize) {
    spreadScan(distance, changes, firstRow, lastRow, firstCol, lastCol, rowStep, colStep, true,
               cellSize);
}

long long settleSpread(BorderedGrid& grid, const BorderedGrid* friction, float cellSize,
                       float limit, const SpreadHooks& hooks) {
    if (grid.cols() <= 0 || grid.rows() <= 0) {
        if (hooks.pass) hooks.pass(1);
        if (hooks.progress) hooks.progress(1.0f);
        return 1;
    }
    return friction ? settle<true>(grid, friction, cellSize, limit, hooks)
                    : settle<false>(grid, nullptr, cellSize, limit, hooks);
}

bool calcSpread(BorderedGrid& distance, const BorderedGrid& seed,
                const std::filesystem::path& headerPath) {
    ImageHeader header{};
    if (!readHeader(headerPath, header)) {
        refuse(kTitleError,
               "The header of the image " + headerPath.string() + " could not be read.");
        return false;
    }
    moduleCols = header.cols;
    moduleRows = header.rows;
    moduleCellSize = header.gridRes;
    const int rows = moduleRows, cols = moduleCols;
    if (!ringedTo(distance, cols, rows) || !ringedTo(seed, cols, rows)) {
        refuse(kTitleError,
               "The grids do not match the size of the image " + headerPath.string() + ".");
        return false;
    }

    // Ring and non-sources unreached, sources 0.
    for (int r = 0; r <= rows + 1; ++r) {
        float* d = distance.rowPtr(r);
        const float* s = seed.rowPtr(r);
        const bool ringRow = (r == 0 || r == rows + 1);
        for (int c = 0; c <= cols + 1; ++c) {
            const bool ring = ringRow || c == 0 || c == cols + 1;
            d[c] = (ring || s[c] == 0.0f) ? kUnreached : 0.0f;
        }
    }

    // Sweeps cycle through eight orders until one lowers no cell.
    SpreadHooks hooks;
    hooks.pass = [](long long n) {
        host().setStatusCaption("Running: Spread (Pass: " + std::to_string(n) + ")");
    };
    hooks.progress = [](float fraction) { updateProgress(fraction); };
    settleSpread(distance, nullptr, moduleCellSize, kUnreached, hooks);
    return true;
}

}  // namespace kuv
