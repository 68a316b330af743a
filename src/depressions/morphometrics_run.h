#pragma once
// The state a depression morphometrics run shares with its steps: the DEM's
// size and cell size, the depression counters, the nesting level, and where
// the run writes (the working directory, the DEM's base name and header).
//
// Label grids of the run are LegacyGrid<std::int32_t> indexed (row,
// column) with the ring; kRingLabel marks ring cells, 0 an interior cell
// without a label, and a depression id from 1 a labelled cell.

#include <cstdint>
#include <filesystem>
#include <string>

#include "raster/grid.h"
#include "raster/image_header.h"
#include "raster/ring_value.h"

namespace kuv {

// The ring of a label grid ("?").
inline constexpr std::int32_t kRingLabel = -1;
// The greatest id an image holds exactly: single precision represents every
// whole number up to 2^24.
inline constexpr std::int64_t kMaxImageId = 16777216;

using DepressionLabels = LegacyGrid<std::int32_t>;
using ElevationGrid = LegacyGrid<double>;
// One D8 glyph a cell (see glyph_pointer.h).
using GlyphGrid = LegacyGrid<char>;

struct MorphometricsRun {
    int totalRow = 0;
    int totalCol = 0;
    float gridRes = 1.0f;
    std::int32_t depressNum = 1;          // the next free depression id
    std::int32_t previousDepressNum = 0;  // depressNum before the last nesting step
    std::int32_t loopNum = 1;             // the current nesting level
    std::int32_t totalDepressNum = 0;     // bottoms counted so far
    std::filesystem::path workingDirectory;
    std::string baseName;             // the DEM's file name less ".dep", as it is
    std::filesystem::path demHeader;  // the resolved DEM header, the images' template
    ImageHeader demInfo;              // as read with the DEM: the images' lines 3 to 8
};

}  // namespace kuv
