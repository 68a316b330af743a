#pragma once
// Stochastic Depression Shape Analysis: the run procedure of frmDepShape.
// A Monte-Carlo loop adds a random elevation error field to the DEM, fills
// each realization and counts the cells the fill left above the perturbed
// surface; the results are the probability of each cell lying in a
// depression and, on request, its mean depth there.

#include <filesystem>
#include <functional>
#include <string>

namespace kuv {

// What the dialog's controls hold, as typed.
struct StochasticOptions {
    std::string demName;                    // txtDEM
    std::string outputName;                 // txtOutput
    std::string maskName;                   // txtMask, blank for none
    std::string rmseText = "1";             // txtMaxValue
    std::string degree = "low";             // cmbAutoCor: "none", "low", "medium" or "high"
    bool includeFlats = true;               // chkFlats
    bool depthInSink = false;               // chkDepthInSink
    std::string realizationsText = "1000";  // txtRealizations
    bool useThreshold = true;               // chkMaxError
    std::string thresholdText = "0.001";    // txtMaxError
};

// The depth image's header beside the probability image: the output's
// ".dep" (any case) stripped and "_depth_in_dep.dep" appended.
std::filesystem::path depthImagePath(const std::filesystem::path& outputHeader);

// Checks every entry before `onAccepted` ("DEM file does not exist.", "Mask
// file does not exist.", "It is necessary to enter a DEM or Output name.",
// "Inappropriate maximum difference stopping condition.", "Inappropriate
// root-mean-square error value.", "Inappropriate maximum number of
// realizations.", "Mask file has different dimensions than DEM.", the DEM
// size for the degree, an output image that cannot be written), then
// shows "Running: Stochastic Analysis", runs the
// realizations (drawing from the host's generator as it stands), writes the
// probability image and, when asked, the depth image, and with the
// threshold the growing report "Stochastic Depression Analysis Results".
// The DEM's header, both images' template, is read before the first image
// is written, so the output may name the DEM. A run that fails after its
// first write removes what it wrote (and puts back what that replaced).
// The status is clear afterwards. True once every requested image was
// written.
bool runStochasticAnalysis(StochasticOptions& options,
                           const std::function<void()>& onAccepted = {});

}  // namespace kuv
