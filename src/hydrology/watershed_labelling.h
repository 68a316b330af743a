#pragma once
// Watershed labelling by D8 tracing: every cell takes the value of the first
// seed on its flow path. Shared by the watershed dialog's run and the
// calculator's seed-image procedure.
//
// Grids are indexed (column, row) over columns 0..cols+1 and rows 0..rows+1;
// the pointer grid holds D8 codes with 99 on the ring.

#include <cstdint>
#include <optional>
#include <string_view>

#include "raster/grid.h"
#include "raster/image_header.h"
#include "raster/step_hooks.h"

namespace kuv {

// The marker of a path that ended at a cell without a lower neighbour before
// it met a seed; the last pass turns it into 0.
inline constexpr float kNoSeedMarker = -99.0f;

// Labels seedGrid in place: zero cells are unlabelled, every other value
// (negative ones included) is a seed. Pass 1 traces from the unlabelled cells
// that nothing drains into, pass 2 from whatever is still 0, pass 3 turns
// -99 into 0. A trace ends at a code 0 or at a step that would leave the
// interior (such a path takes 0); the cells are labelled up to the first
// cell that already held a value. Status "Running: Watershed (Pass n of 3)"
// and progress per row.
void labelWatersheds(const PointerGrid& pointerGrid, BorderedGrid& seedGrid,
                     const StepHooks& hooks = {});

// The data cell (column 1..cols, row 1..rows) a map point seeds: column =
// 1 + R((x - xmin) / (|east - west| / cols)), row = 1 + R((ymax - y) /
// (|north - south| / rows)), R rounding half to even. No value outside.
std::optional<std::pair<int, int>> seedCellOf(const ImageHeader& header, double x, double y);

// A seed-point line: x, the first TAB (or else the first blank), y; "." the
// decimal point; blanks and tabs around either number. No value otherwise.
std::optional<std::pair<double, double>> parseSeedLine(std::string_view line);

// The step table: the direction index 0..7 of a D8 code, -1 for any code
// that names no neighbour (0, 99, anything else).
int directionOfCode(std::uint8_t code);

}  // namespace kuv
