#pragma once
// Plan, profile and tangential curvature, in degrees per metre.
//
// The edge cells are copied outward into the ring first, so every cell has
// a full 3 × 3 window; from it come the first derivatives p (east) and q
// (north), the second derivatives r, t and the cross term s. A cell whose
// gradient is exactly 0 gets 0.

#include <filesystem>

#include "raster/grid.h"

namespace kuv {

enum class Curvature { Plan, Profile, Tangential };

// Overwrites the ring of `dem` with copies of the nearest data cells: the
// side columns, then the top and bottom rows, then the corners.
void replicateEdges(BorderedGrid& dem);

// The grid function over a DEM whose ring holds replicated edges; returns a
// ring-less grid (columns 1..cols, rows 1..rows). Progress after each row.
BorderedGrid curvatureGrid(const BorderedGrid& dem, float cellSize, Curvature kind);

// Read `asciiDEM` (elevations × conversionFactor), replicate its edges,
// compute and write `outputFile` ("float", the input's header lines).
// calcPlanCurv shows "Running: Plan Curvature", calcProfCurv "Running:
// Profile Curvature"; calcTanCurv leaves the caption as it is. Each clears
// the status when done. A DEM reaching 999999 is accepted (the ring is
// replaced before use); the other refusals and the result are calcSlope's.
bool calcPlanCurv(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                  double conversionFactor);
bool calcProfCurv(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                  double conversionFactor);
bool calcTanCurv(const std::filesystem::path& asciiDEM, std::filesystem::path& outputFile,
                 double conversionFactor);

}  // namespace kuv
