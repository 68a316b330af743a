#pragma once
// What the stochastic depression analysis's fill and filter share with its
// run: the DEM's size and header maximum, the mask, the fill's water
// surface, the filter's extremes and the flats option. Its grids are frames
// over columns -1..numCols and rows -1..numRows (the data cells 0..numCols-1
// × 0..numRows-1, row 0 the file's first row).

#include "raster/grid.h"
#include "raster/ring_value.h"

namespace kuv {

struct StochasticState {
    int numRows = 0;
    int numCols = 0;
    float headerMax = 0.0f;
    // A value per frame cell; exactly 0 marks an outlet.
    BorderedGrid maskGrid;
    // The fill's result.
    BorderedGrid waterSurface;
    // The extremes the filter wrote (the run presets -999999 and 999999).
    float filterMax = -kRingValue;
    float filterMin = kRingValue;
    // "Include flat areas as sinks".
    bool includeFlats = true;
};

// A frame grid of the state's size, all `fill`.
inline BorderedGrid stochasticFrame(const StochasticState& state, float fill = 0.0f) {
    return BorderedGrid(-1, state.numCols, -1, state.numRows, fill);
}

}  // namespace kuv
