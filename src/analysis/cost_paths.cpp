/*
 * Draws flow lines over a raster by walking pointer codes from cell to cell. The codes are first
 * turned into index offsets, so a walk only adds numbers to one flat index. Walks share the output
 * grid as their memory of visited cells, which joins merging paths and ends loops.
 */
#include "analysis/cost_paths.h"

#include <cstddef>

#include "raster/neighbours.h"

namespace kuv {

void traceCostPaths(const BorderedGrid& destination, const Grid<std::uint8_t>& pointer,
                    BorderedGrid& paths, const std::function<void(float)>& progress) {
    const int cols = destination.cols(), rows = destination.rows();
    const int width = destination.width();
    // The index offset of each code's neighbour, 0 for none.
    std::ptrdiff_t step[256] = {};
    const d8::Offsets o(width);
    // Codes outside d8::code keep offset 0, so a walk stops on them just as on code 0.
    for (int k = 0; k < 8; ++k) step[d8::code[k]] = o[k];
    const float* dest = destination.data();
    const std::uint8_t* ptr = pointer.data();
    float* out = paths.data();
    const auto onRing = [cols, rows, width](std::size_t i) {
        const int c = static_cast<int>(i % static_cast<std::size_t>(width));
        const int r = static_cast<int>(i / static_cast<std::size_t>(width));
        return c == 0 || r == 0 || c == cols + 1 || r == rows + 1;
    };
    for (int r = 1; r <= rows; ++r) {
        std::size_t start = destination.index(1, r);
        for (int c = 1; c <= cols; ++c, ++start) {
            if (dest[start] == 0.0f || ptr[start] == 0) continue;
            out[start] = 1.0f;
            std::size_t i = start;
            for (;;) {
                const std::ptrdiff_t s = step[ptr[i]];
                if (s == 0) break;  // no lower neighbour
                i = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + s);
                // The ring test comes first, so the ring stays unmarked and its pointer is not
                // followed; stopping at a 1 means no stretch is walked twice.
                if (onRing(i) || out[i] == 1.0f) break;
                out[i] = 1.0f;
            }
        }
        if (progress) progress(static_cast<float>(static_cast<double>(r) / rows));
    }
}

}  // namespace kuv
