#pragma once
// The rectification's resampling: every output cell's centre in target
// coordinates carried into the input's coordinates by the inverse fit
// (target to image), then the shared resampling core. Along an output row
// the standardised y and its powers are one value and along a column the
// standardised x and its powers, so a cell costs the products and the two
// sums; the grid is bit for bit that of transformPoint a cell.

#include <functional>
#include <string>

#include "georeferencing/gcp_fit.h"
#include "raster/grid.h"

namespace kuv {

inline constexpr const char* kRectifyStatus = "Running: Image Rectification";
inline constexpr const char* kRectifyWriting = "Running: Image Rectification (writing file)";

struct RectifyRunState {
    double inNorth = 0, inSouth = 0, inEast = 0, inWest = 0;
    float inCellSize = 0;
    int inCols = 0, inRows = 0;
    float desiredResolution = 0;
    // The output extent: the box of the corners through the forward fit.
    double minTargetX = 999999999, maxTargetX = -999999999;
    double minTargetY = 999999999, maxTargetY = -99999999;
    int outCols = 0, outRows = 0;
    std::function<void(const std::string&)> caption;
    std::function<void(float)> progressBar;
};

// The corner box through `forward`, (west, north), (east, north), (west,
// south), (east, south), from the starting values.
void rectifyCorners(RectifyRunState& state, const FitState& forward);

// Fill `output` (1..outCols, 1..outRows) from `input` (with its ring) through
// `inverse` and release the input; false at a point that is not finite.
bool resampleNearest(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                     const RectifyRunState& state, const FitState& fit);
bool resampleBilinear(BorderedGrid& output, BorderedGrid& input, float backgroundValue,
                      const RectifyRunState& state, const FitState& fit);

}  // namespace kuv
