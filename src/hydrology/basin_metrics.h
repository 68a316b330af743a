#pragma once
// Area, perimeter, length, flow length and relief of every basin of a
// watershed image, and the report of their shape and relief indices.

#include <functional>
#include <limits>
#include <map>
#include <string>

#include "hydrology/basin_flow_paths.h"
#include "raster/grid.h"

namespace kuv::basin {

// One basin's sums and extremes after the four passes. The length and the
// outlet start from the infinities: every distance is 0 or more and every
// elevation the tool accepts lies below the ring value, so the first divide
// cell replaces both, and a basin without one reports neither. The highest
// divide cell starts from -999999, the search's own start and not the ring
// value: the tool accepts cells at or below it, and a basin whose divide
// cells all lie there keeps the start in its relief.
struct BasinMetrics {
    double area = 0.0;
    double perimeter = 0.0;
    double length = -std::numeric_limits<double>::infinity();
    double flowLength = 0.0;
    double outletZ = std::numeric_limits<double>::infinity();
    int outletRow = 0, outletCol = 0;
    double divideMaxZ = -999999.0;
    int divideMaxRow = 0, divideMaxCol = 0;
    double divideZSum = 0.0;
    double divideCount = 0.0;
};

// The records of the basins that have cells, keyed by the basin value
// rounded half to even, in increasing order.
using BasinTable = std::map<double, BasinMetrics>;

// The basin a basin cell belongs to: its value rounded half to even (-0 as 0).
double basinKey(double value);

// Hooks of a run: `pass` is called with 1..4 as each pass starts, `progress`
// with the fraction done after each row of passes 1, 3 and 4 and of the
// trace scan of pass 2.
struct BasinPassHooks {
    std::function<void(int)> pass;
    std::function<void(float)> progress;
};

// The four passes over the watershed grid `mask` and the DEM grid `dem`
// (rows 0..rows+1, columns 0..cols+1, the ring 999999): areas and divide
// cells with the outlet (the lowest divide cell, the first in scan order on
// ties) and the highest divide cell; the longest flow paths
// (maxFlowpathInPlace, which leaves `dem` holding its raised working copy);
// the greatest flow length of each basin; the largest straight distance
// from the outlet to a divide cell. A neighbour holding 999999 counts as the
// cell's own value, so the grid's edge is never a divide. The watershed
// values are the image's single-precision values.
BasinTable basinMetrics(const LegacyGrid<float>& mask, LegacyGrid<double>& dem,
                        const BasinFrame& frame, const BasinPassHooks& hooks = {});

// The report text: the title, the 14 column names and one row per basin,
// every line ending with CR LF; an index that is undefined (a zero
// denominator, or no divide cell) reads "n/a".
std::string shapeIndexReport(const BasinTable& basins);

}  // namespace kuv::basin
