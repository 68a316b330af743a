#pragma once
// Cost and drainage pathways: the run procedure of the Cost Pathway
// Analysis dialog (also shown as Drainage Path Analysis).

#include <functional>
#include <string>

namespace kuv {

inline constexpr const char* kCostSurfaceSizeDiffers =
    "Cost surface image dimensions do not match seed image.";

// What the dialog's controls hold.
struct CostPathOptions {
    std::string txtFriction;  // the surface: a cost accumulation image or a DEM
    std::string txtDEM;       // the destination (source) image
    std::string txtOutput;    // the output name
};

// Checks the names, compares the surface's size with the destination's
// (all before `onAccepted`), then, under "Running: Cost Pathway Analysis",
// takes the surface's D8 pointer with the destination's cell size, traces
// the paths from every destination and writes the 0/1 image with the
// destination's header lines. Returns whether the output was written.
bool runCostPath(CostPathOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
