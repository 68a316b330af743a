#include "depressions/glyph_pointer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

#include "raster/neighbours.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"

namespace kuv::velm {

namespace {

// The scheduling marks of the level pass.
constexpr std::uint8_t kInThisPass = 1;
constexpr std::uint8_t kInNextPass = 2;

}  // namespace

void createPointer(const MorphometricsRun& run, const ElevationGrid& matrixB,
                   GlyphGrid& matrixFlow) {
    const int rows = run.totalRow, cols = run.totalCol;
    const int width = cols + 2;
    matrixFlow.allocate(rows, cols, kRingGlyph);
    std::vector<double> slope(static_cast<std::size_t>(rows + 2) * width, kRingValue);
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
            std::copy(least.begin(), least.end(), slope.begin() + static_cast<std::ptrdiff_t>(row));
            std::copy(glyphs.begin(), glyphs.end(), flow + row);
        }
    });

    // The level pass. visit() is one cell's turn of a pass.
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

    std::vector<std::uint8_t> marks(slope.size(), 0);
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> thisPass;
    std::vector<std::size_t> nextPass;
    // A cell that changed lets its '0' neighbours look again: later ones in
    // this pass, earlier ones in the next.
    const auto schedule = [&](std::size_t i, bool wholePass) {
        for (int k = 0; k < 8; ++k) {
            const std::size_t n = i + off[k];
            if (flow[n] != kNoWayOut) continue;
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

    for (int r = 1; r <= rows; ++r) {
        std::size_t i = matrixB.index(r, 1);
        for (int c = 1; c <= cols; ++c, ++i)
            if (flow[i] == kNoWayOut && visit(i)) schedule(i, true);
    }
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

}  // namespace kuv::velm
