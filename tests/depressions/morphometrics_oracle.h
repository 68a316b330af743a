#pragma once
// Plain transcriptions of the morphometrics steps, kept as oracles for the
// faster forms the run uses: the glyph pointer with its level pass repeated
// over the whole grid until a pass changes nothing, the bottoms merged by
// relabelling the whole interior at every merge, and the watersheds grown
// from each bottom by frontier lists. Also small builders shared by the
// tests of the area.

#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "depressions/depression_info.h"
#include "depressions/morphometrics_run.h"

namespace kuv {
class RecordingHost;
}

namespace kuv::test {

using Rows = std::vector<std::vector<float>>;

// A run state for a grid of these rows and columns.
MorphometricsRun runFor(int rows, int cols, float gridRes = 1.0f);
// The DEM grid of `rows` (north first) with the 999999 ring.
ElevationGrid elevationsOf(const Rows& rows);
// The glyphs of `text` rows (one character a cell) with the '?' ring.
GlyphGrid glyphsOf(const std::vector<const char*>& text);
// The interior of a label grid, row by row.
std::vector<std::vector<std::int32_t>> labelRows(const DepressionLabels& grid);
// The interior glyphs, one string a row.
std::vector<std::string> glyphRows(const GlyphGrid& grid);

// The glyph pointer with the level pass repeated over the whole grid.
GlyphGrid plainPointer(const MorphometricsRun& run, const ElevationGrid& matrixB);
// The bottoms with every merge relabelling the whole interior; sets the
// counters as depBottom does.
DepressionLabels relabellingBottoms(MorphometricsRun& run, const GlyphGrid& matrixFlow);
// The level-1 watersheds grown from each bottom seed in row-major order by
// frontier lists.
DepressionLabels frontierWatersheds(const MorphometricsRun& run, const GlyphGrid& matrixFlow,
                                    const DepressionLabels& matrixDep);

// The nesting step following every unresolved depression's drain chain to
// its end, each start walked afresh: entry 1 the start, each further entry
// the link of the one before. A chain off the DEM, at an exterior
// depression or at a link naming no depression resolves only its start; a
// chain back to entry 1 merges entries 1..end; one back to entry i > 1
// merges entries i..end when they are all unresolved, and resolves entries
// before i as themselves. New ids from depressNum on, as cycles are met.
void plainNestedDepChecker(MorphometricsRun& run, DepressInfoTable& matrixDepressInfo);

// The run with every level a whole-grid pass of each step (the nesting by
// plainNestedDepChecker), its images
// written into `out` and its .dif too (the host's working directory is
// `out` while it is written); `pits` removes single-cell pits first.
bool plainRun(RecordingHost& host, const std::filesystem::path& dem,
              const std::filesystem::path& out, bool pits);

// A random DEM of whole-number elevations from 0 to `levels` - 1 with large
// flats: blocks of equal cells, a lower row along the south edge in some.
Rows randomFlatDem(std::mt19937& gen, int rows, int cols, int levels);

// Pits in a row, each spilling east over a pass lower than the one before
// into the next (depression i into i + 1), the last over the east edge
// (up to 340 pits).
Rows eastStaircase(int pits);

}  // namespace kuv::test
