#include "depressions/glyph_pointer.h"

#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

#include "raster/neighbours.h"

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
    std::vector<double> slope(static_cast<std::size_t>(rows + 2) * width, kDemRingValue);
    const d8::Offsets off(width);
    const double g = static_cast<double>(run.gridRes);
    double dist[8];
    for (int k = 0; k < 8; ++k) dist[k] = d8::isDiagonal(k) ? d8::kDiagonal * g : g;
    const double* z = matrixB.data();
    char* flow = matrixFlow.data();

    // Pass 1: the steepest way down, the last of equal ones.
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = matrixB.index(r, 1);
        for (int c = 1; c <= cols; ++c, ++i) {
            const double zc = z[i];
            double s[8];
            for (int k = 0; k < 8; ++k) s[k] = (z[i + off[k]] - zc) / dist[k];
            double m = s[0];
            for (int k = 1; k < 8; ++k)
                if (s[k] < m) m = s[k];
            slope[i] = m;
            char glyph = kNoWayOut;
            if (m < 0)
                for (int k = 0; k < 8; ++k)
                    if (s[k] == m) glyph = kGlyph[k];
            flow[i] = glyph;
        }
    }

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
