#pragma once
// Derive Contours: every cell of a DEM is put into a contour band, the
// lower boundary of each band region is traced along cell sides, smoothed
// when asked, thinned and written as one line of a vector file.

#include <filesystem>
#include <functional>
#include <string>

#include "raster/grid.h"
#include "raster/ring_value.h"
#include "vector/corner_tracer.h"
#include "vector/vector_file.h"

namespace kuv {

// What the dialog's controls hold, as typed.
struct ContourOptions {
    std::string demName;       // txtDEM
    std::string outputName;    // txtOutput
    std::string intervalText;  // txtContInt
    std::string lowestText;    // txtLowestCont
    std::string highestText;   // txtHighestCont
    bool generalize = true;    // chkGeneralize
};

// The band edges: `count` bands from `lowest` at `interval`, the top edge
// one interval above the last edge that does not exceed the highest.
struct ContourBands {
    float lowest = 0.0f;
    float interval = 1.0f;
    double count = 0.0;
    double top = 0.0;
};
ContourBands contourBands(float interval, float lowest, float highest);

// Pass 1: cells from the lowest edge up to the top edge take their band's
// value; cells outside keep their elevations. The ring is not touched.
void bandGrid(BorderedGrid& grid, const ContourBands& bands);

// Pass 2: every line that starts from a cell side facing a lower cell is
// traced; lines of more than 5 vertices are smoothed (when `generalize`),
// thinned and handed to `lineDone` in cell units. The values of every
// started line widen [minStarted, maxStarted].
struct ContourTraceResult {
    float minStarted = kRingValue;
    float maxStarted = -kRingValue;
};
ContourTraceResult traceContours(
    const BorderedGrid& grid, bool generalize,
    const std::function<void(float, std::vector<VectorVertex>&)>& lineDone);

// Checks every entry before anything is read or written, then bands,
// traces and writes. True when the vector file is in place.
bool runContours(ContourOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
