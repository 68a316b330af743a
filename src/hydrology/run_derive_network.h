#pragma once
// The Derive Stream Network tool's run procedure: the dialog's entries in,
// one of the five derivation procedures run, the network image written.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "raster/image_io.h"  // kMeters .. kFeet

namespace kuv {

enum class NetworkMethod { OandM, Montgomery, PandD, Douglas, JandR };

// The method word of a method: "OandM", "Montgomery", "PandD", "Douglas",
// "JandR" (the words the calculator's DERIVENET statement uses too).
const char* methodWord(NetworkMethod method);

// What the dialog's controls hold, the texts as typed; the defaults are the
// dialog's initial state.
struct DeriveNetworkOptions {
    NetworkMethod method = NetworkMethod::OandM;  // optOandM .. optJandR
    std::string demName;                          // txtDEM
    std::string scaName;                          // txtSCA
    std::string slopeName;                        // txtSlope
    std::string outputName;                       // txtOutput
    double unitFactor = kMeters;                  // optMeters / optDec / optCent / optFeet
    bool scaIsLn = false;                         // optYes
    std::string minLength = "5";                  // txtMinLen
    std::string threshold = "100";                // txtThreshold
    std::string alpha = "2.0";                    // txtAlpha
    std::string threshold2 = "200";               // txtThreshold2
};

// The 16-bit minimum length a box's text stands for: the whole text a
// number ("." the decimal point), rounded half to even, within
// -32768..32767. No value otherwise.
std::optional<short> minLengthOf(const std::string& text);

// What the threshold methods take besides the DEM: the SCA image (both),
// the slope image in degrees (Montgomery), the elevation factor, the
// threshold the method compares, Montgomery's alpha, the minimum stream
// length, and whether the SCA image holds natural logarithms.
struct NetworkParameters {
    std::filesystem::path sca;
    std::filesystem::path slope;
    float conversionFactor = 1.0f;
    float threshold = 0.0f;
    float alpha = 0.0f;
    float minLength = 0.0f;
    bool scaIsLn = false;
};

// Runs the derivation procedure of `method` on `dem` (the valley methods
// take only the DEM) and returns whether it wrote `output`.
bool deriveNetwork(NetworkMethod method, const std::filesystem::path& dem,
                   const NetworkParameters& parameters, std::filesystem::path& output);

// Checks the entries in order (names, existence of the DEM and, for the
// methods that need them, the SCA and slope images; the number boxes),
// refusing the first that fails with its message; resolves the names
// against the working directory; calls `onAccepted` (where the dialog hides
// itself); shows "Running: Derive stream network (pre-processing)" and runs
// the method's procedure. When the procedure fails: "An error has occurred
// during the execution of this sub-program." (no icon). Returns true once
// the network image has been written; outputName then holds the path
// written.
bool runDeriveNetwork(DeriveNetworkOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
