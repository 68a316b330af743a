#pragma once
// What the depression benchmarks share: the bowl terrain (the benchmark
// terrain filled without increments, with bowls dug into its slopes), a
// working directory holding a DEM as dem.dep; the peak of the resident set
// comes from support/bench_support.h.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "host/host.h"
#include "raster/grid.h"
#include "support/bench_support.h"

namespace kuv::bench {

// The benchmark terrain filled without increments, with bowls of radius 3
// and depth 20 dug where the fill left the terrain unchanged within 4 cells.
inline BorderedGrid bowlDem(int size, int bowls) {
    const BorderedGrid raw = syntheticDem(size);
    BorderedGrid dem = priorityFloodFill(raw);
    std::mt19937 gen(55);
    std::uniform_int_distribution<int> at(6, size - 5);
    for (int dug = 0, tries = 0; dug < bowls && tries < 100 * bowls; ++tries) {
        const int r0 = at(gen), c0 = at(gen);
        bool untouched = true;
        for (int r = r0 - 4; r <= r0 + 4 && untouched; ++r)
            for (int c = c0 - 4; c <= c0 + 4; ++c)
                if (dem(c, r) != raw(c, r)) {
                    untouched = false;
                    break;
                }
        if (!untouched) continue;
        for (int r = r0 - 3; r <= r0 + 3; ++r)
            for (int c = c0 - 3; c <= c0 + 3; ++c) {
                const double d = std::hypot(r - r0, c - c0);
                if (d <= 3.0) dem(c, r) -= static_cast<float>(20.0 * (1.0 - d / 3.0));
            }
        ++dug;
    }
    return dem;
}

// A working directory (named for `tag` and the process) with the DEM
// written as dem.dep, cells of 1 m; the host works in it.
struct DemFolder {
    DemFolder(const BorderedGrid& dem, const std::string& tag) {
        namespace fs = std::filesystem;
        dir = fs::temp_directory_path() / ("kuv_bench_" + tag + "_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const int size = dem.cols();
        writeFloatHeader(dir / "dem.dep", size, dem.rows(), dem.rows(), 0, size, 0, 0, 1);
        std::ofstream d(dir / "dem.kuv", std::ios::binary);
        for (int r = 1; r <= dem.rows(); ++r)
            d.write(reinterpret_cast<const char*>(dem.rowPtr(r) + 1),
                    static_cast<std::streamsize>(sizeof(float)) * size);
        host.setWorkingDirectory(dir);
    }
    ~DemFolder() { std::filesystem::remove_all(dir); }
    DemFolder(const DemFolder&) = delete;
    DemFolder& operator=(const DemFolder&) = delete;
    std::filesystem::path dir;
    HeadlessHost host;
};

}  // namespace kuv::bench
