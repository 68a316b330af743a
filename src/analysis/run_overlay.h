#pragma once
// The Overlay tool's run procedure.

#include <functional>
#include <string>

#include "analysis/overlay_images.h"

namespace kuv {

// What the Overlay dialog's controls hold, as typed.
struct OverlayOptions {
    std::string firstName;   // txtDEM
    std::string secondName;  // txtDEM2
    std::string outputName;  // txtOutput
    OverlayOperation operation = OverlayOperation::Addition;
};

// Refuses blank names, a missing image and images whose rows and columns
// differ before anything is read (the dialog stays open); calls
// `onAccepted`; reads both images as stored a strip of rows at a time,
// combines them with progress per row and writes each strip of the output
// (named by resolveName; it replaces nothing until it is whole) with the first
// image's header lines, the minimum at 15 digits and the maximum in single
// precision, both over the finite cells. An output holding cells that are
// not finite numbers is written, then a warning says how many. The status
// label is cleared on every path. True once the output is in place.
bool runOverlay(OverlayOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
