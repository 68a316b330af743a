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

#include "hydrology/flow_routing.h"
#include "hydrology/routing_engine.h"
#include "raster/grid.h"
#include "raster/image_io.h"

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
bool calcSecondaryAttributes(SecondaryAttributesOptions& options,
                             const std::function<void()>& onAccepted = {});

// The engine hooks of this tool's area drivers: status texts only, no
// progress bar. FD8, ADRA and FD8-Quinn show "(pre-processing)" in memory
// mode, D-infinity in both; every driver shows "(n%)" as start cells are
// pulled (whole percentages, halves to even, repeats dropped, never above
// 100); FD8, D-infinity and ADRA close with their bare name.
RoutingHooks secondaryAttributesHooks(FlowAlgorithm algorithm, bool optimizeForMemory);

// The values the secondary terrain attributes dialog holds for its area
// operations while a run is under way, and those operations under their
// own names and parameter orders. Each drives the routing engine with this
// tool's status texts (secondaryAttributesHooks) and writes no file; the
// DEM paths they take are accepted and not used.
class SecondaryAttributesRun {
  public:
    SecondaryAttributesRun() = default;
    // Takes the mode and the boxes the operations read from the options
    // (checked by the run procedure before).
    explicit SecondaryAttributesRun(const SecondaryAttributesOptions& options);

    // The routing state of the dialog: totalRow, totalCol, gridRes and
    // randomField (set by the run before an operation), the mode, and the
    // counters the operations keep (loopNum, scanDepth, cellsDone,
    // flowProportion).
    RoutingContext routing;
    // The boxes the operations read: txtMaxMu (p of FD8, FRho8 and
    // FD8-Quinn), txtCIT, and the ADRA options dialog's bounds and form.
    std::string txtMaxMu = "6";
    std::string txtCIT = "100000";
    std::string txtLB = "0";
    std::string txtUB = "200";
    bool optSigmoid = false;

    // D8 and Rho8 pointers of the DEM (codes, ring -99), and the D8 area
    // in cells on such a pointer; the texts are "Running: D8 (n%)" for both.
    void createPointerD8(const BorderedGrid& matrixB, const std::filesystem::path& asciiDEM,
                         BorderedGrid& matrixFlow);
    void createPointerRho8(const BorderedGrid& matrixB, const Grid<float>& randomField,
                           const std::filesystem::path& asciiDEM, BorderedGrid& matrixFlow);
    void D8CA(const std::filesystem::path& asciiDEM, BorderedGrid& matrixCatchArea,
              const BorderedGrid& matrixFlow);
    // FD8, or FRho8 when routing.randomField is filled, with p from
    // txtMaxMu: empty gives 10, above 100 gives 100, 0 and below as they are.
    void catchArea(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                   const std::filesystem::path& asciiDEM);
    // Builds the facet pointer, runs DinfCA on it and releases it.
    void createDinfPointer(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                           const std::filesystem::path& asciimatrixB);
    void DinfCA(const std::filesystem::path& asciiDEM, BorderedGrid& matrixCatchArea,
                const BorderedGrid& matrixFlow);
    // ADRA with the bounds and form of the ADRA options (the streams option
    // is not read), FD8-Quinn with txtMaxMu (above 100 gives 100) and
    // txtCIT. Both route over a D8 pointer of their own. `channels` gets
    // nothing the run reads.
    void catchArea_ADRA(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                        const std::filesystem::path& asciiDEM, BorderedGrid& channels);
    void catchArea_Quinn(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                         const std::filesystem::path& asciiDEM, BorderedGrid& channels);

    // The operation of the chosen algorithm, as the run procedure calls it:
    // the contributing area in cells of every interior cell. Rho8 and FRho8
    // read routing.randomField, which the caller fills.
    BorderedGrid contributingArea(FlowAlgorithm algorithm, const BorderedGrid& matrixB,
                                  const std::filesystem::path& asciiDEM = {});
};

// Turns interior areas in cells into As = cells x g^2 / g (double, stored
// in single precision).
void toSpecificArea(BorderedGrid& area, float gridRes);

// The local slope S in degrees of every interior cell: the central
// differences east-west and north-south over 2 x gridRes, one-sided (still
// over 2 x gridRes) where a neighbour is the ring, 0 on an axis whose both
// neighbours are the ring.
BorderedGrid localSlope(const BorderedGrid& matrixB, float gridRes);

// The flow-path slope in degrees of every interior cell: 0 when every
// neighbour is higher; else from the lowest neighbour zmin, over gridRes
// from the cell itself when no neighbour flows in, over 2 x gridRes from
// the mean of the inflowing neighbours (higher, not the ring, their own
// lowest neighbour equal to the cell) when one does.
BorderedGrid flowPathSlope(const BorderedGrid& matrixB, float gridRes);

// The index values of one cell. A value that is not finite in single
// precision is returned as 0 with `tooLarge` set.
float wetnessIndexValue(float As, float slopeDegrees, bool& tooLarge);
float streamPowerValue(float As, float flowSlopeDegrees, double p, bool& tooLarge);
float lsFactorValue(float As, float slopeDegrees, bool& tooLarge);

// The index grids of the interior cells from As and the slope grids, cell
// for cell the values above, with progress after each row; `tooLarge` is
// set when a value was written as 0.
BorderedGrid wetnessIndexGrid(const BorderedGrid& As, const BorderedGrid& slope, bool& tooLarge);
BorderedGrid streamPowerGrid(const BorderedGrid& As, const BorderedGrid& flowSlope, double p,
                             bool& tooLarge);
BorderedGrid lsFactorGrid(const BorderedGrid& As, const BorderedGrid& slope, bool& tooLarge);

}  // namespace kuv
