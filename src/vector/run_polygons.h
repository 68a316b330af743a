#pragma once
// Convert Raster Image to Vector Polygon: every 4-connected region of equal
// value other than the background is traced along cell sides into closed
// rings (its outer boundary and each hole), smoothed when asked, thinned and
// written as records of a vector file with the region's value.

#include <functional>
#include <string>
#include <vector>

#include "raster/grid.h"
#include "raster/ring_value.h"
#include "vector/corner_tracer.h"

namespace kuv {

// What the dialog's controls hold, as typed.
struct PolygonOptions {
    std::string demName;               // txtDEM
    std::string outputName;            // txtOutput
    std::string backgroundText = "0";  // txtBackVal
    bool generalize = false;           // chkGeneralize
};

// Traces every ring of the image: a cell other than the background starts a
// ring from each of its boundary sides no ring has run along yet (east,
// south, west, north). Each ring, in cell units, smoothed when asked and
// thinned, goes to `ringDone` with its value. Returns the smallest and
// largest value of a ring (999999 and -999999 when there is none).
struct PolygonTraceResult {
    float minValue = kRingValue;
    float maxValue = -kRingValue;
};
PolygonTraceResult tracePolygons(
    const BorderedGrid& grid, float background, bool generalize,
    const std::function<void(float, std::vector<VectorVertex>&)>& ringDone);

// Checks every entry before anything is read or written, then traces and
// writes. True when the vector file is in place.
bool runPolygons(PolygonOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
