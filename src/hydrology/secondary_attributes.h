#pragma once
// Secondary terrain attributes: the wetness index, the relative stream
// power and the length-slope factor of a DEM, from a specific catchment
// area that one of seven flow routings computes in memory.
//
//   WI  = ln(As / tan S)
//   RSP = As^p x tan S'
//   LS  = (As / 22.13)^0.6 x (sin S / 0.0896)^1.3
//
// As is the contributing area per unit contour width (cells x g^2 / g), S
// the local slope of the cell (central differences over the four
// orthogonal neighbours) and S' the slope along the flow path through the
// cell. The routings are those of the routing engine (routing_engine.h);
// this tool drives it with its own status texts, writes no pointer or area
// file and writes each ticked index as "<DEM>_WI", "<DEM>_RSP" or
// "<DEM>_LS" in the working directory.

#include <filesystem>
#include <functional>
#include <string>

#include "hydrology/routing_engine.h"
#include "hydrology/run_flow_routing.h"
#include "raster/grid.h"
#include "raster/image_io.h"
#include "raster/step_hooks.h"

namespace kuv {

// The controls of the secondary terrain attributes dialog (frmSTA) and of
// the shared ADRA options dialog, as typed.
struct SecondaryAttributesOptions {
    std::string demName;                          // txtDEM
    double unitFactor = kMeters;                  // optMeters .. optFeet
    FlowAlgorithm algorithm = FlowAlgorithm::D8;  // optD8 .. optADRA (never MonteCarlo)
    bool optimizeForMemory = false;               // optMemory (false: optSpeed)
    bool wetnessIndex = false;                    // checkWI
    bool streamPower = false;                     // checkRSP
    bool lsFactor = false;                        // checkLS
    std::string rspExponentText = "1.0";          // txtRSP
    std::string exponentText = "6";               // txtMaxMu
    std::string channelThresholdText = "100000";  // txtCIT
    // frmADRA (the streams option is not read)
    std::string lowerBoundText = "0";
    std::string upperBoundText = "200";
    bool sigmoidTransition = false;
};

namespace statext {
inline constexpr const char* kNoDemName = "It is necessary to enter a DEM name.";
inline constexpr const char* kBadRspExponent = "The RSP exponent must be a number.";
inline constexpr const char* kTooLarge =
    "Some values were too large for the image format and were written as 0.";
}  // namespace statext

// Runs the tool: validates the options (every box the run will read must
// hold a number), resolves the DEM name, reads the DEM, routes, turns the
// areas into As, computes and writes the ticked indices. `onAccepted` runs
// once the options have passed every check. A failed read, a refused DEM or
// a failed write ends the run with nothing more written. Returns true when
// every ticked output was written (also when none was ticked).

// Turns interior areas in cells into As = cells x g^2 / g (double, stored
// in single precision).
void toSpecificArea(BorderedGrid& area, float gridRes);

// The local slope S in degrees of every interior cell: the central
// differences east-west and north-south over 2 x gridRes, one-sided (still
// over 2 x gridRes) where a neighbour is the ring, 0 on an axis whose both
// neighbours are the ring.
BorderedGrid localSlope(const BorderedGrid& matrixB, float gridRes,
                        const ProgressFn& progress = {});

// The flow-path slope in degrees of every interior cell: 0 when every
// neighbour is higher; else from the lowest neighbour zmin, over gridRes
// from the cell itself when no neighbour flows in, over 2 x gridRes from
// the mean of the inflowing neighbours (higher, not the ring, their own
// lowest neighbour equal to the cell) when one does.
BorderedGrid flowPathSlope(const BorderedGrid& matrixB, float gridRes,
                           const ProgressFn& progress = {});

// The index values of one cell. A value that is not finite in single
// precision is returned as 0 with `tooLarge` set.
float wetnessIndexValue(float As, float slopeDegrees, bool& tooLarge);
float streamPowerValue(float As, float flowSlopeDegrees, double p, bool& tooLarge);
float lsFactorValue(float As, float slopeDegrees, bool& tooLarge);

// The index grids of the interior cells from As and the slope grids, cell
// for cell the values above, with progress to `progress` after each row; `tooLarge` is
// set when a value was written as 0.
BorderedGrid wetnessIndexGrid(const BorderedGrid& As, const BorderedGrid& slope, bool& tooLarge,
                              const ProgressFn& progress = {});
BorderedGrid streamPowerGrid(const BorderedGrid& As, const BorderedGrid& flowSlope, double p,
                             bool& tooLarge, const ProgressFn& progress = {});
BorderedGrid lsFactorGrid(const BorderedGrid& As, const BorderedGrid& slope, bool& tooLarge,
                          const ProgressFn& progress = {});

}  // namespace kuv
