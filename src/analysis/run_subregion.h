#pragma once
// The Crop to a Sub-region tool's run procedure.

#include <functional>
#include <string>

namespace kuv {

// What the Crop to a Sub-region dialog's boxes hold, as typed.
struct SubregionOptions {
    std::string demName;        // txtDEM
    std::string subregionName;  // txtMask
    std::string outputName;     // txtOutput
};

// Refuses blank names, a missing input header or data file, a missing
// sub-region header, an input or sub-region header whose extent fails the
// shared extent check (before the comparison of edges), a sub-region
// outside the input and one that covers no
// whole cell, all before anything is read (the dialog stays open); only the
// sub-region's header is read. Calls `onAccepted`; copies the window's rows
// from the data file a strip at a time (the output never held whole) with
// progress per row and writes the pair (the name as typed, resolved by
// resolveName, with no character check) with its own padded header, under
// temporary names. A window holding an infinite cell, which no header range
// can give, is refused ("The sub-region holds cells of the input image that
// are infinite and cannot be processed.", exclamation) and replaces
// nothing. The status label is cleared on every path. True once the output
// is in place.
bool runSubregion(SubregionOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
