#pragma once
// Drainage density of every basin of a watershed image: the stream cells'
// D8 step lengths against the basin's area.

#include <functional>
#include <map>
#include <string>

#include "raster/grid.h"

namespace kuv::basin {

struct DrainageTotals {
    double streamLength = 0.0;  // map units
    double area = 0.0;          // square map units
};

// The records of the basins that have cells, keyed by the basin value
// rounded half to even, in increasing order.
using DrainageTable = std::map<double, DrainageTotals>;

// Over rows 1..rows and columns 1..cols: a basin cell is one whose
// watershed value is a finite number other than the background (compared in
// single precision); it adds gridRes² to its basin's area and, when its
// stream value widened to double equals streamValue, its step length:
// gridRes for the codes 2, 8, 32 and 128, 1.4142 × gridRes for any other
// code, 0 included, wherever the step leads. `progress` gets row / rows
// after each row.
DrainageTable drainageDensity(const BorderedGrid& streams, const PointerGrid& pointer,
                              const BorderedGrid& watershed, double streamValue, double background,
                              float gridRes, const std::function<void(float)>& progress = {});

// The report text: title, an empty line, the three heading lines, 90
// hyphens, then one row per basin with stream length; CR LF line ends.
std::string drainageDensityReport(const DrainageTable& basins);

}  // namespace kuv::basin
