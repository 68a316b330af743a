#pragma once
// Flow routing and contributing area.
//
// From one DEM the flow routing tool writes, in the working directory, a
// flow-direction image (the pointer file), a catchment-area image, a
// dispersal-area image, or any combination, by one of the routing methods
// D8, Rho8, FD8, FRho8, FD8-Quinn, ADRA and D-infinity; a Monte Carlo
// estimate of D8 area under elevation error is built in as a hidden option.
//
// Dispersal area is the catchment area of the inverted surface: the run
// replaces every elevation z by (header maximum - z) and routes as usual.
//
// FlowRoutingOptions is what the dialog's controls say; FlowRouting is the
// state of one run (the DEM size and cell size, the level counter of memory
// mode, the random field) and carries every routing procedure. Each
// procedure reads the options it needs when it needs them, exactly as the
// dialog's procedures read its controls.
//
// Accumulation runs in one of two modes. Speed mode pulls the area of every
// outlet's upslope tree in one walk. Memory mode first cuts every flow tree
// into levels (a scan that climbs from the cells of one level marks the
// cells it reaches at depth 1000 as the next level) and then pulls level by
// level from the highest down. Both give the same areas bit for bit; both
// keep explicit stacks, so no call nests deeper than a few frames whatever
// the length of the flow paths.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hydrology/level_cut.h"
#include "raster/grid.h"
#include "raster/image_io.h"

namespace kuv {

enum class FlowAlgorithm { D8, Rho8, FD8, FRho8, FD8Quinn, ADRA, DInfinity, MonteCarlo };

// The output-type option group; None when no type is selected (the dialog
// deselects all three when both area boxes are unticked).
enum class AreaOutputType { None, TotalArea, SpecificArea, UpslopeElements };

// The controls of the flow routing dialog (frmCatchmentArea) and of the
// shared ADRA options dialog (frmADRA), as the user left them. Number boxes
// are kept as the text typed; the run checks them.
struct FlowRoutingOptions {
    std::string demName;          // txtDEM
    double unitFactor = kMeters;  // optMeters / optDec / optCent / optFeet: kMeters .. kFeet
    FlowAlgorithm algorithm = FlowAlgorithm::D8;               // optD8 ... optDinf, optMCS
    bool optimizeForMemory = true;                             // optMemory (false: optSpeed)
    bool lnOutput = false;                                     // checkLnCA
    bool pointerFile = false;                                  // checkPointer
    bool catchmentArea = true;                                 // checkCA
    bool dispersalArea = false;                                // chkDA
    AreaOutputType outputType = AreaOutputType::SpecificArea;  // checkUCA / checkSCA / checkNUE
    std::string exponentText = "6";               // txtMaxMu (p of FD8, FRho8, FD8-Quinn)
    std::string channelThresholdText = "100000";  // txtCIT (FD8-Quinn, square metres)
    std::string rmsErrorText = "0.05";            // txtRMSError (Monte Carlo)
    // frmADRA
    std::string lowerBoundText = "0";    // txtLB
    std::string upperBoundText = "200";  // txtUB
    bool sigmoidTransition = false;      // optSigmoid (otherwise linear)
    bool createStreamsFile = true;       // chkChannels
};

// Runs the flow routing tool: validates the options, resolves the DEM name
// against the working directory, reads the DEM, routes and writes the
// outputs, reporting through host(). `onAccepted` runs once the options have
// passed every check and before the DEM is read (the dialog hides itself
// there unless dialogs are kept open). On return the two area flags of
// `options` hold the state the run left (after a dispersal-only run
// catchmentArea is set), as the dialog's boxes show it afterwards.
// Returns true when every requested output was written.
bool runFlowRouting(FlowRoutingOptions& options, const std::function<void()>& onAccepted = {});

// Texts shown by the run.
namespace flowtext {
inline constexpr const char* kErrorTitle = "An Error Has Occurred";
inline constexpr const char* kErrorTitleLower = "An Error has Occurred";
inline constexpr const char* kWarningTitle = "Warning";
inline constexpr const char* kNoDem = "DEM file does not exist.";
inline constexpr const char* kNoOutputType =
    "You must specify a catchment area/dispersal area output.";
inline constexpr const char* kAdraDispersal =
    "The ADRA flow routing algorithm is not appropriate for calculating dispersal area.";
inline constexpr const char* kQuinnDispersal =
    "The FD8(Quinn) flow routing algorithm is not appropriate for calculating dispersal area.";
inline constexpr const char* kNoOutput = "Please provide an output.";
inline constexpr const char* kNoRmsError = "Please provide an RMS error value.";
inline constexpr const char* kBadRmsError = "The RMS error must be a number greater than 0.";
inline constexpr const char* kBadExponent = "The p value must be a number.";
inline constexpr const char* kBadThreshold = "The CIT value must be a number.";
inline constexpr const char* kBadBounds = "The transition boundaries must be numbers.";
inline constexpr const char* kNotRead = "File not read.";
inline constexpr const char* kBadCellSize = "The DEM's grid resolution must be greater than 0.";
inline constexpr const char* kRingReached =
    "The DEM holds elevations of 999999 or more, which flow routing cannot handle.";
inline constexpr const char* kNoMemory = "There is not enough memory to route flow over this DEM.";
inline constexpr const char* kNotAvailable =
    "This flow routing algorithm is not available in this version.";
}  // namespace flowtext

// The value of the DEM ring, higher than every elevation the tool accepts.
inline constexpr float kFlowRing = 999999.0f;
// Pointer grids mark their ring with -99.
inline constexpr float kPointerRing = -99.0f;
// Memory mode cuts flow trees at this nesting depth.
inline constexpr int kLevelDepthLimit = 1000;

// One run of the flow routing tool. Grids are indexed (column, row) with
// columns 0..totalCol+1 and rows 0..totalRow+1 (the ring), unless stated.
// Procedures that write files return false after the writer has reported a
// failure; the others cannot fail.
class FlowRouting {
  public:
    explicit FlowRouting(FlowRoutingOptions opts)
        : options(std::move(opts)), checkCA(options.catchmentArea), chkDA(options.dispersalArea) {}

    FlowRoutingOptions options;

    // Public fields of the run, set from the DEM header.
    int totalRow = 0;
    int totalCol = 0;
    float gridRes = 0.0f;
    // Level counter of memory mode, realisation counter of Monte Carlo.
    int loopNum = 0;
    // Values the ADRA and FD8-Quinn drivers read from their boxes.
    float LB = 0.0f, UB = 0.0f, CIT = 0.0f, pVal = 0.0f;
    // Results of fracFlow.
    double proportion = 0.0, flowProportion = 0.0;
    // Working variables of the level scans.
    int scanDepth = 0;
    bool depthLimitHit = false;
    // Area evaluations of the D-infinity pull.
    std::int32_t cellsDone = 0;

    // The area boxes as the passes set them: a catchment pass sees checkCA
    // set and chkDA clear, a dispersal pass both set.
    bool checkCA;
    bool chkDA;

    // One random number per cell (columns 1..totalCol, rows 1..totalRow, no
    // ring), one of 0, 0.001, ..., 0.999, for Rho8 and FRho8. Empty means 0
    // everywhere (FD8).
    Grid<float> randomField;

    // The run procedure (see runFlowRouting).
    bool doYourThing(const std::function<void()>& onAccepted = {});

    // Fills randomField with r = Int(Rnd * 1000) / 1000 per cell, rows
    // north to south, columns west to east, from host().rnd().
    void drawRandomField();

    // D8 and Rho8 pointer grids: every interior cell gets the D8 code of
    // its steepest strictly lower neighbour or 0, the ring -99. D8 measures
    // diagonals as 1.4142 cells and keeps the first of equal slopes in the
    // order NE, E, SE, S, SW, W, NW, N; Rho8 measures them as (2 - r) cells
    // and keeps the last. The pointer image "_D8_pntr" / "_Rho8_pntr" is
    // written from a copy when the pointer box is ticked.
    bool createPointerD8(const BorderedGrid& matrixB, const std::filesystem::path& asciiDEM,
                         BorderedGrid& matrixFlow);
    bool createPointerRho8(const BorderedGrid& matrixB, const Grid<float>& randomField,
                           const std::filesystem::path& asciiDEM, BorderedGrid& matrixFlow);
    // The sweeps alone.
    void d8PointerSweep(const BorderedGrid& matrixB, BorderedGrid& matrixFlow);
    void rho8PointerSweep(const BorderedGrid& matrixB, const Grid<float>& randomField,
                          BorderedGrid& matrixFlow);

    // D8 and Rho8 contributing area of a pointer grid, converted to the
    // output type and written under the D8 or Rho8 name. With the Monte
    // Carlo option selected the raw cell counts are kept in d8RawArea
    // instead of being converted and written.
    bool D8CA(const std::filesystem::path& asciiDEM, const BorderedGrid& matrixFlow);
    // The accumulation of D8CA in the selected mode: interior cells of
    // matrixCatchArea (allocated here) get their cell counts, the ring 0.
    void d8Accumulate(const BorderedGrid& matrixFlow, BorderedGrid& matrixCatchArea);
    // Level scan of one start cell (memory mode): cells 999 steps upslope
    // get depthNum in depthSearch. Sets depthLimitHit when it cut a cell.
    void D8Scan(int row, int col, Grid<std::int32_t>& depthSearch, const BorderedGrid& matrixFlow,
                std::int32_t depthNum);
    // The area of cell (col, row), computing every draining neighbour whose
    // area is still 0 first.
    void D8AREA(int row, int col, BorderedGrid& matrixCatchArea, const BorderedGrid& matrixFlow);
    BorderedGrid d8RawArea;

    // FD8-family pointer grids: each interior cell holds the sum of the D8
    // codes of its strictly lower neighbours (0..255), the ring -99. The
    // grid is written ("_FD8pntr", "_FD8QuinnPntr", "_ADRApntr" by the
    // selected option, "_FRho8pntr") and released.
    bool createPointer(const BorderedGrid& matrixB, BorderedGrid& matrixFlow,
                       const std::filesystem::path& asciiDEM);
    bool createFRho8Pointer(const BorderedGrid& matrixB, BorderedGrid& matrixFlow,
                            const std::filesystem::path& asciiDEM, const Grid<float>& randomField);
    void fd8MaskSweep(const BorderedGrid& matrixB, BorderedGrid& matrixFlow);

    // FD8 and FRho8 contributing area: every cell passes its area to all of
    // its strictly lower neighbours in shares proportional to slope^p.
    bool catchArea(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                   const std::filesystem::path& asciiDEM);
    // The exponent p of the p box: empty gives 10, above 100 gives 100.
    // False when the text is not a number.
    bool exponentFromText(float& mu) const;
    // The accumulation of catchArea with exponent mu, in the selected mode
    // (matrixCatchArea allocated here, in cells).
    void fd8Accumulate(const BorderedGrid& matrixB, BorderedGrid& matrixCatchArea, float mu);
    void DfracAREA(int row, int col, BorderedGrid& matrixCatchArea, const BorderedGrid& matrixB,
                   float mu);
    // The share of the area of the upslope cell (column Y, row X) that goes
    // to its neighbour on the far side of `direction` (1 NE .. 8 N, as seen
    // from the receiving cell): sets proportion and flowProportion.
    void fracFlow(const BorderedGrid& matrixB, int X, int Y, int direction,
                  const BorderedGrid& matrixCatchmentArea, float mu);
    // Level scan of the dispersive routings (also used by the ADRA and
    // FD8-Quinn drivers): climbs to strictly higher neighbours not yet
    // visited when the cell was entered.
    void FD8Scan(int row, int col, Grid<std::int32_t>& depthSearch, const BorderedGrid& matrixB,
                 std::int32_t depthNum, Grid<std::uint8_t>& visited);

    // D-infinity pointer grid (azimuth in degrees clockwise from north on a
    // 0.1 degree raster, north 360, -1 where no neighbour is lower, the ring
    // -99); writes "_Dinf_pntr" when the pointer box is ticked and computes
    // the area when the catchment box is ticked.
    bool createDinfPointer(const BorderedGrid& matrixB, const std::filesystem::path& asciimatrixB);
    void dinfPointerSweep(const BorderedGrid& matrixB, BorderedGrid& matrixFlow);

    // D-infinity contributing area of an azimuth grid, converted and written.
    bool DinfCA(const std::filesystem::path& asciiDEM, const BorderedGrid& matrixFlow);
    void dinfAccumulate(const BorderedGrid& matrixFlow, BorderedGrid& matrixCatchArea);
    void DinfScan(const BorderedGrid& matrixFlow, Grid<std::uint8_t>& visited,
                  Grid<std::int32_t>& depthSearch, std::int32_t depthNum, int row, int col);
    void DinfAREA(const BorderedGrid& matrixFlow, BorderedGrid& matrixCatchArea, int row, int col);

    // Monte Carlo D8 area: the mean D8 area of 100 realisations of the DEM
    // (held (row, column), ring 999999) plus Gaussian error of the RMS box.
    bool randField(const std::filesystem::path& asciiDEM, const LegacyGrid<float>& matrixB,
                   LegacyGrid<float>& matrixCatchArea);

    // The ADRA and FD8-Quinn area drivers.
    bool catchArea_ADRA(BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                        const std::filesystem::path& asciiDEM, BorderedGrid& channels);
    bool catchArea_Quinn(BorderedGrid& matrixB, BorderedGrid& matrixCatchArea,
                         const std::filesystem::path& asciiDEM, BorderedGrid& channels);

  private:
    // Writes a block-mode image under the working directory, DEM base name
    // and suffix.
    bool writeFlowImage(const std::filesystem::path& asciiDEM, BorderedGrid&& grid,
                        const std::string& suffix);
    // Replaces every interior area by its output value (areas of 0 stay 0).
    void convertAreas(BorderedGrid& matrixCatchArea) const;
    // One pass of the run over the DEM read for it.
    bool routePass(BorderedGrid& matrixB, const std::filesystem::path& asciiDEM);
    // Neighbour offsets of the current grid width.
    flow::Neighbours neighbours() const { return flow::Neighbours(totalCol + 2); }

    flow::Walker walker_;
};

}  // namespace kuv
