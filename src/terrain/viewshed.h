#pragma once
// The line-of-sight engine of the viewshed and the visibility index.
//
// Seen from an observer's eye above a station cell, every cell has a view
// angle (degrees above or below the horizontal). Sweeping outward from the
// station ring by ring, each cell's horizon is the highest view angle met on
// the line of sight up to and including the cell; a line that passes between
// two cells of the previous ring takes the horizon interpolated between
// them. A cell is visible when its stored horizon equals its stored angle,
// so ties are visible; the station and its eight neighbours always are.
// There is no earth curvature and no refraction. The sweep is the XDraw
// approximation of Franklin and Ray (1994, "Higher isn't necessarily
// better: visibility algorithms and experiments").
//
// All grids are bordered grids of the DEM's bounds (columns 0..cols+1, rows
// 0..rows+1); only the data cells carry results and the ring of every result
// stays 0. The per-station steps are public as the rule is written
// (calcDistances, calcViewAngles, calcHorizon); computeViewshed and
// visibilityIndexGrid run one pass per octant and ring that forms the
// distance, the angle, the horizon and the visibility test together, with
// the same stored values, so their results equal those of the steps.

#include <vector>

#include "raster/grid.h"
#include "raster/step_hooks.h"

namespace kuv {

enum class ViewshedOutput { Boolean, ViewingStations, BelowHorizon };

// The factor from radians to degrees: the quotient of the doubles 180 and
// 3.141592654, and its inverse 3.141592654 / 180.
inline constexpr double kViewDegrees = 180.0 / 3.141592654;
inline constexpr double kViewRadians = 3.141592654 / 180.0;
// The distance that stands for the station's own 0.
inline constexpr float kStationDistance = 1e-7f;

// One cell's stored distance: gridRes × √(dc² + dr²), the square root and
// the product in double, stored single; 0 becomes 1e-7.
float viewDistance(long long dc, long long dr, float gridRes);
// One cell's stored view angle: (z − eye) / distance in single, the
// arctangent and the conversion to degrees in double, stored single.
float viewAngle(float z, float eye, float distance);

// Fills the data cells of `distance` with each cell's distance from the
// station (c0, r0); the ring is not touched.
void calcDistances(BorderedGrid& distance, int c0, int r0, float gridRes);
// Fills the data cells of `angles` with the view angle from the eye.
void calcViewAngles(BorderedGrid& angles, float eyeElevation, const BorderedGrid& dem,
                    const BorderedGrid& distance);
// The horizon sweep of one station over `horizon` (zero-filled by the
// caller): the 3 × 3 seed (ring positions included), the north, south, east
// and west axis lines, then the eight octants NNE, NNW, SSW, SSE, ENE, ESE,
// WSW, WNW with their interpolation in double and single storage.
void calcHorizon(BorderedGrid& horizon, const BorderedGrid& angles, int c0, int r0);

// The viewshed of every cell of `stations` whose value differs from
// `background`, stations taken column by column, each column north to south,
// with progress c0 / cols after each column. Boolean: 1 where a station sees
// the cell; ViewingStations: the number of stations that see it;
// BelowHorizon: the last station's distance of the cell below its horizon
// line (0 where visible).
BorderedGrid computeViewshed(const BorderedGrid& dem, const BorderedGrid& stations,
                             float background, float observerHeight, float gridRes,
                             ViewshedOutput type, const ProgressFn& progress = {});

// A station cell of the DEM (column 1..cols, row 1..rows).
struct ViewshedStation {
    int col = 0;
    int row = 0;
};
// The cells of `stations` whose value differs from `background`, column by
// column, each column north to south.
std::vector<ViewshedStation> viewshedStations(const BorderedGrid& stations, float background);
// The viewshed of the stations of a list in that order (column by column,
// each column north to south), with progress c0 / cols after each column;
// the grid form above takes its list from viewshedStations.
BorderedGrid computeViewshed(const BorderedGrid& dem, const std::vector<ViewshedStation>& stations,
                             float observerHeight, float gridRes, ViewshedOutput type,
                             const ProgressFn& progress = {});

// The visibility index: for every cell as observer, 100 × the number of
// cells it sees / (rows × cols), computed in double and stored single.
// Progress after each column of observers, from the calling thread only.
// The observers go over speed::threadCount() threads, or `threads` when it
// is above 0; the result does not depend on the count.
BorderedGrid visibilityIndexGrid(const BorderedGrid& dem, float observerHeight, float gridRes,
                                 const ProgressFn& progress = {}, int threads = 0);

}  // namespace kuv
