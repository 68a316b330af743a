#pragma once
// Mass Flux (mass accumulation): the run procedure of its dialog. It reads
// the DEM, the loading and the efficiency images, accumulates the mass with
// the chosen routing (mass_accumulation.h) and writes the output.

#include <functional>
#include <string>

#include "hydrology/mass_accumulation.h"

namespace kuv {

struct MassAccumulationOptions {
    std::string demName;         // txtDEM
    std::string loadingName;     // txtLoading
    std::string efficiencyName;  // txtEfficiency
    std::string outputName;      // txtOutput
    double unitFactor = kMeters;
    MassMethod method = MassMethod::D8;  // optD8, optFD8, optDinf
    std::string pText = "1.1";           // txtPValue (FD8 only)
};

namespace masstext {
inline constexpr const char* kNames = "All input and output file names must be specified.";
inline constexpr const char* kLoadingMissing = "Loading file does not exist.";
inline constexpr const char* kEfficiencyMissing = "Efficiency file does not exist.";
inline constexpr const char* kNoP = "FD8 p-value not specified.";
inline constexpr const char* kBadP = "The p value must be a number.";
inline constexpr const char* kDimensions = "Input files have different dimensions.";
inline constexpr const char* kEfficiencyRange = "Efficiency file ranges from 0 to 100.";
inline constexpr const char* kPreprocessing = "Running: Chemical Accumulation (pre-processing)";
inline constexpr const char* kRunning = "Running: Chemical Accumulation";
inline constexpr const char* kWriting = "Running: Chemical Accumulation (writing file)";
}  // namespace masstext

// Runs the tool: checks the names and p in order (each refusal clears the
// status), calls onAccepted, reads the DEM (refusing one that reaches
// 999999 or has no cell size), builds the pointer, reads the loading and
// efficiency images (same cols and rows; efficiency header within 0..100),
// accumulates with progress after each row and writes the mass image named
// by the user with the DEM's header as template. Returns true once the
// output is written; any refusal or failure clears the status and returns
// false with nothing written.
bool runMassAccumulation(MassAccumulationOptions& options,
                         const std::function<void()>& onAccepted = {});

}  // namespace kuv
