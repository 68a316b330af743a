// Erasing short first-order streams from a stream network grid.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host.h"
#include "hydrology/stream_network_derivation.h"
#include "hydrology/stream_walk.h"
#include "raster/file_tests.h"
#include "raster/neighbours.h"

namespace kuv {

namespace {

// The number of neighbours of cell i that are stream cells draining into it.
inline int inflowingStreams(const float* streams, const std::uint8_t* pointer, std::size_t i,
                            const d8::Offsets& off) {
    int n = 0;
    for (int k = 0; k < 8; ++k) {
        const std::size_t j = i + off[k];
        if (streams[j] == 1.0f && pointer[j] == d8::inflowCode[k]) ++n;
    }
    return n;
}

void rowDone(const StepHooks& hooks, int r, int rows) {
    if (hooks.progress) hooks.progress(static_cast<float>(r) / static_cast<float>(rows));
}

}  // namespace

void eraseShortStreams(BorderedGrid& streams, const PointerGrid& pointer, int rows, int cols,
                       float minLength, const StepHooks& hooks) {
    const int width = cols + 2;
    const d8::Offsets off(width);
    const PointerWalk walk(cols, rows);
    float* s = streams.data();
    const std::uint8_t* p = pointer.data();
    const double minLen = static_cast<double>(minLength);

    // Pass 1: junctions are cells with two or more inflowing stream cells.
    // A count fits a byte (at most 8).
    if (hooks.caption) hooks.caption("Running: Erase short streams (Pass 1 of 2)");
    std::vector<std::uint8_t> junction(static_cast<std::size_t>(width) * (rows + 2), 0);
    for (int r = 1; r <= rows; ++r) {
        const std::size_t rowStart = static_cast<std::size_t>(r) * width;
        for (int c = 1; c <= cols; ++c) {
            const std::size_t i = rowStart + c;
            const int n = inflowingStreams(s, p, i, off);
            if (n > 1) junction[i] = static_cast<std::uint8_t>(n);
        }
        rowDone(hooks, r, rows);
    }

    // Pass 2: measure each head's stream down to the cell before the next
    // junction; erase it when it is shorter than minLength. Measuring stops
    // as soon as the length reaches minLength, since the stream is kept then.
    if (hooks.caption) hooks.caption("Running: Erase short streams (Pass 2 of 2)");
    for (int r = 1; r <= rows; ++r) {
        const std::size_t rowStart = static_cast<std::size_t>(r) * width;
        for (int c = 1; c <= cols; ++c) {
            const std::size_t head = rowStart + c;
            if (s[head] != 1.0f || inflowingStreams(s, p, head, off) != 0) continue;
            double length = 1.0;
            std::size_t at = head;
            int wc = c, wr = r;
            while (length < minLen) {
                if (!walk.step(p[at], at, wc, wr)) break;
                if (junction[at] > 1) break;
                length += 1.0;
            }
            if (!(length < minLen)) continue;
            // The stream is shorter than minLength, so this walk follows the
            // measured path and ends within minLength steps.
            s[head] = 0.0f;
            at = head;
            wc = c;
            wr = r;
            while (walk.step(p[at], at, wc, wr)) {
                if (junction[at] > 1) {
                    s[at] = 1.0f;
                    --junction[at];
                    break;
                }
                s[at] = 0.0f;
            }
        }
        rowDone(hooks, r, rows);
    }
}

}  // namespace kuv
