// Network index and re-infiltration zones along the D8 flow paths.

#include "hydrology/network_index.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "raster/d8_pointer.h"
#include "raster/neighbours.h"

namespace kuv {

namespace {

// The index offset of the receiver of each D8 code, 0 for none.
struct Receivers {
    explicit Receivers(int width) {
        const d8::Offsets nb(width);
        for (int k = 0; k < 8; ++k) {
            offset[d8::code[k]] = nb.off[k];
            has[d8::code[k]] = true;
        }
    }
    // Both tables are indexed by the raw pointer byte, so 256 entries cover any code without a
    // bounds check; a byte outside the eight codes keeps has false and ends a walk.
    std::ptrdiff_t offset[256] = {};
    bool has[256] = {};
};

}  // namespace

BorderedGrid networkIndex(const PointerGrid& pointer, const BorderedGrid& wetness,
                          const BorderedGrid& mask, float background,
                          const std::function<void(int col)>& afterColumn) {
    // The size and width come from the wetness grid alone, yet the same indices address the
    // pointer and the mask, so all three grids must share one layout.
    const int cols = wetness.cols(), rows = wetness.rows(), width = wetness.width();
    BorderedGrid out = BorderedGrid::withRing(cols, rows);
    const Receivers next(width);
    const std::uint8_t* p = pointer.data();
    const float* wi = wetness.data();
    const float* m = mask.data();
    float* o = out.data();
    // A separate flag, since any float could be a real wetness index and no output value can mean
    // "not yet computed".
    std::vector<std::uint8_t> done(wetness.size(), 0);
    std::vector<std::size_t> path;
    // The scan goes column by column, as the walks do; a cell's value does
    // not depend on the order in which the cells are reached.
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            const std::size_t s = static_cast<std::size_t>(r) * width + c;
            if (done[s] || m[s] == background) continue;
            // Follow the path to a cell whose value is known or that ends
            // it, then give every cell on it its value from below.
            path.clear();
            std::size_t cell = s;
            float low = 0.0f;
            for (;;) {
                path.push_back(cell);
                const std::uint8_t code = p[cell];
                if (!next.has[code]) {
                    low = wi[cell];
                    done[cell] = 1;
                    o[cell] = low;
                    path.pop_back();
                    break;
                }
                // The offset can be negative; converted to unsigned it wraps, and the sum still
                // lands on the right index.
                const std::size_t receiver = cell + next.offset[code];
                // Each step requires an equal mask value, so a path begun off the background never
                // enters it.
                if (m[receiver] != m[cell]) {
                    low = wi[cell];
                    done[cell] = 1;
                    o[cell] = low;
                    path.pop_back();
                    break;
                }
                // The receiver's value already covers everything below it, so the current cell
                // stays on the path and takes its minimum in the loop below.
                if (done[receiver]) {
                    low = o[receiver];
                    break;
                }
                cell = receiver;
            }
            // Unwinds from the lowest cell upslope, carrying the minimum: wetness 5, 3, 4 going
            // downslope gives 4 at the end cell, then 3, then 3.
            while (!path.empty()) {
                const std::size_t x = path.back();
                path.pop_back();
                float v = wi[x];
                if (low < v) v = low;
                o[x] = v;
                done[x] = 1;
                low = v;
            }
        }
        if (afterColumn) afterColumn(c);
    }
    return out;
}

BorderedGrid reinfiltrationZones(const PointerGrid& pointer, const BorderedGrid& wetness,
                                 const BorderedGrid& mask, float background,
                                 const std::function<void(int col)>& afterColumn) {
    const int cols = wetness.cols(), rows = wetness.rows(), width = wetness.width();
    BorderedGrid out = BorderedGrid::withRing(cols, rows);
    const Receivers next(width);
    const std::uint8_t* p = pointer.data();
    const float* wi = wetness.data();
    const float* m = mask.data();
    float* o = out.data();
    std::vector<std::uint8_t> finished(wetness.size(), 0);
    for (int c = 1; c <= cols; ++c) {
        for (int r = 1; r <= rows; ++r) {
            std::size_t cell = static_cast<std::size_t>(r) * width + c;
            if (m[cell] == background || finished[cell]) continue;
            float prev = wi[cell];
            for (;;) {
                // Set on entering, so each cell is stepped from only once.
                finished[cell] = 1;
                const std::uint8_t code = p[cell];
                if (!next.has[code]) break;
                const std::size_t q = cell + next.offset[code];
                // Written before the stop test, so a background or finished cell is still marked.
                // A cell of wetness 4 entered from 6 gets 1, and a later walk entering it from 3
                // resets it to 0; the scan order therefore matters here.
                o[q] = wi[q] < prev ? 1.0f : 0.0f;
                prev = wi[q];
                // Only the background stops the walk; a change between two other mask values does
                // not, unlike in networkIndex.
                if (m[q] == background || finished[q]) break;
                cell = q;
            }
        }
        // Later walks can still change marks in columns already reported.
        if (afterColumn) afterColumn(c);
    }
    return out;
}

}  // namespace kuv
