#pragma once
// Measuring a raster stream network along the D8 directions of its DEM:
// Strahler order, Shreve magnitude and link numbers of every stream cell,
// with the network statistics report of the first two.
//
// Stream cells are the inner cells whose stream-image value equals
// streamValue exactly. Each procedure reads the DEM (times
// conversionFactor) only to build its D8 pointer grid, releases it, then
// reads the stream image, which must have the DEM's rows and columns; it
// writes one single-precision image with the DEM's header lines 3 to 8 and
// returns whether it was written. A missing DEM, a DEM reaching 999999, a
// missing or unreadable stream image, other dimensions or a failed write
// report themselves and return false with nothing written. outputFile is
// handed back as the image writer corrected it. The status text is left
// for the caller to clear.

#include <filesystem>
#include <string>
#include <vector>

#include "raster/grid.h"

namespace kuv {

// Strahler order: 1 on channel heads and below them, rising by one where two
// or more streams of the highest inflowing order meet; 0 off the network.
// With optStats the network statistics report is shown, captioned with the
// DEM header's file name.
bool streamOrder(const std::filesystem::path& asciiDEM, const std::filesystem::path& streamFile,
                 std::filesystem::path& outputFile, float streamValue, bool optStats,
                 float conversionFactor);

// The rule at a confluence cell (row, col) that a walk carrying order k
// steps onto: from the orders of its inflowing stream neighbours (order is
// the ring-less order grid, stream and pointer the ringed stream and D8
// grids), whether the walk goes on and with which order. A walk that brings
// less than the highest inflowing order stops; the order rises by one where
// two or more inflows share the highest order. No grid is changed.
struct ConfluenceStep {
    bool goesOn = false;
    float order = 0.0f;
};
ConfluenceStep confluenceOrder(int row, int col, const BorderedGrid& order,
                               const BorderedGrid& stream, float streamValue,
                               const PointerGrid& pointer, float k);

// Shreve magnitude: the number of channel heads that drain to a cell
// through stream cells. optStats as for streamOrder, without ratio columns.
bool streamMagnitude(const std::filesystem::path& asciiDEM, const std::filesystem::path& streamFile,
                     std::filesystem::path& outputFile, float streamValue, bool optStats,
                     float conversionFactor);

// Link numbers 1..links, in the raster order of the channel heads: a head
// starts a link, and so does every confluence its walk reaches first.
bool streamLinkIndex(const std::filesystem::path& asciiDEM, const std::filesystem::path& streamFile,
                     std::filesystem::path& outputFile, float streamValue, float conversionFactor);

// Channel link classes: 1 exterior link, 2 interior link, 3 source node,
// 4 link node, 5 outlet node (a trace end with one inflow), 0 off the
// network. With optStats the class key and network statistics are shown.
bool streamLinkClass(const std::filesystem::path& asciiDEM, const std::filesystem::path& streamFile,
                     std::filesystem::path& outputFile, float streamValue, bool optStats,
                     float conversionFactor);

// The counts of the classification and their 19-line report (CR LF after
// every line but the last). An empty class averages 0.0 m.
struct LinkClassCounts {
    int sources = 0, linkNodes = 0, outlets = 0, interiorLinks = 0;
    float exteriorLength = 0.0f, interiorLength = 0.0f;
};
std::string linkClassText(const LinkClassCounts& counts);

// Downslope flow-path length: the D8 path length from each cell down to the
// end of its path within its mask class (its last cell holding 0), to a
// target cell (mask value maskValue) or to a cell of code 0, stored rounded
// to two decimals. Without a mask every cell is of class 1. Its messages
// ("DEM file not found", "Mask file not found", "Input images do not have
// identical dimensions", a DEM reaching 999999) show no icon.
bool downslopeFlowLength(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                         const std::filesystem::path& maskFile, float conversionFactor,
                         bool useMask, float maskValue);

// The network statistics report: per class k = 1..K the number of channels
// N(k) and their total length L(k). Strahler reports add the bifurcation
// and length ratios. An empty table gives the title, the empty line and the
// heading only. Lines end in CR LF.
struct ClassStatistics {
    float channels = 0.0f;
    float length = 0.0f;
};
std::string networkStatisticsText(const std::vector<ClassStatistics>& table, bool withRatios);

}  // namespace kuv
