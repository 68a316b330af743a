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
// FlowRoutingOptions is what the dialog's controls say. The run procedure
// checks them, reads the method's parameters into a RoutingContext once,
// drives the routing engine (routing_engine.h) with the tool's own status
// texts and writes the images the engine returns.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "hydrology/routing_engine.h"
#include "raster/grid.h"
#include "raster/image_io.h"

namespace kuv {

enum class FlowAlgorithm { D8, Rho8, FD8, FRho8, FD8Quinn, ADRA, DInfinity, MonteCarlo };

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

// Texts shown by the run, under the shared titles of raster/tool_input.h.
namespace flowtext {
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
}  // namespace flowtext

// The flow routing tool's status texts for a method and mode, and its
// progress bar, as hooks of the routing engine.
RoutingHooks flowRoutingHooks(FlowAlgorithm algorithm, bool optimizeForMemory);

// The exponent p of the p box for FD8 and FRho8: empty gives 10, above 100
// gives 100. No value when the text is not a number or not finite in single
// precision.
std::optional<float> exponentFromText(const std::string& text);

// The ADRA and FD8-Quinn area drivers of the flow routing tool, over the
// run's context (gridRes, LB, UB, CIT, pVal, the transition form, the
// streams box, the mode and the output type are read into it at the start
// of the run). Each builds the D8 pointer grid (also written as "_D8_pntr"
// with `pointerFile`), accumulates, converts and writes the area image
// ("_ADRA_UCA" ... "_FD8Quinn_NUE") and, for ADRA with ctx.createStreams,
// "_ADRA_Streams" (1 channel, 0 not), all in the working directory, named
// after the DEM `asciiDEM` and with the lines of its header as read with
// the DEM (`demHeader`). They return whether every image was written (a
// failed write has been reported).
bool catchArea_ADRA(RoutingContext& ctx, const BorderedGrid& matrixB,
                    const std::filesystem::path& asciiDEM, const ImageHeader& demHeader,
                    bool pointerFile);
bool catchArea_Quinn(RoutingContext& ctx, const BorderedGrid& matrixB,
                     const std::filesystem::path& asciiDEM, const ImageHeader& demHeader,
                     bool pointerFile);

}  // namespace kuv
