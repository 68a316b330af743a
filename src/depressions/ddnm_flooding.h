#pragma once
// The drainage network modeller's flooding of depressions by a cumulative
// runoff depth: the fill-and-spill cascade down the drains-to links of a
// depression information file, the depressions connected to an outlet and
// their watershed mask, and the raising of full and partly filled
// depressions of one nesting level to their water levels.

#include <cstdint>
#include <vector>

#include "depressions/depression_info.h"
#include "raster/grid.h"

namespace kuv::ddnm {

// One row of the runoff table: the storage balance (negative: the volume
// still empty; 0: full; positive: the surplus of a nested depression) and
// the total volume that spilled out of the depression.
struct RunoffRow {
    double balance = 0;
    double overflow = 0;
};
// Entry i is depression i of the file, entry 0 unused.
using RunoffTable = std::vector<RunoffRow>;

// The balances of rainfall × watershed area − volume for rows 1 .. n, an
// exterior depression's (or a positive interior one draining "exterior")
// moved to its overflow, then the cascade from each source in ascending id
// along drainsTo into depressions of the file until a depression absorbs
// the water. Each cascade keeps visited marks and stops after n steps, so a
// table whose links cycle cannot run on without end.
RunoffTable cascadeRunoff(double rainfall, const std::vector<DifLine>& matrixDepressInfo);

// Marks (1) the depressions connected to `outletId`: the outlet itself, and
// every full, never-merged interior depression not draining "exterior"
// whose walk through full interior depressions reaches the outlet. The
// result has one byte a row; outletId must be a row of the table.
std::vector<std::uint8_t> connectedToOutlet(const RunoffTable& matRunoff,
                                            const std::vector<DifLine>& matrixDepressInfo,
                                            std::int32_t outletId);

// Marks in matOutletCA every interior cell of `watersheds` (one level's
// watershed labels) whose label k has pending[k] set, then clears pending[k]
// for every label found, so a depression is marked at the lowest level that
// carries its label.
void markWatersheds(const LegacyGrid<int>& watersheds, std::vector<std::uint8_t>& pending,
                    LegacyGrid<std::uint8_t>& matOutletCA);

// Floods the non-nested interior depressions of nesting level j whose
// extent `matrixDepExtent` (ids of level j, 0 elsewhere) holds: a full one
// (balance ≥ 0) has every extent cell raised in matrixB to its outlet
// elevation; a partly filled one holding more than a tenth of its volume V
// has the extent cells whose matrixB_2 elevation lies at or below the water
// level L raised to L, L the level at which Σ cellArea × (L − z) over those
// cells equals the stored volume, at most the outlet elevation. Every
// raised cell gets matrixFlatAreas = 1. Elevations are read from matrixB_2
// only. Each depression's cells are gathered once in row-major order.
// Returns false, changing nothing, when the extent holds a value that is
// neither 0 nor the id of a depression of level j in the file; `badId` then
// holds it.
bool depressFill(const LegacyGrid<int>& matrixDepExtent, LegacyGrid<double>& matrixB,
                 const LegacyGrid<double>& matrixB_2, const std::vector<DifLine>& matrixDepressInfo,
                 int j, LegacyGrid<std::uint8_t>& matrixFlatAreas, const RunoffTable& matRunoff,
                 double gridRes, std::int32_t& badId);

// The water level of the stored volume `stored` over cells of elevations
// `elevations` (sorted ascending) each of area cellArea, at most `ceiling`.
double waterLevel(const std::vector<double>& elevations, double cellArea, double stored,
                  double ceiling);

}  // namespace kuv::ddnm
