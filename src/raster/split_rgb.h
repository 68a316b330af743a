#pragma once
// Packing three colour components into one composite value (red + 256 ×
// green + 65536 × blue) and splitting composite cells into their three
// bands "_red", "_green" and "_blue".

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "raster/grid.h"
#include "raster/ring_value.h"

namespace kuv {

// The packed colour red + 256 × green + 65536 × blue, each component taken
// as 255 above 255 and as 0 below 0.
inline std::int32_t rgb(std::int32_t red, std::int32_t green, std::int32_t blue) {
    const auto component = [](std::int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    return component(red) + 256 * component(green) + 65536 * component(blue);
}

// One band of a split: its cells (columns 1..cols, rows 1..rows) and their
// smallest and largest values.
struct ColourBand {
    const char* suffix;
    Grid<float> cells;
    float min = kRangeSearchStart;
    float max = -kRangeSearchStart;
};

// The three bands of the data cells of `composite` (a bordered grid), in
// the order red, green, blue: every cell rounded half to even to a 32-bit
// integer and taken apart into its 0..255 components. No value when a cell
// holds no packed colour (NaN, infinite or outside the 32-bit range).
// `progress` gets the fraction of rows done after each row.
std::optional<std::array<ColourBand, 3>> splitPackedColours(
    const BorderedGrid& composite, const std::function<void(float)>& progress = {});

// The band header path: `outHeader` with the suffix inserted before the dot
// that begins the file name's extension ("rgb.old.dep" gives
// "rgb.old_red.dep"); a file name without an extension gets the suffix and
// ".dep" appended. Folder names keep their dots.
std::filesystem::path bandHeaderPath(const std::filesystem::path& outHeader, const char* suffix);

}  // namespace kuv
