#pragma once
// The DEMs on which the row-strip paths of the valley networks, the
// secondary attributes and the mass accumulation are compared with their
// plain rules: random with ties, drained (filled with a fall across its
// flats), flat, cliffs of tens of thousands of metres beside steps of
// millimetres, a single row and a single column, and one holding NaN cells.

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "raster/grid.h"
#include "support/filled_dem.h"
#include "support/grid_builders.h"
#include "support/synthetic_dem.h"

namespace kuv::test {

struct StripDem {
    std::string name;
    BorderedGrid dem;
};

inline std::vector<StripDem> stripDems() {
    std::mt19937 gen(20261227);
    std::vector<StripDem> out;
    out.push_back({"random", randomDem(gen, 53, 41, 0.5f)});
    out.push_back({"rough", roughDem(67, 45, 3)});
    out.push_back({"drained", bench::priorityFloodFill(bench::syntheticDem(120, 7), true)});
    out.push_back({"flat", flatDem(13, 9, 4.0f)});
    out.push_back({"cliffs", cliffDem(gen, 31, 37)});
    out.push_back({"1 x 300", randomDem(gen, 300, 1, 1.0f)});
    out.push_back({"300 x 1", randomDem(gen, 1, 300, 1.0f)});
    out.push_back({"one cell", gridFromRows({{5.0f}})});
    {
        BorderedGrid g = randomDem(gen, 29, 23, 1.0f);
        for (int k = 0; k < 12; ++k)
            g(1 + (k * 7) % 29, 1 + (k * 5) % 23) = std::numeric_limits<float>::quiet_NaN();
        out.push_back({"with NaN cells", std::move(g)});
    }
    return out;
}

// The thread counts every strip path is run with: one, two and all cores.
inline constexpr int kStripThreads[] = {1, 2, 0};

}  // namespace kuv::test
