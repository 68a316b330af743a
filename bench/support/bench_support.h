#pragma once
// What the benchmark programs share: the benchmark DEM of a size (raw and
// filled) made once and kept for the process, the resident set's figures
// from /proc/self/status with the reset of its high-water mark, and the
// header of a float image written through the image writers' own header
// text. Every program built by kuv_add_bench() can include it as
// "support/bench_support.h".

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "raster/grid.h"
#include "raster/image_io.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "support/filled_dem.h"
#include "support/synthetic_dem.h"

namespace kuv::bench {

// The synthetic DEM of size × size cells (seed 1) with the ring `border`,
// made once a size and border.
inline const BorderedGrid& benchmarkDem(int size, float border = 999999.0f) {
    static std::map<std::pair<int, float>, BorderedGrid> cache;
    const auto key = std::make_pair(size, border);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, syntheticDem(size, 1, border)).first;
    return it->second;
}

// That DEM (ring 999999) after the plain priority-flood fill (`gradient` as
// priorityFloodFill takes it), made once a size and gradient.
inline const BorderedGrid& filledBenchmarkDem(int size, bool gradient = false) {
    static std::map<std::pair<int, bool>, BorderedGrid> cache;
    const auto key = std::make_pair(size, gradient);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, priorityFloodFill(syntheticDem(size), gradient)).first;
    return it->second;
}

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when absent.
inline long statusKiB(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(f, line))
        if (line.rfind(k, 0) == 0) return std::stol(line.substr(k.size()));
    return 0;
}

// Resets the kernel's high-water mark of the resident set to the set now.
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Writes the nine-line header of a float image of cols × rows cells with the
// given edges and range, as the image writers write it (a TAB after each
// key, CR LF line ends).
inline void writeFloatHeader(const std::filesystem::path& header, int cols, int rows, double north,
                             double south, double east, double west, float min = 0.0f,
                             float max = 0.0f) {
    std::ofstream(header, std::ios::binary)
        << detail::headerText("\t", formatHeaderSingle(min), formatHeaderSingle(max),
                              headerLines(north, south, east, west, cols, rows), "float");
}

// The same for cells of `cellSize` with the south-west corner at (0, 0).
inline void writeFloatHeader(const std::filesystem::path& header, int cols, int rows,
                             double cellSize, float min = 0.0f, float max = 0.0f) {
    writeFloatHeader(header, cols, rows, rows * cellSize, 0.0, cols * cellSize, 0.0, min, max);
}

}  // namespace kuv::bench
