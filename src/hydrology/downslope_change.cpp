// Rate of downslope change along the D8 flow paths.

#include "hydrology/downslope_change.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/d8_pointer.h"
#include "raster/neighbours.h"

namespace kuv {

BorderedGrid downslopeChangeRate(const PointerGrid& pointer, const BorderedGrid& attribute,
                                 float gridRes, const std::function<void(int col)>& afterColumn) {
    const int cols = attribute.cols(), rows = attribute.rows();
    BorderedGrid out = BorderedGrid::withRing(cols, rows);
    const d8::Offsets nb(attribute.width());
    const double diagonal = static_cast<double>(gridRes) * kRateDiagonal;
    // The direction of each code (0 and the ring none).
    int direction[256];
    std::fill(std::begin(direction), std::end(direction), -1);
    for (int k = 0; k < 8; ++k) direction[d8::code[k]] = k;
    const std::uint8_t* p = pointer.data();
    const float* a = attribute.data();
    float* o = out.data();
    // Columns are reported in order; the cells are visited a block of
    // columns at a time, row by row inside it, so that the grids are read
    // in memory order.
    constexpr int kBlock = 256;
    for (int first = 1; first <= cols; first += kBlock) {
        const int last = std::min(cols, first + kBlock - 1);
        for (int r = 1; r <= rows; ++r) {
            const std::size_t rowStart = static_cast<std::size_t>(r) * attribute.width();
            for (int c = first; c <= last; ++c) {
                const std::size_t i = rowStart + static_cast<std::size_t>(c);
                const int k = direction[p[i]];
                if (k < 0) continue;
                const float drop = a[i] - a[i + nb.off[k]];
                o[i] = d8::isDiagonal(k) ? static_cast<float>(static_cast<double>(drop) / diagonal)
                                         : drop / gridRes;
            }
        }
        if (afterColumn)
            for (int c = first; c <= last; ++c) afterColumn(c);
    }
    return out;
}

}  // namespace kuv
