/*
 * Marks stream cells with 1s, either where the area value alone reaches a threshold or where area
 * times a power of slope does. The first method overwrites its input grid; the second walks down
 * the pointers from each start and adds to whatever marks `streams` already holds. With scaIsLn
 * both change the SCA grid itself, so a second call on the same grid must pass false.
 */
#include "hydrology/threshold_networks.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "hydrology/stream_walk.h"

namespace kuv {

namespace {

void rowDone(const ProgressFn& progress, int r, int rows) {
    if (progress) progress(static_cast<float>(r) / static_cast<float>(rows));
}

// Replaces every inner value by e raised to it, in single precision.
void expInner(BorderedGrid& grid, int rows, int cols) {
    for (int r = 1; r <= rows; ++r) {
        float* row = grid.rowPtr(r);
        for (int c = 1; c <= cols; ++c)
            row[c] = static_cast<float>(std::exp(static_cast<double>(row[c])));
    }
}

}  // namespace

void markAreaThreshold(BorderedGrid& grid, int rows, int cols, float scaThreshold, bool scaIsLn,
                       const ProgressFn& progress) {
    if (scaIsLn) expInner(grid, rows, cols);
    grid.setRing(0.0f);
    for (int r = 1; r <= rows; ++r) {
        float* row = grid.rowPtr(r);
        // A NaN fails the comparison and so becomes 0.
        for (int c = 1; c <= cols; ++c) row[c] = row[c] >= scaThreshold ? 1.0f : 0.0f;
        rowDone(progress, r, rows);
    }
}

void markSlopeAreaChannels(BorderedGrid& sca, const BorderedGrid& slope, const PointerGrid& pointer,
                           BorderedGrid& streams, int rows, int cols, float threshold, float alpha,
                           bool scaIsLn, const ProgressFn& progress) {
    if (scaIsLn) expInner(sca, rows, cols);

    const double a = static_cast<double>(alpha);
    // pow of a negative base is real only for a whole exponent: with t = -0.5, alpha 2 gives 0.25
    // but alpha 1.5 gives NaN.
    const bool wholeAlpha = std::floor(a) == a;
    const double th = static_cast<double>(threshold);
    const PointerWalk walk(cols, rows);
    float* s = streams.data();
    const std::uint8_t* p = pointer.data();
    for (int r = 1; r <= rows; ++r) {
        const float* scaRow = sca.rowPtr(r);
        const float* slopeRow = slope.rowPtr(r);
        const std::size_t rowStart = streams.index(0, r);
        for (int c = 1; c <= cols; ++c) {
            std::size_t at = rowStart + c;
            if (s[at] != 0.0f) continue;
            const double t = std::tan(static_cast<double>(slopeRow[c]) * 0.017453277777777776);
            // The power has no real value here: no channel starts.
            if ((t < 0.0 && !wholeAlpha) || (t == 0.0 && a < 0.0)) continue;
            const double v = static_cast<double>(scaRow[c]) * std::pow(t, a);
            // Written as a negated >= so that a NaN area or slope starts no channel.
            if (!(v >= th)) continue;
            s[at] = 1.0f;
            // The walk moves copies, leaving the scan's c and r alone. A 1 laid by an earlier walk
            // already has its path marked below it, so stopping there loses nothing, and it also
            // ends a walk whose pointers form a loop.
            int wc = c, wr = r;
            while (walk.step(p[at], at, wc, wr) && s[at] != 1.0f) s[at] = 1.0f;
        }
        rowDone(progress, r, rows);
    }
}

}  // namespace kuv
