#include "depressions/pit_fill.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "raster/neighbours.h"
#include "raster/row_strips.h"

namespace kuv {

namespace {

// Whether the cell at i is strictly lower than all eight neighbours, and
// the lowest of them.
inline bool isPit(const double* z, const d8::Offsets& off, std::size_t i, double& lowest) {
    const double zc = z[i];
    lowest = 9999999.0;  // kept only when every neighbour is NaN or not below it
    for (int k = 0; k < 8; ++k) {
        const double zn = z[i + off[k]];
        if (zn <= zc) return false;
        if (zn < lowest) lowest = zn;
    }
    return true;
}

}  // namespace

void pitFill(LegacyGrid<double>& matrixB) {
    const int rows = matrixB.rows(), cols = matrixB.cols();
    if (rows == 1 && cols == 1) return;
    const d8::Offsets off(cols + 2);
    double* z = matrixB.data();
    if (speed::threadCount() > 1) {
        // A pit's neighbours are higher than it and at least its new value,
        // so they are no pits before the raise nor after: raising a pit
        // changes no other cell's test, and the pits of the original grid
        // are those the in-place pass finds. The rows are searched on the
        // cores, the pits raised after. A NaN cell breaks the argument (every
        // comparison with it is false), so a grid holding one takes the
        // in-place pass.
        std::vector<std::pair<std::size_t, double>> found;
        std::mutex joining;
        std::atomic<bool> nan{false};
        speed::forEachRowStrip(
            rows,
            [&](int first, int end) {
                std::vector<std::pair<std::size_t, double>> pits;
                bool anyNan = false;
                for (int r = first + 1; r <= end; ++r) {
                    const std::size_t i0 = matrixB.index(r, 0);
                    for (int c = 1; c <= cols; ++c) {
                        const std::size_t i = i0 + static_cast<std::size_t>(c);
                        double lowest;
                        anyNan |= std::isnan(z[i]);
                        if (isPit(z, off, i, lowest)) pits.emplace_back(i, lowest);
                    }
                }
                if (anyNan) nan.store(true, std::memory_order_relaxed);
                // Each pit's raise is its own, so their order is free.
                const std::lock_guard<std::mutex> lock(joining);
                found.insert(found.end(), pits.begin(), pits.end());
            },
            16);
        if (!nan.load()) {
            for (const auto& [i, lowest] : found) z[i] = lowest;
            return;
        }
    }
    for (int r = 1; r <= rows; ++r) {
        std::size_t i = matrixB.index(r, 1);
        for (int c = 1; c <= cols; ++c, ++i) {
            double lowest;
            if (isPit(z, off, i, lowest)) z[i] = lowest;
        }
    }
}

}  // namespace kuv
