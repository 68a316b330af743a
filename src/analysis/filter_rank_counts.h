#pragma once
// The median, diversity, percentile and modal filters by sliding counts over
// ranks. The grid is cut into tiles of output cells; each tile ranks the
// input cells its windows reach once (equal values share a rank, ranks
// ascend with the values), then its window slides from cell to cell along
// the rows, back and forth, dropping the cells that leave and counting the
// ones that enter, and each statistic is read from the counts:
//
// - median: the middle rank (two for an even count), found from the last
//   one through the counts and their sums over blocks of ranks;
// - percentile: the count of the ranks up to the centre's;
// - diversity: the number of ranks with a count;
// - modal: the largest count, kept with the number of ranks that have each
//   count; a single rank at the top is the answer, a tie goes to the first
//   window cell, in walk order, whose rank has the top count (which is the
//   value the walk of the one-cell frame keeps).
//
// For windows without NaN and −0, equal values have equal bits and the
// order of the ranks is the order of the values, so every statistic is the
// one-cell frame's, bit for bit. A cell whose window holds NaN or −0 is
// handed to `plainCell`, which walks its window the one-cell way.
//
// Tiles go out in strips over the cores; each strip's counts and ranks are
// its own (a few hundred KB for the usual windows), and progress is
// reported once a row from the calling thread after each block of tiles.

#include <algorithm>

#include "analysis/filter_kernels.h"
#include "raster/row_strips.h"

namespace kuv::filter_ranks {

// The threads a filter runs its strips on: speed::threadCount(), fewer when
// the scratch each holds (its window rows, or its tile's ranks and counts)
// would together pass the grids' own size again (8 bytes a cell) or 64 MB,
// whichever is more. Only windows about as wide as the grid come near.
inline int threadsForScratch(double bytesPerThread, double cells) {
    const double budget = std::max(64.0 * 1024.0 * 1024.0, 8.0 * cells);
    const double fit = std::max(1.0, budget / std::max(bytesPerThread, 1.0));
    return static_cast<int>(std::min<double>(speed::threadCount(), fit));
}

enum class Statistic { Median, Diversity, Percentile, Modal };

// The value of cell (c, r) by the walk of the one-cell frame.
using PlainCell = float (*)(Statistic, const BorderedGrid& in, const FilterWindow& w, int c, int r);

BorderedGrid slidingRankFilter(const BorderedGrid& in, const FilterWindow& w, Statistic statistic,
                               PlainCell plainCell, const FilterProgress& progress);

}  // namespace kuv::filter_ranks
