/*
 * Finds each cell's distance down the pointer grid by walking from unsolved cells until the path
 * meets a solved cell, another mask class or a code with no move. The walk is then retraced
 * upstream to fill in the cells it crossed, so later walks can stop there. The length grid doubles
 * as the record of what is solved.
 */
#include "hydrology/downslope_flow_length.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hydrology/stream_walk.h"

namespace kuv {

namespace {
constexpr float kUnknown = -99.0f;
}  // namespace

BorderedGrid downslopeFlowLengthGrid(const PointerGrid& pointer, const BorderedGrid& mask,
                                     float maskValue, double gridRes, int rows, int cols,
                                     const StepHooks& hooks) {
    const std::uint8_t* p = pointer.data();
    const float* m = mask.data();
    BorderedGrid length;
    // Without a ring this grid has its own layout, so it is addressed by column and row, not by
    // the index pointer and mask share.
    length.allocate(1, cols, 1, rows, 0.0f);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const std::size_t at = mask.index(c, r);
            length(c, r) = (p[at] == 0 || m[at] == maskValue) ? 0.0f : kUnknown;
        }

    if (hooks.caption) hooks.caption("Running: Downslope flowpath length");
    const double cell = gridRes;
    const double diagonal = cell * std::sqrt(2.0);
    const PointerWalk walk(cols, rows);
    struct Entry {
        int c, r;
    };
    std::vector<Entry> path;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            std::size_t at = mask.index(c, r);
            if (length(c, r) != kUnknown || m[at] == maskValue) continue;
            const float startClass = m[at];
            path.clear();
            path.push_back({c, r});
            int wc = c, wr = r;
            double L = 0.0;
            const auto stepLen = [&](const Entry& a, const Entry& b) {
                return (a.c != b.c && a.r != b.r) ? diagonal : cell;
            };
            for (;;) {
                // A code that names no move ends the path at this cell.
                if (!walk.step(p[at], at, wc, wr)) {
                    length(wc, wr) = 0.0f;
                    L = 0.0;
                    break;
                }
                path.push_back({wc, wr});
                if (m[at] != startClass) {
                    // Minus one step cancels the first addition of the retrace, so the last cell
                    // inside the class gets 0.
                    L = -stepLen(path[path.size() - 2], path.back());
                    break;
                }
                const float known = length(wc, wr);
                if (known != kUnknown) {
                    L = known;
                    break;
                }
            }
            // L stays unrounded along the path: three diagonal steps of cell size 10 above an end
            // at 0 store 14.14, 28.28 and 42.43.
            for (std::size_t k = path.size() - 1; k-- > 0;) {
                L += stepLen(path[k], path[k + 1]);
                length(path[k].c, path[k].r) =
                    static_cast<float>(std::nearbyint(L * 100.0) / 100.0);
            }
        }
        if (hooks.progress) hooks.progress(static_cast<float>(r) / static_cast<float>(rows));
    }
    return length;
}

}  // namespace kuv
