#pragma once
// Class areas: how many cells (or square meters) each whole-number class
// above an image's minimum covers.

#include <cstdint>
#include <functional>
#include <string>

#include "analysis/class_tables.h"
#include "raster/grid.h"
#include "raster/ring_value.h"

namespace kuv {

// The classes of an image: index roundHalfEven(1 + v − min) for a value v,
// 1 for the minimum, over N = roundHalfEven(max − min + 1) classes; the
// class ID is min + index − 1. Values that are not finite numbers belong to
// no class.
struct ClassAreas {
    float min = kRingValue;  // the range pass starts here
    float max = -kRingValue;
    std::int64_t classes = 0;  // N
    SparseCounts counts;       // cells by class index
};

std::int64_t classIndexOf(float value, float min);

// The range pass and the count pass over the interior of `image` (columns
// 0..cols+1, rows 0..rows+1), rows north to south; `progress` gets r / rows
// after each row of each pass.
ClassAreas classAreas(const BorderedGrid& image, const std::function<void(float)>& progress = {});

// The area of a class of `cells` cells: the count, or for square meters
// the count × gridRes², formed in double.
double classArea(std::int64_t cells, bool squareMeters, float gridRes);

// The report: "AREA ANALYSIS", the image, the units, then one line per class
// with area in increasing index order: ID, area, cumulative area and
// cumulative percentage (the last three "0.000"); CR LF line ends.
std::string classAreaReport(const ClassAreas& areas, const std::string& imagePath,
                            bool squareMeters, float gridRes);

// Every cell of `out` (columns 1..cols, rows 1..rows, no ring) gets the area
// of its class in `image`, stored single; a cell without a class gets 0.
// `progress` gets r / rows after each row.
void classAreaImage(const BorderedGrid& image, const ClassAreas& areas, bool squareMeters,
                    float gridRes, BorderedGrid& out,
                    const std::function<void(float)>& progress = {});

}  // namespace kuv
