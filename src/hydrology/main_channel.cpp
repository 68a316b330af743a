/*
 * Marks heads and junctions in a scratch grid, then follows the pointer down from each head and
 * writes the path only if the trace gets to the end of the stream. A trace is dropped where it
 * meets a channel already written, or at a junction it enters from a lesser inflow. Traces read
 * what earlier ones wrote to the output, so the scan order of the heads affects the result.
 */
#include "hydrology/main_channel.h"
#include "raster/neighbours.h"

#include <cstdint>
#include <vector>

namespace kuv::basin {

namespace {

// The downstream step of a code; false for a code that names no neighbour.
bool step(std::uint8_t code, int& c, int& r) {
    switch (code) {
        case 1:
            --r, ++c;
            return true;
        case 2:
            ++c;
            return true;
        case 4:
            ++r, ++c;
            return true;
        case 8:
            ++r;
            return true;
        case 16:
            ++r, --c;
            return true;
        case 32:
            --c;
            return true;
        case 64:
            --r, --c;
            return true;
        case 128:
            --r;
            return true;
        default:
            return false;
    }
}

}  // namespace

void mainChannel(const BorderedGrid& streams, const PointerGrid& pointer,
                 const BorderedGrid& contributingArea, BorderedGrid& output,
                 const std::function<void(int, float)>& progress) {
    const int rows = streams.rows(), cols = streams.cols();
    const auto isStream = [&](int c, int r) { return streams(c, r) == 1.0f; };
    const auto inflows = [&](int c, int r, int n) {
        const int nc = c + d8::dc[n], nr = r + d8::dr[n];
        // A neighbour flows in only if it is itself a stream cell and its code points back at this
        // one.
        return isStream(nc, nr) && pointer(nc, nr) == d8::inflowCode[n];
    };
    Grid<std::uint8_t> marks(0, cols + 1, 0, rows + 1, 0);

    if (progress) progress(1, 0.0f);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (!isStream(c, r)) continue;
            int count = 0;
            for (int n = 0; n < 8; ++n) count += inflows(c, r, n) ? 1 : 0;
            if (count == 0) marks(c, r) = 1;
            // A stream cell with exactly one inflow keeps 0, and traces pass it without comparing
            // areas.
            if (count >= 2) marks(c, r) = 2;
        }
        if (progress) progress(1, static_cast<float>(r) / static_cast<float>(rows));
    }

    if (progress) progress(2, 0.0f);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (marks(c, r) != 1) continue;
            int pc = c, pr = r, cc = c, cr = r;
            bool reachedEnd = false;
            for (;;) {
                const bool moved = step(pointer(cc, cr), cc, cr);
                // A failed step leaves the position unchanged on a stream cell, so the stream test
                // alone would miss it and the loop could repeat that cell forever.
                if (!isStream(cc, cr) || !moved) {
                    reachedEnd = true;
                    break;
                }
                if (output(cc, cr) == 1.0f) break;
                if (marks(cc, cr) == 2) {
                    float maxCA = -99.0f;
                    for (int n = 0; n < 8; ++n)
                        if (inflows(cc, cr, n)) {
                            const float a = contributingArea(cc + d8::dc[n], cr + d8::dr[n]);
                            if (a > maxCA) maxCA = a;
                        }
                    // With inflows of 40 and 12, the trace from the 40 goes on and the one from
                    // the 12 stops with nothing written. Testing for equality lets tied inflows
                    // both pass.
                    if (contributingArea(pc, pr) != maxCA) break;
                }
                pc = cc;
                pr = cr;
            }
            if (!reachedEnd) continue;
            // The path is walked a second time because only now is it known to reach the end.
            // Stepping before writing leaves the head itself unmarked.
            int mc = c, mr = r;
            while (step(pointer(mc, mr), mc, mr) && isStream(mc, mr)) output(mc, mr) = 1.0f;
        }
        if (progress) progress(2, static_cast<float>(r) / static_cast<float>(rows));
    }
}

}  // namespace kuv::basin
