#include "raster/spread.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>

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

void spreadPass(BorderedGrid& distance, long long& changes, int firstRow, int lastRow, int firstCol,
                int lastCol, int rowStep, int colStep, float cellSize) {
    const d8::Offsets o(distance.width());
    const std::ptrdiff_t NE = o[0], E = o[1], SE = o[2], S = o[3], SW = o[4], W = o[5], NW = o[6],
                         N = o[7];
    const double diagonalStep = static_cast<double>(cellSize) * kSqrt2;
    const int rowSpan = std::abs(lastRow - firstRow);
    const int cells = std::abs(lastCol - firstCol) + 1;
    float* d0 = distance.data();

    for (int r = firstRow;; r += rowStep) {
        float* d = d0 + distance.index(firstCol, r);
        for (int n = 0; n < cells; ++n, d += colStep) {
            const float stored = *d;
            if (stored == 0.0f) continue;  // a source
            float m = stored;
            // Through the edge neighbours, in single precision.
            const std::ptrdiff_t edge[4] = {E, S, W, N};
            for (std::ptrdiff_t k : edge) {
                const float candidate = d[k] + cellSize;
                if (candidate < m) m = candidate;
            }
            // Through the diagonal neighbours, the sum in double; the
            // running minimum stays single.
            const std::ptrdiff_t corner[4] = {NE, SE, SW, NW};
            for (std::ptrdiff_t k : corner) {
                const double candidate = static_cast<double>(d[k]) + diagonalStep;
                if (candidate < static_cast<double>(m)) m = static_cast<float>(candidate);
            }
            if (m < stored) {
                *d = m;
                ++changes;
            }
        }
        // A single-row sweep has no span to divide by: it is done at once.
        float fraction = rowSpan == 0
                             ? 1.0f
                             : static_cast<float>(static_cast<double>(std::abs(r - firstRow)) /
                                                  static_cast<double>(rowSpan));
        updateProgress(fraction);
        if (r == lastRow) break;
    }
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

    // Sweeps cycle through eight orders until one lowers no cell. A forward
    // and a backward sweep settle the geometry and a few more the last bits
    // of single-precision rounding, so no grid comes near the bound; it only
    // keeps the loop finite.
    const long long maxSweeps = 8LL * (static_cast<long long>(rows) + cols) + 16;
    for (long long n = 1; n <= maxSweeps; ++n) {
        host().setStatusCaption("Running: Spread (Pass: " + std::to_string(n) + ")");
        const SpreadSweepOrder o = spreadSweepOrder(n);
        long long changes = 0;
        spreadPass(distance, changes, o.southToNorth ? rows : 1, o.southToNorth ? 1 : rows,
                   o.eastToWest ? cols : 1, o.eastToWest ? 1 : cols, o.southToNorth ? -1 : 1,
                   o.eastToWest ? -1 : 1, moduleCellSize);
        if (changes == 0) break;
    }
    return true;
}

}  // namespace kuv
